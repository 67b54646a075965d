// The view projection and the 3D scene: sky box, fog, the sun, the terrain,
// the riders, the objects, the sprites and the lens flares, in one fixed
// order, from one camera.
#include "present/scene_local.h"

#include "game/race.h"
#include "game/settings.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "net/net.h"
#include "present/bike.h"
#include "present/scene.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/program.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/lod.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_lighting.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>

// Draws one frame of the 3D world, with render_scene running the passes in an order that each
// later pass relies on. The sky goes down under the camera's rotation alone, then the eye
// translation is added and the sun, the terrain, the riders at full opacity and the statues fill
// colour and depth. Sprites and faded riders blend over that, and the lens flares come last
// because they read the finished pixels back. view_set_projection leaves the view extents in
// globals that the flares use, and g_draw_alpha drops below 1 only around a faded rider.
float g_draw_alpha = 1.0f;
int32_t g_stat_billboards;
int32_t g_stat_texture_changes;

// Corners of the five sky faces (north, east, south, west, up) in drawing order.
static const float k_sky_faces[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
};
// 1/128 and 127/128: on a 64-texel side these are the centres of the outermost texels, where
// linear filtering takes nothing from past the edge.
static constexpr float SKY_LO = 0.0078125f, SKY_HI = 0.9921875f;
static const float k_sky_uv[4][2] = {{SKY_LO, SKY_LO}, {SKY_LO, SKY_HI}, {SKY_HI, SKY_HI}, {SKY_HI, SKY_LO}};

// Must run before the eye translation, so that the box stays centred on the eye.
static void draw_sky()
{
    // No box will cover the old picture, so the colour buffer has to be cleared here.
    if (g_fugly) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // A far plane inside the box would clip its corners and leave last
    // frame's colour there: the colour is cleared too, and the box shrunk.
    glClear(g_far_plane < 5000 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
    // Without depth writes the box can never hide the world. This comes after the clear because
    // glClear obeys the depth mask.
    glDepthMask(GL_FALSE);
    // The flares of the last frame leave blending on.
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPushMatrix();
    const float s = scene_sky_scale(g_far_plane);
    glScalef(s, s, s);
    glColor4f(1, 1, 1, 1);
    for (int f = 0; f < 5; f++) {
        glBindTexture(GL_TEXTURE_2D, g_sky_textures[f]);
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; c++) {
            glTexCoord2fv(k_sky_uv[c]);
            glVertex3fv(k_sky_faces[f][c]);
        }
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Call with the view rotation already in the modelview: GL transforms the light position by the
// matrix current at the glLightfv call.
void render_set_sun()
{
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    const float global[4] = {g_global_ambient[0], g_global_ambient[1], g_global_ambient[2], 1};
    // The fourth component 0 makes this a direction, so the eye translation does not affect it.
    const float pos[4] = {g_sun_vector[0], g_sun_vector[1], g_sun_vector[2], 0};
    const float ambient[4] = {g_ambient[0], g_ambient[1], g_ambient[2], 1};
    const float colour[4] = {g_sun_color[0], g_sun_color[1], g_sun_color[2], 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
}

static float frame_distance(const Rider *a, const Rider *b)
{
    const dReal *p = dBodyGetPosition(rider_get_frame_body(a));
    const dReal *q = dBodyGetPosition(rider_get_frame_body(b));
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return float(sqrt(dx * dx + dy * dy + dz * dz));
}

// Per slot: 1 opaque, below 1 faded (0 included), -1 no rider.
static void rider_opacities(float *opacity)
{
    // The first local slot is the reference for the ghost distances; it stays -1 when there is
    // none, and then no ghost fades.
    int32_t local = -1;
    for (int32_t i = 0; i < MAX_RIDERS && local < 0; i++)
        if (g_riders[i] && g_rider_slot_kind[i] == SLOT_LOCAL)
            local = i;
    for (int32_t i = 0; i < MAX_RIDERS; i++) {
        opacity[i] = g_riders[i] ? 1.0f : -1.0f;
        if (!g_riders[i])
            continue;
        if (!g_net_online) {
            if (local >= 0 && g_rider_slot_kind[i] == SLOT_REMOTE)
                opacity[i] = scene_ghost_opacity(frame_distance(g_riders[i], g_riders[local]), g_ghost_fade_distance);
        } else if (g_net_race_mode == NET_RACE_MODE_WARMUP && g_rider_slot_kind[i] == SLOT_LOCAL &&
                   i != g_viewed_slot) {
            // Opacity 0 still counts as a present rider, so render_scene sends it through the
            // faded pass with g_draw_alpha 0.
            opacity[i] = 0;
        }
        // Tested last, so that it overrides any opacity chosen above.
        if (race_rider_out_of_play(i))
            opacity[i] = 0;
    }
}

// Mode 0, or for the first-person slot 1 ("Hide 1st Person Rider") or 2.
static int32_t rider_mode(int32_t slot, int32_t first_person_slot)
{
    return slot != first_person_slot ? 0 : g_hide_rider ? 1 : 2;
}

static void draw_rider(int32_t slot, int32_t first_person_slot, const float eye[3])
{
    render_draw_bike(g_riders[slot], rider_mode(slot, first_person_slot), eye);
}

// The riders seen whole, drawn together.
static void draw_opaque_riders(const float *opacity, int32_t first_person_slot, const float eye[3])
{
    // The exact comparison with 1 below works because 1 is either assigned or returned unchanged
    // as the clamp's upper limit. Lower values are left to the blended pass.
    BikeDraw bikes[MAX_RIDERS];
    int32_t n = 0;
    for (int32_t i = 0; i < MAX_RIDERS; i++)
        if (opacity[i] == 1.0f)
            bikes[n++] = {g_riders[i], rider_mode(i, first_person_slot)};
    render_draw_bikes(bikes, n, eye);
}

static void draw_robot_lines(const float eye[3])
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The lines are still tested against the world's depth but leave none of their own.
    glDepthMask(GL_FALSE);
    for (int32_t s = 0; s < g_first_lap_switch_count; s++) {
        const LineEntry *entries = lines_section(s);
        for (int32_t e = 0; entries && e < 45; e++) {
            const LineEntry *l = &entries[e];
            glBegin(GL_LINE_STRIP);
            for (int32_t k = 0; k < l->count; k++) {
                const LineSample &p = l->samples[k];
                const float dx = p.x - eye[0], dy = p.y - eye[1], dz = p.z - eye[2];
                // Alpha falls with the squared distance: 0.9 at 10 units, and the floor of 0.0625
                // from about 31 units on.
                glColor4f(1, 1, 1, std::clamp(1 - 0.001f * (dx * dx + dy * dy + dz * dz), 0.0625f, 1.0f));
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void scene_view_extents(float width, float height, float fov, float *ex, float *ey)
{
    const float half = float(double(fov) * M_PI / 360);
    const float aspect = width * (1.0f / height);
    // Wider than 4:3 the vertical view is held and the sides grow: fov 90 at 1920 x 1080 gives ey
    // 0.75 and ex 1.33. Otherwise the horizontal view is held: 1024 x 1280 gives ex 1 and ey 1.25.
    if (aspect > 4.0f / 3.0f) {
        *ey = 0.75f * tanf(half);
        *ex = *ey * width / height;
    } else {
        *ex = tanf(half);
        *ey = *ex * height / width;
    }
}

float scene_ghost_opacity(float d, float r)
{
    if (!(r > 0))
        return 1;  // no fade distance: fully opaque (r/2 .. r would be 0/0)
    // With r = 20 a ghost is invisible up to 10, half faded at 15 and opaque from 20.
    return std::clamp((d - r / 2) / (r - r / 2), 0.0f, 1.0f);
}

// A corner of the box lies at sqrt(3) times the scale: 2886 gives about 4999, just inside 5000,
// and 0.57 gives 0.987 of the far plane.
float scene_sky_scale(float far_plane) { return far_plane >= 5000 ? 2886.0f : 0.57f * far_plane; }

void view_set_projection(float width, float height, float fov)
{
    glViewport(0, 0, int32_t(width), int32_t(height));
    scene_view_extents(width, height, fov, &g_view_extent_x, &g_view_extent_y);
    const double n = g_near_plane, f = g_far_plane;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // glFrustum wants the extents at the near plane, hence the factor n; moving the near plane
    // does not change the field of view.
    glFrustum(-g_view_extent_x * n, g_view_extent_x * n, -g_view_extent_y * n, g_view_extent_y * n, n, f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void render_scene(const float eye[3], const float m[9], float fov, int32_t first_person_slot)
{
    g_stat_model_faces = g_stat_model_vertices = 0;
    g_stat_billboards = g_stat_texture_changes = 0;
    g_shader_switches = 0;
    if (g_first_lap_gate_count + g_normal_lap_gate_count > 0) {
        render_update_race_sprites();
        render_update_flaggers();
    }
    tex_anim_update(g_tick);
    for (int k = 0; k < 3; k++)
        g_camera_position[k] = eye[k];
    for (int k = 0; k < 9; k++)
        g_camera_matrix[k] = m[k];
    if (g_terrain) {
        // The third column of the matrix points backward, so its negative is the view direction.
        for (int k = 0; k < 3; k++)
            g_terrain->camera_pos[k] = eye[k], g_terrain->view_dir[k] = -m[3 * k + 2];
        ground_update(g_terrain);
    }
    view_set_projection(float(g_window_width), float(g_window_height), fov);
    // World to eye is the transpose of the camera matrix, and GL's
    // column-major array of the row-major matrix is that transpose already.
    const float view[16] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, 0, 0, 0, 1};
    glMultMatrixf(view);
    if (g_use_shaders)
        shader_set_envmat(m);
    glEnable(GL_DEPTH_TEST);
    // GL_ALWAYS rather than a disabled test: with the test disabled GL would write no depth
    // either, and the later passes need the depth to compare with.
    glDepthFunc(GL_ALWAYS);
    draw_sky();
    // The track's fog, set here each frame: the lighting file is read
    // without a GL context. The shader programs fog with the density too,
    // so no fog is density 0 as well as switched off.
    const int fog = g_fog_density > 0;
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogfv(GL_FOG_COLOR, g_fog_color);
    glFogf(GL_FOG_DENSITY, fog ? g_fog_density : 0);
    if (fog)
        glEnable(GL_FOG);
    // Only now, after the sky, does the modelview take in the eye's position.
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    render_set_sun();
    if (g_terrain)
        terrain_draw(g_terrain);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    // Texels with alpha of 0.75 or less are dropped and write no depth, so cut-out textures need
    // no sorting here.
    glAlphaFunc(GL_GREATER, 0.75f);
    float opacity[MAX_RIDERS];
    rider_opacities(opacity);
    draw_opaque_riders(opacity, first_person_slot, eye);
    render_draw_statues(eye);
    // The sprites blend soft alpha values that this test would cut away.
    glDisable(GL_ALPHA_TEST);
    render_draw_sprites(eye, m);
    for (int32_t i = 0; i < MAX_RIDERS; i++)
        if (opacity[i] >= 0 && opacity[i] < 1.0f) {
            // Back to 1 after each rider, because bikes and statues drawn later read the same
            // global.
            g_draw_alpha = opacity[i];
            draw_rider(i, first_person_slot, eye);
            g_draw_alpha = 1.0f;
        }
    // The lines and flares below are drawn with the fixed-function pipeline.
    if (g_use_shaders)
        shader_use(0);
    if (g_debug_level >= 2)
        draw_robot_lines(eye);
    // Neither the flares nor the next frame's sky may be fogged.
    if (fog)
        glDisable(GL_FOG);
    // The flare quads are given directly in eye space, so the camera transform has to go;
    // GL_ALWAYS then keeps the world from hiding them.
    glLoadIdentity();
    glDepthFunc(GL_ALWAYS);
    render_lens_flare(eye, m);
}
