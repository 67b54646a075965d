// Crashes: the thresholds that throw a rider, the knock-out time (with the
// server's values clamped), recovery back onto the seat with the rider
// joint's feedback cleared, the foot targets and the free feet.
#include "riders/tests/riders_fixture.h"
#include "riders/physics.h"
#include "riders/rider_dynamics.h"

#include "state/physics.h"
#include "state/race.h"
#include "terrain/terrain.h"

#include <climits>
#include <cmath>
#include <cstring>

class CrashTest : public OneRiderTest {
  protected:
    void SetUp() override
    {
        OneRiderTest::SetUp();
        ASSERT_TRUE(terrain_make_grid(g_terrain, TERRAIN_MIN_LEVEL, 4));  // flat ground at y = 0
        memset(g_knockout_ticks, 0, sizeof g_knockout_ticks);
        g_tick = 0;
    }
    void TearDown() override
    {
        dJointGroupEmpty(g_contact_group);
        terrain_free(g_terrain);
        memset(g_knockout_ticks, 0, sizeof g_knockout_ticks);
        OneRiderTest::TearDown();
    }
    dBodyID body(int i) { return rider->bodies[i]; }
    int attached() { return dJointGetBody(rider->joints[RIDER_JOINT_RIDER], 0) != nullptr; }
    // Every body moving with velocity v; the velocity history as it would
    // be after four ticks of that.
    void move_all(float vx, float vy, float vz)
    {
        for (dBodyID b : rider->bodies)
            dBodySetLinearVel(b, vx, vy, vz);
        for (auto &h : rider->rider_velocity_history)
            h[0] = vx, h[1] = vy, h[2] = vz;
    }
    void fill_rider_feedback(double value)
    {
        PhysFeedback &f = rider->feedback[RIDER_JOINT_RIDER];
        for (int i = 0; i < 4; i++)
            f.f1[i] = f.t1[i] = f.f2[i] = f.t2[i] = value;
    }
    int rider_feedback_zero()
    {
        static const PhysFeedback zero{};
        return memcmp(&rider->feedback[RIDER_JOINT_RIDER], &zero, sizeof zero) == 0;
    }
    static void world(dBodyID b, const float p[3], float out[3])
    {
        dVector3 w;
        dBodyGetRelPointPos(b, p[0], p[1], p[2], w);
        out[0] = float(w[0]), out[1] = float(w[1]), out[2] = float(w[2]);
    }
};

// The two crash tests at their thresholds: leaving the bike at exactly
// 31 ft/s is not enough, 31.01 is; free fall is no acceleration, a change
// of 44 ft/s over four ticks is (42.9 is not: 1376 ft/s2 with gravity).
// Neither fires for a rider protected by a negative collision counter or
// one already down.
TEST_F(CrashTest, ThresholdsThrowTheRider)
{
    static const struct {
        float rel_speed;        // rider body relative to the frame, ft/s (along -z)
        float history_dv;       // velocity change over the last four ticks, along -z
        float counter;
        int32_t timer;
        int crashes;
    } cases[] = {
        {31, 0, 0, 0, 0},    {31.01f, 0, 0, 0, 1},  {20, 42.9f, 0, 0, 0},  {20, 44, 0, 0, 1},
        {40, 60, -1, 0, 0},  {40, 60, 0, 5, 0},      {40, 60, 192, 0, 1},
    };
    for (const auto &c : cases) {
        rider_reset(rider);
        move_all(0, 0, -20);
        dBodySetLinearVel(body(RIDER_BODY_RIDER), 0, 0, -20 - c.rel_speed);
        float *h = rider->rider_velocity_history[g_tick & 3];
        h[2] = -20 - c.rel_speed + c.history_dv;
        rider->collision_counter = c.counter;
        rider->crash_timer = c.timer;
        rider_check_crash(rider);
        EXPECT_EQ(rider->crash_count, c.crashes) << c.rel_speed << " " << c.history_dv << " " << c.counter;
        EXPECT_EQ(attached(), c.crashes == 0 ? 1 : 0) << c.rel_speed << " " << c.history_dv;
    }

    // Free fall at any speed: four ticks of gravity, felt as nothing.
    rider_reset(rider);
    move_all(3, -60, 1);
    rider->rider_velocity_history[g_tick & 3][1] = -60 + 32 * 4 * float(TICK_DT);
    rider_check_crash(rider);
    EXPECT_EQ(rider->crash_count, 0);
    EXPECT_EQ(rider->crash_timer, 0);
}

// The knock-out table is indexed by the crashes before this one (the 16th
// and later use entry 15), and the server's values are clamped: no value
// may leave the timer at 0 or below with the rider detached (he would never
// get back on), nor keep him off longer than a minute, nor overflow.
TEST_F(CrashTest, KnockoutTicksAreClampedServerValues)
{
    for (int i = 0; i < 16; i++)
        g_knockout_ticks[i] = 10 * i;
    static const struct {
        int32_t crashes_before, timer;
    } counts[] = {{0, 512}, {1, 522}, {15, 662}, {16, 662}, {1000, 662}, {-3, 512}};
    for (const auto &c : counts) {
        rider_reset(rider);
        rider->crash_count = c.crashes_before;
        rider_crash_start(rider);
        EXPECT_EQ(rider->crash_timer, c.timer) << c.crashes_before;
        EXPECT_EQ(rider->crash_count, c.crashes_before + 1);
        EXPECT_FALSE(attached());
    }
    static const struct {
        int32_t server, timer;
    } values[] = {{-511, 512},   {-512, 512},   {-100000, 512}, {INT_MIN, 512},
                  {7680, 8192},  {7681, 8192},  {1 << 30, 8192}, {INT_MAX, 8192}};
    for (const auto &v : values) {
        rider_reset(rider);
        g_knockout_ticks[0] = v.server;
        rider_crash_start(rider);
        EXPECT_EQ(rider->crash_timer, v.timer) << v.server;
    }
}

// A crash detaches the rider joint and clears its feedback record; the
// record stays clear through steps while detached, and after a rider who
// lies still has waited exactly 512 + knock-out ticks he is on his seat
// again, attached, with the record clear for the cancel of the next tick.
TEST_F(CrashTest, StillRiderIsBackOnAfterTheKnockoutTime)
{
    for (int32_t server : {0, 300, -5000, 1000000}) {
        rider_reset(rider);
        g_knockout_ticks[0] = server;
        const int32_t expected = 512 + std::clamp(server, 0, 7680);
        fill_rider_feedback(1234.5);
        rider_crash_start(rider);
        EXPECT_TRUE(rider_feedback_zero());
        EXPECT_FALSE(attached());
        // The bike turned and moved, its rider thrown aside, lying still, turned over.
        dMatrix3 bike;
        dRFromAxisAndAngle(bike, 0.3, 1, 0.2, 0.8);
        dBodySetRotation(body(RIDER_BODY_FRAME), bike);
        dBodySetPosition(body(RIDER_BODY_FRAME), 30, 2, -20);
        dBodySetPosition(body(RIDER_BODY_RIDER), 3, 1, 4);
        dMatrix3 turned;
        dRFromAxisAndAngle(turned, 0, 0, 1, 2.5);
        dBodySetRotation(body(RIDER_BODY_RIDER), turned);
        int ticks = 0;
        while (rider->crash_timer > 0 && ticks < 10000) {
            if (rider->crash_timer == 1)
                fill_rider_feedback(-99);  // a stale record from before the crash
            rider_crash_timer_step(rider);
            dJointGroupEmpty(g_contact_group);
            ticks++;
        }
        EXPECT_EQ(ticks, expected) << server;
        EXPECT_TRUE(attached());
        EXPECT_TRUE(rider_feedback_zero());
        // On the seat, with the frame's rotation.
        const float seat[3] = {rider->model.rider_pos[0] - rider->model.frame_pos[0],
                               rider->model.rider_pos[1] - rider->model.frame_pos[1],
                               rider->model.rider_pos[2] - rider->model.frame_pos[2]};
        float want[3];
        world(body(RIDER_BODY_FRAME), seat, want);
        const dReal *p = dBodyGetPosition(body(RIDER_BODY_RIDER));
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(p[i], want[i], 1e-5);
        const dReal *rr = dBodyGetRotation(body(RIDER_BODY_RIDER)), *fr = dBodyGetRotation(body(RIDER_BODY_FRAME));
        for (int i = 0; i < 12; i++) {
            if (i % 4 != 3) {
                EXPECT_NEAR(rr[i], fr[i], 1e-6);
            }
        }
    }
}

// While the rider body moves the timer stands still (and the arm limits
// hold); the count-down runs only on still ticks.
TEST_F(CrashTest, TimerStandsStillWhileTheRiderMoves)
{
    rider_crash_start(rider);
    ASSERT_EQ(rider->crash_timer, 512);
    dBodySetLinearVel(body(RIDER_BODY_RIDER), 0, 0, -2);  // exactly 2 ft/s counts as moving
    for (int i = 0; i < 50; i++) {
        rider_crash_timer_step(rider);
        dJointGroupEmpty(g_contact_group);
    }
    EXPECT_EQ(rider->crash_timer, 512);
    dBodySetLinearVel(body(RIDER_BODY_RIDER), 0, 0, -1.99);
    rider_crash_timer_step(rider);
    dJointGroupEmpty(g_contact_group);
    EXPECT_EQ(rider->crash_timer, 511);
}

// With the world stepping: a rider thrown hard off a bike held in place
// is caught by the arm limits, comes down beside it, and once he moves
// slowly the count-down runs while the recovery limits pull him in; he is
// back on within the knock-out time plus the recovery. The rider joint's
// record stays clear while he is off; nothing ever goes non-finite.
TEST_F(CrashTest, ThrownRiderRecoversInTheWorld)
{
    dJointID hold = dJointCreateFixed(g_physics_world, nullptr);
    dJointAttach(hold, body(RIDER_BODY_FRAME), nullptr);
    dJointSetFixed(hold);
    g_knockout_ticks[0] = 100;
    dBodySetLinearVel(body(RIDER_BODY_RIDER), 0, 30, -25);  // |v - frame|^2 = 1525 > 961
    rider_check_crash(rider);
    ASSERT_EQ(rider->crash_timer, 612);
    ASSERT_FALSE(attached());
    int tick = 0, far_from_grips = 0;
    for (; tick < 5000 && rider->crash_timer > 0; tick++, g_tick++) {
        rider_crash_timer_step(rider);
        rider_feet_tick(rider);
        dWorldStep(g_physics_world, TICK_DT);
        dJointGroupEmpty(g_contact_group);
        if (rider->crash_timer > 0) {
            EXPECT_TRUE(rider_feedback_zero()) << tick;  // a detached joint gets no feedback
        }
        for (dBodyID b : rider->bodies) {
            const dReal *p = dBodyGetPosition(b), *v = dBodyGetLinearVel(b);
            for (int i = 0; i < 3; i++)
                ASSERT_TRUE(std::isfinite(p[i]) && std::isfinite(v[i])) << tick;
        }
        for (const float *foot : {rider->limb_points[0], rider->limb_points[2]})
            ASSERT_GE(foot[1], 0.25f - 1e-4f) << tick;  // never below the ground
        // The arm limits keep the shoulders within about an arm of the grips.
        float shoulder[3], grip[3];
        world(body(RIDER_BODY_RIDER), rider->model.shoulder_points[1], shoulder);
        world(body(RIDER_BODY_FORK_UPPER), rider->model.grip_points[1], grip);
        float d2 = 0;
        for (int i = 0; i < 3; i++)
            d2 += (shoulder[i] - grip[i]) * (shoulder[i] - grip[i]);
        if (std::sqrt(d2) > 3)
            far_from_grips++;
    }
    EXPECT_EQ(rider->crash_timer, 0);
    EXPECT_TRUE(attached());
    EXPECT_LT(far_from_grips, 16);  // only while the throw is being caught
    EXPECT_GE(tick, 612);
    EXPECT_LT(tick, 612 + 384);
    // The step after re-attachment writes a fresh record, which holds the
    // rider's weight on the seat rather than anything from the throw.
    dWorldStep(g_physics_world, TICK_DT);
    const PhysFeedback &f = rider->feedback[RIDER_JOINT_RIDER];
    EXPECT_FALSE(rider_feedback_zero());
    for (int i = 0; i < 3; i++)
        EXPECT_LT(std::fabs(f.f1[i]), 2000) << i;
    dJointDestroy(hold);
}

// rider_recover's slack shrinks from 5 ft at 512 to 0 at 128; below 320
// the upper foot is sent towards its peg target at 4 ft/s, slowing within
// 1/32 ft of it.
TEST_F(CrashTest, RecoveryGuidesTheUpperFoot)
{
    rider_crash_start(rider);
    float *foot = rider->limb_points[2], *vel = rider->limb_points[3];  // upright: roll 0 is the right side
    const float *peg = rider->model.peg_points[1];
    const float up[3] = {peg[0], peg[1] + 3, peg[2] + 1};
    float target[3];
    world(body(RIDER_BODY_FRAME), up, target);
    static const struct {
        int32_t timer;
        float offset_z;  // the foot's distance from the target along z
        float speed;     // along +z
    } cases[] = {{320, 2, 0}, {319, 2, 4}, {100, -3, -4}, {100, 1.0f / 64, 2}, {100, 0, 0}};
    for (const auto &c : cases) {
        rider->crash_timer = c.timer;
        foot[0] = target[0], foot[1] = target[1], foot[2] = target[2] - c.offset_z;
        vel[0] = vel[1] = vel[2] = 0;
        rider_recover(rider);
        dJointGroupEmpty(g_contact_group);
        EXPECT_NEAR(vel[2], c.speed, 1e-3f) << c.timer << " " << c.offset_z;
        EXPECT_NEAR(vel[0], 0, 1e-4f);
        EXPECT_NEAR(vel[1], 0, 1e-4f);
    }
}

// physics_limit_distance holds two body points at most a length apart:
// nothing within it, a soft pull (5000 / 500) beyond it. The frame is
// held and the rider falls beside it. (Bodies all exactly at rest relative
// to each other, as in a bike floating without gravity, make the library's
// solver give up on the step; a held bike under gravity never is.)
TEST_F(CrashTest, LimitDistancePullsBackBeyondTheLength)
{
    rider_joint_detach(rider);
    dJointID hold = dJointCreateFixed(g_physics_world, nullptr);
    dJointAttach(hold, body(RIDER_BODY_FRAME), nullptr);
    dJointSetFixed(hold);
    dBodyID a = body(RIDER_BODY_FRAME), b = body(RIDER_BODY_RIDER);
    const float pa[3] = {0, 0, 0}, pb[3] = {0, 0, 0};
    auto gap = [&]() {
        const dReal *x = dBodyGetPosition(a), *y = dBodyGetPosition(b);
        return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
    };
    auto run = [&](float length) {
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            rider_place_at_rest(rider, i);
        dBodySetPosition(b, 0, 1.98, 3.6 + 3);  // 3 ft behind the frame's centre
        for (int i = 0; i < 16; i++) {
            physics_limit_distance(a, pa, b, pb, length);
            dWorldStep(g_physics_world, TICK_DT);
            dJointGroupEmpty(g_contact_group);
        }
        return gap();
    };
    EXPECT_NEAR(run(3.5f), 3.01, 0.005);  // within the length: no pull (it falls 0.25 ft)
    const double pulled = run(1.0f);
    EXPECT_LT(pulled, 2.5);
    EXPECT_GT(pulled, 1.0);  // soft: it does not snap to the length
    // Coinciding points with no length: nothing to pull along, no contact.
    const int32_t hits = g_physics_guard_hits;
    physics_limit_distance(a, pa, a, pa, 0);
    EXPECT_EQ(g_physics_guard_hits, hits);
    dJointDestroy(hold);
}

// The foot targets: on the pegs (world) with weights 0 while riding; on
// the particles with weights 1 while thrown; on the ground under the hips
// while dabbing, only the lower foot when leaning.
TEST_F(CrashTest, LimbTargets)
{
    dMatrix3 yaw;
    dRFromAxisAndAngle(yaw, 0, 1, 0, 0.7);
    dBodySetRotation(body(RIDER_BODY_FRAME), yaw);
    dBodySetPosition(body(RIDER_BODY_FRAME), 40, 1.98, 50);
    float l[3], r[3], wl = -1, wr = -1, pegl[3], pegr[3];
    world(body(RIDER_BODY_FRAME), rider->model.peg_points[0], pegl);
    world(body(RIDER_BODY_FRAME), rider->model.peg_points[1], pegr);
    render_rider_limb_targets(rider, l, &wl, r, &wr);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(l[i], pegl[i], 1e-5f);
        EXPECT_NEAR(r[i], pegr[i], 1e-5f);
    }
    EXPECT_EQ(wl, 0);
    EXPECT_EQ(wr, 0);
    render_rider_limb_targets(rider, l, nullptr, r, nullptr);  // null weights are fine

    // Thrown, with a timer of 128 or more: exactly the particles.
    rider->crash_timer = 300;
    const float pl[3] = {1, 2, 3}, pr[3] = {-4, 5, -6};
    memcpy(rider->limb_points[0], pl, sizeof pl);
    memcpy(rider->limb_points[2], pr, sizeof pr);
    render_rider_limb_targets(rider, l, &wl, r, &wr);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(l[i], pl[i]);
        EXPECT_FLOAT_EQ(r[i], pr[i]);
    }
    EXPECT_EQ(wl, 1);
    EXPECT_EQ(wr, 1);
    // Near the end of the timer (below 64) nearly back on the pegs, whose
    // offsets are nearly gone as well.
    rider->crash_timer = 1;
    render_rider_limb_targets(rider, l, &wl, r, &wr);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(l[i], pegl[i] + (pl[i] - pegl[i]) / 128, 0.05f);
    EXPECT_EQ(wl, 1);

    // Dabbing, upright and at rest: both feet on the ground (+0.125 ft).
    rider->crash_timer = 0;
    rider->fall_blend = 1;
    render_rider_limb_targets(rider, l, &wl, r, &wr);
    EXPECT_NEAR(l[1], 0.125f, 1e-4f);
    EXPECT_NEAR(r[1], 0.125f, 1e-4f);
    EXPECT_EQ(wl, 1);
    EXPECT_EQ(wr, 1);
    // Half way down: half way from the peg to the ground.
    rider->fall_blend = 0.5f;
    render_rider_limb_targets(rider, l, &wl, r, &wr);
    EXPECT_NEAR(l[1], 0.5f * (pegl[1] + 0.125f), 1e-4f);
    EXPECT_EQ(wl, 0.5f);
    // Leaning right (negative roll): only the right foot goes down.
    dMatrix3 lean;
    dRFromAxisAndAngle(lean, 0, 0, 1, -0.4);  // about the bike's backward axis: up tilts to +x
    dBodySetRotation(body(RIDER_BODY_FRAME), lean);
    ASSERT_LT(physics_body_roll_angle(body(RIDER_BODY_FRAME)), -0.1f);
    rider->fall_blend = 1;
    render_rider_limb_targets(rider, l, &wl, r, &wr);
    EXPECT_EQ(wl, 0);
    EXPECT_EQ(wr, 1);
    EXPECT_NEAR(r[1], 0.125f, 1e-4f);
}

// The free feet: a foot below the ground is lifted to 0.25 ft above it and
// stopped; a foot beyond the leg's reach is pulled back onto that sphere
// around its hip; fall_blend runs down by 4 per second.
TEST_F(CrashTest, FreeFeetRestOnTheGroundWithinReach)
{
    rider->crash_timer = 400;
    rider->fall_blend = 0.03f;
    dBodySetPosition(body(RIDER_BODY_RIDER), 0, 3, 4.12);  // hips at about 2.4 ft
    const BikeModel &m = rider->model;
    float hl[3], hr[3];
    world(body(RIDER_BODY_RIDER), m.hip_points[0], hl);
    world(body(RIDER_BODY_RIDER), m.hip_points[1], hr);
    float *left = rider->limb_points[0], *lv = rider->limb_points[1];
    float *right = rider->limb_points[2], *rv = rider->limb_points[3];
    left[0] = hl[0], left[1] = -0.5f, left[2] = hl[2];
    lv[0] = 3, lv[1] = -2, lv[2] = 1;
    right[0] = hr[0], right[1] = hr[1] - 1.5f, right[2] = hr[2] + 2.8f;  // 3.18 ft from the hip
    rv[0] = rv[1] = rv[2] = 0;
    rider_feet_tick(rider);
    EXPECT_EQ(rider->fall_blend, 0);
    EXPECT_NEAR(left[0], hl[0] + 3 * float(TICK_DT), 1e-5f);
    EXPECT_NEAR(left[1], 0.25f, 1e-6f);
    EXPECT_NEAR(left[2], hl[2] + float(TICK_DT), 1e-5f);
    EXPECT_EQ(lv[0], 0);
    EXPECT_EQ(lv[1], 0);
    EXPECT_EQ(lv[2], 0);
    float d2 = 0;
    for (int i = 0; i < 3; i++)
        d2 += (right[i] - hr[i]) * (right[i] - hr[i]);
    EXPECT_NEAR(std::sqrt(d2), m.thigh_length + m.shin_length, 1e-4f);
    EXPECT_NEAR((right[2] - hr[2]) / (right[1] - hr[1]), 2.8f / -1.5f, 1e-3f);  // pulled straight back
    EXPECT_NEAR(rv[1] * -1.5f + rv[2] * 2.8f, 0, 1e-4f);  // no speed along the leg (the hip is still)

    // Without a crash the particles do not move.
    rider->crash_timer = 0;
    const float before = right[1];
    rv[1] = -10;
    rider_feet_tick(rider);
    EXPECT_EQ(right[1], before);
}
