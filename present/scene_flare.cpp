// Lens flares: a light's screen position through the camera, tested
// against the colour and then the depth drawn at its pixel, and its
// elements drawn additively along the line through the screen centre.
#include "present/scene_local.h"

#include "present/scene.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/window.h"
#include "terrain/track_lighting.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// Decides which lens flares can be seen and draws them over the finished frame. measure projects
// each light with the camera matrix and the view extents, then reads the colour and depth at its
// pixel; flare_depth_fraction makes that depth linear and flare_edge_fade softens the result near
// the window's edge. The outcome is kept in each Flare as visibility and screen position, which
// the drawing loop of render_lens_flare reads. It must run after the world is drawn, with the
// projection of that same frame still set.
float flare_depth_fraction(float z, float n, float f)
{
    const float span = f - n;
    const float den = span * z - f;
    if (!(span > 0) || den == 0)
        return -1;  // no depth range: the flare is never visible
    // Undoes the perspective depth to get a distance, then scales it to 0 at the near and 1 at the
    // far plane. With n = 1 and f = 101, z = 0.5 is distance 101/51, about 1.98, so only 0.0098.
    const float q = ((-f * n) / den - n) / span;
    return std::isfinite(q) ? q : -1;
}

float flare_edge_fade(float x, float y, float ex, float ey)
{
    // The fade band is 1/32 of the smaller half extent, equally wide on all four sides.
    const float e = std::min(ex, ey) / 32;
    if (!(e > 0))
        return 1;
    auto fade = [e](float v, float extent) {
        if (v < e - extent)
            return std::clamp((v + extent) / e, 0.0f, 1.0f);
        if (v > extent - e)
            return std::clamp((extent - v) / e, 0.0f, 1.0f);
        return 1.0f;
    };
    return std::min(fade(x, ex), fade(y, ey));
}

static void measure(Flare *fl, const float eye[3], const float m[9])
{
    // Set first, so that each early return below leaves the flare invisible.
    fl->visibility = 0;
    float v[3];
    for (int k = 0; k < 3; k++)
        v[k] = fl->directional ? fl->position[k] : fl->position[k] - eye[k];
    // Eye coordinates: right, up and backward. A point in front of the camera has a negative c2.
    const float c0 = v[0] * m[0] + v[1] * m[3] + v[2] * m[6];
    const float c1 = v[0] * m[1] + v[1] * m[4] + v[2] * m[7];
    const float c2 = v[0] * m[2] + v[1] * m[5] + v[2] * m[8];
    const float ex = g_view_extent_x, ey = g_view_extent_y;
    // The four side planes, which a point behind the eye cannot all pass. At c2 = 0 the eye point
    // itself would pass, so it is excluded before the division. The negated form rejects NaN too.
    if (!(c0 - ex * c2 >= 0 && -c0 - ex * c2 >= 0 && c1 - ey * c2 >= 0 && -c1 - ey * c2 >= 0) || c2 == 0)
        return;
    const float x = c0 / -c2, y = c1 / -c2;
    fl->screen_x = x, fl->screen_y = y;
    const int32_t w = g_window_width, h = g_window_height;
    // A light exactly on the right or top edge gives w or h, which the range check below turns
    // away. Window y counts from the bottom here, as glReadPixels expects.
    const int32_t px = int32_t(float(w) * std::clamp((x + ex) / (2 * ex), 0.0f, 1.0f));
    const int32_t py = int32_t(float(h) * std::clamp((y + ey) / (2 * ey), 0.0f, 1.0f));
    if (px < 0 || px >= w || py < 0 || py >= h)
        return;
    uint8_t rgb[3];
    glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // Only a nearly white pixel, 224 or more in each channel, can be the light itself.
    if (!(rgb[0] > 223 && rgb[1] > 223 && rgb[2] > 223))
        return;
    float z = 0;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    const float q = flare_depth_fraction(z, g_near_plane, g_far_plane);
    // The depth at the pixel must lie at least this far into the range. A light 1000.25 units
    // ahead needs about 0.2; a directional one needs 0.4, which open sky passes because the sky
    // writes no depth.
    const float threshold = fl->directional ? 0.4f : std::clamp((-c2 - 0.25f) * 0.00020001f, 0.0f, 1.0f);
    if (q >= threshold)
        fl->visibility = flare_edge_fade(x, y, ex, ey);
}

void render_lens_flare(const float eye[3], const float m[9])
{
    if (!g_lens_flares || g_flares.count <= 0)
        return;
    Flare *flares = static_cast<Flare *>(g_flares.data);
    // All flares are measured before any is drawn, or the glow of one could whiten the pixel
    // another one tests.
    for (int32_t i = 0; i < g_flares.count; i++)
        measure(&flares[i], eye, m);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int32_t i = 0; i < g_flares.count; i++) {
        const Flare &fl = flares[i];
        const int32_t n = std::clamp(fl.element_count, 0, FLARE_MAX_ELEMENTS);
        if (!(fl.visibility > 0))
            continue;
        const float x = fl.screen_x, y = fl.screen_y;
        for (int32_t e = 0; e < n; e++) {
            const float a = fl.element_offset[e][0], b = fl.element_offset[e][1], h = fl.element_scale[e];
            // b slides the element along the line through the centre and a shifts it at right
            // angles. With a = 0 and b = -0.5 a light at (0.4, 0.2) puts it at (-0.2, -0.1).
            const float cx = b * x + a * y, cy = b * y - a * x;
            glBindTexture(GL_TEXTURE_2D, fl.element_texture[e]);
            // Blending is additive, so a darker colour is what fades the flare.
            glColor4f(fl.visibility * fl.element_colour[e][0], fl.visibility * fl.element_colour[e][1],
                      fl.visibility * fl.element_colour[e][2], 1);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1);
            // Screen positions were computed for distance 1, so at z = -1 they serve as vertex
            // coordinates unchanged.
            glVertex3f(cx - h, cy + h, -1);
            glTexCoord2f(0, 0);
            glVertex3f(cx - h, cy - h, -1);
            glTexCoord2f(1, 0);
            glVertex3f(cx + h, cy - h, -1);
            glTexCoord2f(1, 1);
            glVertex3f(cx + h, cy + h, -1);
            glEnd();
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}
