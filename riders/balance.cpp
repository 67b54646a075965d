// The dab: a rider who puts a foot down at low speed gets a righting force
// that keeps the bike up, and after a fall, with auto align, the bike is
// turned back towards the track before it is stood up.
//
// The righting force acts 4 ft above the frame's origin along its x axis,
// so it rolls the frame towards a target roll rate of pi/8 back to upright
// (three times that with auto_dab just after being rammed). It fades in
// near upright, is held off by the steer command while the bike leans less
// than the lean limit (so a rider can still lean into a slow turn), and at
// speed only acts as far as the front wheel is on its lock.
#include "riders/dynamics_local.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_progress.h"
#include "terrain/terrain.h"

#include "state/race.h"
#include "terrain/track_gates.h"

// Auto align runs only on a track with timing gates: it needs somewhere
// to turn the bike to.
static int track_has_gates() { return g_timing_gate_count > 0 && g_lap_gates ? 1 : 0; }

// Auto align (the dab's step before the righting force): 1 when it lifted
// the wheels and so ends the dab.
static int auto_align_step(Rider *r, float s2, float roll)
{
    float a = std::fabs(roll);
    if (!(s2 < 25 && a > PI_F / 8 && a < 1.0995574f && track_has_gates() && r->checkpoints_passed > 0 &&
          r->finished == 0))
        return 0;
    float turn = r->collision_counter < 0 ? PI_F : PI_F / 2;
    if (rider_has_finished(r))
        return 0;  // finished: no more aligning, only the righting force
    float target[3];
    if (!(r->options & RIDER_OPT_AUTO_ALIGN) || r->back_up > 0.125f || !rider_lookahead_point(r, target, 0))
        return 0;
    return rider_auto_align(r, vec_of(target), turn);
}

// The righting force along the frame's x axis (negative pushes left).
static float righting_force(const Rider *r, float s2, float roll)
{
    float omega = rider_roll_rate(r);
    float a = std::fabs(roll);
    float q = roll >= 0 ? -PI_F / 8 : PI_F / 8;
    if ((r->options & RIDER_OPT_AUTO_DAB) && r->collision_counter < 0)
        q *= 3;
    if (a < PI_F / 16)
        q *= a * 5.092958f;
    float f = 0;
    if (q > 0 && q > omega)
        f = -400;
    else if (q < 0 && q < omega)
        f = 400;
    if (a < PI_F / 32)
        f *= a * 10.185916f;
    if (r->back_up < 0.125f) {
        float theta = 1.25f * rider_lean_limit(r, s2, 32);
        float st = q < 0 ? r->steer : -r->steer;
        float k = clamp01((st - 0.5f) * 2);
        float g = clamp01((a - theta) / 0.25f);
        f *= g + (1 - g) * k;
        if (s2 > 25)
            f *= r->lock_fraction;
    }
    return f;
}

static void apply_righting_force(Rider *r, float f)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    const Vec3f at = {0, 4, 0};
    if (body_axis(frame, 1).y >= 0.707f) {
        body_add_force_at_rel_pos(frame, {0, 0.125f * std::fabs(f), 0}, at);
        body_add_force_at_rel_pos(frame, body_to_world(frame, {f, 0, 0}), at);
    } else {
        body_add_force_at_rel_pos(frame, {0, std::fabs(f), 0}, at);
    }
}

float rider_lean_limit(const Rider *r, float s2, int exponent)
{
    float dab2 = r->max_dab_speed * r->max_dab_speed;
    if (s2 == 0)
        return 0;
    if (s2 >= dab2)
        return 2 * PI_F;
    // Only reached with dab2 > s2 > 225: never a zero span.
    if (s2 > 225)
        return (2 * PI_F - r->roll_limit_angle) * clamp01((s2 - 225) / (dab2 - 225)) + r->roll_limit_angle;
    float u = 1 - clamp01(s2 / dab2);  // dab2 > s2 > 0 here
    float p = 1;
    for (int i = 0; i < exponent; i++)
        p *= u;
    return (1 - p) * r->roll_limit_angle;
}

int rider_auto_align(Rider *r, Vec3f target, float turn_rate)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    Vec3f d = target - body_pos(frame);
    Vec3f back = body_axis(frame, 2);
    float bx = back.x, bz = back.z, b2 = bx * bx + bz * bz;
    if (!(b2 > 1.0f / 1024))
        return 0;  // pointing up or down: no heading to turn
    float bl = std::sqrt(b2);
    bx /= bl, bz /= bl;
    float along = d.x * bx + d.z * bz;  // negative when the target is ahead
    float side = d.x * bz - d.z * bx;   // positive when it is to the right
    float k = 320 * r->total_mass;
    float vel = side < 0 ? turn_rate : -turn_rate;
    const Vec3f up = {0, 1, 0};
    if (along < 0 && std::fabs(side) < -0.25f * along) {
        rider_temp_amotor(frame, up, vel, k * std::fabs(side / (0.25f * along)));  // along < 0: no zero divisor
        return 0;
    }
    rider_temp_amotor(frame, up, vel, k);
    const Vec3f lift = {0, 32 * r->total_mass, 0};
    if (r->rear_wheel.contact.depth > 0)
        body_add_force(r->bodies[RIDER_BODY_REAR_WHEEL], lift);
    if (r->front_wheel.contact.depth > 0)
        body_add_force(r->bodies[RIDER_BODY_FRONT_WHEEL], lift);
    return 1;
}

void rider_dab(Rider *r)
{
    constexpr float RAISE = float(8 * TICK_DT);
    if (r->crash_timer > 0) {
        r->fall_blend = std::fmin(r->fall_blend + RAISE, 1.0f);
        return;
    }
    if (r->sit_dab == 0)
        return;
    if (!(r->front_wheel.contact.depth > 0)) {
        // A foot reaches the ground only when the ground is near the rider.
        Vec3f p = body_pos(r->bodies[RIDER_BODY_RIDER]);
        const float c[3] = {p.x, p.y, p.z};
        if (!collide_sphere_terrain_touches(g_terrain, c, r->model.rider_pos[1] + 1))
            return;
    }
    float s2 = vlen2(body_vel(r->bodies[RIDER_BODY_FRAME]));
    const float lm = rider_dab_speed_limit(r);
    if (s2 > lm * lm)
        return;
    float roll = physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME]);
    if (s2 > 225 && !(both_wheels_touch(r) && std::fabs(roll) >= 0.5890486f))
        return;
    r->fall_blend = std::fmin(r->fall_blend + RAISE, 1.0f);
    if ((r->options2 & RIDER_OPT2_ARCADE) || r->collision_counter > 0)
        return;
    if (auto_align_step(r, s2, roll))
        return;
    float f = righting_force(r, s2, roll);
    if (f != 0)
        apply_righting_force(r, f);
}
