// Input devices: naming and ids, the window's device list, axes and the
// built-in "cursor" device. Device kinds fill a LoamDeviceOps table; nothing
// here knows what is behind it.
#include "loam/window_local.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Devices sit on a linked list owned by the window, are looked up by exact name, and get an id
// computed from that name. A device is named, then added, and is polled only once its buttons are
// enabled. Axes are opened by text name and counted per device, so the device's own axes open with
// the first user and close with the last. Axis names for display are gathered one by one and then
// sealed into a null-ended list.
static int id_taken(LoamWindow *w, int32_t id)
{
    for (const LoamDevice *d = w ? w->devices : nullptr; d; d = d->next)
        if (d->id == id)
            return 1;
    return 0;
}

// Characters at even and odd places are summed apart. For "cursor" the even sum is 324 and the odd
// 346, so 346 * 256 + 324 = 88900, which masked to 15 bits is 0x5B44, and the id is 0x5B440000.
int32_t loam_device_id_from_name(LoamWindow *w, const char *name)
{
    int32_t even = 0, odd = 0;
    for (int32_t i = 0; name[i]; i++) {
        if (i & 1)
            odd += (signed char)name[i];
        else
            even += (signed char)name[i];
    }
    // Unsigned arithmetic keeps negative sums well defined, and the 15-bit mask keeps the id from
    // going negative.
    int32_t id = (int32_t)((((uint32_t)odd * 256u + (uint32_t)even) & 0x7FFFu) << 16);
    // A taken id moves on by 0x10000 and wraps past 0x7FFF0000 to 0, which is skipped because 0
    // means no id was free.
    for (int32_t step = 0; step < 65535; step++) {
        if (id != 0 && !id_taken(w, id))
            return id;
        id = (int32_t)(((uint32_t)id + 0x10000u) & 0x7FFF0000u);
    }
    return 0;
}

// Spaces and dots are dropped because loam_axis_open ends the device name at either. The buffer
// out needs LOAM_DEVICE_NAME_MAX + 1 bytes. A second "Pad" becomes "Pad#2", a third "Pad#3".
void loam_device_make_name(LoamWindow *w, const char *raw, char *out)
{
    char base[LOAM_DEVICE_NAME_MAX + 1];
    int32_t n = 0;
    for (const char *p = raw; *p && n < LOAM_DEVICE_NAME_MAX; p++)
        if (*p != ' ' && *p != '.')
            base[n++] = *p;
    base[n] = 0;
    if (n == 0)   // a nameless device still needs a name a binding can hold
        snprintf(base, sizeof base, "Device");
    snprintf(out, LOAM_DEVICE_NAME_MAX + 1, "%s", base);
    // The "#n" suffix replaces the end of a long name, so every name stays
    // within what the parsers read back.
    for (int k = 2; loam_device_find(w, out) && k < 100000; k++) {
        char suffix[16];
        int len = snprintf(suffix, sizeof suffix, "#%d", k);
        int keep = (int)strlen(base);
        if (keep > LOAM_DEVICE_NAME_MAX - len)
            keep = LOAM_DEVICE_NAME_MAX - len;
        snprintf(out, LOAM_DEVICE_NAME_MAX + 1, "%.*s%s", keep, base, suffix);
    }
}

LoamDevice *loam_device_find(LoamWindow *w, const char *name)
{
    for (LoamDevice *d = w ? w->devices : nullptr; d; d = d->next)
        if (strcmp(d->name, name) == 0)
            return d;
    return nullptr;
}

// The name must be set first, since the id comes from it. From here the list owns the device, and
// loam_devices_close_all destroys it.
void loam_device_add(LoamWindow *w, LoamDevice *d)
{
    d->window = w;
    d->id = loam_device_id_from_name(w, d->name);
    d->next = w->devices;
    w->devices = d;
}

void loam_devices_poll(LoamWindow *w)
{
    for (LoamDevice *d = w->devices; d; d = d->next)
        if (d->buttons_enabled)
            d->ops->poll(d);
}

// May be called again: enabled devices are skipped and those that refused are asked once more.
void loam_window_enable_buttons(LoamWindow *w)
{
    for (LoamDevice *d = w ? w->devices : nullptr; d; d = d->next)
        if (!d->buttons_enabled)
            d->buttons_enabled = d->ops->enable_buttons(d);
}

// Axis handles keep plain device pointers, so none may be used after this.
void loam_devices_close_all(LoamWindow *w)
{
    for (LoamDevice *d = w->devices; d; d = d->next)
        if (d->axis_users > 0) {
            d->ops->close_axes(d);
            d->axis_users = 0;
        }
    while (LoamDevice *d = w->devices) {
        // Unlinked first, because destroy may free the node that holds next.
        w->devices = d->next;
        d->ops->destroy(d);
    }
}

// ---------------------------------------------------------------- axes

LoamAxis *loam_axis_open(LoamWindow *w, const char *name)
{
    if (!w || !name)
        return nullptr;
    name = loam_alias_resolve(name);
    char dname[LOAM_DEVICE_NAME_MAX + 1];
    long long index;  // wide: a number beyond int is refused below, never read wrapped
    // Accepts both "cursor.axis[1]" and "cursor axis 1".
    if (sscanf(name, "%63[^.].axis[%lld]", dname, &index) != 2 && sscanf(name, "%63s axis %lld", dname, &index) != 2)
        return nullptr;
    LoamDevice *d = loam_device_find(w, dname);
    if (!d || index < 0 || index >= d->axis_count)
        return nullptr;
    LoamAxis *a = (LoamAxis *)calloc(1, sizeof *a);
    if (!a)
        return nullptr;
    // The count rises only after open_axes succeeds, so a failed open owes no close_axes.
    if (d->axis_users == 0 && !d->ops->open_axes(d)) {
        free(a);
        return nullptr;
    }
    d->axis_users++;
    a->device = d;
    a->index = int32_t(index);
    return a;
}

int32_t loam_axis_read(LoamAxis *a)
{
    return a->device->ops->read_axis(a->device, a->index);
}

void loam_axis_close(LoamAxis *a)
{
    if (!a)
        return;
    LoamDevice *d = a->device;
    // With two axes open, the first close takes the count from 2 to 1, and the second reaches 0
    // and closes the device's axes.
    if (d->axis_users > 0 && --d->axis_users == 0)
        d->ops->close_axes(d);
    free(a);
}

// The list owns the copy once it is appended; on failure the copy is freed here.
int loam_window_axis_name_add(LoamWindow *w, const char *name)
{
    char *copy = strdup(name);
    if (!copy || !loam_array_append(&w->axis_name_list, &copy)) {
        free(copy);
        return 0;
    }
    return 1;
}

// Call once, after the last name is added: axis_names points straight into the array, which is
// trimmed to fit.
void loam_window_axis_names_finish(LoamWindow *w)
{
    LoamArray *a = &w->axis_name_list;
    char *end = nullptr;
    if (!loam_array_append(a, &end)) {
        // No room for the end entry: give the names back, keep an empty list.
        for (int32_t i = 0; i < a->count; i++)
            free(((char **)a->data)[i]);
        a->count = 0;
        static const char *const k_none[1] = {nullptr};
        w->axis_names = (const char **)k_none;
        return;
    }
    // If realloc fails the old block is still valid and stays in use.
    void *shrunk = realloc(a->data, (size_t)a->count * sizeof(char *));
    if (shrunk)
        a->data = shrunk;
    w->axis_names = (const char **)a->data;
}

// Never returns null, so callers can walk to the null entry even without a window or before the
// names are finished.
const char *const *loam_window_axis_names(LoamWindow *w)
{
    static const char *const k_none[1] = {nullptr};
    return w && w->axis_names ? w->axis_names : k_none;
}

// ---------------------------------------------------------------- the cursor device

static int cursor_ok(LoamDevice *)
{
    return 1;
}

static void cursor_nothing(LoamDevice *) {}

static int32_t cursor_read_axis(LoamDevice *d, int32_t index)
{
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);   // in the focused window's client pixels
    // loam_axis_open admits only indexes 0 and 1 here, as axis_count is 2.
    return index == 0 ? x : y;
}

static void cursor_destroy(LoamDevice *d)
{
    free(d);
}

static const LoamDeviceOps k_cursor_ops = {
    .enable_buttons = cursor_ok,
    .open_axes = cursor_ok,
    .close_axes = cursor_nothing,
    .read_axis = cursor_read_axis,
    .poll = cursor_nothing,
    .destroy = cursor_destroy,
};

int loam_cursor_device_create(LoamWindow *w)
{
    LoamDevice *d = (LoamDevice *)calloc(1, sizeof *d);
    if (!d)
        return 0;
    snprintf(d->name, sizeof d->name, "cursor");
    d->axis_count = 2;
    d->ops = &k_cursor_ops;
    loam_device_add(w, d);
    // These targets must match the device name and the axis numbers read by cursor_read_axis.
    loam_alias_add("cursor-x", "cursor.axis[0]");
    loam_alias_add("cursor-y", "cursor.axis[1]");
    return 1;
}
