// Steering: the torque a rider puts between the front wheel and the frame.
//
// A bike here stays up only because it is steered, as a real one is. Every
// tick the torque is worked out from the lean (roll) and roll rate, the
// speed, the steer command and the setup, limited by a lock angle that
// widens at low speed and on loose ground, and pushed back when the front
// wheel drifts past its lock. Arcade steering replaces all of it with a
// motor that leans the bike where the stick points.
//
// Signs: roll is positive leaning left, the steering angle positive with
// the fork turned counterclockwise seen from above, the roll rate the
// frame's spin about its own (backward) z axis.
//
// Every quotient below is guarded where its divisor can reach zero through
// the setup ranges: the speed share of the lock (full_lock_speed), and the
// lock fraction, whose span is 0 when the restricted lock angle is 0 at
// speed. A guarded quotient gives what its clamp would give for the signed
// infinity, so the result is the same wherever it was finite before.
#include "riders/dynamics_local.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"

#include "state/race.h"
#include "terrain/terrain.h"

static constexpr float QUARTER_PI = PI_F / 4;

// clamp(num / den, 0, 1); for den 0 the clamp of the signed infinity (1
// for a positive numerator, else 0).
static float share01(float num, float den)
{
    if (den != 0)
        return clamp01(num / den);
    return num > 0 ? 1.0f : 0.0f;
}

// Towards 0 by band; within the band, 0.
static float shrink(float v, float band) { return v > band ? v - band : (v < -band ? v + band : 0.0f); }

// The first friction value of the tile under the front wheel: the grip
// that sets how far the lock may open.
static float front_ground_grip(const Rider *r)
{
    Vec3f p = body_pos(r->bodies[RIDER_BODY_FRONT_WHEEL]);
    float g = g_terrain->friction_value[physics_terrain_tile_at(g_terrain, p.x, p.z)][0];
    return g > 0.125f ? g : 0.125f;
}

// The lock angle: pi/4 at and below full_lock_speed, closing (in 1/speed)
// to the restricted lock by max(full_lock_speed + 1, restricted_lock_speed);
// loose ground opens the restricted lock.
static float lock_angle(const Rider *r, float vf)
{
    float far = std::fmax(r->full_lock_speed + 1, r->restricted_lock_speed);
    float t = 0;  // full_lock_speed 0 makes the span infinite: no share
    if (r->full_lock_speed != 0 && far != 0)
        t = share01(1 / std::fmax(vf, 1.0f) - 1 / far, 1 / r->full_lock_speed - 1 / far);
    float lr = std::fmin(r->restricted_lock_angle / front_ground_grip(r), QUARTER_PI);
    return lr + (QUARTER_PI - lr) * t;
}

// Near the ground and rolling, a drift angle past the lock shrinks the
// force limit on the side away from the drift, and beyond 1.125 of the lock
// turns it into a push of a quarter towards the drift.
static void lock_push_back(const Rider *r, float vf, float lock, float sigma, float *lo, float *hi)
{
    dBodyID wheel = r->bodies[RIDER_BODY_FRONT_WHEEL];
    Vec3f c = body_pos(wheel);
    float clearance = c.y - physics_terrain_height_at(g_terrain, c.x, c.z) - r->model.front_rim_radius -
                      r->model.front_tyre_radius;
    if (!(vf > 1) || !(clearance < 0.5f))
        return;
    float l = lock + (QUARTER_PI - lock) * clamp01(2 * clearance);
    float l2 = 1.125f * l + 0.015f;  // l2 - l >= 0.015: never a zero span
    if (sigma > l) {
        float q = clamp01((sigma - l2) / (l - l2));
        *lo *= 1.25f * q - 0.25f;
    } else if (sigma < -l) {
        float q = clamp01((sigma + l2) / (l2 - l));
        *hi *= 1.25f * q - 0.25f;
    }
}

// The lean controller: a target roll rate from the steer command and the
// lean limit, turned into a steering force beyond a small dead band.
static float lean_controller(const Rider *r, float s, float roll, float omega, float fd)
{
    float theta = rider_lean_limit(r, s * s, 4);
    float w = (-r->steer * theta - roll) * 2.5f;
    bool to_upright = (roll >= 0 && w < 0) || (roll < 0 && w >= 0);
    float lim = to_upright ? 9.817477f : 3.926991f;
    w = clampf(w, -lim, lim);
    float d = clampf(w - omega, -0.125f, 0.125f);
    float u = r->steering_strength * clampf((omega - w + d) * 4, -1, 1);
    return (fd - u) * r->direct_steering + u;
}

// The stabilising torque with the front wheel rolling on the ground: roll
// damping (stronger just after a landing), leveling, slow-speed scaling and
// the roll limit; the lean controller may rewrite *fd.
static float stabilising_torque(Rider *r, float roll, float *fd)
{
    float omega = rider_roll_rate(r);
    float ts = omega * r->roll_damping * r->land_damping;
    if (r->land_damping > 1) {
        if (r->land_damping_falloff != 0)
            r->land_damping = std::fmax(
                1.0f, r->land_damping - (r->land_damping_factor - 1) * float(TICK_DT) / r->land_damping_falloff);
        else
            r->land_damping = 1;
    }
    float s = std::sqrt(vlen2(body_vel(r->bodies[RIDER_BODY_FRAME])));
    float tl = roll * r->leveling;
    if (s < r->slow_damping_speed) {  // slow_damping_speed > s >= 0 here
        float f = r->slow_damping_factor + (1 - r->slow_damping_factor) * clamp01(s / r->slow_damping_speed);
        ts *= f;
        tl *= f;
    }
    bool falling = (omega >= 0 && roll >= 0) || (omega < 0 && roll < 0);
    if (falling && std::fabs(roll) > r->roll_limit_angle)
        ts *= (std::fabs(roll) - r->roll_limit_angle) * r->roll_limit_factor + 1;
    ts += tl;
    if (r->direct_steering < 1)
        *fd = lean_controller(r, s, roll, omega, *fd);
    return ts;
}

// Just after this rider's front struck another rider: no stabilisation at
// first, coming back as the counter runs down; above 192 it pushes over.
static float collision_counter_limit(const Rider *r, float ts)
{
    float cc = r->collision_counter;
    if (cc > 0 && cc <= 192) {
        float m = 200 * clamp01((192 - cc) / 192);
        return clampf(ts, -m, m);
    }
    if (cc > 192)
        return -clamp01((cc - 192) / 64) * ts;
    return ts;
}

// How far the front wheel is at or past its lock towards the low side (the
// dab's righting force fades with it at speed).
static float lock_fraction(float vf, float lock, float roll, float alpha, float sigma)
{
    float t2 = clamp01((vf - RIDER_SLOW_SPEED) / (RIDER_FAST_SPEED - RIDER_SLOW_SPEED));
    float a1 = t2 * 0.25f * lock, a2 = (t2 * 0.625f + 0.125f) * lock;
    float k, m;
    if (roll >= 0) {
        k = share01(-sigma - a1, a2 - a1);
        m = clamp01((alpha - 0.2617994f) * 3.8197186f);
    } else {
        k = share01(sigma - a1, a2 - a1);
        m = clamp01(-(alpha + 0.2617994f) * 3.8197186f);
    }
    return std::fmax(m, k);
}

Vec3f rider_steering_axis(const Rider *r)
{
    const BikeModel &m = r->model;
    Vec3f u = vec_of(m.steering_head) - vec_of(m.fork_lower_pos);
    float l2 = vlen2(u);
    if (!(l2 > 1e-12f))
        return {0, 1, 0};
    return u * (1 / std::sqrt(l2));
}

float rider_roll_rate(const Rider *r)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    return body_from_world(frame, body_avel(frame)).z;
}

void rider_apply_steering_torque(Rider *r, float torque)
{
    Vec3f u = body_to_world(r->bodies[RIDER_BODY_FRAME], rider_steering_axis(r));
    body_add_torque(r->bodies[RIDER_BODY_FRONT_WHEEL], u * torque);
    body_add_torque(r->bodies[RIDER_BODY_FRAME], u * -torque);
}

float rider_front_slip_angle(Rider *r)
{
    Vec3f v = body_from_world(r->bodies[RIDER_BODY_FORK_UPPER], body_vel(r->bodies[RIDER_BODY_FRONT_WHEEL]));
    Vec3f u = rider_steering_axis(r);
    Vec3f n = {0, -u.z, u.y};  // the wheel's rolling direction in the bike's plane, backward
    float a = vdot(v, n);
    if (!(v.x * v.x + a * a > 1))
        return 0;
    return -std::atan2(v.x, -a);
}

float rider_steering_servo(Rider *r, float target)
{
    dJointID steering = r->joints[RIDER_JOINT_STEERING];
    float alpha = float(dJointGetHingeAngle(steering)), rate = float(dJointGetHingeAngleRate(steering));
    float e = shrink(clampf(target - alpha, -0.25f, 0.25f), 0.03125f);
    float g = shrink(8 * e - rate, 0.00041666668f);
    return clampf(0.5f * g, -0.6666667f, 0.6666667f);
}

void rider_steering_control(Rider *r)
{
    r->lock_fraction = 0;
    if (r->crash_timer > 0)
        return;
    float hi = r->max_steering_force, lo = -r->max_steering_force;
    float fd = r->steering_strength * r->steer * r->direct_steering;
    float axle_rate = float(dJointGetHingeAngleRate(r->joints[RIDER_JOINT_FRONT_AXLE]));
    float vf = (r->model.front_rim_radius + r->model.front_tyre_radius) * axle_rate;
    float roll = physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME]);
    float alpha = float(dJointGetHingeAngle(r->joints[RIDER_JOINT_STEERING]));
    float sigma = rider_front_slip_angle(r);
    float lock = lock_angle(r, vf);
    lock_push_back(r, vf, lock, sigma, &lo, &hi);

    float ts;
    if (!(r->front_wheel.contact.depth > 0) || !(axle_rate > QUARTER_PI)) {
        r->land_damping = r->land_damping_factor;
        ts = -50 * alpha;  // airborne or hardly rolling: centre the fork
        if (!(r->options & RIDER_OPT_AIR_STEERING))
            fd = 0;
    } else {
        ts = stabilising_torque(r, roll, &fd);
    }
    ts = collision_counter_limit(r, ts);
    float f = (ts + fd) * 1.5f;
    r->lock_fraction = lock_fraction(vf, lock, roll, alpha, sigma);
    rider_apply_steering_torque(r, clampf(f, lo, hi));
}

void rider_arcade_steering(Rider *r)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    float roll = physics_body_roll_angle(frame);
    float f = clamp01((r->roll_damping - 40) * 0.025f);
    float target = -r->steer * QUARTER_PI;
    float e = roll - target;
    float rate = (1.5f - 0.5f * f) * 16 * std::fmin(std::fabs(e), 0.0625f);
    if (roll >= target)
        rate = -rate;
    rider_temp_amotor(frame, body_axis(frame, 2), rate, 1000);

    float servo = rider_steering_servo(r, rider_front_slip_angle(r) - 0.5f * r->steer);
    rider_apply_steering_torque(r, servo * r->steering_strength);

    // A weather-vane 20 ft behind the bike turns it into its direction of travel.
    dVector3 v;
    dBodyGetRelPointVel(frame, 0, 0, 20, v);
    body_add_force_at_rel_pos(frame, vec_of(v) * -0.25f, {0, 0, 20});
}
