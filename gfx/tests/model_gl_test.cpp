// Models on a real driver (Mesa under a virtual display; these tests fail
// without one): a lit, skinned limb bends the same on the CPU and in the
// "lit" program, arrays and immediate mode draw the same pixels, buffer
// objects and display lists come and go with their models and draw the
// same pixels, and draw so after the shader setting changed under them, the
// rigid forms of the programs draw what the skinning programs draw, the lit
// and reflection passes split
// a model at its reflective part, and a glowing part puts the light back.
// The test scenes are saved as model_scene.png and model_buffers.png beside
// the test program.
#include "gfx/gl_local.h"
#include "gfx/image.h"
#include "gfx/model_local.h"
#include "gfx/shader_local.h"

#include "gfx/tests/model_fixtures.h"
#include "gfx/tests/tex_gl_fixture.h"
#include "loam/loam.h"
#include "state/camera.h"
#include "state/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#define OPEN_GL() ASSERT_TRUE(texgl_open()) << "no GL window: these tests need a display (xvfb-run)"

constexpr int32_t SIDE = 256;  // the scene: x -2..2, y -1..3 feet, 64 pixels a foot

struct Rgb {
    int r, g, b;
};
static const Rgb BACKGROUND = {0, 0, 64};
static const Rgb LIT = {51, 230, 77};  // light 0's diffuse colour on a surface facing it

// An offscreen target with a depth buffer, the projection of the scene,
// light 0 shining along -z, a white texture, culling and depth on.
static void scene_begin()
{
    static GLuint colour, depth, fbo;
    if (!fbo) {
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        g_gl.glGenRenderbuffersEXT(1, &depth);
        g_gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        g_gl.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, SIDE, SIDE);
        g_gl.glGenFramebuffersEXT(1, &fbo);
        g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        g_gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        g_gl.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    }
    g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glViewport(0, 0, SIDE, SIDE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(BACKGROUND.r / 255.0f, BACKGROUND.g / 255.0f, BACKGROUND.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);  // as the game runs: faces must be counter-clockwise
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float towards_viewer[4] = {0, 0, 1, 0}, diffuse[4] = {0.2f, 0.9f, 0.3f, 1}, black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, towards_viewer);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glFogf(GL_FOG_DENSITY, 0);  // the "lit" program fogs every fragment
    static GLuint white_texture;
    if (!white_texture) {
        const uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white_texture);
        glBindTexture(GL_TEXTURE_2D, white_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    glBindTexture(GL_TEXTURE_2D, white_texture);
    glEnable(GL_TEXTURE_2D);
    g_camera_position[0] = g_camera_position[1] = 0;
    g_camera_position[2] = 10;
}

static std::vector<uint8_t> scene_pixels()
{
    std::vector<uint8_t> rgb(size_t(SIDE) * SIDE * 3);
    glReadPixels(0, 0, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

static void scene_end() { g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0); }

// The pixel at scene position (x, y) feet is within 12 of c.
static void expect_colour(const std::vector<uint8_t> &rgb, float x, float y, Rgb c, const char *what)
{
    const int px = int(64 * (x + 2)), py = int(64 * (y + 1));
    const uint8_t *p = rgb.data() + (size_t(py) * SIDE + size_t(px)) * 3;
    EXPECT_LE(abs(p[0] - c.r), 12) << what << ": red " << int(p[0]) << " at " << x << "," << y;
    EXPECT_LE(abs(p[1] - c.g), 12) << what << ": green " << int(p[1]) << " at " << x << "," << y;
    EXPECT_LE(abs(p[2] - c.b), 12) << what << ": blue " << int(p[2]) << " at " << x << "," << y;
}

// Bone 1 turns the limb's upper half -90 degrees about z at its joint (0, 1, 0).
static const float CENTRES[6] = {0, 0, 0, 0, 1, 0};
static const float TRANSLATIONS[6] = {0, 0, 0, 0, 1, 0};
static const float ROTATIONS[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 1};
static const float ORIGIN[3] = {0, 0, 0};
static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A box up on the left and a wheel up on the right of the bent limb.
static void draw_box_and_wheel(Model *box, Model *wheel)
{
    glPushMatrix();
    glTranslatef(-1.2f, 2.2f, 0);
    glRotatef(30, 1, 1, 0);
    model_draw(box, g_camera_position, ORIGIN, IDENTITY);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(1.2f, 2.2f, 0);
    glRotatef(70, 0, 1, 0);
    model_draw(wheel, g_camera_position, ORIGIN, IDENTITY);
    glPopMatrix();
}

// Draws the bent limb and returns the frame; checks the bend.
static std::vector<uint8_t> draw_bent_limb(const char *what)
{
    scene_begin();
    Model *limb = model_make_limb("limb", 2, 0.25f, 32);
    model_draw_skinned(limb, g_camera_position, ORIGIN, IDENTITY, CENTRES, TRANSLATIONS, ROTATIONS, 2);
    std::vector<uint8_t> rgb = scene_pixels();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << what;
    expect_colour(rgb, 0, 0.5f, LIT, what);              // the lower half stands
    expect_colour(rgb, 0.75f, 1.0f, LIT, what);          // the upper half points along +x
    expect_colour(rgb, 0, 1.7f, BACKGROUND, what);       // where it stood at rest
    expect_colour(rgb, -1.5f, -0.5f, BACKGROUND, what);
    model_free(limb);
    return rgb;
}

TEST(ModelGl, SkinnedLimbBendsOnTheCpuInArraysAndImmediateMode)
{
    OPEN_GL();
    g_use_shaders = 0;
    g_no_vertex_arrays = 0;
    const std::vector<uint8_t> arrays = draw_bent_limb("CPU, arrays");

    // The same scene with a box and a wheel beside it, for a person to look at.
    const float size[3] = {0.8f, 0.8f, 0.8f}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    Model *box = model_make_box("box", size, grey, 32);
    Model *wheel = model_make_wheel("wheel", 0.6f, 0.25f, 24);
    draw_box_and_wheel(box, wheel);
    const std::string path = rvtest_bin_dir() + "model_scene.png";
    const std::vector<uint8_t> scene = scene_pixels();
    EXPECT_EQ(img_write_png_rgb(path.c_str(), scene.data(), SIDE, SIDE), 1) << path;
    for (const float x : {-1.2f, 1.2f}) {  // the box and the wheel are there
        const uint8_t *p = scene.data() + (size_t(64 * 3.2f) * SIDE + size_t(64 * (x + 2))) * 3;
        EXPECT_GT(p[1], 100) << x;
    }
    scene_end();
    model_free(box);
    model_free(wheel);

    g_no_vertex_arrays = 1;
    const std::vector<uint8_t> immediate = draw_bent_limb("CPU, immediate mode");
    g_no_vertex_arrays = 0;
    EXPECT_TRUE(arrays == immediate) << "arrays and immediate mode differ";
    scene_end();
}

TEST(ModelGl, SkinnedLimbBendsTheSameInTheLitProgram)
{
    OPEN_GL();
    ASSERT_EQ(shader_build_all(), 1);
    g_use_shaders = 1;
    shader_use(SHADER_LIT);
    draw_bent_limb("lit program");
    shader_use(SHADER_FIXED);
    scene_end();
    g_use_shaders = 0;
}

TEST(ModelGl, DisplayListsAreMadeAtTheFirstDrawAndDeletedAtTheNextAfterAFree)
{
    OPEN_GL();
    g_use_shaders = 0;
    const int buffers = g_gl_caps.has_vertex_buffers;
    g_gl_caps.has_vertex_buffers = 0;  // a device without buffer objects
    scene_begin();
    const float size[3] = {1, 1, 1};
    Model *a = model_make_box("a", size, nullptr, 32), *b = model_make_box("b", size, nullptr, 32);
    EXPECT_EQ(a->display_list, 0u);  // made headless: nothing on the card yet
    model_draw(a, g_camera_position, ORIGIN, IDENTITY);
    const GLuint list = a->display_list;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    expect_colour(scene_pixels(), 0, 0, LIT, "box from its list");
    model_free(a);
    EXPECT_TRUE(glIsList(list));  // freeing calls no GL
    model_draw(b, g_camera_position, ORIGIN, IDENTITY);
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    model_free(b);
    scene_end();
    g_gl_caps.has_vertex_buffers = buffers;
}

TEST(ModelGl, BufferObjectsAreMadeAtTheFirstDrawAndDeletedAtTheNextAfterAFree)
{
    OPEN_GL();
    ASSERT_TRUE(g_gl_caps.has_vertex_buffers);
    auto is_buffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(loam_gl_proc_address("glIsBufferARB"));
    ASSERT_NE(is_buffer, nullptr);
    g_use_shaders = 0;
    scene_begin();
    const float size[3] = {1, 1, 1};
    Model *a = model_make_box("a", size, nullptr, 32), *b = model_make_box("b", size, nullptr, 32);
    model_draw(a, g_camera_position, ORIGIN, IDENTITY);
    const GLuint vertices = a->vertex_buffer, indices = a->index_buffer;
    ASSERT_NE(vertices, 0u);
    ASSERT_NE(indices, 0u);
    EXPECT_EQ(a->display_list, 0u);
    EXPECT_TRUE(is_buffer(vertices) && is_buffer(indices));
    expect_colour(scene_pixels(), 0, 0, LIT, "box from its buffers");
    model_free(a);
    EXPECT_TRUE(is_buffer(vertices));  // freeing calls no GL
    model_draw(b, g_camera_position, ORIGIN, IDENTITY);
    EXPECT_FALSE(is_buffer(vertices) || is_buffer(indices));
    // Nothing stays bound for the client arrays drawn after a model.
    GLint bound[2] = {-1, -1};
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound[0]);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound[1]);
    EXPECT_EQ(bound[0], 0);
    EXPECT_EQ(bound[1], 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    model_free(b);
    scene_end();
}

// The box, the wheel and the bent limb drawn (fixed function, or the limb
// in the "lit" program, skinned there) with g_use_shaders as shaders says.
static std::vector<uint8_t> draw_models(Model *box, Model *wheel, Model *limb, int shaders)
{
    g_use_shaders = shaders;
    scene_begin();
    if (shaders)
        shader_use(SHADER_LIT);
    draw_box_and_wheel(box, wheel);
    model_draw_skinned(limb, g_camera_position, ORIGIN, IDENTITY, CENTRES, TRANSLATIONS, ROTATIONS, 2);
    std::vector<uint8_t> rgb = scene_pixels();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    if (shaders)
        shader_use(SHADER_FIXED);
    scene_end();
    return rgb;
}

struct KeptModels {
    Model *box, *wheel, *limb;
};

static KeptModels make_kept_models()
{
    const float size[3] = {0.8f, 0.8f, 0.8f}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    return {model_make_box("box", size, grey, 32), model_make_wheel("wheel", 0.6f, 0.25f, 24),
            model_make_limb("limb", 2, 0.25f, 32)};
}

static void free_kept_models(const KeptModels &m)
{
    model_free(m.box);
    model_free(m.wheel);
    model_free(m.limb);
}

// The largest difference of one channel between two frames.
static int worst_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    int worst = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        worst = std::max(worst, abs(int(a[i]) - int(b[i])));
    return worst;
}

// The three models made afresh and drawn from buffer objects or display
// lists as `buffers` says.
static std::vector<uint8_t> draw_kept_models(int buffers, int shaders)
{
    const int had = g_gl_caps.has_vertex_buffers;
    g_gl_caps.has_vertex_buffers = buffers;
    g_use_shaders = shaders;
    const KeptModels m = make_kept_models();
    std::vector<uint8_t> rgb = draw_models(m.box, m.wheel, m.limb, shaders);
    EXPECT_EQ(m.box->vertex_buffer != 0, buffers != 0);
    EXPECT_EQ(m.box->display_list != 0, buffers == 0);
    EXPECT_EQ(m.limb->vertex_buffer != 0, buffers && shaders);  // skinned on the CPU: from the arrays
    free_kept_models(m);
    g_gl_caps.has_vertex_buffers = had;
    g_use_shaders = 0;
    return rgb;
}

// The shader setting changed while models are loaded (the menus apply it at
// once): models made and drawn under one setting draw under the other, and
// back, just as models made afresh under it do, from buffer objects and
// from display lists alike.
TEST(ModelGl, ModelsDrawUnderAChangedShaderSettingAsFreshOnes)
{
    OPEN_GL();
    ASSERT_TRUE(g_gl_caps.has_vertex_buffers);
    ASSERT_EQ(shader_build_all(), 1);
    const int had = g_gl_caps.has_vertex_buffers;
    for (int buffers = 0; buffers < 2; buffers++) {
        const std::vector<uint8_t> fresh[2] = {draw_kept_models(buffers, 0), draw_kept_models(buffers, 1)};
        for (int first = 0; first < 2; first++) {
            g_gl_caps.has_vertex_buffers = buffers;
            g_use_shaders = first;
            const KeptModels m = make_kept_models();
            for (int shaders : {first, 1 - first, first}) {
                const std::vector<uint8_t> rgb = draw_models(m.box, m.wheel, m.limb, shaders);
                EXPECT_LE(worst_difference(rgb, fresh[shaders]), 1)
                    << "made with shaders " << first << ", drawn with " << shaders << ", buffers " << buffers;
            }
            free_kept_models(m);
            g_gl_caps.has_vertex_buffers = had;
            g_use_shaders = 0;
        }
    }
}

TEST(ModelGl, BufferObjectsAndDisplayListsDrawTheSamePixels)
{
    OPEN_GL();
    ASSERT_TRUE(g_gl_caps.has_vertex_buffers);
    ASSERT_EQ(shader_build_all(), 1);
    for (int shaders = 0; shaders < 2; shaders++) {
        const std::vector<uint8_t> lists = draw_kept_models(0, shaders), buffers = draw_kept_models(1, shaders);
        ASSERT_EQ(lists.size(), buffers.size());
        int lit = 0;
        for (size_t i = 0; i < lists.size(); i++)
            lit += i % 3 == 1 && lists[i] > 100;
        EXPECT_LE(worst_difference(lists, buffers), 1) << (shaders ? "lit program" : "fixed function");
        EXPECT_GT(lit, 2000) << "the models are drawn";  // the limb alone covers some 4,000 pixels
        if (shaders) {
            const std::string path = rvtest_bin_dir() + "model_buffers.png";
            EXPECT_EQ(img_write_png_rgb(path.c_str(), buffers.data(), SIDE, SIDE), 1) << path;
        }
    }
}

static void shift(Model *m, float dx)
{
    for (int32_t i = 0; i < m->vertex_count; i++)
        m->positions[3 * i] += dx;
}

TEST(ModelGl, TheLitPassStopsAtTheReflectivePartWhichTheReflectionPassDraws)
{
    OPEN_GL();
    g_use_shaders = 0;
    g_reflections = 1;
    scene_begin();
    const float size[3] = {0.8f, 0.8f, 0.8f}, orange[4] = {1, 0.5f, 0, 0.5f};
    Model *m = model_make_box("three", size, nullptr, 32);
    m->next = model_make_box("three", size, orange, MODEL_SHININESS_REFLECTIVE);
    m->next->next = model_make_box("three", size, nullptr, 32);
    shift(m, -1.2f);
    shift(m->next->next, 1.2f);
    m->reflective = 1;  // as the reader marks a model with a reflective part
    EXPECT_EQ(model_has_reflection(m), 1);
    g_reflections = 0;
    EXPECT_EQ(model_has_reflection(m), 0);
    g_reflections = 1;

    g_stat_model_faces = g_stat_model_vertices = 0;
    model_draw(m, g_camera_position, ORIGIN, IDENTITY);
    EXPECT_EQ(g_stat_model_faces, 12);
    EXPECT_EQ(g_stat_model_vertices, 24);
    std::vector<uint8_t> rgb = scene_pixels();
    expect_colour(rgb, -1.2f, 0, LIT, "first part, lit pass");
    expect_colour(rgb, 0, 0, BACKGROUND, "reflective part, lit pass");
    expect_colour(rgb, 1.2f, 0, BACKGROUND, "part after the reflective one, lit pass");

    glDisable(GL_LIGHTING);  // the reflection pass's own state, as the scene sets it
    model_draw_reflection(m, g_camera_position, ORIGIN, IDENTITY);
    EXPECT_EQ(g_stat_model_faces, 24);
    rgb = scene_pixels();
    expect_colour(rgb, 0, 0, {128, 64, 0}, "reflective part: its colour times its alpha");
    expect_colour(rgb, 1.2f, 0, BACKGROUND, "part after the reflective one, reflection pass");
    for (int32_t i = 0; i < 2 * m->next->vertex_count; i++)
        ASSERT_TRUE(std::isfinite(m->next->uvs[i]));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    model_free(m);
    scene_end();
}

TEST(ModelGl, AGlowingPartShinesInItsColourAndPutsTheLightBack)
{
    OPEN_GL();
    g_use_shaders = 0;
    scene_begin();
    const float scene_ambient[4] = {0.1f, 0.1f, 0.1f, 1}, light_ambient[4] = {0.05f, 0.1f, 0.15f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene_ambient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    const float size[3] = {0.8f, 0.8f, 0.8f}, yellow[4] = {1, 0.75f, 0, 1};
    Model *m = model_make_box("glow", size, yellow, MODEL_SHININESS_GLOWING);
    model_draw(m, g_camera_position, ORIGIN, IDENTITY);
    expect_colour(scene_pixels(), 0, 0, {255, 191, 0}, "glowing part");
    float v[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(v[i], scene_ambient[i]);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(v[i], light_ambient[i]);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(v[i], 1.0f);
    model_free(m);
    scene_end();
}

// The box and the wheel in the "lit" program's rigid form, the limb in its
// skinning form; with `rigid` off the rigid forms are set aside, so every
// part goes through the skinning form (the rigid ones with no bones). The
// program switches the models made.
static std::vector<uint8_t> draw_lit_models(int rigid, int32_t *switches)
{
    uint32_t kept[SHADER_SLOT_COUNT];
    memcpy(kept, g_shader_rigid, sizeof kept);
    if (!rigid)
        memset(g_shader_rigid, 0, sizeof g_shader_rigid);
    g_use_shaders = 1;
    scene_begin();
    const float size[3] = {0.8f, 0.8f, 0.8f}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    Model *box = model_make_box("box", size, grey, 32);
    Model *wheel = model_make_wheel("wheel", 0.6f, 0.25f, 24);
    Model *limb = model_make_limb("limb", 2, 0.25f, 32);
    shader_use(SHADER_LIT);
    const int32_t before = g_shader_switches;
    draw_box_and_wheel(box, wheel);
    model_draw_skinned(limb, g_camera_position, ORIGIN, IDENTITY, CENTRES, TRANSLATIONS, ROTATIONS, 2);
    *switches = g_shader_switches - before;
    std::vector<uint8_t> rgb = scene_pixels();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    shader_use(SHADER_FIXED);
    scene_end();
    model_free(box);
    model_free(wheel);
    model_free(limb);
    memcpy(g_shader_rigid, kept, sizeof kept);
    g_use_shaders = 0;
    return rgb;
}

TEST(ModelGl, RigidFormsDrawTheSamePixelsAsTheSkinningPrograms)
{
    OPEN_GL();
    ASSERT_EQ(shader_build_all(), 1);
    int32_t with_rigid = 0, without = 0;
    const std::vector<uint8_t> rigid = draw_lit_models(1, &with_rigid), skinning = draw_lit_models(0, &without);
    EXPECT_EQ(with_rigid, 1);  // to the skinning form for the limb
    EXPECT_EQ(without, 0);
    ASSERT_EQ(rigid.size(), skinning.size());
    int worst = 0, lit = 0;
    for (size_t i = 0; i < rigid.size(); i++) {
        worst = std::max(worst, abs(int(rigid[i]) - int(skinning[i])));
        lit += i % 3 == 1 && rigid[i] > 100;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(lit, 3000) << "the box, the wheel and the limb are drawn";
    expect_colour(rigid, 0.75f, 1.0f, LIT, "the limb bent in the skinning form");
    const std::string path = rvtest_bin_dir() + "model_rigid_forms.png";
    EXPECT_EQ(img_write_png_rgb(path.c_str(), rigid.data(), SIDE, SIDE), 1) << path;
}
