// Textures and shader programs on a real driver (Mesa under a virtual
// display; these tests fail without one): every program compiles and links,
// textures get the parameters and levels asked for, and a test scene of
// textured quads (fixed function, "lit", "lit" skinned, an animation) draws
// the expected colours. The scene is saved as gfx_texture_scene.png beside
// the test program.
#include "gfx/gl_local.h"
#include "gfx/image.h"
#include "gfx/shader_local.h"
#include "gfx/tex_local.h"
#include "gfx/texture.h"

#include "gfx/tests/image_fixtures.h"
#include "gfx/tests/tex_fixtures.h"
#include "gfx/tests/tex_gl_fixture.h"
#include "state/graphics.h"

#include <gtest/gtest.h>

#include "testsupport/rvtest.h"

#include <cstring>
#include <vector>

static const uint8_t RED[4] = {255, 0, 0, 255};
static const uint8_t GREEN[4] = {0, 255, 0, 255};
static const uint8_t BLUE[4] = {0, 0, 255, 255};
static const uint8_t WHITE[4] = {255, 255, 255, 255};

#define OPEN_GL() ASSERT_TRUE(texgl_open()) << "no GL window: these tests need a display (xvfb-run)"

static GLint uniform_int(uint32_t slot, const char *name, const uint32_t *programs = g_shader_programs)
{
    GLint value = -99;
    GLint at = g_gl.glGetUniformLocationARB(programs[slot], name);
    if (at != -1)
        g_gl.glGetUniformivARB(programs[slot], at, &value);
    return value;
}

TEST(ShaderGl, EveryProgramCompilesAndLinks)
{
    OPEN_GL();
    ASSERT_TRUE(gfx_caps_shaders_usable(&g_gl_caps));
    size_t mark = fixture_log_mark();
    ASSERT_EQ(shader_build_all(), 1) << fixture_log_since(mark);
    for (uint32_t slot = 1; slot < SHADER_SLOT_COUNT; slot++) {
        ASSERT_NE(g_shader_programs[slot], 0u) << g_shader_sources[slot].name;
        GLint linked = 0;
        g_gl.glGetObjectParameterivARB(g_shader_programs[slot], GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_EQ(linked, 1) << g_shader_sources[slot].name;
        if (slot > SHADER_MODEL_LAST)
            continue;
        ASSERT_NE(g_shader_rigid[slot], 0u) << g_shader_sources[slot].name;
        linked = 0;
        g_gl.glGetObjectParameterivARB(g_shader_rigid[slot], GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_EQ(linked, 1) << g_shader_sources[slot].name;
        // The rigid form leaves the skinning out.
        EXPECT_EQ(g_gl.glGetUniformLocationARB(g_shader_rigid[slot], "bone_r"), -1) << g_shader_sources[slot].name;
    }
    EXPECT_EQ(g_shader_slot, 0u);
    EXPECT_EQ(uniform_int(SHADER_NORM_LIT, "nmap", g_shader_rigid), 1);
    EXPECT_EQ(uniform_int(SHADER_NORM_ENV, "nmap", g_shader_rigid), 1);
    EXPECT_EQ(uniform_int(SHADER_NORM_SPEC_LIT, "nmap", g_shader_rigid), 1);
    EXPECT_EQ(uniform_int(SHADER_NORM_SPEC_LIT, "smap", g_shader_rigid), 2);
    EXPECT_EQ(uniform_int(SHADER_NORM_LIT, "nmap"), 1);
    EXPECT_EQ(uniform_int(SHADER_NORM_ENV, "nmap"), 1);
    EXPECT_EQ(uniform_int(SHADER_NORM_SPEC_LIT, "nmap"), 1);
    EXPECT_EQ(uniform_int(SHADER_NORM_SPEC_LIT, "smap"), 2);
    EXPECT_EQ(uniform_int(SHADER_TERRAIN_NORMALS, "base"), 1);
    EXPECT_EQ(uniform_int(SHADER_TERRAIN, "nmap"), 1);
    EXPECT_EQ(uniform_int(SHADER_TERRAIN, "smap"), 2);
    EXPECT_EQ(uniform_int(SHADER_TERRAIN, "tex"), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // Deleting twice is harmless: nothing is left to delete, no error is left.
    shader_delete_all();
    shader_delete_all();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    for (int i = 0; i < SHADER_SLOT_COUNT; i++)
        EXPECT_EQ(g_shader_programs[i] | g_shader_rigid[i], 0u);
    EXPECT_EQ(shader_build_all(), 1);
    shader_delete_all();
}

TEST(TexGl, ParametersLevelsAndAlignment)
{
    OPEN_GL();
    tex_fixture_write("gl/wall-hrepeat.ppm", tex_fixture_q_solid(8, 4, 3, GREEN));
    const uint32_t memory = g_tex_memory;
    const uint32_t t = tex_load("@gl/wall-hrepeat.ppm");
    ASSERT_NE(t, 0u);
    EXPECT_EQ(g_tex_memory - memory, img_chain_pixels(8, 4) * 3);
    glBindTexture(GL_TEXTURE_2D, t);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(v, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR_MIPMAP_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR);
    GLfloat border[4];
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[1], 1.0f);  // green edges
    EXPECT_FLOAT_EQ(border[3], 0.0f);
    // Every level down to 1 by 1: 8x4, 4x2, 2x1, 1x1.
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);

    // Detail drop reaches the card.
    g_texture_detail = 2;
    tex_fixture_write("gl/big.ppm", tex_fixture_q_solid(512, 256, 3, RED));
    const uint32_t big = tex_load("@gl/big.ppm");
    g_texture_detail = 0;
    glBindTexture(GL_TEXTURE_2D, big);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);

    // Compression is asked for; whatever the driver does, the memory is counted.
    g_texture_compress = 2;
    tex_fixture_png_solid("gl/packed.png", 16, 16, 4, BLUE);
    const uint32_t before = g_tex_memory;
    EXPECT_NE(tex_load("@gl/packed.png"), 0u);
    EXPECT_GT(g_tex_memory, before);
    EXPECT_LE(g_tex_memory - before, img_chain_pixels(16, 16) * 4);
    g_texture_compress = 1;

    // A level-0-only texture filters without mip levels.
    const uint8_t px[2 * 2 * 4] = {};
    glBindTexture(GL_TEXTURE_2D, tex_upload_nomip(px, 2, 2, 4));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR);

    // RGB frames 3 pixels wide (9-byte rows) upload unskewed even when the
    // caller left the default unpack alignment of 4; so do their updates.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::vector<uint8_t> f0 = fixture_noise(3 * 3 * 4, 7);
    f0.resize(3 * 3 * 3);
    std::vector<uint8_t> f1 = fixture_noise(3 * 3 * 3, 8);
    PngFixture png;
    png.width = png.height = 3;
    png.colour = 2;
    png.rows = f0;
    ASSERT_TRUE(fixture_write_png(rvtest_home_dir() + "gl/f0.png", png));
    png.rows = f1;
    ASSERT_TRUE(fixture_write_png(rvtest_home_dir() + "gl/f1.png", png));
    tex_fixture_write("gl/odd.seq", "ANIM1 2 2 1 1 0 1\nPNG @gl/f0.png\nPNG @gl/f1.png\n");
    const uint32_t anim = tex_load("@gl/odd.seq");
    ASSERT_NE(anim, 0u);
    std::vector<uint8_t> back(3 * 3 * 3);
    glBindTexture(GL_TEXTURE_2D, anim);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, f0);
    tex_anim_start(anim, 0);
    tex_anim_update(1);
    glBindTexture(GL_TEXTURE_2D, anim);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, f1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// ---------------------------------------------------------------- the test scene

// Four panels of 128 x 128 pixels side by side.
constexpr int32_t PANEL = 128, PANELS = 4;

// A quad filling panel p (one unit square from x = p), the picture's top
// row at the top; with weights, every corner follows bone 0.
static void draw_panel_quad(int p, int skinned)
{
    const float x0 = float(p), x1 = x0 + 1;
    const float corners[4][4] = {{x0, 0, 0, 1}, {x1, 0, 1, 1}, {x1, 1, 1, 0}, {x0, 1, 0, 0}};
    const float weights[4] = {1, 0, 0, 0}, bones[4] = {0, 0, 0, 0};
    glBegin(GL_QUADS);
    for (const auto &c : corners) {
        if (skinned) {
            g_gl.glMultiTexCoord4fvARB(GL_TEXTURE2_ARB, weights);
            g_gl.glMultiTexCoord4fvARB(GL_TEXTURE3_ARB, bones);
        }
        glNormal3f(0, 0, 1);
        glTexCoord2f(c[2], c[3]);
        glVertex3f(c[0], c[1], 0);
    }
    glEnd();
}

// Light and material for "lit" to give exactly the texel: full ambient, no
// diffuse or specular light, no global ambient, no fog.
static void set_plain_lighting()
{
    const float one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 1}, up[4] = {0, 0, 1, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 8);
    glLightfv(GL_LIGHT0, GL_AMBIENT, one);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, zero);
    glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
    glLightfv(GL_LIGHT0, GL_POSITION, up);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glFogf(GL_FOG_DENSITY, 0);
}

static void expect_colour(int32_t x, int32_t y, const uint8_t want[4], const char *what)
{
    uint8_t got[4];
    texgl_pixel(x, y, got);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(got[c], want[c], 2) << what << " at " << x << "," << y << " channel " << c;
}

TEST(TexGl, TexturedQuadsDrawTheirTexels)
{
    OPEN_GL();
    ASSERT_EQ(shader_build_all(), 1);
    // 8 x 8, quadrants red (top left), green (top right), blue, white.
    std::vector<uint8_t> quad(8 * 8 * 3);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const uint8_t *c = y < 4 ? (x < 4 ? RED : GREEN) : (x < 4 ? BLUE : WHITE);
            memcpy(&quad[size_t(y * 8 + x) * 3], c, 3);
        }
    tex_fixture_write("scene/quadrants.ppm", fixture_q(8, 8, quad.data(), 3));
    tex_fixture_write("scene/blink.seq", "ANIM1 2 2 4 1 0 1\n" + tex_fixture_q_solid(2, 2, 4, RED) +
                                             tex_fixture_q_solid(2, 2, 4, GREEN));
    const uint32_t quadrants = tex_load("@scene/quadrants.ppm");
    const uint32_t blink = tex_load("@scene/blink.seq");
    ASSERT_NE(quadrants, 0u);
    ASSERT_NE(blink, 0u);
    tex_anim_start(blink, 0);
    tex_anim_update(4);  // the second step: green

    texgl_begin(PANEL * PANELS, PANEL);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, PANELS, 0, 1, -1, 1);  // a unit square per panel
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, quadrants);
    draw_panel_quad(0, 0);  // fixed function

    set_plain_lighting();
    shader_use(SHADER_LIT);
    shader_set_bones(0, nullptr, nullptr, nullptr);
    draw_panel_quad(1, 0);  // "lit"

    // "lit" skinned: one bone turning the panel a quarter turn counter-
    // clockwise about its centre. The rotation's nine floats are the images
    // of the x, y and z axes.
    const float centre[3] = {2.5f, 0.5f, 0};
    const float turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    shader_set_bones(1, centre, centre, turn);
    draw_panel_quad(2, 1);
    shader_set_bones(0, nullptr, nullptr, nullptr);
    shader_use(SHADER_FIXED);

    glBindTexture(GL_TEXTURE_2D, blink);
    draw_panel_quad(3, 0);  // the animation's current frame
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    const std::string shot = texgl_save("gfx_texture_scene.png");
    EXPECT_FALSE(shot.empty());

    const int32_t lo = PANEL / 4, hi = PANEL * 3 / 4;  // quadrant centres; y counts up
    for (int p = 0; p < 2; p++) {
        const char *what = p == 0 ? "fixed function" : "lit";
        expect_colour(p * PANEL + lo, hi, RED, what);
        expect_colour(p * PANEL + hi, hi, GREEN, what);
        expect_colour(p * PANEL + lo, lo, BLUE, what);
        expect_colour(p * PANEL + hi, lo, WHITE, what);
    }
    // Turned a quarter counter-clockwise: red now bottom left, green top left.
    expect_colour(2 * PANEL + lo, lo, RED, "skinned");
    expect_colour(2 * PANEL + lo, hi, GREEN, "skinned");
    expect_colour(2 * PANEL + hi, lo, BLUE, "skinned");
    expect_colour(2 * PANEL + hi, hi, WHITE, "skinned");
    expect_colour(3 * PANEL + PANEL / 2, PANEL / 2, GREEN, "animation");
    texgl_end();
    shader_delete_all();
}
