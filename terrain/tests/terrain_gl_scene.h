// The terrain on a real driver, for the GL tests and the frame benchmark:
// one 1280 x 720 window per process, a track loaded in one of the five
// render modes, a fixed camera, a frame drawn into the back buffer and read
// back.
#pragma once
#include "terrain/lod.h"
#include "terrain/track_lighting.h"

#include "gfx/device.h"
#include "gfx/gl_local.h"
#include "gfx/shader.h"
#include "loam/loam.h"
#include "state/graphics.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstring>
#include <vector>

constexpr int32_t SCENE_WIDTH = 1280, SCENE_HEIGHT = 720;

// The five "render_texture" choices.
struct RenderMode {
    const char *label;   // the setting's text
    const char *file;    // for file names
    int32_t requested;   // texture mode asked of the loader
    int32_t shaders;     // per-pixel lighting (the normal layer)
};
inline const RenderMode k_render_modes[5] = {
    {"Software", "software", TERRAIN_TEXTURE_CPU, 0},
    {"Hardware/Copy", "hardware_copy", TERRAIN_TEXTURE_COPY, 0},
    {"Hardware/Direct", "hardware_direct", TERRAIN_TEXTURE_FBO, 0},
    {"Shaders/Copy", "shaders_copy", TERRAIN_TEXTURE_COPY, 1},
    {"Shaders/Direct", "shaders_direct", TERRAIN_TEXTURE_FBO, 1},
};

inline LoamWindow *g_scene_window;

// 1 with the context current, the GL device installed and the shader
// programs built; 0 without a display.
inline int scene_open()
{
    if (!g_scene_window) {
        g_scene_window = loam_gl_window_open("terrain", SCENE_WIDTH, SCENE_HEIGHT, 24 | LOAM_WINDOW_FIXED, 8, 24, 8, 0);
        if (!g_scene_window)
            return 0;
        gfx_init_caps();
    }
    // Run whole, the reset between tests puts the null device back.
    if (g_gfx_device != &g_gfx_gl_device && (!gfx_device_install_gl() || !shader_build_all()))
        return 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return 1;
}

// Loads folder in the mode (the normal layer with the shader modes).
inline int scene_load(Terrain *t, const char *folder, const RenderMode &mode)
{
    g_normal_maps = mode.shaders;
    g_dynamic_lighting = mode.shaders;
    g_use_shaders = mode.shaders;
    return terrain_load(t, folder, mode.requested);
}

// The camera: from (x, y, z) feet, turned yaw radians from looking along -z
// and pitched down by pitch radians.
struct SceneCamera {
    float x, y, z, yaw, pitch;
};

// Light 0 as the track lighting gives it, for the per-pixel ground.
inline void scene_light()
{
    const float pos[4] = {g_sun_vector[0], g_sun_vector[1], g_sun_vector[2], 0};
    const float diffuse[4] = {g_sun_color[0], g_sun_color[1], g_sun_color[2], 1};
    const float ambient[4] = {g_ambient[0], g_ambient[1], g_ambient[2], 1};
    const float one[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
    glFogf(GL_FOG_DENSITY, 0);
}

// One frame: the ground update and the terrain from the camera, into the back buffer.
inline void scene_frame(Terrain *t, const SceneCamera &c, int updates = 1)
{
    t->camera_pos[0] = c.x, t->camera_pos[1] = c.y, t->camera_pos[2] = c.z;
    t->view_dir[0] = -sinf(c.yaw) * cosf(c.pitch);
    t->view_dir[1] = -sinf(c.pitch);
    t->view_dir[2] = -cosf(c.yaw) * cosf(c.pitch);
    for (int i = 0; i < updates; i++)
        ground_update(t);
    glViewport(0, 0, SCENE_WIDTH, SCENE_HEIGHT);
    glClearColor(0.3f, 0.4f, 0.6f, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double near_plane = 0.5, far_plane = 6000, half_w = near_plane * tan(0.5 * 90 * M_PI / 180);
    glFrustum(-half_w, half_w, -half_w * SCENE_HEIGHT / SCENE_WIDTH, half_w * SCENE_HEIGHT / SCENE_WIDTH, near_plane,
              far_plane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(c.pitch * float(180 / M_PI), 1, 0, 0);
    glRotatef(-c.yaw * float(180 / M_PI), 0, 1, 0);
    glTranslatef(-c.x, -c.y, -c.z);
    scene_light();
    terrain_draw(t);
    glFinish();
}

// The back buffer as RGB rows, bottom row first.
inline std::vector<uint8_t> scene_read()
{
    std::vector<uint8_t> rgb(size_t(SCENE_WIDTH) * SCENE_HEIGHT * 3);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, SCENE_WIDTH, SCENE_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Level 0 of a texture (res x res RGB).
inline std::vector<uint8_t> scene_texture(uint32_t texture, int32_t res)
{
    std::vector<uint8_t> rgb(size_t(res) * size_t(res) * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return rgb;
}
