// Flagging what is drawn from a changed piece of ground, and the upload of
// changed shading chunks to the card.
//
// A stale ground texture carries the frame_stamp at which it first went
// stale (0 clean, -1 forced), so the per-frame update redraws the oldest
// change first; an entry already stale keeps its older stamp. In texture
// mode 1 the ground is composed from the shading directly, so blocks and
// LOD tiles are stamped at once; in modes 2 and 3 it is drawn from the
// shading chunk textures, so only the chunk is flagged here and the blocks
// over it are stamped when the chunk goes to the card (one per frame).
#include "terrain/shading.h"

#include "gfx/device.h"
#include "state/graphics.h"
#include "terrain/lod.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

static int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

static void stamp(int32_t *serial, int32_t frame_stamp)
{
    if (*serial == 0)
        *serial = frame_stamp;
}

static inline int chunk_dirty(const Terrain *t, int32_t c) { return (t->shading_chunk_dirty[c >> 3] >> (c & 7)) & 1; }

int32_t terrain_lod_window_start(const Terrain *t, int32_t centre, int32_t l)
{
    const int32_t v = ((centre - (int32_t(1) << l)) >> (l + 1)) - 1;
    const int32_t top = (int32_t(1) << (t->level - l)) - 4;
    return v < 0 ? 0 : (v > top ? top : v);
}

void ground_stamp_rect(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    if (!t->block_serials)
        return;
    const int32_t b = terrain_block_count(t);
    for (int32_t bz = clampi(z0 >> 7, 0, b - 1); bz <= clampi(z1 >> 7, 0, b - 1); bz++)
        for (int32_t bx = clampi(x0 >> 7, 0, b - 1); bx <= clampi(x1 >> 7, 0, b - 1); bx++)
            stamp(&t->block_serials[bz * b + bx], t->frame_stamp);
    if (g_ground_texture_detail > 5)
        return;
    for (int32_t l = g_ground_texture_detail < 0 ? 0 : g_ground_texture_detail; l < TERRAIN_LOD_TILE_LEVELS; l++) {
        const int32_t span = int32_t(1) << (l + 1);
        const int32_t c0 = terrain_lod_window_start(t, t->lod_centre_x, l);
        const int32_t r0 = terrain_lod_window_start(t, t->lod_centre_z, l);
        for (int32_t i = 0; i < 4; i++)
            for (int32_t j = 0; j < 4; j++) {
                const int32_t sx = (c0 + j) * span, sz = (r0 + i) * span;
                if (x0 <= sx + span && sx <= x1 && z0 <= sz + span && sz <= z1)
                    stamp(&t->lod_tile_serial[l][i][j], t->frame_stamp);
            }
    }
}

void ground_invalidate_rect(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    if (t->texture_mode == TERRAIN_TEXTURE_CPU) {
        ground_stamp_rect(t, x0, z0, x1, z1);
        return;
    }
    if ((t->texture_mode != TERRAIN_TEXTURE_COPY && t->texture_mode != TERRAIN_TEXTURE_FBO) || !t->shading_chunk_dirty)
        return;
    const int32_t k = t->shading_chunk_count;
    for (int32_t cz = clampi(z0 / TERRAIN_CHUNK_SPACINGS, 0, k - 1); cz <= clampi(z1 / TERRAIN_CHUNK_SPACINGS, 0, k - 1);
         cz++)
        for (int32_t cx = clampi(x0 / TERRAIN_CHUNK_SPACINGS, 0, k - 1);
             cx <= clampi(x1 / TERRAIN_CHUNK_SPACINGS, 0, k - 1); cx++) {
            const int32_t c = cz * k + cx;
            t->shading_chunk_dirty[c >> 3] = uint8_t(t->shading_chunk_dirty[c >> 3] | (1 << (c & 7)));
        }
}

void terrain_shading_upload_step(Terrain *t, int32_t count)
{
    if (t->texture_mode == TERRAIN_TEXTURE_CPU || !t->shading_chunk_dirty || !t->shading_chunk_textures)
        return;
    const int32_t k = t->shading_chunk_count, total = k * k;
    int32_t uploaded = 0;
    for (int32_t visit = 0; visit < total && (count == 0 || uploaded < count); visit++) {
        const int32_t c = t->shading_upload_next;
        t->shading_upload_next = (c + 1) % total;
        if (!chunk_dirty(t, c))
            continue;
        t->shading_chunk_dirty[c >> 3] = uint8_t(t->shading_chunk_dirty[c >> 3] & ~(1 << (c & 7)));
        const int32_t cx = c % k, cz = c / k;
        const int32_t x0 = cx * TERRAIN_CHUNK_SPACINGS, z0 = cz * TERRAIN_CHUNK_SPACINGS;
        ground_stamp_rect(t, x0, z0, x0 + TERRAIN_CHUNK_SPACINGS, z0 + TERRAIN_CHUNK_SPACINGS);
        int32_t w, h;
        terrain_chunk_texels(t, cx, cz, &w, &h);
        g_gfx_device->texture_update(t->shading_chunk_textures[c], 0, 0, 0, w, h, 3, t->scratch);
        uploaded++;
    }
}
