// Input names: aliases, and the names of keys and device buttons in both
// their written forms ("Pad button 3" and "Pad.key[3]").
#include "loam/window_local.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// One global list, newest first; never freed (names live for the program).
struct LoamAlias {
    LoamAlias *next;
    char *name;
    char *target;
};

static LoamAlias *g_loam_aliases;

static const LoamAlias *alias_find(const char *name)
{
    for (const LoamAlias *a = g_loam_aliases; a; a = a->next)
        if (strcmp(a->name, name) == 0)
            return a;
    return nullptr;
}

const char *loam_alias_resolve(const char *name)
{
    const LoamAlias *a = name ? alias_find(name) : nullptr;
    return a ? a->target : name;
}

int loam_alias_add(const char *name, const char *target)
{
    if (alias_find(name)) {
        loam_log("Second alias for '%s' ('%s') ignored\n", name, target);
        return 0;
    }
    LoamAlias *a = (LoamAlias *)calloc(1, sizeof *a);
    char *n = strdup(name), *t = strdup(target);
    if (!a || !n || !t) {
        free(a);
        free(n);
        free(t);
        loam_log("Can't alias %s to %s -- out of memory\n", name, target);
        return 0;
    }
    a->name = n;
    a->target = t;
    a->next = g_loam_aliases;
    g_loam_aliases = a;
    return 1;
}

void loam_input_names_reset()
{
    while (LoamAlias *a = g_loam_aliases) {
        g_loam_aliases = a->next;
        free(a->name);
        free(a->target);
        free(a);
    }
    loam_key_names_forget();
}

// "<device>.key[N]" or "<device> button N": 1 with the device and N.
static int parse_button(LoamWindow *w, const char *name, LoamDevice **dev, int32_t *n)
{
    char dname[LOAM_DEVICE_NAME_MAX + 1];
    long long value;  // wide: a number beyond int is refused below, never read wrapped
    if (sscanf(name, "%63[^.].key[%lld]", dname, &value) != 2 && sscanf(name, "%63s button %lld", dname, &value) != 2)
        return 0;
    LoamDevice *d = loam_device_find(w, dname);
    // N travels in the code's low byte: 0..255, and below the device's count.
    if (!d || value < 0 || value > 255 || value >= d->button_count)
        return 0;
    *dev = d;
    *n = int32_t(value);
    return 1;
}

int loam_input_code_from_name(LoamWindow *w, int32_t *code, const char *name)
{
    if (!name)
        return 0;
    name = loam_alias_resolve(name);
    if (loam_key_code_from_name(code, name))
        return 1;
    LoamDevice *d;
    int32_t n;
    if (!w || !parse_button(w, name, &d, &n))
        return 0;
    if (!d->buttons_enabled)
        d->buttons_enabled = d->ops->enable_buttons(d);
    *code = d->id | n;
    return 1;
}

const char *loam_input_name(LoamWindow *w, int32_t code)
{
    if (const char *key = loam_key_name_of(code))
        return key;
    if (!w)
        return nullptr;
    for (const LoamDevice *d = w->devices; d; d = d->next)
        if (d->id == (code & ~0xFFFF)) {
            char text[1100];
            snprintf(text, sizeof text, "%.1000s button %d", d->name, code & 255);
            return loam_name_intern(text);
        }
    return nullptr;
}

const char *loam_input_binding_name(LoamWindow *w, int32_t code)
{
    if (const char *key = loam_key_binding_name(code))
        return key;
    return loam_input_name(w, code);
}
