// Run whole, this program starts every test from a fresh process's state:
// the graphics resources and file layer as at start-up, the graphics
// settings and the lighting as the program starts with them (a test that
// picks a render mode or loads a lit track leaves them changed), and an
// empty log of the recording device.
#include "gfx/tests/reset_state.h"
#include "state/graphics.h"
#include "terrain/track_lighting.h"
#include "terrain/tests/terrain_fixture.h"
#include "testsupport/rvtest.h"

struct Settings {
    int32_t use_shaders, normal_maps, render_texture, texture_detail, texture_compress;
    float terrain_detail;
    int32_t ground_texture_detail, ground_block_resolution, ground_mipmaps, have_mmx;
    float lod_scale, lod_bias;
    int32_t reflections, no_vertex_arrays, dynamic_lighting;
};

static Settings current()
{
    return {g_use_shaders,          g_normal_maps,    g_render_texture, g_texture_detail,
            g_texture_compress,     g_terrain_detail, g_ground_texture_detail,
            g_ground_block_resolution, g_ground_mipmaps, g_have_mmx, g_lod_scale,
            g_lod_bias,             g_reflections,    g_no_vertex_arrays, g_dynamic_lighting};
}

// Taken while the program starts, before any test has run.
static const Settings g_start = current();

static void restore()
{
    const Settings &s = g_start;
    g_use_shaders = s.use_shaders;
    g_normal_maps = s.normal_maps;
    g_render_texture = s.render_texture;
    g_texture_detail = s.texture_detail;
    g_texture_compress = s.texture_compress;
    g_terrain_detail = s.terrain_detail;
    g_ground_texture_detail = s.ground_texture_detail;
    g_ground_block_resolution = s.ground_block_resolution;
    g_ground_mipmaps = s.ground_mipmaps;
    g_have_mmx = s.have_mmx;
    g_lod_scale = s.lod_scale;
    g_lod_bias = s.lod_bias;
    g_reflections = s.reflections;
    g_no_vertex_arrays = s.no_vertex_arrays;
    g_dynamic_lighting = s.dynamic_lighting;
}

static const int g_reset_terrain = rvtest_register_reset([] {
    restore();
    reset_graphics_state();
    g_device_log = DeviceLog{};
});
