// Transition codes: a tile named "A-B-0110.png" blends tiles A and B, the
// four digits saying which corners are B (first digit bit 3). The editor
// paints transitions with them.
#include "terrain/tile_info.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"

#include <cstdlib>
#include <cstring>

char *tile_short_name(const char *texture_name)
{
    const char *n = texture_name[0] == '@' ? texture_name + 1 : texture_name;
    const char *slash = strrchr(n, '/');
    return mem_strdup_or_die(slash ? slash : n);
}

// The first tile whose base (short name up to its first '.') is exactly
// the len characters at part; -1 when none.
static int32_t find_base(const char *part, size_t len, const char *const *short_names, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        const char *s = short_names[i];
        if (!s)
            continue;
        size_t base = strcspn(s, ".");
        if (base == len && memcmp(s, part, len) == 0)
            return i;
    }
    return -1;
}

int32_t tile_parse_name(const char *name, const char *const *short_names, int32_t count)
{
    const char *dash = strchr(name, '-');
    if (!dash)
        return -1;
    const int32_t a = find_base(name, size_t(dash - name), short_names, count);
    if (a < 0)
        return -1;
    const char *rest = dash + 1;
    if (strncmp(rest, "alt", 3) == 0 && rest[3] >= '0' && rest[3] <= '9')
        return a << 16 | a << 8;
    const char *dash2 = strchr(rest, '-');
    if (!dash2)
        return -256;
    const int32_t b = find_base(rest, size_t(dash2 - rest), short_names, count);
    if (b < 0)
        return -256;
    const char *f = dash2 + 1;
    int32_t flags = 0;
    for (int i = 0; i < 4; i++) {
        if (f[i] != '0' && f[i] != '1')
            return a << 16 | b << 8;
        flags = flags << 1 | (f[i] - '0');
    }
    return a << 16 | b << 8 | flags;
}

void tile_set_transitions(Terrain *t, char **short_names)
{
    for (int32_t i = 0; i < t->tile_count; i++) {
        int32_t code = -1;
        if (short_names[i])
            code = tile_parse_name(short_names[i], short_names, t->tile_count);
        t->tile_transition[i] = code != -1 ? code : (i << 16 | i << 8);
    }
    for (int32_t i = 0; i < TERRAIN_TILE_SLOTS; i++) {
        free(short_names[i]);
        short_names[i] = nullptr;
    }
}
