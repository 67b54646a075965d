/*
 * Opens one GL window for the whole test program and draws into an off-screen framebuffer that can
 * be read back or saved. texgl_open comes first; texgl_pixel and texgl_save read the bound
 * framebuffer, so they belong between texgl_begin and texgl_end. The window and the target stay in
 * statics and are reused by later tests.
 */
#include "gfx/tests/tex_gl_fixture.h"

#include "gfx/device.h"
#include "gfx/gl_local.h"
#include "gfx/image.h"
#include "loam/loam.h"
#include "testsupport/rvtest.h"

#include <vector>

static LoamWindow *g_test_window;
static GLuint g_target_texture, g_target_fbo;
static int32_t g_target_width, g_target_height;

int texgl_open()
{
    // A failed open leaves the pointer null, so the next call tries again.
    if (!g_test_window) {
        g_test_window = loam_gl_window_open("gfx tests", 64, 64, 32, 8, 24, 8, 0);
        if (!g_test_window)
            return 0;
        gfx_init_caps();
    }
    // Set on each call because a test may have changed it. With alignment 4, a 9-byte RGB row
    // would be taken as 12 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return gfx_device_install_gl();
}

void texgl_begin(int32_t width, int32_t height)
{
    // The stored size starts at 0 by 0, so the first call builds the target; later calls rebuild
    // it only for a new size.
    if (width != g_target_width || height != g_target_height) {
        if (g_target_fbo)
            g_gl.glDeleteFramebuffersEXT(1, &g_target_fbo);
        if (g_target_texture)
            glDeleteTextures(1, &g_target_texture);
        glGenTextures(1, &g_target_texture);
        glBindTexture(GL_TEXTURE_2D, g_target_texture);
        // The texture has level 0 only, and the default filter, which wants mip levels, would
        // leave it incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        g_gl.glGenFramebuffersEXT(1, &g_target_fbo);
        g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, g_target_fbo);
        g_gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                       g_target_texture, 0);
        g_target_width = width;
        g_target_height = height;
    }
    g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, g_target_fbo);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The context is shared by every test of the program: what an earlier
    // test turned on is turned off again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void texgl_pixel(int32_t x, int32_t y, uint8_t out[4])
{
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

std::string texgl_save(const char *file_name)
{
    std::vector<uint8_t> rgb(size_t(g_target_width) * size_t(g_target_height) * 3);
    glReadPixels(0, 0, g_target_width, g_target_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::string path = rvtest_bin_dir() + file_name;
    if (!img_write_png_rgb(path.c_str(), rgb.data(), g_target_width, g_target_height))
        return "";
    return path;
}

void texgl_end()
{
    g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}
