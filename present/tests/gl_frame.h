// What the presentation's GL tests read back: a 640 x 480 frame from the
// back buffer, a pixel of it counted from the top, and the frame saved
// beside the test program for a person to look at.
#pragma once
#include "gfx/gl_local.h"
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
