// What the presentation's GL tests read back: a 640 x 480 frame from the
// back buffer, a pixel of it counted from the top, and the frame saved
// beside the test program for a person to look at.
#pragma once
#include "files/files.h"
#include "gfx/device.h"
#include "gfx/gfx.h"
#include "gfx/gl_local.h"
#include "gfx/image.h"
#include "gfx/shader.h"
#include "loam/loam.h"
#include "state/graphics.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gl_frame {

constexpr int32_t W = 640, H = 480;

struct Rgb {
    int r, g, b;
};

inline std::vector<uint8_t> read_frame()
{
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

inline Rgb pixel(const std::vector<uint8_t> &f, int x, int y_from_top)
{
    const uint8_t *p = &f[(size_t(H - 1 - y_from_top) * W + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

inline void save(const char *name, const std::vector<uint8_t> &f)
{
    const std::string path = rvtest_bin_dir() + name;
    EXPECT_EQ(img_write_png_rgb(path.c_str(), f.data(), W, H), 1) << path;
}

}  // namespace gl_frame

extern int g_scene_suite_open;  // the per-test reset leaves the suite's GL state alone

// A GL suite's fixed 640 x 480 window as the game draws into it: the GL
// device, the shader programs where the card runs them, tight pixel rows,
// back faces culled, and the built data archive found; first_in_window,
// when given, runs once the window's context is current. Null when the
// window cannot open (no display) or the device or data are missing.
inline LoamWindow *gl_suite_open(const char *title, void (*first_in_window)() = nullptr)
{
    LoamWindow *window = loam_gl_window_open(title, gl_frame::W, gl_frame::H, 24 | LOAM_WINDOW_FIXED, 8, 24, 8, 0);
    if (!window)
        return nullptr;
    if (first_in_window)
        first_in_window();
    g_scene_suite_open = 1;
    gfx_init_caps();
    if (!gfx_device_install_gl())
        return nullptr;
    g_use_shaders = shader_build_all();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_CULL_FACE);
    if (!rvtest_install_built_archive() || !file_find_game_data())
        return nullptr;
    file_index_reset();  // an index built by an earlier test has no archive in it
    return window;
}
