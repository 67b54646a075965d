// The rider's feet: where the drawing puts them (on the pegs, on the
// ground while dabbing, spread while thrown off), and the two free foot
// particles of a crash, which fly, fall and come to rest on the ground
// within leg's reach of the hips.
#include "riders/math_local.h"
#include "riders/physics.h"
#include "riders/riders_local.h"

#include "terrain/terrain.h"

#include <cmath>

constexpr float DT = float(TICK_DT);

static void lerp_into(float t[3], const float to[3], float f)
{
    for (int i = 0; i < 3; i++)
        t[i] += (to[i] - t[i]) * f;
}

// ---------------------------------------------------------------- targets

// While thrown off the peg points move out, up and back; the offsets
// shrink to nothing as the timer runs out below 128.
static void spread_pegs(int32_t timer, float left[3], float right[3])
{
    const float t = clampf(float(timer), 1, 128) / 128;
    const float a = 0.5f * clampf(2 * t - 1, 0, 1), b = clampf(2 * t, 0, 1), c = clampf(1.3333334f * t, 0, 1);
    left[0] -= a, left[1] += 1.75f * b, left[2] += c;
    right[0] += a, right[1] += 1.75f * b, right[2] += c;
}

// A dabbing foot: below the hip (half the hip width outward when upright,
// right under it at a lean of pi/4), reaching forward with speed and lean,
// on the ground. Near upright both feet go down, leaning only the lower.
static void dab_feet(const Rider *r, float tl[3], float *wl, float tr[3], float *wr)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    float hl[3], hr[3];
    body_point(r->bodies[RIDER_BODY_RIDER], m.hip_points[0], hl);
    body_point(r->bodies[RIDER_BODY_RIDER], m.hip_points[1], hr);
    const float h[3] = {hr[0] - hl[0], hr[1] - hl[1], hr[2] - hl[2]};
    const dReal *rot = dBodyGetRotation(frame), *lv = dBodyGetLinearVel(frame);
    const float f[3] = {-float(rot[2]), -float(rot[6]), -float(rot[10])};  // minus the backward axis
    const float v[3] = {float(lv[0]), float(lv[1]), float(lv[2])};
    const float q = clampf(dot3(f, v) / 15, 0, 1);
    const float roll = physics_body_roll_angle(frame);
    const float lean = clampf(std::fabs(roll) * 1.2732395f, 0, 1);  // 4 / pi
    const float o = (1.25f * q - 0.25f) * lean * 2.5f;
    const float blend = r->fall_blend;
    auto put_down = [&](const float hip[3], float side, float t[3], float *w) {
        float g[3];
        for (int i = 0; i < 3; i++)
            g[i] = hip[i] + h[i] * side + f[i] * o;
        const float ground[3] = {g[0], physics_terrain_height_at(g_terrain, g[0], g[2]) + 0.125f, g[2]};
        lerp_into(t, ground, blend);
        *w = blend;
    };
    if (roll > -0.1f)
        put_down(hl, 0.5f * lean - 0.5f, tl, wl);
    if (roll < 0.1f)
        put_down(hr, 0.5f - 0.5f * lean, tr, wr);
}

void render_rider_limb_targets(const Rider *r, float left[3], float *left_weight, float right[3],
                               float *right_weight)
{
    const BikeModel &m = r->model;
    const int32_t timer = r->crash_timer;
    float pl[3] = {m.peg_points[0][0], m.peg_points[0][1], m.peg_points[0][2]};
    float pr[3] = {m.peg_points[1][0], m.peg_points[1][1], m.peg_points[1][2]};
    float wl = 0, wr = 0;
    if (timer > 0)
        spread_pegs(timer, pl, pr);
    float tl[3], tr[3];
    body_point(r->bodies[RIDER_BODY_FRAME], pl, tl);
    body_point(r->bodies[RIDER_BODY_FRAME], pr, tr);
    if (r->fall_blend != 0 && timer <= 127)
        dab_feet(r, tl, &wl, tr, &wr);
    // Thrown off, the feet follow the particles fully down to a timer of
    // 128, then blend back, keeping 1/128 of the particle from 64 down.
    if (timer > 0) {
        const float k = clampf(float(2 * timer - 128), 1, 128) / 128;
        lerp_into(tl, r->limb_points[0], k);
        lerp_into(tr, r->limb_points[2], k);
        wl = wr = 1;
    }
    for (int i = 0; i < 3; i++)
        left[i] = tl[i], right[i] = tr[i];
    if (left_weight)
        *left_weight = wl;
    if (right_weight)
        *right_weight = wr;
}

// ---------------------------------------------------------------- free feet

void rider_feet_start(Rider *r)
{
    dBodyID rider = r->bodies[RIDER_BODY_RIDER];
    render_rider_limb_targets(r, r->limb_points[0], nullptr, r->limb_points[2], nullptr);
    body_velocity_at(rider, r->limb_points[0], r->limb_points[1]);
    body_velocity_at(rider, r->limb_points[2], r->limb_points[3]);
}

void foot_limit_reach(dBodyID body, const float anchor[3], float length, float pos[3], float vel[3])
{
    const float d[3] = {pos[0] - anchor[0], pos[1] - anchor[1], pos[2] - anchor[2]};
    const float d2 = dot3(d, d);
    if (d2 < length * length || !(d2 > 0))
        return;
    const float len = std::sqrt(d2);
    const float u[3] = {d[0] / len, d[1] / len, d[2] / len};
    for (int i = 0; i < 3; i++)
        pos[i] = anchor[i] + u[i] * length;
    float va[3];
    body_velocity_at(body, anchor, va);
    const float along = dot3(vel, u), carried = dot3(va, u);
    for (int i = 0; i < 3; i++)
        vel[i] += u[i] * (carried - along);
}

void foot_limit_plane(dBodyID body, const float p0[3], const float n[3], float pos[3], float vel[3])
{
    const float d[3] = {pos[0] - p0[0], pos[1] - p0[1], pos[2] - p0[2]};
    const float h = dot3(d, n);
    if (h >= 0)
        return;
    for (int i = 0; i < 3; i++)
        pos[i] -= n[i] * h;
    float vp[3];
    body_velocity_at(body, pos, vp);
    const float along = dot3(vel, n), carried = dot3(vp, n);
    for (int i = 0; i < 3; i++)
        vel[i] += n[i] * (carried - along);
}

// One free foot: gravity, rest on the ground (0.25 ft up), air drag, then
// within leg's reach of its hip and not above the rider's hip plane.
static void foot_step(dBodyID rider, const float hip[3], float reach, const float p0[3], const float n[3],
                      float pos[3], float vel[3])
{
    vel[1] -= 32 * DT;
    const float ground = physics_terrain_height_at(g_terrain, pos[0], pos[2]) + 0.25f;
    if (pos[1] < ground) {
        pos[1] = ground;
        vel[0] = vel[1] = vel[2] = 0;
    }
    for (int i = 0; i < 3; i++)
        vel[i] *= 0.9375f;
    foot_limit_reach(rider, hip, reach, pos, vel);
    foot_limit_plane(rider, p0, n, pos, vel);
}

void rider_feet_tick(Rider *r)
{
    r->fall_blend = std::fmax(r->fall_blend - 4 * DT, 0.0f);
    if (r->crash_timer <= 0)
        return;
    const BikeModel &m = r->model;
    dBodyID rider = r->bodies[RIDER_BODY_RIDER];
    for (int f = 0; f < 4; f += 2)
        for (int i = 0; i < 3; i++)
            r->limb_points[f][i] += r->limb_points[f + 1][i] * DT;
    float hl[3], hr[3];
    body_point(rider, m.hip_points[0], hl);
    body_point(rider, m.hip_points[1], hr);
    const float reach = m.thigh_length + m.shin_length;
    dVector3 down;
    dBodyVectorToWorld(rider, 0, -1, 0, down);
    const float n[3] = {float(down[0]), float(down[1]), float(down[2])};
    const float p0[3] = {hl[0] + n[0], hl[1] + n[1], hl[2] + n[2]};  // 1 ft below the left hip; both feet share it
    foot_step(rider, hl, reach, p0, n, r->limb_points[0], r->limb_points[1]);
    foot_step(rider, hr, reach, p0, n, r->limb_points[2], r->limb_points[3]);
}
