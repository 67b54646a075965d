// "texturelist", the older tile list (one tile per line, "f a b name" or
// just "name"), and "tilemap", the tile index of every tile-map cell.
#include "terrain/terrain.h"

#include "gfx/texture.h"
#include "terrain/terrain_local.h"

#include <cstdlib>
#include <cstring>

static void texturelist_tile(Terrain *t, int32_t tile, const char *line, uint32_t roost_texture, char **short_names)
{
    double v[3];
    const char *p = line, *after = line;
    int got = 0;
    while (got < 3 && terrain_parse_number(p, &v[got], &p))
        got++;
    const char *name = line;
    if (got == 3) {
        after = p;
        while (*after == ' ' || *after == '\t' || *after == '\n' || *after == '\r' || *after == '\f' ||
               *after == '\v')
            after++;
        name = after;
    } else {
        v[0] = 1.0, v[1] = 5.0, v[2] = 15.0;
    }
    for (int i = 0; i < TILE_CURVE_POINTS; i++) {
        t->friction_value[tile][i] = float(v[0]);
        t->roll_value[tile][i][0] = float(v[1]);
        t->roll_value[tile][i][1] = float(v[2]);
        t->friction_key[tile][i] = i == 0 ? 1.0f : 0.0f;
        t->roll_key[tile][i] = i == 0 ? 1.0f : 0.0f;
    }
    for (int r = 0; r < TILE_ROOST_SLOTS; r++) {
        t->roost[tile][r] = tile_roost_defaults();
        t->roost[tile][r].texture = roost_texture;
    }
    t->roost[tile][0].kind = 1;
    t->erode[tile] = tile_erode_defaults();

    // The line end goes; so does a carriage return before it (a file saved
    // with DOS line ends), which no file name ends in.
    size_t len = strlen(name);
    char *texture = static_cast<char *>(mem_alloc_or_die(len + 2));
    texture[0] = '@';
    memcpy(texture + 1, name, len + 1);
    while (len > 0 && (texture[len] == '\n' || texture[len] == '\r'))
        texture[len--] = 0;
    t->tile_texture[tile] = 0;
    t->tile_pixels[tile] = nullptr;
    t->tile_width[tile] = t->tile_height[tile] = 0;
    if (t->texture_mode == TERRAIN_TEXTURE_CPU) {  // the texture manager judges the name
        if (!tex_load_image(texture, &t->tile_pixels[tile], &t->tile_width[tile], &t->tile_height[tile]))
            t->tile_pixels[tile] = nullptr, t->tile_width[tile] = t->tile_height[tile] = 0;
    } else {
        t->tile_texture[tile] = tex_load(texture);
    }
    short_names[tile] = tile_short_name(texture);
    free(texture);
}

int texturelist_load(Terrain *t, Stream *s)
{
    char *short_names[TERRAIN_TILE_SLOTS] = {};
    const uint32_t roost_texture = tex_load("@roost.png");
    char line[1024];
    t->tile_count = 0;
    while (t->tile_count < TERRAIN_TILE_SLOTS && stream_gets(s, line, sizeof line)) {
        const char *p = line;
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            p++;
        if (!*p)
            continue;
        texturelist_tile(t, t->tile_count, p, roost_texture, short_names);
        t->tile_count++;
    }
    tile_set_transitions(t, short_names);
    return 1;
}

int tilemap_load(Terrain *t, Stream *s, const char *full_name)
{
    const int32_t m = terrain_map_side(t);
    const size_t cells = size_t(m) * size_t(m);
    free(t->tile_map);
    t->tile_map = static_cast<uint8_t *>(terrain_alloc_zero(cells, 1));
    size_t got = 0;
    while (got < cells) {
        int32_t want = int32_t(cells - got < 65536 ? cells - got : 65536);
        int32_t n = stream_read(s, t->tile_map + got, want);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    // A tile map cut short would leave cells of a tile the track never set.
    if (got < cells || stream_error(s)) {
        terrain_fail("Error reading '%.200s'", full_name);
        return 0;
    }
    // Clamped to the last tile; with no tile at all (last -1) every cell
    // becomes 255, a slot holding the default tables.
    if (t->tile_count == 0) {
        memset(t->tile_map, 255, cells);
        return 1;
    }
    const int32_t last = t->tile_count - 1;
    for (size_t i = 0; i < cells; i++)
        if (t->tile_map[i] > last)
            t->tile_map[i] = uint8_t(last);
    return 1;
}
