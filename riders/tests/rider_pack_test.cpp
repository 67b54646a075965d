// Packed rider states: the byte layout, the round trip through pack and
// apply, what a state does to the rider joint and the controls, the
// velocities it derives, refusals, and the whole-rider moves.
#include "riders/tests/riders_fixture.h"
#include "riders/physics.h"
#include "riders/rider_state.h"

#include "state/race.h"
#include "terrain/terrain.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

using Bytes = std::array<uint8_t, PACKED_STATE_SIZE>;

static constexpr double POS_STEP_OF_SIDE = 1.0 / 16777215;  // times the side
static constexpr double OFFSET_STEP = 32.0 / 65535;
static constexpr double QUAT_STEP = 2.0 / 65535;

// A 2048 ft terrain whose heights start 64 ft below 0 (packed y runs from
// min_height), with two riders of row 0.
class PackedState : public PhysicsTest {
  protected:
    Rider *a = nullptr, *b = nullptr;
    double side = 0, min_height = -64;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(terrain_make_grid(g_terrain, 8, 4.0f));
        g_terrain->min_height = float(min_height);
        side = g_terrain->side;
        a = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
        b = rider_create(g_bike_models[0]->name, 1, "2", nullptr, nullptr, nullptr, nullptr);
        g_tick = 10;
    }
    void TearDown() override
    {
        rider_free(a);
        rider_free(b);
        terrain_free(g_terrain);
        g_tick = 0;
        PhysicsTest::TearDown();
    }
};

static Bytes pack_of(const Rider *r)
{
    Bytes out;
    out.fill(0xcc);
    rider_pack_state(r, out.data());
    return out;
}

static int apply_v5(Rider *r, const Bytes &s, int32_t ticks = 1)
{
    return rider_apply_state(r, s.data(), PACKED_STATE_SIZE, 5, ticks);
}

// The bytes that differ, as "index: a/b" (empty when none), for messages.
static std::string byte_diff(const Bytes &x, const Bytes &y)
{
    std::string out;
    for (int i = 0; i < PACKED_STATE_SIZE; i++)
        if (x[i] != y[i])
            out += std::to_string(i) + ": " + std::to_string(x[i]) + "/" + std::to_string(y[i]) + " ";
    return out;
}

static const double *pos(const Rider *r, int body) { return dBodyGetPosition(r->bodies[body]); }
static const double *vel(const Rider *r, int body) { return dBodyGetLinearVel(r->bodies[body]); }

// The rest pose, turned about y and moved so that the frame stands at p.
static void place(Rider *r, double heading, const double p[3])
{
    rider_reset(r);
    rider_rotate(r, 0, 1, 0, float(heading));
    const double *f = pos(r, RIDER_BODY_FRAME);
    rider_translate(r, float(p[0] - f[0]), float(p[1] - f[1]), float(p[2] - f[2]));
}

static double angle_diff(double x, double y)
{
    double d = std::fmod(x - y, 2 * M_PI);
    if (d > M_PI)
        d -= 2 * M_PI;
    if (d < -M_PI)
        d += 2 * M_PI;
    return std::fabs(d);
}

// Random bytes that keep joints and offsets off the ends of their ranges,
// so a few free steps later nothing is clamped.
static Bytes random_state(std::mt19937 &rng)
{
    Bytes s;
    for (uint8_t &byte : s)
        byte = uint8_t(rng());
    auto mid16 = [&](int at) {
        uint32_t v = 8192 + rng() % 49152;
        s[at] = uint8_t(v), s[at + 1] = uint8_t(v >> 8);
    };
    for (int at = 20; at < 26; at += 2)
        mid16(at);
    for (int at : {2, 5, 8})  // frame position well inside the terrain's box
        s[at] = uint8_t(32 + rng() % 192);
    for (int at : {17, 18, 19})
        s[at] = uint8_t(32 + rng() % 192);
    for (int at : {34, 35})
        s[at] = uint8_t(16 + rng() % 224);
    return s;
}

// Turns the listed bodies by angle about the world axis through point c.
static void turn_bodies(Rider *r, std::initializer_list<int> bodies, const dVector3 c, const dVector3 axis, double angle)
{
    dQuaternion turn;
    dQFromAxisAndAngle(turn, axis[0], axis[1], axis[2], angle);
    dMatrix3 m;
    dRfromQ(m, turn);
    for (int i : bodies) {
        const double *p = pos(r, i);
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        dBodySetPosition(r->bodies[i], c[0] + m[0] * d[0] + m[1] * d[1] + m[2] * d[2],
                         c[1] + m[4] * d[0] + m[5] * d[1] + m[6] * d[2],
                         c[2] + m[8] * d[0] + m[9] * d[1] + m[10] * d[2]);
        dQuaternion q;
        dQMultiply0(q, turn, dBodyGetQuaternion(r->bodies[i]));
        dBodySetQuaternion(r->bodies[i], q);
    }
}

// A generic pose, off the code lattice, that the joints still fit
// exactly: a random state, then each joint moved a little about its own
// axis, the rider body moved and turned, and the whole bike turned.
static void pose_generically(Rider *r, std::mt19937 &rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    ASSERT_TRUE(apply_v5(r, random_state(rng), 0));
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    dVector3 c, axis;
    dBodyVectorToWorld(frame, m.steering_head[0] - m.fork_lower_pos[0], m.steering_head[1] - m.fork_lower_pos[1],
                       m.steering_head[2] - m.fork_lower_pos[2], axis);
    memcpy(c, pos(r, RIDER_BODY_FORK_UPPER), sizeof(double) * 3);
    turn_bodies(r, {RIDER_BODY_FORK_UPPER, RIDER_BODY_FORK_LOWER, RIDER_BODY_FRONT_WHEEL}, c, axis, 0.02 * u(rng));
    dBodyVectorToWorld(r->bodies[RIDER_BODY_FORK_UPPER], m.steering_head[0] - m.fork_lower_pos[0],
                       m.steering_head[1] - m.fork_lower_pos[1], m.steering_head[2] - m.fork_lower_pos[2], axis);
    const double slide = 0.01 * u(rng) / std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int i : {RIDER_BODY_FORK_LOWER, RIDER_BODY_FRONT_WHEEL}) {
        const double *p = pos(r, i);
        dBodySetPosition(r->bodies[i], p[0] + slide * axis[0], p[1] + slide * axis[1], p[2] + slide * axis[2]);
    }
    dBodyGetRelPointPos(frame, m.swingarm_pivot[0] - m.frame_pos[0], m.swingarm_pivot[1] - m.frame_pos[1],
                        m.swingarm_pivot[2] - m.frame_pos[2], c);
    dBodyVectorToWorld(frame, 1, 0, 0, axis);
    turn_bodies(r, {RIDER_BODY_SWINGARM, RIDER_BODY_REAR_WHEEL}, c, axis, 0.01 * u(rng));
    for (int w : {RIDER_BODY_FRONT_WHEEL, RIDER_BODY_REAR_WHEEL}) {
        dBodyVectorToWorld(r->bodies[w], 1, 0, 0, axis);
        memcpy(c, pos(r, w), sizeof(double) * 3);
        turn_bodies(r, {w}, c, axis, 0.05 * u(rng));
    }
    const double *rp = pos(r, RIDER_BODY_RIDER);
    dBodySetPosition(r->bodies[RIDER_BODY_RIDER], rp[0] + 0.1 * u(rng), rp[1] + 0.1 * u(rng), rp[2] + 0.1 * u(rng));
    memcpy(c, rp, sizeof(double) * 3);
    const dVector3 any = {u(rng), u(rng), u(rng) + 2};
    turn_bodies(r, {RIDER_BODY_RIDER}, c, any, 0.1 * u(rng));
    memcpy(c, pos(r, RIDER_BODY_FRAME), sizeof(double) * 3);
    const dVector3 whole = {u(rng), u(rng), u(rng)};
    turn_bodies(r, {0, 1, 2, 3, 4, 5, 6}, c, whole, 0.1 * u(rng));
    r->engine_speed = float(u(rng) * 500 + 600);
}

// Each field of the state applied to b against a's own: within one code
// step (two for the swingarm and fork, whose lowest bits are fixed).
static void expect_fields_close(const Rider *a, const Rider *b, double side)
{
    const double *fa = pos(a, RIDER_BODY_FRAME), *fb = pos(b, RIDER_BODY_FRAME);
    for (int k = 0; k < 3; k++) {
        EXPECT_LE(fa[k] - fb[k], side * POS_STEP_OF_SIDE) << "frame axis " << k;
        EXPECT_GE(fa[k] - fb[k], 0) << "frame axis " << k;  // no half step: never above
        double oa = pos(a, RIDER_BODY_RIDER)[k] - fa[k], ob = pos(b, RIDER_BODY_RIDER)[k] - fb[k];
        EXPECT_NEAR(oa, ob, OFFSET_STEP + 1e-9) << "rider offset axis " << k;
    }
    for (int body : {RIDER_BODY_FRAME, RIDER_BODY_RIDER}) {
        const double *qa = dBodyGetQuaternion(a->bodies[body]), *qb = dBodyGetQuaternion(b->bodies[body]);
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(qa[k], qb[k], 2 * QUAT_STEP) << "body " << body << " quaternion part " << k;
    }
    const BikeModel &m = a->model;
    const struct {
        int joint;
        double step;
    } hinges[] = {{RIDER_JOINT_STEERING, M_PI / 2 / 255},
                  {RIDER_JOINT_SWINGARM, 2 * m.swingarm_travel / 255},
                  {RIDER_JOINT_FRONT_AXLE, 2 * M_PI / 255},
                  {RIDER_JOINT_REAR_AXLE, 2 * M_PI / 255}};
    for (const auto &h : hinges)
        EXPECT_LE(angle_diff(dJointGetHingeAngle(a->joints[h.joint]), dJointGetHingeAngle(b->joints[h.joint])),
                  h.step + 1e-9)
            << "joint " << h.joint;
    EXPECT_NEAR(dJointGetSliderPosition(a->joints[RIDER_JOINT_FORK]),
                dJointGetSliderPosition(b->joints[RIDER_JOINT_FORK]), 2 * m.fork_travel / 255 + 1e-9);
    for (int body = 0; body < RIDER_BODY_COUNT; body++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(pos(a, body)[k], pos(b, body)[k], 0.05) << "body " << body << " axis " << k;
    EXPECT_NEAR(a->engine_speed, b->engine_speed, 32768.0 / 65535 * 2 * M_PI / 60 + 1e-3);
    EXPECT_EQ(a->gear, b->gear);
}

TEST_F(PackedState, RoundTripStaysWithinAStepAndRepacksToTheSameBytes)
{
    std::mt19937 rng(20240611);
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE(i);
        pose_generically(a, rng);
        a->crash_timer = 0;
        a->gear = int32_t(rng() % 5);
        a->throttle = float(rng() % 1000) / 999;
        const Bytes first = pack_of(a);
        // fall_blend carries over from state to state (the packed bit only
        // raises it): start each receiving rider from 0, as a's was.
        a->fall_blend = b->fall_blend = 0;
        ASSERT_TRUE(apply_v5(b, first, 0));
        expect_fields_close(a, b, side);
        const Bytes second = pack_of(b);
        EXPECT_EQ(byte_diff(first, second), "");
        b->fall_blend = 0;
        ASSERT_TRUE(apply_v5(b, second, 1));  // and again, now with velocities
        EXPECT_EQ(byte_diff(pack_of(b), first), "");
    }
    EXPECT_EQ(g_physics_guard_hits, 0);
}

TEST_F(PackedState, AnyBytesSettleAfterOneRound)
{
    // A state from elsewhere need not be one we would write (a quaternion
    // far from unit length, a wheel at +pi): once applied and packed, it
    // packs the same for good.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; i++) {
        Bytes s;
        for (uint8_t &byte : s)
            byte = uint8_t(rng());
        a->fall_blend = b->fall_blend = 0;
        ASSERT_TRUE(apply_v5(a, s));
        const Bytes once = pack_of(a);
        b->fall_blend = 0;
        ASSERT_TRUE(apply_v5(b, once));
        EXPECT_EQ(byte_diff(pack_of(b), once), "") << "state " << i;
    }
}

// Layouts written out by hand from the format.
TEST_F(PackedState, GoldenLayouts)
{
    // Turned a quarter about y: w = y = cos 45 deg -> floor(0.8535534 x 65535) = 55937.
    const double p1[3] = {side / 2, min_height + side / 4, -5};
    place(a, M_PI / 2, p1);
    const double *f = pos(a, RIDER_BODY_FRAME);
    dBodySetPosition(a->bodies[RIDER_BODY_RIDER], f[0], f[1] + 2, f[2] + 0.5);
    a->gear = 2, a->fall_blend = 0.5f, a->throttle = 0.5f;
    a->engine_speed = float(8192 * 2 * M_PI / 60);
    const Bytes golden1 = {
        0xff, 0xff, 0x7f,  0xff, 0xff, 0x3f,  0x00, 0x00, 0x00,  // x S/2, y m + S/4, z clamped to 0
        0x81, 0xda, 0xff, 0x7f, 0x81, 0xda, 0xff, 0x7f,          // frame quaternion w x y z
        0x7f, 0xff, 0xfe,                                        // steering 0, swingarm 0 |1, fork 0 &~1
        0xff, 0x7f, 0xff, 0x8f, 0xff, 0x83,                      // rider offset 0, 2, 0.5
        0x81, 0xda, 0xff, 0x7f, 0x81, 0xda, 0xff, 0x7f,          // rider quaternion
        0x7f, 0x7f,                                              // wheels at 0
        0x7a,                                                    // gear 2, feet down, throttle 7
        0xff, 0x3f,                                              // 8192 rpm
    };
    EXPECT_EQ(pack_of(a), golden1);

    // Everything past its ends, and the rider down.
    const double p2[3] = {-10, min_height - 5, side + 10};
    place(a, 0, p2);
    f = pos(a, RIDER_BODY_FRAME);
    dBodySetPosition(a->bodies[RIDER_BODY_RIDER], f[0] - 20, f[1] + 20, f[2]);
    a->crash_timer = 64;  // (64 x 15 - 15) div 127 = 7
    a->engine_speed = -100;
    const Bytes golden2 = {
        0x00, 0x00, 0x00,  0x00, 0x00, 0x00,  0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f,  // identity
        0x7f, 0xff, 0xfe,
        0x00, 0x00, 0xff, 0xff, 0xff, 0x7f,
        0xff, 0xff, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f,
        0x7f, 0x7f,
        0x77,  // down, 7
        0x00, 0x00,
    };
    EXPECT_EQ(pack_of(a), golden2);

    // The golden states read back to what was packed.
    ASSERT_TRUE(apply_v5(b, golden1));
    EXPECT_EQ(pack_of(b), golden1);
    EXPECT_EQ(b->gear, 2);
    EXPECT_FLOAT_EQ(b->throttle, 7.0f / 15);
    EXPECT_NEAR(pos(b, RIDER_BODY_FRAME)[0], side * 8388607 / 16777215, 1e-9);
    EXPECT_NEAR(pos(b, RIDER_BODY_RIDER)[1] - pos(b, RIDER_BODY_FRAME)[1], -16 + 32.0 * 0x8fff / 65535, 1e-9);
}

TEST_F(PackedState, StatusByte)
{
    const struct {
        int32_t crash_timer, gear;
        float throttle, fall_blend;
        uint8_t status;
    } cases[] = {
        {0, 0, 0.99f, 0, 0xe0},  // 14
        {0, 0, 1, 0, 0xf0},      // 15
        {0, 0, 1.5f, 0, 0xf0},
        {0, 0, -0.5f, 0, 0x00},
        {0, 7, 0, 0, 0x06},      // gears pack up to 6
        {0, -1, 0, 0, 0x00},
        {0, 3, 0.2f, 0.01f, 0x3b},
        {1, 3, 1, 1, 0x07},      // down: the throttle and feet are not packed
        {9, 0, 0, 0, 0x07},      // (9 x 15 - 15) div 127 = 0
        {10, 0, 0, 0, 0x17},
        {128, 0, 0, 0, 0xf7},
        {500, 0, 0, 0, 0xf7},
        {2000000000, 0, 0, 0, 0xf7},
    };
    for (const auto &c : cases) {
        a->crash_timer = c.crash_timer, a->gear = c.gear, a->throttle = c.throttle, a->fall_blend = c.fall_blend;
        EXPECT_EQ(pack_of(a)[36], c.status) << c.crash_timer << " " << c.gear << " " << c.throttle;
    }
    a->crash_timer = 0;
    a->throttle = std::nanf("");
    EXPECT_EQ(pack_of(a)[36] >> 4, 0);
}

TEST_F(PackedState, StatusDrivesCrashGearAndThrottle)
{
    const double p[3] = {500, 20, 700};
    place(a, 0, p);
    Bytes s = pack_of(a);
    dJointID joint = b->joints[RIDER_JOINT_RIDER];

    s[36] = 0x07;  // down, h = 0: the shortest crash time
    ASSERT_TRUE(apply_v5(b, s));
    EXPECT_EQ(b->crash_timer, 1);
    EXPECT_EQ(dJointGetBody(joint, 0), nullptr);
    EXPECT_EQ(b->throttle, 0);
    for (int k = 0; k < 3; k++)
        EXPECT_TRUE(std::isfinite(b->limb_points[0][k]) && std::isfinite(b->limb_points[3][k]));

    s[36] = 0xf7;  // h = 15 gives 128
    ASSERT_TRUE(apply_v5(b, s));
    EXPECT_EQ(b->crash_timer, 128);
    s[36] = 0x17;  // h = 1: the smallest time that packs as 1 again
    ASSERT_TRUE(apply_v5(b, s));
    EXPECT_EQ(b->crash_timer, 10);
    for (int h = 0; h < 16; h++) {
        s[36] = uint8_t(7 | h << 4);
        ASSERT_TRUE(apply_v5(b, s));
        EXPECT_EQ(pack_of(b)[36], s[36]) << "crash time nibble " << h;
    }

    s[36] = 0x56;  // riding, g = 6 on a five-speed bike: fifth, index 4
    ASSERT_TRUE(apply_v5(b, s));
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_EQ(b->gear, 4);
    EXPECT_FLOAT_EQ(b->throttle, 5.0f / 15);
    EXPECT_EQ(dJointGetBody(joint, 0), b->bodies[RIDER_BODY_RIDER]);
    EXPECT_EQ(dJointGetBody(joint, 1), b->bodies[RIDER_BODY_FRAME]);
    // Back on, the rider body is where the state put it.
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(pos(b, RIDER_BODY_RIDER)[k], pos(a, RIDER_BODY_RIDER)[k], 1e-3);

    s[36] = 0x09;  // feet down: fall_blend rises by 8 ticks' worth, less the 4 ticks' fall
    b->fall_blend = 0;
    ASSERT_TRUE(apply_v5(b, s));
    EXPECT_NEAR(b->fall_blend, 8 * TICK_DT, 1e-6);
    EXPECT_EQ(b->gear, 1);
}

TEST_F(PackedState, VelocitiesFromMoves)
{
    const double p[3] = {1000, 30, 1000};
    place(a, 0, p);
    const Bytes s1 = pack_of(a);
    rider_translate(a, 0.5f, 0, 0);
    const Bytes s2 = pack_of(a);

    ASSERT_TRUE(apply_v5(b, s1));  // from the rest pose near the origin: a jump, no velocity
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(vel(b, i)[k], 0);

    const double step = side * POS_STEP_OF_SIDE * 128;  // one code step in one tick
    const struct {
        int32_t ticks;
        double vx;
    } cases[] = {{1, 64}, {4, 16}};
    for (const auto &c : cases) {
        ASSERT_TRUE(apply_v5(b, s1, 0));  // ticks 0: poses only
        ASSERT_TRUE(apply_v5(b, s2, c.ticks));
        for (int i = 0; i < RIDER_BODY_COUNT; i++) {
            EXPECT_NEAR(vel(b, i)[0], c.vx, 2 * step / c.ticks) << "body " << i;
            EXPECT_NEAR(vel(b, i)[1], 0, 0.1) << "body " << i;
        }
    }

    physics_body_set_linear_vel(b->bodies[RIDER_BODY_FRAME], 1, 2, 3);
    ASSERT_TRUE(apply_v5(b, s1, 0));
    EXPECT_EQ(vel(b, RIDER_BODY_FRAME)[1], 2);
    g_tick = 0;  // the first tick of a race sets none either
    ASSERT_TRUE(apply_v5(b, s2, 1));
    EXPECT_EQ(vel(b, RIDER_BODY_FRAME)[1], 2);
}

TEST_F(PackedState, AngularVelocityFromTurns)
{
    const double p[3] = {1000, 30, 1000};
    place(a, 0, p);
    const Bytes s1 = pack_of(a);
    place(a, 0.05, p);
    const Bytes s2 = pack_of(a);
    ASSERT_TRUE(apply_v5(b, s1, 0));
    ASSERT_TRUE(apply_v5(b, s2, 2));
    const double *w = dBodyGetAngularVel(b->bodies[RIDER_BODY_FRAME]);
    EXPECT_NEAR(w[0], 0, 0.01);
    EXPECT_NEAR(w[1], 0.05 * 128 / 2, 0.01);
    EXPECT_NEAR(w[2], 0, 0.01);
}

TEST_F(PackedState, JumpsDoNotFlingTheBike)
{
    const double p[3] = {1000, 30, 1000};
    place(a, 0, p);
    const Bytes s1 = pack_of(a);
    ASSERT_TRUE(apply_v5(b, s1, 0));

    // The rider body thrown 30 ft in one tick while the bike rolls on at 64 ft/s:
    // the bike keeps its speed, the rider body is held to the cap.
    rider_translate(a, 0.5f, 0, 0);
    Bytes thrown = pack_of(a);
    thrown[20] = 0xff, thrown[21] = 0xf7;  // offset x near +15.5
    ASSERT_TRUE(apply_v5(b, thrown, 1));
    EXPECT_NEAR(vel(b, RIDER_BODY_FRAME)[0], 64, 0.1);
    const double *v = vel(b, RIDER_BODY_RIDER);
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), RIDER_STATE_MAX_SPEED, 1e-6);
    EXPECT_GT(v[0], 0);

    // The bike put 100 ft away (a respawn, a seek, a broken peer): nothing moves.
    ASSERT_TRUE(apply_v5(b, s1, 0));
    rider_translate(a, 100, 0, 0);
    ASSERT_TRUE(apply_v5(b, pack_of(a), 1));
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(vel(b, i)[k], 0);
            EXPECT_EQ(dBodyGetAngularVel(b->bodies[i])[k], 0);
        }
}

TEST_F(PackedState, RefusesUnknownVersionsAndShortStates)
{
    const double p[3] = {800, 10, 900};
    place(a, 0.3, p);
    const Bytes good = pack_of(a);
    ASSERT_TRUE(apply_v5(b, good));
    const struct {
        int32_t version, length;
    } refused[] = {{0, 39}, {3, 39}, {6, 39}, {-1, 39}, {1000, 39}, {5, 38}, {5, 0}, {5, -39}, {4, 25}};
    place(a, 1.2, p);  // a different pose, that must not arrive
    const Bytes other = pack_of(a);
    for (const auto &c : refused) {
        EXPECT_EQ(rider_apply_state(b, other.data(), c.length, c.version, 1), 0) << c.version << " " << c.length;
        EXPECT_EQ(pack_of(b), good);
    }
    EXPECT_EQ(rider_apply_state(b, nullptr, 39, 5, 1), 0);
    EXPECT_NE(newest_message().find("Rider state refused"), std::string::npos);
    EXPECT_EQ(rider_apply_state(b, other.data(), 40, 5, 1), 1);  // longer buffers are fine
    EXPECT_EQ(pack_of(b), other);
}

TEST_F(PackedState, VersionFourReads)
{
    const double p[3] = {600, 40, 300};
    place(a, 0, p);
    const Bytes v5 = pack_of(a);
    uint8_t v4[PACKED_STATE_V4_SIZE];
    memcpy(v4, v5.data(), 20);
    v4[20] = 255;           // the far end of the slide range
    v4[21] = 0, v4[22] = 0;  // both wheels at -pi
    v4[23] = 0x32;          // gear 2, throttle 3
    v4[24] = 0xff, v4[25] = 0x7f;
    ASSERT_EQ(rider_apply_state(b, v4, PACKED_STATE_V4_SIZE, 4, 1), 1);

    const BikeModel &m = b->model;
    const float *axis = m.rider_slide_axis;
    double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double *f = pos(b, RIDER_BODY_FRAME), *rp = pos(b, RIDER_BODY_RIDER);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(rp[k] - f[k], m.rider_pos[k] - m.frame_pos[k] + m.rider_slide_range[1] * axis[k] / len, 1e-4);
    const double *qf = dBodyGetQuaternion(b->bodies[RIDER_BODY_FRAME]),
                 *qr = dBodyGetQuaternion(b->bodies[RIDER_BODY_RIDER]);
    for (int k = 0; k < 4; k++)
        EXPECT_DOUBLE_EQ(qf[k], qr[k]);
    EXPECT_NEAR(angle_diff(dJointGetHingeAngle(b->joints[RIDER_JOINT_FRONT_AXLE]), M_PI), 0, 1e-9);
    EXPECT_EQ(b->gear, 2);
    EXPECT_FLOAT_EQ(b->throttle, 0.2f);
    EXPECT_NEAR(b->engine_speed * 60 / (2 * M_PI), 32768.0 * 0x7fff / 65535, 0.01);
    // The wheels at +-pi pack as -pi.
    const Bytes again = pack_of(b);
    EXPECT_EQ(again[34], 0);
    EXPECT_EQ(again[35], 0);
}

TEST_F(PackedState, NoTerrainPacksThePositionAsZero)
{
    const double p[3] = {600, 40, 300};
    place(a, 0, p);
    terrain_free(g_terrain);
    Bytes out;
    out.fill(0xcc);
    EXPECT_EQ(rider_pack_state(a, out.data()), 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(out[i], 0) << i;
    for (int i = 9; i < PACKED_STATE_SIZE; i++)
        EXPECT_NE(out[i], 0xcc) << i;  // every byte written
}

TEST_F(PackedState, ExtrapolationFollowsTheFrameAndKeepsTheRearWheelOut)
{
    // A slope rising 1 ft in 10 along x.
    const int n = g_terrain->n;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++)
            g_terrain->heights[size_t(j) * n + i] = 0.1f * i * g_terrain->spacing;
    const double p[3] = {1000, 0, 1000};
    place(a, 0, p);
    const double ground = 0.1 * 1000;
    rider_translate(a, 0, float(ground + 0.5), 0);  // the rear rim's bottom about 0.5 ft above the ground
    ASSERT_TRUE(apply_v5(b, pack_of(a), 0));

    float saved[RIDER_BODY_COUNT][3];
    memcpy(saved, b->saved_positions, sizeof saved);
    dQuaternion q0;
    memcpy(q0, dBodyGetQuaternion(b->bodies[RIDER_BODY_FRAME]), sizeof q0);

    physics_body_set_linear_vel(b->bodies[RIDER_BODY_FRAME], 8, 0, -4);  // level: no lift needed
    rider_extrapolate(b, 4);
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        EXPECT_NEAR(pos(b, i)[0] - saved[i][0], 0.25, 1e-5);
        EXPECT_NEAR(pos(b, i)[2] - saved[i][2], -0.125, 1e-5);
    }
    rider_extrapolate(b, 8);  // from the saved state again, not from the last call
    EXPECT_NEAR(pos(b, RIDER_BODY_FRAME)[0] - saved[RIDER_BODY_FRAME][0], 0.5, 1e-5);

    physics_body_set_linear_vel(b->bodies[RIDER_BODY_FRAME], 8, -64, 0);  // 2 ft down in 4 ticks: into the slope
    rider_extrapolate(b, 4);
    const double *rear = pos(b, RIDER_BODY_REAR_WHEEL);
    const float rim = b->rear_wheel.rim_radius;
    const double bottom_x = rear[0], bottom_y = rear[1] - rim;  // upright: straight down
    EXPECT_NEAR(bottom_y, physics_terrain_height_at(g_terrain, float(bottom_x), float(rear[2])), 1e-3);
    const double lift = pos(b, RIDER_BODY_FRAME)[1] - saved[RIDER_BODY_FRAME][1];
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        EXPECT_NEAR(pos(b, i)[1] - saved[i][1], lift, 1e-5) << "all bodies move together";
    EXPECT_EQ(memcmp(q0, dBodyGetQuaternion(b->bodies[RIDER_BODY_FRAME]), sizeof q0), 0);
    EXPECT_EQ(memcmp(saved, b->saved_positions, sizeof saved), 0);
}

TEST_F(PackedState, RotateSetsAndTranslateAdds)
{
    rider_reset(a);
    double before[RIDER_BODY_COUNT][3];
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        memcpy(before[i], pos(a, i), sizeof before[i]);
    rider_rotate(a, 0, 2, 0, float(M_PI / 2));  // any axis length
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        // A quarter turn about y takes (x, y, z) to (z, y, -x).
        EXPECT_NEAR(pos(a, i)[0], before[i][2], 1e-5) << i;
        EXPECT_NEAR(pos(a, i)[1], before[i][1], 1e-5) << i;
        EXPECT_NEAR(pos(a, i)[2], -before[i][0], 1e-5) << i;
        const double *q = dBodyGetQuaternion(a->bodies[i]);
        EXPECT_NEAR(q[0], std::sqrt(0.5), 1e-6);
        EXPECT_NEAR(q[2], std::sqrt(0.5), 1e-6);
    }
    EXPECT_NEAR(dJointGetHingeAngle(a->joints[RIDER_JOINT_STEERING]), 0, 1e-6);
    EXPECT_NEAR(dJointGetHingeAngle(a->joints[RIDER_JOINT_SWINGARM]), 0, 1e-6);
    EXPECT_NEAR(dJointGetSliderPosition(a->joints[RIDER_JOINT_FORK]), 0, 1e-6);
    rider_translate(a, 1, 2, 3);
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        EXPECT_NEAR(pos(a, i)[0], before[i][2] + 1, 1e-5);
        EXPECT_NEAR(pos(a, i)[1], before[i][1] + 2, 1e-5);
        EXPECT_NEAR(pos(a, i)[2], -before[i][0] + 3, 1e-5);
    }
    // The rotation is set, not composed; the positions turn again.
    rider_rotate(a, 0, 1, 0, float(M_PI / 2));
    EXPECT_NEAR(dBodyGetQuaternion(a->bodies[RIDER_BODY_FRAME])[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(pos(a, RIDER_BODY_FRAME)[0], -before[RIDER_BODY_FRAME][0] + 3, 1e-5);
    rider_rotate(a, 0, 0, 0, 1);  // no axis: no turn
    EXPECT_NEAR(dBodyGetQuaternion(a->bodies[RIDER_BODY_FRAME])[0], 1, 1e-12);
    EXPECT_EQ(g_physics_guard_hits, 0);
}

TEST_F(PackedState, VelocitiesSurviveAStepWhenSavedAndRestored)
{
    rider_disable_bodies(a);
    for (dBodyID body : a->bodies)
        EXPECT_FALSE(dBodyIsEnabled(body));
    physics_body_set_linear_vel(a->bodies[RIDER_BODY_REAR_WHEEL], 1, 2, 3);
    physics_body_set_angular_vel(a->bodies[RIDER_BODY_REAR_WHEEL], -4, 5, 6);
    rider_save_velocities(a);
    physics_body_set_linear_vel(a->bodies[RIDER_BODY_REAR_WHEEL], 0, 0, 0);
    physics_body_set_angular_vel(a->bodies[RIDER_BODY_REAR_WHEEL], 0, 0, 0);
    rider_restore_velocities(a);
    EXPECT_EQ(vel(a, RIDER_BODY_REAR_WHEEL)[1], 2);
    EXPECT_EQ(dBodyGetAngularVel(a->bodies[RIDER_BODY_REAR_WHEEL])[0], -4);
    rider_enable_bodies(a);
    for (dBodyID body : a->bodies)
        EXPECT_TRUE(dBodyIsEnabled(body));
}

TEST(PhysicsRotation, AngularVelocityOfKnownTurns)
{
    const struct {
        double ax, ay, az, angle;
    } turns[] = {{0, 1, 0, 0.05}, {1, 0, 0, -0.3}, {0.6, 0, 0.8, 1e-7}, {0, 0, 1, 3.1}, {1, 1, 1, 2}};
    const dQuaternion old_q = {std::cos(0.2), 0, 0, std::sin(0.2)};
    for (const auto &t : turns) {
        dQuaternion turn, new_q;
        dQFromAxisAndAngle(turn, t.ax, t.ay, t.az, t.angle);
        dQMultiply0(new_q, turn, old_q);  // world turn applied after old
        double len = std::sqrt(t.ax * t.ax + t.ay * t.ay + t.az * t.az);
        for (double sign : {1.0, -1.0}) {  // q and -q are the same orientation
            dQuaternion q = {sign * new_q[0], sign * new_q[1], sign * new_q[2], sign * new_q[3]};
            float w[3];
            physics_angular_velocity(w, old_q, q);
            const double expected[3] = {t.ax / len * t.angle / TICK_DT, t.ay / len * t.angle / TICK_DT,
                                        t.az / len * t.angle / TICK_DT};
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(w[k], expected[k], 1e-3 + 1e-5 * std::fabs(expected[k])) << t.angle << " " << k;
        }
    }
    float w[3] = {9, 9, 9};
    const dQuaternion zero = {0, 0, 0, 0};
    physics_angular_velocity(w, old_q, old_q);
    EXPECT_EQ(w[0], 0);
    physics_angular_velocity(w, zero, old_q);
    EXPECT_EQ(w[1], 0);
}

TEST(PhysicsRotation, QuaternionToMatrix)
{
    float m[9];
    const float h = float(std::sqrt(0.5));
    physics_quat_to_matrix(m, h, 0, h, 0);  // a quarter turn about y
    const float expected[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
}
