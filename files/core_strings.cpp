// Long-lived strings and file-name suffixes.
#include "files/files.h"

#include <cstring>

// The string pool: one private copy per distinct text, kept until the
// program ends. A plain linear scan; the pool holds names of configuration
// keys, textures and tracks, a few hundred at most.
static GrowArray g_str_pool;   // of const char *
static int g_str_pool_ready;

const char *str_pool_intern(const char *text)
{
    if (!g_str_pool_ready) {
        grow_array_init(&g_str_pool, (int32_t)sizeof(const char *));
        g_str_pool_ready = 1;
    }
    const char **pooled = (const char **)g_str_pool.data;
    for (int32_t i = 0; i < g_str_pool.count; i++)
        if (strcmp(pooled[i], text) == 0)
            return pooled[i];
    const char *copy = mem_strdup_or_die(text);
    grow_array_append(&g_str_pool, &copy);
    return copy;
}

char *str_replace_suffix(const char *name, const char *suffix, const char *replacement)
{
    size_t name_length = strlen(name), suffix_length = strlen(suffix);
    if (name_length < suffix_length)
        return nullptr;
    size_t keep = name_length - suffix_length;
    if (memcmp(name + keep, suffix, suffix_length) != 0)
        return nullptr;
    size_t replacement_length = strlen(replacement);
    char *out = (char *)mem_alloc_or_die(keep + replacement_length + 1);
    memcpy(out, name, keep);
    memcpy(out + keep, replacement, replacement_length + 1);
    return out;
}

int str_scan_int32(const char *text, int32_t *out, const char **end)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '0' || *p > '9') {
        if (end)
            *end = text;
        return 0;
    }
    int64_t v = 0;
    bool too_big = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (!too_big)
            v = v * 10 + (*p - '0');
        too_big = too_big || v > int64_t(INT32_MAX) + 1;  // the digits are still consumed
    }
    if (end)
        *end = p;
    v = negative ? -v : v;
    if (too_big || v > INT32_MAX || v < INT32_MIN)
        return -1;
    *out = int32_t(v);
    return 1;
}
