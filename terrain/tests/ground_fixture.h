// Ground composition fixtures: a level-7 terrain with two patterned tiles
// in a checkerboard, a varying shading, and decals whose pictures the tests
// make, all in memory (texture mode 1 unless a test says otherwise).
#pragma once
#include "terrain/decals.h"

#include "gfx/image.h"
#include "terrain/tests/terrain_fixture.h"

#include <cmath>
#include <vector>

// An RGBA picture with its mip chain, kept alive by the vector.
inline std::vector<uint8_t> rgba_picture(int32_t w, int32_t h, uint8_t (*texel)(int32_t x, int32_t y, int c))
{
    std::vector<uint8_t> p(img_chain_pixels(w, h) * 4);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            for (int c = 0; c < 4; c++)
                p[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = texel(x, y, c);
    img_build_mips_rgba(p.data(), w, h);
    return p;
}

struct GroundScene {
    std::vector<uint8_t> tiles[2], decal_pictures[2];
};

// Tiles of 16 x 16 texels (tile 0 warm stripes, tile 1 cool squares) in a
// checkerboard of 3 x 3 cells; shading varying from 60 to 200.
inline void ground_scene_tiles(Terrain *t, GroundScene *s)
{
    s->tiles[0] = rgba_picture(16, 16, [](int32_t x, int32_t y, int c) {
        return uint8_t(c == 0 ? 40 + 13 * x : c == 1 ? 30 + 9 * y : c == 2 ? 20 + (x ^ y) * 3 : 255);
    });
    s->tiles[1] = rgba_picture(16, 16, [](int32_t x, int32_t y, int c) {
        return uint8_t(c == 0 ? 10 + 5 * y : c == 1 ? 120 + ((x / 4 + y / 4) & 1) * 90 : c == 2 ? 200 - 7 * x : 255);
    });
    t->tile_count = 2;
    for (int i = 0; i < 2; i++) {
        t->tile_pixels[i] = s->tiles[i].data();
        t->tile_width[i] = t->tile_height[i] = 16;
    }
    const int32_t m = 1 << t->level;
    for (int32_t z = 0; z < m; z++)
        for (int32_t x = 0; x < m; x++)
            t->tile_map[size_t(z) * size_t(m) + size_t(x)] = uint8_t((x / 3 + z / 3) & 1);
    for (int32_t z = 0; z < t->n; z++)
        for (int32_t x = 0; x < t->n; x++)
            for (int c = 0; c < 3; c++)
                t->shading[(size_t(z) * size_t(t->n) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t(60 + (x * 7 + z * 3 + c * 40) % 141);
}

// An empty decal list with its index (as a "decals" file would make).
inline void ground_scene_decal_list(Terrain *t)
{
    grow_array_init(&t->decals, sizeof(Decal));
    grow_array_init(&t->decal_query_a, sizeof(int32_t));
    grow_array_init(&t->decal_query_b, sizeof(int32_t));
    for (GrowArray &cell : t->decal_grid)
        grow_array_init(&cell, sizeof(int32_t));
}

inline void ground_scene_add_decal(Terrain *t, const uint8_t *pixels, int32_t w, int32_t h, uint32_t texture, float x,
                                   float z, float angle, float size, float size2)
{
    Decal d = {};
    d.cpu_pixels = const_cast<uint8_t *>(pixels);
    d.cpu_width = w, d.cpu_height = h;
    d.colour_texture = texture;
    d.x = x, d.z = z, d.angle = angle, d.size = size, d.size2 = size2;
    d.sin_angle = sinf(angle), d.cos_angle = cosf(angle);
    grow_array_append(&t->decals, &d);
    ground_decal_index_add(t, t->decals.count - 1);
}

// An 8 x 8 decal picture: rows 0-1 clear, rows 6-7 opaque, between half
// transparent, colours varying along both axes.
inline std::vector<uint8_t> ground_decal_picture()
{
    return rgba_picture(8, 8, [](int32_t x, int32_t y, int c) {
        if (c == 3)
            return uint8_t(y < 2 ? 0 : y >= 6 ? 255 : 60 + 40 * (y - 2));
        return uint8_t(c == 0 ? 250 - 20 * x : c == 1 ? 30 * y : 90 + 15 * (x + y) % 160);
    });
}
