// The ground's card-side objects made at load: shading chunk textures (GPU
// texture modes), LOD tile and ground block placeholders, and the
// checkerboard placeholder itself. All go through g_gfx_device, so a load
// without a GL context takes the same path and keeps the CPU-side data.
#include "terrain/tile_info.h"

#include "gfx/image.h"
#include "gfx/texture.h"
#include "loam/loam.h"
#include "state/program.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

#include <cstring>

static int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Texels per side of the chunk texture starting at vertex column (or row) start.
static int32_t chunk_side(const Terrain *t, int32_t start)
{
    const int32_t need = (int32_t(1) << (t->level + 1)) - start + 2 * TERRAIN_CHUNK_MARGIN;
    int32_t side = 1;
    while (side < need && side < TERRAIN_CHUNK_MAX_SIDE)
        side <<= 1;
    return side;
}

// The checkerboard with its mip chain in scratch; 0 when it does not fit.
static int placeholder_fill(Terrain *t, int32_t check, int32_t shade)
{
    const int32_t res = t->block_resolution;
    if (res < 1 || res > 1024 || check < 1 || img_chain_pixels(res, res) * 3 > TERRAIN_SCRATCH_BYTES)
        return 0;
    const uint8_t white = uint8_t(255 * clampi(shade, 0, 255) / 255);
    for (int32_t y = 0; y < res; y++) {
        uint8_t *row = t->scratch + size_t(y) * size_t(res) * 3;
        for (int32_t x = 0; x < res; x++)
            memset(row + size_t(x) * 3, ((x / check) ^ (y / check)) & 1 ? white : 0, 3);
    }
    img_build_mips_rgb(t->scratch, res, res);
    return 1;
}

// Nearest filtering unless the ground has mip levels that stay right
// after the texture is redrawn (the texture mode decides how).
static uint32_t placeholder_texture(Terrain *t)
{
    const uint32_t texture = tex_upload(t->scratch, t->block_resolution, t->block_resolution, 3);
    terrain_gl()->placeholder_filter(t, texture);
    return texture;
}

static void make_shading_chunks(Terrain *t)
{
    const int32_t k = terrain_chunk_count(t->level);
    t->shading_chunk_count = k;
    t->shading_chunk_textures = static_cast<uint32_t *>(terrain_alloc_zero(size_t(k) * size_t(k), sizeof(uint32_t)));
    t->shading_chunk_dirty = static_cast<uint8_t *>(terrain_alloc_zero((size_t(k) * size_t(k) + 7) / 8, 1));
    t->shading_upload_next = 0;
    if (g_debug_level)
        loam_log("%dx%d low detail textures needed for %dx%d field\n", k, k, t->n, t->n);
    for (int32_t cz = 0; cz < k; cz++)
        for (int32_t cx = 0; cx < k; cx++) {
            int32_t w, h;
            terrain_chunk_texels(t, cx, cz, &w, &h);
            t->shading_chunk_textures[cz * k + cx] = tex_upload_nomip(t->scratch, w, h, 3);
            t->shading_texel_scale = 1.0f / float(w);
        }
    if (g_debug_level)
        loam_log("%lu bytes texture memory used after low detail ground textures\n", (unsigned long)g_tex_memory);
}

static void make_placeholders(Terrain *t)
{
    for (int32_t l = 0; l < TERRAIN_LOD_TILE_LEVELS; l++) {
        const int ok = placeholder_fill(t, 64 >> l, (1530 - 255 * l) / 6);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                t->lod_tile_colour[l][r][c] = ok ? placeholder_texture(t) : 0;
                t->lod_tile_normal[l][r][c] = ok && t->normal_layer ? placeholder_texture(t) : 0;
                t->lod_tile_specular[l][r][c] = ok && t->normal_layer ? placeholder_texture(t) : 0;
            }
    }
    const size_t b = size_t(terrain_block_count(t));
    const size_t ids = b * b * (t->normal_layer ? 3 : 1);
    t->block_colour = static_cast<uint32_t *>(terrain_alloc_zero(ids, sizeof(uint32_t)));
    t->block_normal = t->normal_layer ? t->block_colour + b * b : nullptr;
    t->block_specular = t->normal_layer ? t->block_colour + 2 * b * b : nullptr;
    const int ok = placeholder_fill(t, 16, 0);
    for (size_t i = 0; i < ids; i++)
        t->block_colour[i] = ok ? placeholder_texture(t) : 0;
    t->block_serials = static_cast<int32_t *>(terrain_alloc_zero(b * b, sizeof(int32_t)));
    for (size_t i = 0; i < b * b; i++)
        t->block_serials[i] = -1;  // every block is drawn at the first update
}

void terrain_chunk_texels(Terrain *t, int32_t cx, int32_t cz, int32_t *w, int32_t *h)
{
    const int32_t last = int32_t(1) << (t->level + 1);
    const int32_t x0 = cx * TERRAIN_CHUNK_SPACINGS, z0 = cz * TERRAIN_CHUNK_SPACINGS;
    *w = chunk_side(t, x0);
    *h = chunk_side(t, z0);
    const uint8_t *src = t->normal_layer ? t->normal_bytes : t->shading;
    for (int32_t r = 0; r < *h; r++) {
        const int32_t vz = clampi(z0 - TERRAIN_CHUNK_MARGIN + r, 0, last);
        uint8_t *out = t->scratch + size_t(r) * size_t(*w) * 3;
        for (int32_t c = 0; c < *w; c++) {
            const int32_t vx = clampi(x0 - TERRAIN_CHUNK_MARGIN + c, 0, last);
            memcpy(out + size_t(c) * 3, src + (size_t(vz) * size_t(t->n) + size_t(vx)) * 3, 3);
        }
    }
}

uint32_t ground_placeholder_texture(Terrain *t, int32_t check, int32_t shade)
{
    return placeholder_fill(t, check, shade) ? placeholder_texture(t) : 0;
}

void terrain_make_ground_textures(Terrain *t)
{
    if (t->texture_mode == TERRAIN_TEXTURE_COPY || t->texture_mode == TERRAIN_TEXTURE_FBO)
        make_shading_chunks(t);
    make_placeholders(t);
}
