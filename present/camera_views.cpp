// The views: first person from a physics body, the trackside cameras with
// the race ticker and lap box, the free and keyframe cameras, the chase
// camera, and the per-tick steering of the cameras while spectating.
#include "present/scene_local.h"

#include "game/race.h"
#include "game/settings.h"
#include "gfx/text.h"
#include "loam/rv_assert.h"
#include "present/hud.h"
#include "present/scene.h"
#include "riders/rider_controls.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "ui/ui.h"

#include <GL/gl.h>

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns the state of riders and cameras into poses for render_scene. The render functions build an
// eye point, a 3x3 basis and a field of view, and set g_camera_velocity before they draw.
// camera_spectator_tick does the slower work beforehand: it moves the orbit, picks and aims the
// trackside camera and flies the free camera, and the views then read what it left. g_viewed_slot
// chooses the rider and g_trackside_camera the camera. camera_event_reset brings the orbit and the
// free camera back to a known start.
int32_t g_keycam_mode;
// Index into g_cameras; -1 selects the free camera.
int32_t g_trackside_camera = -1;
int32_t g_ticker_drawn;
int32_t g_auto_camera;
// Signed speed along the view direction: negative flies backwards, and the tick keeps it within
// -100..100.
float g_free_camera_speed;
// Point the chase camera looks from, in the frame body's own coordinates, so it turns with the
// bike.
float g_chase_center[3] = {0, 2.52f, 0.52f};

// The trackside camera the last spectator tick aimed (-2 = none yet): a
// different one this tick was just switched to.
static int32_t g_aimed_camera = -2;

// Orbit of the chase camera while spectating.
static float g_orbit_angle, g_orbit_distance = 10, g_orbit_height = 5;
// The sit/dab control at the last trackside tick, kept so that holding it down toggles
// g_auto_camera once and not on every tick.
static float g_last_sit_dab;

// Null for a slot number out of range as well as for an empty slot, so callers need just the one
// test.
static Rider *viewed_rider()
{
    const int32_t v = g_viewed_slot;
    return v >= 0 && v < MAX_RIDERS ? g_riders[v] : nullptr;
}

// Callers take null to mean that there is no such record; the trackside view then falls back to
// the free camera.
static TrackCamera *trackside_record(int32_t index)
{
    return static_cast<TrackCamera *>(grow_array_at(&g_cameras, index));
}

// ODE pads each row to four values, so r[4] lands in m[3] and r[8] in m[6]. Column j of the result
// is the body's axis j in world space, which is why the z axis is read as m[2], m[5], m[8].
static void copy_rotation(dxBody *body, float m[9])
{
    const dReal *r = dBodyGetRotation(body);  // three rows of four
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[3 * i + j] = float(r[4 * i + j]);
}

// The lap box: green with laps to go, white on the last lap, chequered after.
static void draw_lap_box(int32_t p, float width)
{
    ui_begin_overlay(40);
    glTranslatef(width - 5, -1.25f, 0);
    const int32_t first = g_first_lap_gate_count, normal = g_normal_lap_gate_count;
    // Laps count from 0 and the first may have its own gate count. With first = 12 and normal =
    // 10, p = 25 gives 13 / 10 + 1 = 2, shown as "Lap 3". A normal count of 0 would divide by
    // zero, so the lap then stays at 1.
    const int32_t lap = p < first ? 0 : normal > 0 ? (p - first) / normal + 1 : 1;
    if (lap >= g_laps_to_finish) {
        ui_fill_rect(1, 1, 1, 1, 0, 0, 5, 1);
        for (int k = 0; k < 4; k++)  // upper half first (y grows upward)
            ui_fill_rect(0, 0, 0, 1, 1.25f * float(k), k & 1 ? 0 : 0.5f, 1.25f * float(k + 1), k & 1 ? 0.5f : 1);
    } else {
        // With 5 laps to finish, lap 4 is the last and turns the box white; lap 5 takes the
        // chequered branch above.
        const int last = lap == g_laps_to_finish - 1;
        ui_fill_rect(last ? 1.0f : 0.0f, 1, last ? 1.0f : 0.0f, 1, 0, 0, 5, 1);
        char text[32];
        snprintf(text, sizeof text, "Lap %d", int(lap + 1));
        text_draw_centered(0, 0, 0, 1, 0, 5, text);
    }
    ui_end();
}

// The race ticker along the top: one entry scrolls past every 2 s.
static void draw_ticker()
{
    // The final standings replace the live ones once results are final; both are read with the
    // same count.
    const StandingsEntry *rows = g_results_final ? g_final_standings : g_standings;
    const int32_t count = std::clamp(g_standings_count, 0, int32_t(MAX_RIDERS));
    // Holds row numbers of the standings, not rider slots, so the loop below must go through
    // rows[kept[k]].
    int32_t kept[MAX_RIDERS];
    int32_t m = 0;
    for (int32_t k = 0; k < count; k++) {
        const int32_t s = rows[k].slot;
        if (s < 0 || s >= MAX_RIDERS || !g_riders[s])
            continue;
        // In an online warmup the local riders are left out of the ticker.
        if (g_net_online && g_net_race_mode == NET_RACE_MODE_WARMUP && g_rider_slot_kind[s] == SLOT_LOCAL)
            continue;
        kept[m++] = k;
    }
    const float width = 40 * g_view_extent_x / g_view_extent_y;
    ui_begin_overlay(40);
    // One unit of u is one entry, 21.5 wide. At 5 s u is 2.5, so n = 2 and everything is shifted
    // left by 10.75: the entry at the left edge is half gone.
    const float u = float(g_game_time * 0.5);
    const float n = floorf(u);
    glTranslatef(-(u - n) * 21.5f, -0.25f, 0);
    // The cycle has m + 1 places, the extra one being a blank between the last entry and the
    // first. This also keeps the divisor above zero when nobody is listed. With m = 3 and n = 6, k
    // starts at 2, the third entry.
    int32_t k = int32_t(fmodf(n, float(m + 1)));
    for (float x = (n - u) * 21.5f; x <= width; x += 21.5f) {
        ui_fill_rect(0, 0, 0, 1, 0, -1, 21.5f, 2);
        if (k < m) {
            const StandingsEntry &row = rows[kept[k]];
            const Rider *r = g_riders[row.slot];
            char text[32];
            snprintf(text, sizeof text, "%d", int(k + 1));
            text_draw_centered(1, 1, 1, 1, 0, 3, text);
            ui_fill_rect(1, 1, 1, 1, 3, 0, 6, 1);
            snprintf(text, sizeof text, "%3s", rider_get_number(r));
            text_draw_centered(0, 0, 0, 1, 3, 6, text);
            if (const char *name = hud_announced_name(row.slot)) {
                ui_fill_rect(1, 1, 1, 1, 6.5f, 0, 21.5f, 1);  // after a black spacer 0.5 wide
                // A long name is cut to its box, not drawn over the next entry.
                char shown[64];
                snprintf(shown, sizeof shown, "%s", name);
                // The box runs from 6.5 to 21.5, hence the limit of 15. One byte is dropped at a
                // time, since the width depends on the characters.
                for (size_t n = strlen(shown); n > 0 && text_width(shown) > 15; n--)
                    shown[n - 1] = 0;
                glPushMatrix();
                glTranslatef(6.5f, 0, 0);
                text_draw(0, 0, 0, 1, shown);
                glPopMatrix();
            }
            if (k > 0 && m >= 2) {
                const StandingsEntry &lead = rows[kept[0]];
                int32_t t0 = lead.tick, tk = row.tick;
                // Riders with different gate counts are compared at the last gate both have
                // passed. If the leader has passed 12 and this rider 10, c is 10 and both ticks
                // come from checkpoint index 9. With equal counts the ticks in the rows already
                // belong to the same gate.
                if (lead.passed != row.passed) {
                    const int32_t c = std::min(lead.passed, row.passed);
                    t0 = rider_get_checkpoint_tick(g_riders[lead.slot], c - 1);
                    tk = rider_get_checkpoint_tick(r, c - 1);
                }
                // A tick of 0 or less counts as no time, and the gap then stays 0 and is not
                // drawn. A negative gap means the leader was there first; it is printed as
                // positive seconds.
                const int32_t gap = t0 > 0 && tk > 0 ? t0 - tk : 0;
                if (gap < 0) {
                    glPushMatrix();
                    glTranslatef(0, -1, 0);
                    snprintf(text, sizeof text, "%7.3f", double(tk - t0) * TICK_DT);
                    text_draw(1, 1, 1, 1, text);
                    glPopMatrix();
                }
            }
            k++;
        } else {
            k = 0;
        }
        glTranslatef(21.5f, 0, 0);
    }
    ui_end();
    g_ticker_drawn = 1;
    // The lap box follows the leader, not the viewed rider. It opens an overlay of its own, so it
    // has to come after ui_end.
    draw_lap_box(m > 0 ? rows[kept[0]].passed : 0, width);
}

TrackCamera *camera_free() { return &g_free_camera; }

void render_body_view(dxBody *body, int32_t slot)
{
    RV_ASSERT(body);
    float local[3];
    camera_first_person_eye(g_first_person_height, local);
    dVector3 w;
    // The eye offset is in body coordinates; ODE rotates it and adds the body's position.
    dBodyGetRelPointPos(body, local[0], local[1], local[2], w);
    const float eye[3] = {float(w[0]), float(w[1]), float(w[2])};
    float m[9];
    copy_rotation(body, m);
    if (g_print_orientation) {
        FILE *out = g_print_orientation == 2 ? stderr : stdout;
        fprintf(out, "t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", g_tick * TICK_DT,
                double(eye[0]), double(eye[1]), double(eye[2]), double(m[0]), double(m[3]), double(m[6]),
                double(m[2]), double(m[5]), double(m[8]));
        fflush(out);  // a reader on a pipe sees each pose as it is drawn
    }
    // Tilting comes after the printout, so the printed axes are those of the body without the view
    // angle.
    camera_pitch_down(m, g_first_person_angle * float(M_PI / 180));
    const dReal *v = dBodyGetLinearVel(body);
    for (int k = 0; k < 3; k++)
        g_camera_velocity[k] = float(v[k]);
    render_scene(eye, m, float(g_fov), slot);
}

void render_trackside_view()
{
    float pos[3], m[9], fov;
    // A keyframe pose takes precedence over the trackside cameras, and returning early leaves out
    // the ticker. When no pose is available the normal view is drawn instead.
    if (g_keycam_mode && camera_keyframe_pose(static_cast<const CameraKeyframe *>(g_keyframes.data),
                                              g_keyframes.count, g_tick, pos, m, &fov)) {
        for (float &v : g_camera_velocity)
            v = 0;
        render_scene(pos, m, fov, -1);
        return;
    }
    const TrackCamera *c = trackside_record(g_trackside_camera);
    if (!c)
        c = &g_free_camera;
    camera_basis_from_angles(m, c->view_state[1], c->view_state[0]);
    for (float &v : g_camera_velocity)
        v = 0;
    const float eye[3] = {c->x, c->y, c->z};
    render_scene(eye, m, c->fov, -1);
    if (g_auto_camera && g_viewed_slot != g_local_slot)
        hud_draw_announced_name(hud_announced_name(g_viewed_slot));
    if (g_trackside_camera >= 0)
        draw_ticker();
}

void render_chase_view()
{
    Rider *r = viewed_rider();
    if (!r)
        return;
    dxBody *frame = rider_get_frame_body(r);
    dVector3 p;
    dBodyGetRelPointPos(frame, g_chase_center[0], g_chase_center[1], g_chase_center[2], p);
    ChaseInput in = {{float(p[0]), float(p[1]), float(p[2])}, {0, 0, 0}, 0, 0};
    const dReal *v = dBodyGetLinearVel(frame);
    if (g_viewed_slot >= 0 && g_rider_slot_kind[g_viewed_slot] == SLOT_LOCAL) {
        float m[9];
        copy_rotation(frame, m);
        // The flattened, negated z axis of the frame and the horizontal velocity are the two
        // inputs for the chase direction; dropping y keeps pitch and jumps out of it.
        const float b[3] = {-m[2], 0, -m[8]}, vel[3] = {float(v[0]), 0, float(v[2])};
        camera_chase_direction(b, vel, g_rigid_camera, in.o);
        in.distance = g_third_person_distance, in.height = g_third_person_height;
    } else {
        in.o[0] = sinf(g_orbit_angle), in.o[2] = cosf(g_orbit_angle);
        in.distance = g_orbit_distance, in.height = g_orbit_height;
    }
    float eye[3], m[9];
    camera_chase_pose(&in, g_terrain, eye, m);
    // The scene is drawn with a camera velocity of zero. The bike's velocity goes in only after
    // render_scene, so swapping the two would change what the drawing sees.
    for (float &c : g_camera_velocity)
        c = 0;
    render_scene(eye, m, float(g_fov), -1);
    for (int k = 0; k < 3; k++)
        g_camera_velocity[k] = float(v[k]);
}

void camera_spectator_tick(const float *controls, int trackside, int paused)
{
    Rider *r = viewed_rider();
    if (!trackside) {
        // Full steer turns the orbit by 1/1024 of a circle per tick. The wrap keeps the angle
        // within -pi..pi, so it does not lose float precision over a long session.
        g_orbit_angle += controls[CTRL_STEER] * float(2 * M_PI / 1024);
        if (g_orbit_angle > float(M_PI))
            g_orbit_angle -= float(2 * M_PI);
        else if (g_orbit_angle < -float(M_PI))
            g_orbit_angle += float(2 * M_PI);
        if (controls[CTRL_THROTTLE] > 0.5f)
            g_orbit_distance = std::max(g_orbit_distance - 1.0f / 64, 0.25f);
        if (controls[CTRL_FRONT_BRAKE] > 0.5f)
            g_orbit_distance += 1.0f / 64;
        g_orbit_height += controls[CTRL_SHIFT] * float(TICK_DT);
        return;
    }
    const float sit = controls[CTRL_SIT_DAB];
    // Acts on the tick where the control crosses 0.5 upwards.
    if (g_last_sit_dab < 0.5f && sit >= 0.5f)
        g_auto_camera = !g_auto_camera;
    g_last_sit_dab = sit;
    if (g_auto_camera && r) {
        const int32_t gate = scene_gate_after(rider_get_checkpoints_passed(r));
        const int32_t c = gate >= 0 && gate < 256 ? g_gate_cameras[gate] : -1;
        // A gate without a camera (-1) keeps the current one, and a spectator on the free camera
        // is not pulled away from it.
        if (c != -1 && g_trackside_camera != -1 && c != g_trackside_camera)
            g_trackside_camera = c;
    }
    // Following the rider from gate to gate or a digit typed: either way
    // the new camera starts on the rider.
    const int switched = g_trackside_camera != g_aimed_camera;
    g_aimed_camera = g_trackside_camera;
    float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
    if (r)
        rider_get_frame_motion(r, pos, vel);
    // A paused rider stands still, so the tracking must not be given the speed from before the
    // pause.
    if (paused)
        vel[0] = vel[1] = vel[2] = 0;
    if (g_trackside_camera == -1)
        camera_track_rider(&g_free_camera, controls, pos, vel, 0);
    else if (TrackCamera *c = trackside_record(g_trackside_camera))
        camera_track_rider(c, controls, pos, vel, switched);
    const float dt = float(TICK_DT);
    float &speed = g_free_camera_speed;
    if (controls[CTRL_THROTTLE] > 0.5f)
        speed = std::min(speed + 80 * dt, 100.0f);
    if (controls[CTRL_FRONT_BRAKE] > 0.5f)
        speed = std::max(speed - 80 * dt, -100.0f);
    // Drag of 60 works on every tick against the 80 of the controls, so holding throttle from rest
    // gains 20 per second each second. Clamping at 0 stops the drag from pushing the camera the
    // other way.
    speed = speed > 0 ? std::max(speed - 60 * dt, 0.0f) : std::min(speed + 60 * dt, 0.0f);
    if (fabsf(speed) > 0.0001f) {
        TrackCamera &f = g_free_camera;
        const float yaw = f.view_state[0], pitch = f.view_state[1];
        // Yaw 0 flies towards +z and yaw 90 degrees towards +x; pitch shortens the horizontal part
        // by its cosine.
        f.x += speed * dt * sinf(yaw) * cosf(pitch);
        f.y += speed * dt * sinf(pitch);
        f.z += speed * dt * cosf(yaw) * cosf(pitch);
        // Keeps the moving camera at least 2 above the averaged ground.
        f.y = std::max(f.y, camera_ground_height_avg(g_terrain, f.x, f.z, 10) + 2);
    }
    g_free_camera.fov = float(g_fov);
}

void camera_event_reset()
{
    g_orbit_angle = 0, g_orbit_distance = 10, g_orbit_height = 5;
    // -2 equals neither a camera index nor the free camera's -1, so the next trackside tick counts
    // as a switch.
    g_aimed_camera = -2;
    // Without a viewed rider the free camera stays where it was.
    if (Rider *r = viewed_rider()) {
        float pos[3], vel[3];
        rider_get_frame_motion(r, pos, vel);
        g_free_camera.x = pos[0], g_free_camera.y = pos[1] + 5, g_free_camera.z = pos[2];
    }
}
