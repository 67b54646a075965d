// The OpenGL capability record: the whole-word extension search, the
// version, what is derived from them over a stand-in driver, and the real
// driver on a (virtual) display, where the GL test fails without one.
#include "gfx/gl_local.h"
#include "gfx/tests/image_fixtures.h"
#include "loam/loam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A plain substring search would take GL_EXT_framebuffer_object_blit for
// GL_EXT_framebuffer_object, so the rows place the name first, last, alone and inside a longer
// word. The sixth row holds both a false hit and a true one: the search has to go on past the
// first to find the second.
TEST(GlCaps, ExtensionsMatchOnlyWholeWords)
{
    static const struct {
        const char *list, *name;
        int present;
    } cases[] = {
        {"GL_A GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 1},    // the last word
        {"GL_EXT_framebuffer_object GL_A", "GL_EXT_framebuffer_object", 1},    // the first word
        {"GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 1},         // the only word
        {"GL_EXT_framebuffer_object_blit GL_A", "GL_EXT_framebuffer_object", 0},  // a front part
        {"XGL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 0},        // a back part
        {"GL_EXT_framebuffer_object_blit GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 1},
        {"GL_ARB_multitextureX GL_ARB_multitexture ", "GL_ARB_multitexture", 1},
        {"GL_A GL_B", "", 0},
        {"GL_A GL_B", "GL_A GL_B", 0},    // a name with a space is never there
        {"", "GL_A", 0},
        {nullptr, "GL_A", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gl_has_extension_in(c.list, c.name), c.present) << (c.list ? c.list : "(null)") << " / " << c.name;
}

// The leading number and the one after the first dot count: "1.5.2 build 99" gives 1 and 5, and a
// lone "2" gives minor 0. Text with no leading digit gives 0 and 0, which covers the word NULL
// that the record holds when the driver returns no version.
TEST(GlCaps, VersionNumbers)
{
    static const struct {
        const char *text;
        int32_t major, minor;
    } cases[] = {
        {"1.5.2 build 99", 1, 5},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
        {"2", 2, 0},
        {"NULL", 0, 0},
        {"abc", 0, 0},
    };
    for (const auto &c : cases) {
        int32_t major = 0, minor = 0;
        gl_parse_version(c.text, &major, &minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

// ---------------------------------------------------------------- a stand-in driver

static const char *g_fake_extensions;
// The query functions take no context argument, so a test passes its driver's answers through
// these globals and must set them before it calls gl_caps_fill. A null version makes fake_string
// return null.
static const char *g_fake_version;
static GLint g_fake_units;
// Counts the calls to fake_proc. Other tests add to it too, so the test that checks the count sets
// it to 0 first.
static int g_fake_lookups;

static const char *fake_string(GLenum name)
{
    switch (name) {
    case GL_VENDOR: return "Test Vendor";
    case GL_VERSION: return g_fake_version;
    case GL_EXTENSIONS: return g_fake_extensions;
    default: return nullptr;   // no renderer
    }
}

// For a name it does not know it leaves *out as the caller set it.
static void fake_integer(GLenum name, GLint *out)
{
    if (name == GL_MAX_TEXTURE_UNITS_ARB)
        *out = g_fake_units;
}

// Only the address is used: a non-null entry point that tests can compare with but must not call.
static char g_fake_entry;

// Ten characters cover every name that starts with glMultiTex, while glActiveTextureARB has to
// match in full, so glClientActiveTextureARB stays null.
static void *fake_proc(const char *name)
{
    g_fake_lookups++;
    // The driver knows the multitexture calls only.
    return strncmp(name, "glMultiTex", 10) == 0 || strcmp(name, "glActiveTextureARB") == 0 ? &g_fake_entry : nullptr;
}

static const GlQuery k_fake = {fake_string, fake_integer, fake_proc};

// The shader extensions alone are not enough: both are listed here, yet shaders count as unusable,
// because without GL_ARB_multitexture the record has one texture unit.
TEST(GlCaps, WithoutMultitextureOneUnitAndNoShaders)
{
    size_t mark = fixture_log_mark();
    g_fake_lookups = 0;
    g_fake_extensions = "GL_ARB_fragment_shader GL_ARB_vertex_shader GL_EXT_framebuffer_object";
    g_fake_version = nullptr;
    // Larger than 1, so that a texture_units of 1 shows the driver's count was not taken over.
    g_fake_units = 8;
    GlCaps c{};
    GlEntryPoints t{};
    gl_caps_fill(&c, &t, &k_fake);
    EXPECT_STREQ(c.vendor, "Test Vendor");
    // The driver gave null for the renderer and the version; the record holds a printable word in
    // their place.
    EXPECT_STREQ(c.renderer, "NULL");
    EXPECT_STREQ(c.version, "NULL");
    EXPECT_EQ(c.version_major, 0);
    EXPECT_EQ(c.version_minor, 0);
    EXPECT_EQ(c.has_multitexture, 0);
    EXPECT_EQ(c.has_fragment_shader, 1);
    EXPECT_EQ(c.has_vertex_shader, 1);
    EXPECT_EQ(c.has_fbo, 1);
    EXPECT_EQ(c.has_generate_mipmap, 0);
    EXPECT_EQ(c.texture_units, 1);
    EXPECT_FALSE(gfx_caps_shaders_usable(&c));
    EXPECT_EQ(fixture_log_since(mark).find("texture units"), std::string::npos);
    // Every entry point is asked for; the unknown ones stay null.
    EXPECT_EQ(g_fake_lookups, 142);
    // A found address is kept even though the extension is not listed. So has_multitexture, and
    // not a non-null pointer, tells whether the multitexture calls may be used.
    EXPECT_EQ((void *)t.glActiveTextureARB, (void *)&g_fake_entry);
    EXPECT_EQ((void *)t.glMultiTexCoord4ivARB, (void *)&g_fake_entry);
    EXPECT_EQ(t.glUseProgramObjectARB, nullptr);
}

// The list names no GL_ARB_vertex_shader, and shaders still become usable at four units: the
// result follows the unit count once multitexture and the fragment shader extension are there.
// Three is the last count refused, four the first accepted.
TEST(GlCaps, ShadersNeedFourTextureUnits)
{
    size_t mark = fixture_log_mark();
    g_fake_extensions = "GL_ARB_multitexture GL_ARB_fragment_shader GL_SGIS_generate_mipmap";
    g_fake_version = "1.5.2 build 7";
    for (GLint units : {3, 4}) {
        g_fake_units = units;
        // New records on each pass keep the 3-unit results out of the 4-unit check.
        GlCaps c{};
        GlEntryPoints t{};
        gl_caps_fill(&c, &t, &k_fake);
        EXPECT_EQ(c.version_major, 1);
        EXPECT_EQ(c.version_minor, 5);
        EXPECT_EQ(c.has_multitexture, 1);
        EXPECT_EQ(c.has_generate_mipmap, 1);
        EXPECT_EQ(c.has_fbo, 0);
        EXPECT_EQ(c.texture_units, units);
        EXPECT_EQ(gfx_caps_shaders_usable(&c), units > 3) << units;
    }
    std::string log = fixture_log_since(mark);
    EXPECT_NE(log.find("3 texture units\n"), std::string::npos);
    EXPECT_NE(log.find("4 texture units\n"), std::string::npos);
}

// The capital B matters: glBindBufferARB matches, while glBindFramebufferEXT, with its small b,
// does not.
static void *fake_proc_buffers(const char *name)
{
    return strstr(name, "Buffer") ? &g_fake_entry : nullptr;
}

// Case matters here as well: glMapBufferARB is left out, but a name such as glUnmapBufferARB would
// still be found.
static void *fake_proc_no_map(const char *name)
{
    return strstr(name, "Buffer") && !strstr(name, "Map") ? &g_fake_entry : nullptr;
}

// Each flag needs its extension and the entry points together. Pixel buffers also depend on vertex
// buffers, so the third row, with only the pixel extension, gives neither, and the missing map
// call in the last row clears both.
TEST(GlCaps, BufferObjectsNeedTheExtensionAndEveryEntryPoint)
{
    static const struct {
        const char *extensions;
        void *(*proc)(const char *);
        int vertex, pixel;
    } cases[] = {
        {"GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object", fake_proc_buffers, 1, 1},
        {"GL_ARB_vertex_buffer_object", fake_proc_buffers, 1, 0},
        {"GL_ARB_pixel_buffer_object", fake_proc_buffers, 0, 0},  // pixel buffers are buffer objects
        {"GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object", fake_proc_no_map, 0, 0},
    };
    g_fake_version = "2.1";
    g_fake_units = 4;
    for (const auto &k : cases) {
        g_fake_extensions = k.extensions;
        const GlQuery q = {fake_string, fake_integer, k.proc};
        GlCaps c{};
        GlEntryPoints t{};
        gl_caps_fill(&c, &t, &q);
        EXPECT_EQ(c.has_vertex_buffers, k.vertex) << k.extensions;
        EXPECT_EQ(c.has_pixel_buffers, k.pixel) << k.extensions;
    }
}

// ---------------------------------------------------------------- the real driver

TEST(GlCaps, MesaHasTheFiveExtensionsAndTheCalledEntryPoints)
{
    LoamWindow *w = loam_gl_window_open("caps", 64, 64, 32, 8, 24, 8, 0);
    ASSERT_NE(w, nullptr) << "no window: is there a display?";
    // Has to follow the window, since GL answers only with a current context. The checks below
    // read g_gl_caps and g_gl after it.
    gfx_init_caps();
    const GlCaps &c = g_gl_caps;
    EXPECT_STRNE(c.vendor, "NULL");
    EXPECT_STRNE(c.renderer, "NULL");
    EXPECT_STRNE(c.extensions, "NULL");
    EXPECT_GE(c.version_major, 2) << c.version;
    EXPECT_TRUE(c.has_multitexture);
    EXPECT_TRUE(c.has_vertex_shader);
    EXPECT_TRUE(c.has_fragment_shader);
    EXPECT_TRUE(c.has_generate_mipmap);
    EXPECT_TRUE(c.has_fbo);
    EXPECT_GE(c.texture_units, 4);
    EXPECT_TRUE(gfx_caps_shaders_usable(&c));
    EXPECT_TRUE(c.has_vertex_buffers);
    EXPECT_TRUE(c.has_pixel_buffers);
    // ENTRY makes the name and the pointer from the same token, so a failure message cannot name a
    // different call from the one that was null.
    const struct {
        const char *name;
        const void *entry;
    } called[] = {
#define ENTRY(n) {#n, (const void *)g_gl.n}
        ENTRY(glActiveTextureARB),        ENTRY(glClientActiveTextureARB), ENTRY(glMultiTexCoord3fvARB),
        ENTRY(glMultiTexCoord4fvARB),     ENTRY(glMultiTexCoord4ivARB),    ENTRY(glGenFramebuffersEXT),
        ENTRY(glDeleteFramebuffersEXT),   ENTRY(glBindFramebufferEXT),     ENTRY(glFramebufferTexture2DEXT),
        ENTRY(glCheckFramebufferStatusEXT), ENTRY(glGenerateMipmapEXT),    ENTRY(glCreateShaderObjectARB),
        ENTRY(glShaderSourceARB),         ENTRY(glCompileShaderARB),       ENTRY(glCreateProgramObjectARB),
        ENTRY(glAttachObjectARB),         ENTRY(glLinkProgramARB),         ENTRY(glUseProgramObjectARB),
        ENTRY(glDetachObjectARB),         ENTRY(glDeleteObjectARB),        ENTRY(glGetObjectParameterivARB),
        ENTRY(glGetInfoLogARB),           ENTRY(glGetUniformLocationARB),  ENTRY(glUniform1iARB),
        ENTRY(glUniform3fvARB),           ENTRY(glUniformMatrix3fvARB),
#undef ENTRY
    };
    // Eight rows of three and one of two make 26; adding or dropping an entry means changing this
    // number too.
    EXPECT_EQ(sizeof called / sizeof called[0], 26u);
    for (const auto &e : called)
        EXPECT_NE(e.entry, nullptr) << e.name;

    // The fetched calls work: a framebuffer object on a texture, cleared and read back.
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // A null pixel pointer reserves the 16x16 storage without filling it, so the green read back
    // below has to come from the clear.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    g_gl.glGenFramebuffersEXT(1, &fbo);
    g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    g_gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, tex, 0);
    ASSERT_EQ(g_gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    glViewport(0, 0, 16, 16);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    // Binding 0 returns drawing to the window before the object is deleted. The deletes need the
    // context, so the window closes last.
    g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    g_gl.glDeleteFramebuffersEXT(1, &fbo);
    glDeleteTextures(1, &tex);
    loam_gl_window_close(w);
}
