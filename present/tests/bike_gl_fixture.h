// Bikes and riders on a real driver (Mesa under a virtual display; the
// tests fail without one): one 1280 x 720 window per process with the
// shader programs, the built data, a physics world, riders, a perspective
// camera of our own and a sun, the frame read back.
#pragma once

#include "files/files.h"
#include "gfx/device.h"
#include "gfx/gl_local.h"
#include "gfx/image.h"
#include "gfx/shader.h"
#include "loam/loam.h"
#include "riders/physics.h"
#include "testsupport/rvtest.h"

#include <cmath>
#include <string>
#include <vector>

constexpr int32_t BIKE_GL_WIDTH = 1280, BIKE_GL_HEIGHT = 720;

inline LoamWindow *g_bike_gl_window;

// 1 with the context current, the GL device and the shader programs. The
// window and its programs stay for the run, but the reset before each test
// puts the null device back: without the GL device again every texture the
// test loads would be a made-up name and the bike would draw black.
inline int bike_gl_open()
{
    if (!g_bike_gl_window) {
        g_bike_gl_window =
            loam_gl_window_open("bikes", BIKE_GL_WIDTH, BIKE_GL_HEIGHT, 24 | LOAM_WINDOW_FIXED, 8, 24, 8, 0);
        if (!g_bike_gl_window)
            return 0;
        gfx_init_caps();
        if (!gfx_device_install_gl() || !shader_build_all())
            return 0;
    }
    if (g_gfx_device != &g_gfx_gl_device && !gfx_device_install_gl())
        return 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return 1;
}

// The data and the world the riders live in.
inline int bike_gl_world()
{
    if (!rvtest_install_built_archive())
        return 0;
    file_index_reset();
    riders_init();
    physics_world_open();
    return 1;
}

// Nothing left bound to a texture unit and one draw with nothing bound,
// so the driver lets go of textures deleted afterwards (the riders' plates)
// at once rather than holding them to the end of the run.
inline void bike_gl_release_textures()
{
    for (GLenum unit : {GL_TEXTURE2_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        if (g_gl.glActiveTextureARB)
            g_gl.glActiveTextureARB(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDisable(GL_TEXTURE_2D);
    shader_use(0);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glEnd();
    glFinish();
}

inline void bike_gl_world_close()
{
    physics_world_close();
    riders_shutdown();
}

// A 50 degree perspective camera at eye looking at target, y up; a sun from
// the upper left behind the camera; cleared to sky blue.
inline void bike_gl_camera(const float eye[3], const float target[3])
{
    glViewport(0, 0, BIKE_GL_WIDTH, BIKE_GL_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float near_plane = 0.25f, ey = near_plane * tanf(25 * 3.14159265f / 180);
    glFrustum(-ey * BIKE_GL_WIDTH / BIKE_GL_HEIGHT, ey * BIKE_GL_WIDTH / BIKE_GL_HEIGHT, -ey, ey, near_plane, 500);
    glMatrixMode(GL_MODELVIEW);
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float lf = sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float &c : f)
        c /= lf;
    float s[3] = {f[1] * 0 - f[2] * 1, f[2] * 0 - f[0] * 0, f[0] * 1 - f[1] * 0};
    const float ls = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (float &c : s)
        c /= ls;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const float m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glLoadMatrixf(m);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    const float sun[4] = {-0.4f, 0.8f, 0.45f, 0}, diffuse[4] = {0.85f, 0.85f, 0.8f, 1};
    const float ambient[4] = {0.35f, 0.35f, 0.4f, 1}, black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFogf(GL_FOG_DENSITY, 0);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The back buffer, RGB rows bottom up.
inline std::vector<uint8_t> bike_gl_read()
{
    std::vector<uint8_t> px(size_t(BIKE_GL_WIDTH * BIKE_GL_HEIGHT * 3));
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, BIKE_GL_WIDTH, BIKE_GL_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Saves the frame beside the test program (rows top down) for a person to look at.
inline void bike_gl_save(const std::vector<uint8_t> &px, const char *file)
{
    std::vector<uint8_t> rgba(size_t(BIKE_GL_WIDTH * BIKE_GL_HEIGHT * 4));
    for (int y = 0; y < BIKE_GL_HEIGHT; y++)
        for (int x = 0; x < BIKE_GL_WIDTH; x++) {
            const uint8_t *s = &px[size_t(3 * ((BIKE_GL_HEIGHT - 1 - y) * BIKE_GL_WIDTH + x))];
            uint8_t *d = &rgba[size_t(4 * (y * BIKE_GL_WIDTH + x))];
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        }
    (void)img_write_png_rgba((rvtest_bin_dir() + file).c_str(), rgba.data(), BIKE_GL_WIDTH, BIKE_GL_HEIGHT);
}
