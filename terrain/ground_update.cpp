// The per-frame ground texture update: which ground texture is drawn next.
//
// Blocks forced at load (all of them) are drawn at once. Then at most one
// more texture per call: first a LOD tile slot that shows nothing yet
// (coarsest level first, so the near ground sharpens step by step), else
// the texture whose change is oldest (the smallest positive stamp; a tie
// goes to the finer LOD level, then to the LOD tiles before the blocks).
// When the camera moves, each level's 16 slot textures rotate with the
// window: a slot still over ground it showed before keeps its texture, and
// the slots that now show new ground are marked undrawn.
#include "terrain/lod.h"

#include "gfx/gfx.h"
#include "loam/loam.h"
#include "state/graphics.h"
#include "terrain/ground_textures.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

#include <cmath>
#include <cstring>

int32_t g_ground_subdivide_decals = -1;  // -1 until the first update looks at the renderer

static inline int32_t wrap4(int32_t v) { return ((v % 4) + 4) % 4; }

static void render_area(Terrain *t, uint32_t colour, uint32_t normal, uint32_t specular, int32_t cx, int32_t cz,
                        int32_t size)
{
    if (t->texture_mode == TERRAIN_TEXTURE_CPU)
        ground_compose_block_cpu(t, colour, cx, cz, size);
    else if (t->texture_mode == TERRAIN_TEXTURE_COPY || t->texture_mode == TERRAIN_TEXTURE_FBO)
        terrain_gl()->render_area(t, colour, t->normal_layer ? normal : 0, t->normal_layer ? specular : 0, cx, cz,
                                  size);
}

static void render_block(Terrain *t, int32_t block)
{
    const int32_t b = terrain_block_count(t);
    render_area(t, t->block_colour[block], t->block_normal ? t->block_normal[block] : 0,
                t->block_specular ? t->block_specular[block] : 0, 64 * (block % b), 64 * (block / b), 64);
}

static void render_slot(Terrain *t, int32_t l, int32_t r, int32_t c)
{
    t->lod_tile_serial[l][r][c] = 0;
    t->lod_tile_state[l][r][c] = 1;
    const int32_t x0 = terrain_lod_window_start(t, t->lod_centre_x, l);
    const int32_t z0 = terrain_lod_window_start(t, t->lod_centre_z, l);
    render_area(t, t->lod_tile_colour[l][r][c], t->lod_tile_normal[l][r][c], t->lod_tile_specular[l][r][c],
                (x0 + c) << l, (z0 + r) << l, int32_t(1) << l);
}

// Moves level l's slots with its window: (dx, dz) is the shift in slots.
static void remap_level(Terrain *t, int32_t l, int32_t dx, int32_t dz)
{
    uint32_t colour[4][4], normal[4][4], specular[4][4];
    int32_t state[4][4], serial[4][4];
    memcpy(colour, t->lod_tile_colour[l], sizeof colour);
    memcpy(normal, t->lod_tile_normal[l], sizeof normal);
    memcpy(specular, t->lod_tile_specular[l], sizeof specular);
    memcpy(state, t->lod_tile_state[l], sizeof state);
    memcpy(serial, t->lod_tile_serial[l], sizeof serial);
    for (int32_t r = 0; r < 4; r++)
        for (int32_t c = 0; c < 4; c++) {
            const int32_t sr = wrap4(r + dz), sc = wrap4(c + dx);
            t->lod_tile_colour[l][r][c] = colour[sr][sc];
            if (t->normal_layer) {
                t->lod_tile_normal[l][r][c] = normal[sr][sc];
                t->lod_tile_specular[l][r][c] = specular[sr][sc];
            }
            const int kept = r + dz >= 0 && r + dz < 4 && c + dx >= 0 && c + dx < 4;
            t->lod_tile_state[l][r][c] = kept ? state[r + dz][c + dx] : 0;
            t->lod_tile_serial[l][r][c] = kept ? serial[r + dz][c + dx] : 0;
        }
}

static void look_at_renderer()
{
    const char *renderer = g_gl_caps.renderer;
    g_ground_subdivide_decals = renderer && strstr(renderer, "ATI Radeon X1270") ? 1 : 0;
    if (g_ground_subdivide_decals)
        loam_log("Working around ATI Radeon X1270 bug\n");
}

// Step 7: the oldest change among the LOD slots in use and the blocks.
static void render_oldest(Terrain *t, int32_t finest)
{
    int32_t best = 0, kind = -1, bl = 0, br = 0, bc = 0;  // kind 0: LOD slot, 1: block
    for (int32_t l = finest; l <= 5; l++)
        for (int32_t r = 0; r < 4; r++)
            for (int32_t c = 0; c < 4; c++) {
                const int32_t s = t->lod_tile_serial[l][r][c];
                if (s > 0 && (kind < 0 || s < best))
                    best = s, kind = 0, bl = l, br = r, bc = c;
            }
    const int32_t b = terrain_block_count(t);
    for (int32_t i = 0; i < b * b; i++) {
        const int32_t s = t->block_serials[i];
        if (s > 0 && (kind < 0 || s < best))
            best = s, kind = 1, bl = i;
    }
    if (kind == 0) {
        render_slot(t, bl, br, bc);
    } else if (kind == 1) {
        t->block_serials[bl] = 0;
        render_block(t, bl);
    }
}

void ground_update(Terrain *t)
{
    terrain_shading_flush(t);
    if (!t->block_serials || !t->block_colour || !t->heights)
        return;
    if (g_ground_subdivide_decals < 0)
        look_at_renderer();
    int32_t old_x[TERRAIN_LOD_TILE_LEVELS], old_z[TERRAIN_LOD_TILE_LEVELS];
    const int none = t->lod_centre_x <= TERRAIN_LOD_CENTRE_NONE;
    for (int32_t l = TERRAIN_LOD_TILE_LEVELS - 1; l >= 0; l--) {
        old_x[l] = none ? TERRAIN_LOD_CENTRE_NONE : terrain_lod_window_start(t, t->lod_centre_x, l);
        old_z[l] = none ? TERRAIN_LOD_CENTRE_NONE : terrain_lod_window_start(t, t->lod_centre_z, l);
    }
    const int32_t b = terrain_block_count(t);
    for (int32_t i = 0; i < b * b; i++)
        if (t->block_serials[i] == -1) {
            render_block(t, i);
            t->block_serials[i] = 0;
        }
    t->stat_decals = 0;
    t->lod_centre_x = terrain_lod_centre(t, t->camera_pos[0]);
    t->lod_centre_z = terrain_lod_centre(t, t->camera_pos[2]);
    for (int32_t l = TERRAIN_LOD_TILE_LEVELS - 1; l >= 0; l--)
        remap_level(t, l, terrain_lod_window_start(t, t->lod_centre_x, l) - old_x[l],
                    terrain_lod_window_start(t, t->lod_centre_z, l) - old_z[l]);
    const int32_t finest = g_ground_texture_detail < 0 ? 0 : g_ground_texture_detail;
    if (finest <= 5)
        for (int32_t l = 5; l >= finest; l--)
            for (int32_t r = 0; r < 4; r++)
                for (int32_t c = 0; c < 4; c++)
                    if (t->lod_tile_state[l][r][c] == 0) {
                        render_slot(t, l, r, c);
                        return;
                    }
    render_oldest(t, finest);
}
