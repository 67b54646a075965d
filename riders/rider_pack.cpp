// Packed rider states: one rider at one tick in 39 bytes (version 5), as
// the network, the demo files and the snapshot ring carry it; version 4
// (26 bytes, older demos) is read too.
//
// Design note. A value v over [lo, hi] in n bytes is
//   q = floor((clamp(v, lo, hi) - lo) / (hi - lo) * (2^(8n) - 1)),
// read back as lo + q / (2^(8n) - 1) * (hi - lo), with no half step: the
// decoded value never lies above the packed one, and a quaternion part
// over [-1, 1] can never decode to exactly 0 (q would have to be 32767.5),
// so a decoded quaternion is never zero. All of it runs in double: a float
// position near 2000 ft is already one 24-bit step coarse.
//
// Packing what was applied gives back the same bytes, which demo
// re-recording and our tests rely on. Four things stand in the way:
// - Rounding: an applied value comes back a little to either side of its
//   code (the physics library's arithmetic; the engine speed is kept as a
//   float in rad/s); the floor takes a slack of 1/64 of a step, far below
//   the quantisation error.
// - Quaternions: the library normalises every quaternion it is given, and
//   a decoded one is a little off unit length, so its parts move by up to
//   two steps. When the quaternion being packed is exactly (within 1e-12)
//   the normalised decode of some codes, those codes are packed; any
//   other quaternion is quantised plainly. The codes are found from the
//   largest part: the unknown length s of the decode lies within a few
//   steps of 1, which leaves at most six candidate codes for that part,
//   and each fixes s and with it the other three codes.
// - A wheel turned by pi and one turned by -pi stand the same; the angle
//   packs as -pi then, since the library may report either.
// - The crash time: the writer packs h = (t x 15 - 15) div 127 for t ticks
//   left, and the reader takes t = ceil(h x 127 / 15) + 1, the smallest t
//   that packs as h again (h = 0 gives 1, h = 15 gives 128). Rounding
//   down instead would re-pack most crash times one nibble (8 ticks) short.
//
// Applying a state trusts nothing in it beyond its length and version:
// every byte pattern decodes to finite values inside their ranges. The
// velocities derived from how far the bodies moved are bounded: a frame
// that moved faster than RIDER_STATE_MAX_SPEED was put somewhere (a
// respawn, a reset, a seek, a broken peer), so all its bodies stop; other
// bodies are capped at that speed. A remote rider joins the local rider's
// island when they touch, and a huge velocity there would fling the local
// bike.
#include "riders/riders_local.h"
#include "riders/physics.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_state.h"

#include "loam/rv_assert.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstring>

constexpr double QUANT_SLACK = 1.0 / 64;  // of a step, see above
constexpr double RPM_PER_RAD_S = 60 / (2 * M_PI);

static double code_top(int bytes) { return double((uint64_t(1) << (8 * bytes)) - 1); }

// The code of v over [lo, hi]; a NaN or an empty range gives lo.
static uint32_t quantise(double v, double lo, double hi, int bytes)
{
    double top = code_top(bytes), span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || !(v > lo))
        return 0;
    if (!(v < hi))
        return uint32_t(top);
    double q = std::floor((v - lo) / span * top + QUANT_SLACK);
    return q > top ? uint32_t(top) : uint32_t(q);
}

static double dequantise(uint32_t q, double lo, double hi, int bytes) { return lo + q / code_top(bytes) * (hi - lo); }

static void put_le(uint8_t *out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out[i] = uint8_t(v >> (8 * i));
}

static uint32_t get_le(const uint8_t *in, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= uint32_t(in[i]) << (8 * i);
    return v;
}

static void put(uint8_t *out, double v, double lo, double hi, int bytes)
{
    put_le(out, quantise(v, lo, hi, bytes), bytes);
}

static double get(const uint8_t *in, double lo, double hi, int bytes)
{
    return dequantise(get_le(in, bytes), lo, hi, bytes);
}

// ---------------------------------------------------------------- quaternions

static void decode_quaternion(const uint32_t k[4], double d[4])
{
    for (int i = 0; i < 4; i++)
        d[i] = dequantise(k[i], -1, 1, 2);
}

// 1 when the codes decode, normalised, to u within 1e-12.
static int codes_normalise_to(const uint32_t k[4], const double u[4])
{
    double d[4];
    decode_quaternion(k, d);
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
    for (int i = 0; i < 4; i++)
        if (!(std::fabs(d[i] / len - u[i]) < 1e-12))
            return 0;
    return 1;
}

// The codes whose normalised decode is u, when some are: 1 and k filled.
static int find_decoded_codes(const double u[4], uint32_t k[4])
{
    int j = 0;
    for (int i = 1; i < 4; i++)
        if (std::fabs(u[i]) > std::fabs(u[j]))
            j = i;
    if (!(std::fabs(u[j]) > 0.25))  // a unit quaternion has a part of at least 0.5
        return 0;
    const double top = code_top(2), spread = 3 * (2 / top);  // the decode's length is 1 within ~2 steps
    double ends[2] = {(u[j] * (1 - spread) + 1) / 2 * top, (u[j] * (1 + spread) + 1) / 2 * top};
    double first = std::floor(std::fmin(ends[0], ends[1])), last = std::ceil(std::fmax(ends[0], ends[1]));
    for (double c = first; c <= last; c++) {
        if (c < 0 || c > top)
            continue;
        double s = dequantise(uint32_t(c), -1, 1, 2) / u[j];
        if (!(s > 0.5 && s < 2))
            continue;
        for (int i = 0; i < 4; i++) {
            double q = std::nearbyint((u[i] * s + 1) / 2 * top);
            k[i] = q < 0 ? 0 : q > top ? uint32_t(top) : uint32_t(q);
        }
        if (codes_normalise_to(k, u))
            return 1;
    }
    return 0;
}

static void put_quaternion(uint8_t *out, const dReal *q)
{
    const double u[4] = {q[0], q[1], q[2], q[3]};
    uint32_t k[4];
    int finite = std::isfinite(u[0]) && std::isfinite(u[1]) && std::isfinite(u[2]) && std::isfinite(u[3]);
    if (!finite || !find_decoded_codes(u, k))
        for (int i = 0; i < 4; i++)
            k[i] = quantise(u[i], -1, 1, 2);
    for (int i = 0; i < 4; i++)
        put_le(out + 2 * i, k[i], 2);
}

static void get_quaternion(const uint8_t *in, dQuaternion q)
{
    for (int i = 0; i < 4; i++)
        q[i] = get(in + 2 * i, -1, 1, 2);
}

// ---------------------------------------------------------------- pack

// A wheel angle over [-pi, pi] where both ends are the same position.
static void put_wheel_angle(uint8_t *out, double a)
{
    uint32_t q = quantise(a, -M_PI, M_PI, 1);
    *out = uint8_t(q == 255 ? 0 : q);
}

// Riding: gear, feet-down flag, throttle sixteenths. Down: 7, then the
// crash time left during its last 128 ticks (15 before).
static uint8_t pack_status(const Rider *r)
{
    if (r->crash_timer >= 1) {
        int64_t h = (int64_t(r->crash_timer) * 15 - 15) / 127;
        return uint8_t(7 | (h > 15 ? 15 : h) << 4);
    }
    int32_t g = r->gear < 0 ? 0 : r->gear > 6 ? 6 : r->gear;
    float t = r->throttle * 15;
    int32_t h = t >= 15 ? 15 : t > 0 ? int32_t(t) : 0;  // a NaN packs as 0
    return uint8_t(g | (r->fall_blend > 0 ? 8 : 0) | h << 4);
}

int rider_pack_state(const Rider *r, uint8_t out[PACKED_STATE_SIZE])
{
    RV_ASSERT(r && out);
    const BikeModel &m = r->model;
    const Terrain *t = g_terrain;
    // Without a loaded terrain the range is empty and the position packs as
    // its low end.
    double side = t && t->heights ? t->side : 0, min_height = t && t->heights ? t->min_height : 0;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], rider = r->bodies[RIDER_BODY_RIDER];
    const dReal *fp = dBodyGetPosition(frame), *rp = dBodyGetPosition(rider);
    put(out + 0, fp[0], 0, side, 3);
    put(out + 3, fp[1], min_height, min_height + side, 3);
    put(out + 6, fp[2], 0, side, 3);
    put_quaternion(out + 9, dBodyGetQuaternion(frame));
    put(out + 17, dJointGetHingeAngle(r->joints[RIDER_JOINT_STEERING]), -M_PI / 4, M_PI / 4, 1);
    put(out + 18, dJointGetHingeAngle(r->joints[RIDER_JOINT_SWINGARM]), -m.swingarm_travel, 0, 1);
    put(out + 19, dJointGetSliderPosition(r->joints[RIDER_JOINT_FORK]), -m.fork_travel, 0, 1);
    for (int k = 0; k < 3; k++)
        put(out + 20 + 2 * k, rp[k] - fp[k], -16, 16, 2);
    put_quaternion(out + 26, dBodyGetQuaternion(rider));
    put_wheel_angle(out + 34, dJointGetHingeAngle(r->joints[RIDER_JOINT_FRONT_AXLE]));
    put_wheel_angle(out + 35, dJointGetHingeAngle(r->joints[RIDER_JOINT_REAR_AXLE]));
    out[36] = pack_status(r);
    put(out + 37, double(r->engine_speed) * RPM_PER_RAD_S, 0, 32768, 2);
    out[18] |= 1;  // reserved bits, written as the format always had them
    out[19] &= uint8_t(~1u);
    return side > 0;
}

// ---------------------------------------------------------------- apply

static int32_t g_state_refusals;

// Refusals come per tick from a peer or a demo: the first few are logged.
static int refuse(const char *why, int32_t version, int32_t length)
{
    if (g_state_refusals < 8) {
        g_state_refusals++;
        msg_printf("Rider state refused: %s (version %d, %d bytes)\n", why, (int)version, (int)length);
    }
    return 0;
}

// The body point p (bike space, rest pose) of body b, relative to the rest
// position of b, in world coordinates.
static void body_point(dBodyID b, const float rest[3], double px, double py, double pz, dVector3 out)
{
    dBodyGetRelPointPos(b, px - rest[0], py - rest[1], pz - rest[2], out);
}

static void set_pose(dBodyID b, const dVector3 p, const dQuaternion q)
{
    physics_body_set_position(b, p[0], p[1], p[2]);
    physics_body_set_quaternion(b, q);
}

// parent's rotation times the turn by angle about the axis (body axes).
static void turned(dQuaternion out, dBodyID parent, double angle, double ax, double ay, double az)
{
    dQuaternion turn;
    dQFromAxisAndAngle(turn, ax, ay, az, angle);
    dQMultiply0(out, dBodyGetQuaternion(parent), turn);
}

// Fork upper, swingarm and fork lower from the frame's pose and bytes
// 17 to 19.
static void apply_suspension(Rider *r, const uint8_t *b)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], upper = r->bodies[RIDER_BODY_FORK_UPPER];
    double sx = m.steering_head[0] - m.fork_lower_pos[0], sy = m.steering_head[1] - m.fork_lower_pos[1],
           sz = m.steering_head[2] - m.fork_lower_pos[2];
    dVector3 p;
    dQuaternion q;
    turned(q, frame, get(b + 17, -M_PI / 4, M_PI / 4, 1), sx, sy, sz);
    body_point(frame, m.frame_pos, m.steering_head[0], m.steering_head[1], m.steering_head[2], p);
    set_pose(upper, p, q);

    double a = get(b + 18, -m.swingarm_travel, 0, 1), ca = std::cos(a), sa = std::sin(a);
    double ay = m.swingarm_pos[1] - m.swingarm_pivot[1], az = m.swingarm_pos[2] - m.swingarm_pivot[2];
    turned(q, frame, a, 1, 0, 0);
    body_point(frame, m.frame_pos, m.swingarm_pos[0], m.swingarm_pivot[1] + ca * ay - sa * az,
               m.swingarm_pivot[2] + sa * ay + ca * az, p);
    set_pose(r->bodies[RIDER_BODY_SWINGARM], p, q);

    double slide = get(b + 19, -m.fork_travel, 0, 1), len = std::sqrt(sx * sx + sy * sy + sz * sz);
    double k = len > 0 ? -slide / len : 0;  // u = -(s / |s|) points from the head down to the lower end
    body_point(upper, m.steering_head, m.fork_lower_pos[0] + k * sx, m.fork_lower_pos[1] + k * sy,
               m.fork_lower_pos[2] + k * sz, p);
    set_pose(r->bodies[RIDER_BODY_FORK_LOWER], p, dBodyGetQuaternion(upper));
}

// Version 4: the rider body slid along the model's axis, turned as the frame.
static void apply_rider_v4(Rider *r, const uint8_t *b)
{
    const BikeModel &m = r->model;
    const float *axis = m.rider_slide_axis;
    double len = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2]);
    double o = get(b + 20, m.rider_slide_range[0], m.rider_slide_range[1], 1), k = len > 0 ? o / len : 0;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    dVector3 p;
    body_point(frame, m.frame_pos, m.rider_pos[0] + k * axis[0], m.rider_pos[1] + k * axis[1],
               m.rider_pos[2] + k * axis[2], p);
    set_pose(r->bodies[RIDER_BODY_RIDER], p, dBodyGetQuaternion(frame));
}

// Version 5: the rider body's offset from the frame in world axes, and its
// own quaternion.
static void apply_rider_v5(Rider *r, const uint8_t *b, const dVector3 frame_pos)
{
    dVector3 p;
    for (int k = 0; k < 3; k++)
        p[k] = frame_pos[k] + get(b + 20 + 2 * k, -16, 16, 2);
    dQuaternion q;
    get_quaternion(b + 26, q);
    set_pose(r->bodies[RIDER_BODY_RIDER], p, q);
}

// Wheels from the fork lower's and the swingarm's poses; b[0] front, b[1] rear.
static void apply_wheels(Rider *r, const uint8_t *b)
{
    const BikeModel &m = r->model;
    dBodyID lower = r->bodies[RIDER_BODY_FORK_LOWER], arm = r->bodies[RIDER_BODY_SWINGARM];
    dVector3 p;
    dQuaternion q;
    turned(q, lower, get(b + 0, -M_PI, M_PI, 1), -1, 0, 0);
    body_point(lower, m.fork_lower_pos, m.front_axle[0], m.front_axle[1], m.front_axle[2], p);
    set_pose(r->bodies[RIDER_BODY_FRONT_WHEEL], p, q);
    turned(q, arm, get(b + 1, -M_PI, M_PI, 1), -1, 0, 0);
    body_point(arm, m.swingarm_pos, m.rear_axle[0], m.rear_axle[1], m.rear_axle[2], p);
    set_pose(r->bodies[RIDER_BODY_REAR_WHEEL], p, q);
}

// The rider body onto its seat with the frame's rotation for the attach,
// then back where the state put it.
static void get_back_on(Rider *r)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], rider = r->bodies[RIDER_BODY_RIDER];
    const dReal *p = dBodyGetPosition(rider), *q = dBodyGetQuaternion(rider);
    const dVector3 kept_p = {p[0], p[1], p[2], 0};
    const dQuaternion kept_q = {q[0], q[1], q[2], q[3]};
    dVector3 seat;
    body_point(frame, m.frame_pos, m.rider_pos[0], m.rider_pos[1], m.rider_pos[2], seat);
    set_pose(rider, seat, dBodyGetQuaternion(frame));
    rider_joint_attach(r);
    set_pose(rider, kept_p, kept_q);
}

// The status byte; 1 when the feet are down (fall_blend rises).
static int apply_status(Rider *r, uint8_t status)
{
    int32_t g = status & 7, f = status >> 3 & 1, h = status >> 4;
    if (g == 7) {
        if (r->crash_timer == 0)  // falls in this state: the feet start where they are drawn
            rider_feet_start(r);
        rider_joint_detach(r);
        r->throttle = 0;
        r->crash_timer = (h * 127 + 14) / 15 + 1;  // see the design note
        return 1;
    }
    if (r->crash_timer != 0)
        get_back_on(r);
    r->crash_timer = 0;
    r->gear = rider_usable_gear(r, g < 5 ? g : 5);
    r->throttle = h / 15.0f;
    return f;
}

// Velocities from the moves since the last state, bounded (design note).
static void apply_velocities(Rider *r, const dQuaternion before[RIDER_BODY_COUNT], int32_t ticks)
{
    double dt = ticks * TICK_DT;
    double v[RIDER_BODY_COUNT][3];
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const dReal *p = dBodyGetPosition(r->bodies[i]);
        for (int k = 0; k < 3; k++)
            v[i][k] = (p[k] - r->saved_positions[i][k]) / dt;
    }
    const double *f = v[RIDER_BODY_FRAME];
    int moved = !(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] <= RIDER_STATE_MAX_SPEED * RIDER_STATE_MAX_SPEED);
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dBodyID b = r->bodies[i];
        if (moved) {
            physics_body_set_linear_vel(b, 0, 0, 0);
            physics_body_set_angular_vel(b, 0, 0, 0);
            continue;
        }
        double speed = std::sqrt(v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2]);
        double k = speed > RIDER_STATE_MAX_SPEED ? RIDER_STATE_MAX_SPEED / speed : 1;
        physics_body_set_linear_vel(b, v[i][0] * k, v[i][1] * k, v[i][2] * k);
        float w[3];
        physics_angular_velocity(w, before[i], dBodyGetQuaternion(b));
        physics_body_set_angular_vel(b, w[0] / ticks, w[1] / ticks, w[2] / ticks);
    }
}

int rider_apply_state(Rider *r, const uint8_t *bytes, int32_t length, int32_t version, int32_t ticks)
{
    RV_ASSERT(r);  // the bytes are checked below: they may come from a peer
    int32_t need = version == 5 ? PACKED_STATE_SIZE : version == 4 ? PACKED_STATE_V4_SIZE : 0;
    if (!need)
        return refuse("unknown version", version, length);
    if (!bytes || length < need)
        return refuse("too short", version, length);
    dQuaternion before[RIDER_BODY_COUNT];
    for (int i = 0; g_tick > 0 && i < RIDER_BODY_COUNT; i++)
        memcpy(before[i], dBodyGetQuaternion(r->bodies[i]), sizeof(dQuaternion));

    const Terrain *t = g_terrain;
    double side = t && t->heights ? t->side : 0, min_height = t && t->heights ? t->min_height : 0;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    const dVector3 fp = {get(bytes + 0, 0, side, 3), get(bytes + 3, min_height, min_height + side, 3),
                         get(bytes + 6, 0, side, 3), 0};
    dQuaternion q;
    get_quaternion(bytes + 9, q);
    set_pose(frame, fp, q);
    apply_suspension(r, bytes);
    const uint8_t *rest;  // wheels, status, engine speed
    if (version == 4) {
        apply_rider_v4(r, bytes);
        rest = bytes + 21;
    } else {
        apply_rider_v5(r, bytes, dBodyGetPosition(frame));
        rest = bytes + 34;
    }
    apply_wheels(r, rest);
    int feet_down = apply_status(r, rest[2]);
    rider_feet_tick(r);
    if (feet_down)
        r->fall_blend = std::fmin(r->fall_blend + float(8 * TICK_DT), 1.0f);
    r->engine_speed = float(get(rest + 3, 0, 32768, 2) / RPM_PER_RAD_S);

    if (ticks >= 1 && g_tick >= 1)
        apply_velocities(r, before, ticks);
    rider_save_positions(r);
    return 1;
}
