// The terrain on a real driver (Mesa under a virtual display; these tests
// fail without one): on the starter track cedarcreek, in every render mode
// the ground textures and the frame from a fixed camera agree with the CPU
// composition ("Software") within a small tolerance. Each mode's frame is
// saved beside the test program as cedarcreek_<mode>.png for a person to
// look at.
#include "terrain/terrain.h"

#include "gfx/gfx.h"
#include "gfx/image.h"
#include "state/graphics.h"
#include "terrain/terrain_local.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tests/terrain_gl_scene.h"
#include "terrain/track_lighting.h"

#include <gtest/gtest.h>

#include <cmath>

static const SceneCamera k_camera = {300, 90, 980, 0.45f, 0.30f};

// Mean absolute difference per channel byte.
static double mean_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

static double mean(const std::vector<uint8_t> &a)
{
    double sum = 0;
    for (uint8_t v : a)
        sum += v;
    return sum / double(a.size());
}

static void make_track()
{
    ASSERT_TRUE(install_game_data());
    // Two decals over the ground in view (the track's other files come
    // from the archive): a turned striped one and a small square one.
    std::string picture = "P6\n32 32\n255\n";
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const int stripe = (x / 4 + y / 8) & 1;
            picture += char(stripe ? 240 : 30), picture += char(stripe ? 220 : 40), picture += char(y * 7);
        }
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "decal_pictures/stripes.ppm", picture));
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "cedarcreek/decals",
                                  "[ 200 760 ] 0.3 40 2 @decal_pictures/stripes.ppm\n"
                                  "[ 260 800 ] 0 12 1 @decal_pictures/stripes.ppm\n"));
    // The track's lighting (the track loader reads it before the terrain):
    // the per-pixel ground is lit with what the baked shading was made from.
    const float sun[3] = {-0.55f, 0.42f, 0.62f}, len = sqrtf(0.55f * 0.55f + 0.42f * 0.42f + 0.62f * 0.62f);
    const float colour[3] = {1.0f, 0.94f, 0.82f}, ambient[3] = {0.44f, 0.46f, 0.52f};
    for (int c = 0; c < 3; c++)
        g_sun_vector[c] = sun[c] / len, g_sun_color[c] = colour[c], g_ambient[c] = ambient[c];
}

struct ModeResult {
    std::vector<uint8_t> frame, block;
    int32_t texture_mode = 0, normal_layer = 0;
};

static ModeResult render_mode(const RenderMode &mode)
{
    ModeResult r;
    TestTerrain t;
    EXPECT_EQ(scene_load(t, "@cedarcreek", mode), 1) << mode.label;
    r.texture_mode = t->texture_mode;
    EXPECT_EQ(t->decals.count, 2) << mode.label;
    r.normal_layer = t->normal_layer;
    scene_frame(t, k_camera, 120);  // every block and LOD tile drawn
    r.frame = scene_read();
    r.block = scene_texture(t->block_colour[0], t->block_resolution);
    if (t->normal_layer) {
        // Block 0 has no decal: specular (0, 255, 255) everywhere, and the
        // normal layer the copy of the vertex normals (green: 255 - shadow).
        const std::vector<uint8_t> spec = scene_texture(t->block_specular[0], t->block_resolution);
        const std::vector<uint8_t> normal = scene_texture(t->block_normal[0], t->block_resolution);
        int off = 0;
        for (size_t i = 0; i < spec.size(); i += 3)
            off += spec[i] != 0 || spec[i + 1] != 255 || spec[i + 2] != 255;
        EXPECT_EQ(off, 0) << mode.label;
        double green = 0, expected = 0;
        for (size_t i = 1; i < normal.size(); i += 3)
            green += normal[i];
        for (int32_t z = 0; z <= 128; z++)
            for (int32_t x = 0; x <= 128; x++)
                expected += 255 - t->shadow[size_t(z) * size_t(t->n) + size_t(x)];
        EXPECT_NEAR(green / double(normal.size() / 3), expected / (129.0 * 129.0), 3.0) << mode.label;
    }
    const std::string path = rvtest_bin_dir() + "cedarcreek_" + mode.file + ".png";
    EXPECT_EQ(img_write_png_rgb(path.c_str(), r.frame.data(), SCENE_WIDTH, SCENE_HEIGHT), 1) << path;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << mode.label;
    return r;
}

TEST(TerrainGl, EveryRenderModeAgreesWithTheCpuComposition)
{
    ASSERT_TRUE(scene_open()) << "no GL window: these tests need a display (xvfb-run)";
    ASSERT_TRUE(g_gl_caps.has_fbo);
    make_track();
    const ModeResult software = render_mode(k_render_modes[0]);
    ASSERT_EQ(software.texture_mode, TERRAIN_TEXTURE_CPU);
    // The ground is drawn: not the sky colour, not the black placeholder.
    EXPECT_GT(mean(software.frame), 40);
    EXPECT_GT(mean(software.block), 30);
    static const int32_t k_expected_mode[5] = {1, 2, 3, 2, 3};
    for (int m = 1; m < 5; m++) {
        const RenderMode &mode = k_render_modes[m];
        const ModeResult r = render_mode(mode);
        EXPECT_EQ(r.texture_mode, k_expected_mode[m]) << mode.label;
        EXPECT_EQ(r.normal_layer, mode.shaders) << mode.label;
        // The card filters the tiles where the CPU samples them, and takes
        // the shading at pixel centres rather than corners: close, not equal.
        const double frame_diff = mean_difference(r.frame, software.frame);
        EXPECT_LT(frame_diff, mode.shaders ? 12.0 : 6.0) << mode.label;
        EXPECT_NEAR(mean(r.frame), mean(software.frame), mode.shaders ? 8.0 : 3.0) << mode.label;
        if (!mode.shaders) {  // the colour texture holds the baked shading only without the normal layer
            EXPECT_LT(mean_difference(r.block, software.block), 8.0) << mode.label;
            EXPECT_NEAR(mean(r.block), mean(software.block), 3.0) << mode.label;
        }
    }
}

// The placeholders' filters follow the mode and the mipmap setting.
TEST(TerrainGl, PlaceholderFilters)
{
    ASSERT_TRUE(scene_open()) << "no GL window: these tests need a display (xvfb-run)";
    make_track();
    const int saved = g_ground_mipmaps;
    static const struct {
        int mode, mipmaps;
        GLint filter;
    } k_cases[] = {{0, 1, GL_LINEAR_MIPMAP_NEAREST}, {0, 0, GL_NEAREST}, {1, 1, GL_LINEAR_MIPMAP_NEAREST},
                   {2, 1, GL_LINEAR_MIPMAP_NEAREST}, {2, 0, GL_NEAREST}};
    for (const auto &c : k_cases) {
        g_ground_mipmaps = c.mipmaps;
        TestTerrain t;
        ASSERT_EQ(scene_load(t, "@cedarcreek", k_render_modes[c.mode]), 1);
        GLint filter = 0, generate = -1;
        glBindTexture(GL_TEXTURE_2D, t->block_colour[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, &generate);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(filter, c.filter) << k_render_modes[c.mode].label << " mipmaps " << c.mipmaps;
        EXPECT_EQ(generate, c.mode == 1 && c.mipmaps ? 1 : 0) << k_render_modes[c.mode].label;
    }
    g_ground_mipmaps = saved;
}

// "--novertexarrays": the same fans sent in immediate mode draw the same frame.
TEST(TerrainGl, ImmediateModeDrawsTheSameFrame)
{
    ASSERT_TRUE(scene_open()) << "no GL window: these tests need a display (xvfb-run)";
    make_track();
    TestTerrain t;
    ASSERT_EQ(scene_load(t, "@cedarcreek", k_render_modes[0]), 1);
    scene_frame(t, k_camera, 120);
    const std::vector<uint8_t> arrays = scene_read();
    g_no_vertex_arrays = 1;
    scene_frame(t, k_camera);
    g_no_vertex_arrays = 0;
    EXPECT_EQ(mean_difference(scene_read(), arrays), 0.0);
}
