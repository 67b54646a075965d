// Robot driving: the law that turns the followed line into the ordinary
// controls. The wanted speed comes from the line, lowered for riders ahead
// and for the lean the ground's grip allows, raised before jumps; the robot
// steers as a rider does, choosing a lean for the curve to a target point
// on the line and steering towards the matching roll rate.
//
// Every quotient below whose divisor can reach 0 (speed, the tangent of
// the roll, a zero-length gap between samples, the other rider sitting on
// our turning centre) is guarded, so the controls stay finite.
#include "riders/lines_local.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"

#include "riders/robots.h"
#include "state/race.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <bit>

static constexpr float MIN_TAN_ROLL = 1e-6f;  // |tan(roll)| used for the current radius
static constexpr float MIN_SPEED = 0.1f;      // ft/s: divisor of the time to a jump

static Vec3f frame_forward(const Rider *r) { return -body_axis(r->bodies[RIDER_BODY_FRAME], 2); }

static Vec3f lerp(Vec3f a, Vec3f b, float t) { return a + (b - a) * t; }

// The followed line at fractional position q.
static Vec3f line_at(const Rider *r, float q)
{
    float fl = std::floor(q);
    int32_t i = terrain_float_to_index(fl, -1, INT32_MAX - 1);
    return lerp(sample_pos(followed_sample(r, i)), sample_pos(followed_sample(r, i + 1)), q - fl);
}

struct Frame {
    Vec3f a0, a1, a2;
};

static Frame velocity_frame(const Rider *r)
{
    Frame m;
    robot_velocity_frame(r, &m.a0.x, &m.a1.x, &m.a2.x);
    return m;
}

// The box a rider claims ahead of it: 4 ft wide, from 4 ft behind to 4 ft
// plus one second of travel ahead.
static void rider_box(const Rider *r, const Frame &m, float v, float out[4][3])
{
    Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
    const float origin[3] = {p.x, 0, p.z};
    robot_box_corners(out, origin, &m.a0.x, &m.a2.x, -2, -4 - v, 2, 4);
}

// The nearest other rider ahead whose box meets ours; null when none. The
// other riders' speeds and reaches come from the pass's reading of their
// frames when there is one, so a rider too far away costs one distance.
static const Rider *obstacle_ahead(const Rider *r, const Frame &m, float v)
{
    float mine[4][3];
    rider_box(r, m, v, mine);
    Vec3f pr = body_pos(r->bodies[RIDER_BODY_FRAME]);
    pr.y = 0;
    float reach_r = std::sqrt(4 + sq(4 + v));
    float best = 1000000;
    const Rider *found = nullptr;
    const FrameSight *sights = g_frame_sights;
    FrameSight read;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        const Rider *o = g_riders[k];
        if (!o || o == r)
            continue;
        const FrameSight *s = sights && sights[k].rider == o ? &sights[k] : nullptr;
        if (!s) {
            frame_sight_read(o, &read);
            s = &read;
        }
        const Vec3f po = {s->x, 0, s->z};
        const float d2 = hdist2(pr, po);
        float reach = reach_r + s->reach;
        if (d2 > reach * reach)
            continue;  // the boxes cannot meet
        const float(*theirs)[3] = s->box;
        for (int e = 0; e < 4; e++) {
            const float *p1 = mine[e], *p2 = mine[(e + 1) % 4], *q1 = theirs[e], *q2 = theirs[(e + 1) % 4];
            if (!(lines_sides_differ(q1, q2, p1, p2) && lines_sides_differ(p1, p2, q1, q2)))
                continue;
            if (d2 < best && vdot(po - pr, m.a2) < vdot(pr - po, s->back)) {
                best = d2;
                found = o;
            }
            break;
        }
    }
    return found;
}

// The last friction's lean limit: a robot's look-ups mostly share a tile,
// and the arc tangent is dear. Kept by the bits, so a -0 is not a +0.
struct GripMemo {
    uint32_t mu_bits = 0;
    bool valid = false;
    float mu_max = 0;
};

// The ground's grip limit on the lean target, looked up at a point.
static float grip_limit(const Rider *r, Vec3f at, float lean, float roll, GripMemo *memo)
{
    float n[3];
    physics_terrain_normal_at(g_terrain, at.x, at.z, n);
    Vec3f nb = body_from_world(r->bodies[RIDER_BODY_FRAME], vec_of(n));
    float sigma = std::atan2(nb.x, nb.y);
    int32_t tile = physics_terrain_tile_at(g_terrain, at.x, at.z);
    float mu = g_terrain->friction_value[tile][0];
    const uint32_t bits = std::bit_cast<uint32_t>(mu);
    if (!memo->valid || memo->mu_bits != bits)
        *memo = {bits, true, std::min(std::atan(mu), 1.1780972f)};
    const float mu_max = memo->mu_max;
    return clampf(lean, roll - sigma - mu_max, roll - sigma + mu_max);
}

void frame_sight_read(const Rider *r, FrameSight *out)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    const Vec3f p = body_pos(frame), vel = body_vel(frame);
    const float speed = std::sqrt(vlen2(vel));
    out->rider = r;
    out->x = p.x, out->z = p.z;
    out->reach = std::sqrt(4 + sq(4 + speed));
    const Frame m = velocity_frame(r);
    out->back = m.a2;
    rider_box(r, m, speed, out->box);
}

void robot_velocity_frame(const Rider *r, float a0[3], float a1[3], float a2[3])
{
    Vec3f v = body_vel(r->bodies[RIDER_BODY_FRAME]);
    float l2 = vlen2(v);
    a1[0] = 0, a1[1] = 1, a1[2] = 0;
    if (!(l2 >= 1e-12f) || !std::isfinite(l2)) {
        a0[0] = 1, a0[1] = 0, a0[2] = 0;
        a2[0] = 0, a2[1] = 0, a2[2] = 1;
        return;
    }
    Vec3f u = v * (-1 / std::sqrt(l2));
    a0[0] = u.z, a0[1] = 0, a0[2] = -u.x;
    a2[0] = u.x, a2[1] = u.y, a2[2] = u.z;
}

float robot_line_progress(const Rider *r)
{
    int32_t fi = r->follow_index;
    if (fi <= 0 || r->followed_line.count <= 0)
        return 0;
    Vec3f fwd = frame_forward(r), p = body_pos(r->bodies[RIDER_BODY_FRAME]);
    auto d = [&](int32_t i) { return vdot(sample_pos(followed_sample(r, i)) - p, fwd); };
    float after = -1;  // d of the sample looked at just before
    for (int32_t i = fi - 1; i >= 0; i--) {
        float di = d(i);
        if (di < 0) {
            if (after > 0)
                return float(i + 1) + clampf(-di / (after - di), 0, 1);
            return float(i + 1);
        }
        after = di;
    }
    float d0 = d(0), d1 = d(1);
    if (fi - 1 >= 1 && d1 > 0 && d1 - d0 > 0)
        return clampf(-d0 / (d1 - d0), 0, 1);
    return 0;
}

float robot_turn_radius(const Rider *r, const float target[3], float h, const float a0[3], const float a1[3],
                        const float a2[3])
{
    (void)a1;
    Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]), t = vec_of(target) - p;
    float a = vdot(t, vec_of(a0)), f = -vdot(t, vec_of(a2));
    if (!(f > 0))
        return a >= 0 ? 10.0f : -10.0f;
    if (!std::isfinite(h))
        h = h > 0 ? 1e30f : -1e30f;
    float ah = std::fabs(h);
    float k = 1 / std::sqrt(sq(h - a) + sq(f));  // f > 0: never 1/0
    float zx = h - ah * (h - a) * k, zf = ah * f * k;
    float ax = a + 2 * (a - zx), fx = f + 2 * (f - zf);
    if (!std::isfinite(ax) || !std::isfinite(fx))
        ax = a, fx = f;
    if (std::fabs(ax) < 1e-6f)
        ax = ax < 0 ? -1e-6f : 1e-6f;
    return (ax * ax + fx * fx) / (2 * ax);
}

void robot_box_corners(float out[4][3], const float origin[3], const float a0[3], const float a2[3], float x0, float z0,
                       float x1, float z1)
{
    const float xs[4] = {x0, x0, x1, x1}, zs[4] = {z0, z1, z1, z0};
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 3; c++)
            out[k][c] = origin[c] + a0[c] * xs[k] + a2[c] * zs[k];
}

float robot_avoid_speed(Rider *r, float h, const float a0[3], const float a2[3], float v, float wanted,
                        const Rider *o)
{
    float tau = std::min(float((g_tick - g_start_tick) * TICK_DT), 100.0f);
    float omega = clampf((tau - 3) / 2, 0, 1) * clampf((120 - tau) / 100, 0, 1);
    Vec3f pr = body_pos(r->bodies[RIDER_BODY_FRAME]), po = body_pos(o->bodies[RIDER_BODY_FRAME]);
    float dist = std::sqrt(vlen2(pr - po));
    if (!std::isfinite(h))
        h = 0;
    Vec3f q = pr + vec_of(a0) * h, wv = po - q, vo = body_vel(o->bodies[RIDER_BODY_FRAME]);
    float w2 = vlen2(wv);
    Vec3f u = w2 < 1e-9f || !std::isfinite(w2) ? vo : vo - wv * (vdot(vo, wv) / w2);
    float closing = vdot(u, vec_of(a2)) < 0 ? std::sqrt(vlen2(u)) : 0.0f;
    float S = 12 + 8 * omega;
    if (dist < S)
        return std::min(wanted, (1 - 0.25f * omega) * closing);
    if (closing < wanted) {
        float e = (v - closing) / 5;
        float m = (v * e - 2.5f * e * e) - (closing * e + dist);
        if (m > -S) {
            wanted += (closing - wanted) * clampf((m + S) / 3, 0, 1);
            for (int32_t &id : r->followed_ids)
                id = 0;  // lines ridden in traffic earn nothing
        }
    }
    return wanted;
}

void robot_drive_throttle(Rider *r, float v, float wanted)
{
    bool down = r->crash_timer > 0;
    if (r->rear_wheel.contact.depth <= 0) {
        rider_set_front_brake(r, 0);
        rider_set_rear_brake(r, 0);
        dBodyID frame = r->bodies[RIDER_BODY_FRAME];
        float pitch = body_from_world(frame, body_avel(frame)).x;
        float yr = body_pos(r->rear_wheel.body).y, yf = body_pos(r->front_wheel.body).y;
        if ((yr <= yf || pitch >= 0) && pitch >= -PI_F / 4) {
            rider_set_throttle(r, 0);
            if (yr + 1 < yf && pitch >= -PI_F / 8) {  // nose more than a foot high
                rider_set_clutch(r, 0);
                rider_set_rear_brake(r, 1);
            } else {
                rider_set_clutch(r, 0.125f);
            }
        } else {
            rider_set_throttle(r, down ? 0 : 1);
            rider_set_clutch(r, 0.125f);
        }
        return;
    }
    if (v < wanted) {
        rider_set_throttle(r, down ? 0 : (v < wanted - 1 ? 1 : wanted - v));
        rider_set_front_brake(r, 0);
        rider_set_rear_brake(r, 0);
    } else {
        rider_set_throttle(r, 0);
        float b = clampf(v - wanted, 0, 1);
        rider_set_front_brake(r, b);
        rider_set_rear_brake(r, b);
    }
    if (r->gear > 0) {
        rider_set_clutch(r, 1);
    } else {
        float rpm = r->engine_speed * 9.549296f;
        rider_set_clutch(r, clampf((rpm - (r->model.shift_down_rpm - 1000)) / 1000, 0, 1));
    }
}

void robot_drive(Rider *r)
{
    if ((g_tick - r->follow_tick) * TICK_DT > 3) {
        r->recovery = 3;
        return;
    }
    if (r->followed_line.count <= 0)
        return;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    rider_set_sit_dab(r, 0);
    float p = robot_line_progress(r);
    int32_t pi = int32_t(p);
    float fr = p - float(pi);
    Vec3f pos = body_pos(frame);
    float v = std::sqrt(vlen2(body_vel(frame)));
    if (!std::isfinite(v))
        v = 0;
    float s0 = std::fabs(followed_sample(r, pi).speed), s1 = std::fabs(followed_sample(r, pi + 1).speed);
    float W = s0 + (s1 - s0) * fr;

    // A jump ahead: two airborne samples in a row.
    int32_t count = r->followed_line.count, jump = -1;
    float t_air = 1000000;
    for (int32_t i = pi; i < std::min(pi + 20, count); i++)
        if (followed_sample(r, i).speed < 0 && followed_sample(r, i + 1).speed < 0) {
            jump = i;
            t_air = float(i - pi) * 0.25f +
                    std::sqrt(vlen2(sample_pos(followed_sample(r, pi)) - pos)) / std::max(v, MIN_SPEED);
            break;
        }

    float roll = physics_body_roll_angle(frame);
    Vec3f w = body_from_world(frame, body_avel(frame));
    Frame m = velocity_frame(r);

    // The load on the wheels in g; a wheel in the air carries none (its
    // contact feedback is the last ground contact's).
    float load = 0;
    if (r->front_wheel.contact.depth > 0)
        load += float(r->front_wheel.contact.feedback.f1[1]);
    if (r->rear_wheel.contact.depth > 0)
        load += float(r->rear_wheel.contact.feedback.f1[1]);
    float n = load / (32 * r->total_mass);
    float G = std::isfinite(n) ? std::max(1.0f, n - 1) : 1.0f;
    float rho = PI_F / G;
    float tr = std::tan(roll);
    if (std::fabs(tr) < MIN_TAN_ROLL || !std::isfinite(tr))
        tr = tr < 0 ? -MIN_TAN_ROLL : MIN_TAN_ROLL;
    float r_cur = -v * v / (32 * G * tr);

    if (const Rider *o = obstacle_ahead(r, m, v))
        W = robot_avoid_speed(r, r_cur, &m.a0.x, &m.a2.x, v, W, o);

    // The target point on the line and the lean gain.
    Vec3f target;
    float K = 4;
    if (r->checkpoints_passed < 1) {
        target = line_at(r, p + 4);
    } else {
        int32_t straight = 0;
        for (int32_t i = pi + 1; i < std::min(pi + 7, count); i++) {
            Vec3f d = sample_pos(followed_sample(r, i)) - pos;
            d.y = 0;
            float along = vdot(d, m.a2);
            if (!(along < 0 && std::fabs(vdot(d, m.a0)) <= -along / 8))
                break;
            straight++;
        }
        float kappa = clampf((20 - float(straight)) / 17, 0, 1);
        K = 4 * kappa;
        rho *= kappa;
        if (t_air >= 2) {
            target = line_at(r, p + (straight > 4 && std::fabs(roll) < PI_F / 8 ? 3 : 2));
        } else {
            float alpha = clampf((2 - t_air) * 2, 0, 1);
            Vec3f ahead = sample_pos(followed_sample(r, pi + 3));
            Vec3f takeoff = pos + sample_pos(followed_sample(r, jump + 3)) - sample_pos(followed_sample(r, jump));
            target = ahead + (takeoff - ahead) * alpha;
        }
    }

    float rad = robot_turn_radius(r, &target.x, r_cur, &m.a0.x, &m.a1.x, &m.a2.x);
    float lean0 = std::atan2(-v * v / rad, 32 * G), lean = lean0;

    // Grip: the lean the ground allows along the next samples and under
    // the front wheel a quarter second on.
    GripMemo memo;
    for (int32_t i = 4; i >= 0; i--)
        lean = grip_limit(r, sample_pos(followed_sample(r, pi + i)), lean, roll, &memo);
    Vec3f front = body_pos(r->front_wheel.body) + body_vel(r->front_wheel.body) * 0.25f;
    lean = grip_limit(r, front, lean, roll, &memo);
    if (lean != lean0) {
        float t = std::tan(std::min(std::fabs(lean), PI_F / 2 - 1e-3f));
        if (t > 0)
            W = std::min(W, std::sqrt(t * G * std::fabs(rad) * 32));
        r->lean_limit_tick = g_tick;
    }

    // Throttle scale: the front tyre's sliding speed.
    float s = 1;
    float front_slide = std::sqrt(vlen2(vec_of(r->front_wheel.contact.velocity)));
    if (!(r->front_wheel.contact.depth < 0))
        s = clampf((16 - front_slide) / 16, 0, 1);
    if (v < 7.5f) {
        lean = 0, s = 1;
    } else if (v < 10) {
        float k = (v - 7.5f) * 0.4f;
        lean *= k;
        s = 1 - (1 - s) * k;
    }
    if (t_air < 3) {  // set up for the jump
        float a = clampf((3 - t_air) / 2, 0, 1);
        s += (1 - s) * a;
        W += (std::max(v, std::fabs(followed_sample(r, pi).speed) + 2) - W) * a;
        float lim = PI_F / 2 - 1.3744469f * a;
        lean = clampf(lean, -lim, lim);
        float b = clampf((3 - t_air) / 3, 0, 1);
        rho += (PI_F / 8 - rho) * b;
    }

    float d = K * (lean - roll);
    if ((roll >= 0 && d < 0) || (roll < 0 && d >= 0))
        rho *= 2;  // back towards upright
    d = clampf(d, -rho, rho);
    if (!std::isfinite(d))
        d = 0;

    rider_set_full_lock_speed(r, 1);
    rider_set_restricted_lock_speed(r, 50);
    rider_set_restricted_lock_angle(r, std::clamp((1 + 4 * clampf(std::fabs(d) / PI_F, 0, 1)) * PI_F / 180, 0.0f,
                                                  PI_F / 4));

    float e = clampf(d - w.z, -0.125f, 0.125f);
    float y = rider_steering_servo(r, rider_front_slip_angle(r));
    if (r->front_wheel.contact.depth <= 0) {
        rider_set_steer(r, clampf(y, -1, 1));
    } else {
        float x = (w.z - d + e) * 4;
        float beta = clampf((4 - front_slide) / 4, 0, 1);
        rider_set_steer(r, clampf(y + (x - y) * beta, -1, 1));
    }

    robot_drive_throttle(r, v, W);

    // Smoothing: the throttle falls by at most 1/32 a tick and rises at
    // once, or the other way round just after the lean limit cut the speed.
    float now = float(g_tick * TICK_DT);
    float t = s * r->throttle, t0 = r->throttle_memory;
    if (float(r->lean_limit_tick * TICK_DT) + 0.125f <= now)
        t = clampf(t, t0 - 0.03125f, 1);
    else
        t = clampf(t, 0, t0 + 0.03125f);
    if (!std::isfinite(t))
        t = 0;
    r->throttle_memory = t;
    rider_set_throttle(r, r->crash_timer > 0 ? 0 : clampf(t, 0, 1));
}
