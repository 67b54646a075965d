// Options from the environment: LOAM_OPTIONS holds entries such as
// "[threaded:yes][sound-rate:44100]" anywhere in its text. Names are cut to
// 60 characters, the first entry of a name counts, values are case-sensitive.
#include "loam/loam.h"
#include "loam/loam_local.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Read once, on the first lookup (the main thread, when the window opens).
static char *g_loam_options;
static int g_loam_options_read;
int g_loam_options_logged;

static const char *options_text()
{
    if (!g_loam_options_read) {
        g_loam_options_read = 1;
        const char *value = getenv("LOAM_OPTIONS");
        g_loam_options = value ? strdup(value) : nullptr;
    }
    return g_loam_options ? g_loam_options : "";
}

void loam_options_reset()
{
    free(g_loam_options);
    g_loam_options = nullptr;
    g_loam_options_read = 0;
    g_loam_options_logged = 0;
}

// The text right after "[name:" of the first entry of name, or null.
static const char *options_find(const char *options, const char *name)
{
    char key[64];
    snprintf(key, sizeof key, "[%.60s:", name);
    const char *hit = strstr(options, key);
    return hit ? hit + strlen(key) : nullptr;
}

int loam_options_bool(const char *options, const char *name, int default_value)
{
    const char *value = options_find(options, name);
    if (!value)
        return default_value;
    if (strncmp(value, "yes]", 4) == 0 || strncmp(value, "on]", 3) == 0)
        return 1;
    if (strncmp(value, "no]", 3) == 0 || strncmp(value, "off]", 4) == 0)
        return 0;
    loam_log("unrecognized setting for %s\n", name);
    return default_value;
}

int loam_options_int(const char *options, const char *name, int default_value)
{
    const char *value = options_find(options, name);
    if (!value)
        return default_value;
    char *end;
    long n = strtol(value, &end, 10);
    if (end == value) {
        loam_log("unrecognized setting for %s\n", name);
        return default_value;
    }
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return (int)n;
}

int loam_option_bool(const char *name, int default_value)
{
    return loam_options_bool(options_text(), name, default_value);
}

int loam_option_int(const char *name, int default_value)
{
    return loam_options_int(options_text(), name, default_value);
}
