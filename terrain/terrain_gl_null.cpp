// The choice of the terrain's GL table, and the table that draws nothing
// (no context: tools, tests, the simulation).
#include "terrain/terrain.h"

#include "gfx/device.h"
#include "terrain/terrain_local.h"

// Chooses the function table that terrain drawing goes through and supplies one with empty bodies,
// so callers can make the same calls with or without a GL device.
static void null_placeholder_filter(const Terrain *, uint32_t) {}
static void null_draw_begin(const Terrain *) {}
static void null_draw_end(const Terrain *) {}
static void null_bind(const Terrain *, uint32_t, uint32_t, uint32_t) {}
static void null_fan(const Terrain *, int32_t, int32_t, int32_t, const float *, const float *, int32_t) {}
static void null_render_area(Terrain *, uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) {}

const TerrainGl g_terrain_gl_null = {
    .placeholder_filter = null_placeholder_filter,
    .draw_begin = null_draw_begin,
    .draw_end = null_draw_end,
    .bind = null_bind,
    .fan = null_fan,
    .render_area = null_render_area,
};

const TerrainGl *g_terrain_gl_override;

// A non-null override wins over the device. Otherwise the choice compares device addresses afresh
// on each call, so a changed g_gfx_device takes effect at the next one.
const TerrainGl *terrain_gl()
{
    if (g_terrain_gl_override)
        return g_terrain_gl_override;
    return g_gfx_device == &g_gfx_gl_device ? &g_terrain_gl_real : &g_terrain_gl_null;
}
