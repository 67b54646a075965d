// Riding through the headless race tick: bikes dropped onto flat ground
// settle on their suspension with their weight on the tyres; the engine
// revs, the bike accelerates within its power, brakes, turns and stays up;
// a hard impact throws the rider, who gets back on; random riding on the
// generated track never produces a value that is not finite.
//
// Expected values (row 0, total mass 13.96 slug, 446.7 lbf): fork sag
// about 0.18 ft, swingarm about 0.12 rad, tyres about 0.11 ft deep, a
// standing rider 0.125 ft below his seat. The ranges catch a reversed or
// missing suspension motor (a fork bottomed out or stuck at full
// extension), a unit error or a tyre spring off by a factor.
#include "riders/tests/ride_fixture.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_state.h"
#include "terrain/terrain.h"
#include "terrain/track_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The bike rows a test runs on: all of them, or the rows the bike table
// fixes by value when sanitized.
static std::vector<int> test_rows()
{
    std::vector<int> rows;
    if (RIDE_SANITIZED)
        rows = {0, 12, 18, 31, 41};
    else
        for (int i = 0; i < BIKE_MODEL_COUNT; i++)
            rows.push_back(i);
    return rows;
}

static float fastest_body(const Rider *r, bool with_rider_body)
{
    float v = 0;
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        if (with_rider_body || i != RIDER_BODY_RIDER)
            v = std::max(v, std::sqrt(vlen2(body_vel(r->bodies[i]))));
    return v;
}

// The ground's push on a wheel in the last step (lbf along the contact normal).
static float wheel_load(const Wheel &w) { return vdot(vec_of(w.contact.feedback.f1), vec_of(w.contact.normal)); }

// How far the rider body sits below its rest place on the frame (ft).
static float rider_sag(const Rider *r)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    Vec3f q = body_rel_point_pos(frame, vec_of(r->model.rider_pos) - vec_of(r->model.frame_pos));
    return vdot(q - body_pos(r->bodies[RIDER_BODY_RIDER]), body_axis(frame, 1));
}

// The engine's peak power (ft-lbf/s) from the full-throttle curve.
static float peak_power(const BikeModel &m)
{
    float p = 0;
    for (int i = 0; i < BIKE_CURVE_POINTS; i++)
        p = std::max(p, m.torque_open[i] * float(i) * 500 * 2 * PI_F / 60);
    return p;
}

// Rolling forward (facing -z) at speed with the engine turning at the
// speed this gear implies.
static void roll_in_gear(Rider *r, float speed, int gear)
{
    set_rolling(r, {0, 0, -speed});
    r->gear = gear;
    r->clutch = 1;
    r->engine_speed = rider_overall_ratio(r) * speed / (r->model.rear_rim_radius + r->model.rear_tyre_radius);
}

class RowTest : public RideTest, public testing::WithParamInterface<int> {};

// Dropped from up to 0.25 ft with a standing rider, every row comes to rest
// on its suspension: every body still, its weight on the two tyres, the sag
// and the tyre depths of the expected sizes.
TEST_P(RowTest, SettlesOnItsSuspension)
{
    const int row = GetParam();
    Rider *r = add_rider(row, 0, 100, 100);
    ticks(256);
    EXPECT_EQ(r->mishap, 0) << "nothing but the tyres touches, and the stopped test waits 2 s";
    float fastest = 0;
    for (int i = 0; i < 128; i++) {
        ticks(1);
        fastest = std::max(fastest, fastest_body(r, true));
    }
    EXPECT_LT(fastest, 0.05f);
    EXPECT_EQ(r->mishap, 1) << "standing still 2 s after the start";
    const float weight = r->total_mass * 32;
    EXPECT_NEAR(wheel_load(r->front_wheel) + wheel_load(r->rear_wheel), weight, 0.03f * weight);
    const float fork = float(dJointGetSliderPosition(r->joints[RIDER_JOINT_FORK]));
    const float arm = float(dJointGetHingeAngle(r->joints[RIDER_JOINT_SWINGARM]));
    EXPECT_TRUE(fork >= -0.30f && fork <= -0.10f) << fork;
    EXPECT_TRUE(arm >= -0.18f && arm <= -0.06f) << arm;
    for (const Wheel *w : {&r->front_wheel, &r->rear_wheel})
        EXPECT_TRUE(w->contact.depth >= 0.08f && w->contact.depth <= 0.15f) << w->contact.depth;
    const float sag = rider_sag(r);
    EXPECT_TRUE(sag >= 0.05f && sag <= 0.2f) << sag;
    EXPECT_LT(std::fabs(roll_of(r)), 0.01f);
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// Tipped over at a standstill, with the dab assist on, the rider puts a
// foot down and every row comes back upright and to rest. The dab seats
// the rider, and seated his body rests on the end of its travel, where its
// spring switches between soft and hard: it keeps a small quiver there.
TEST_P(RowTest, DabHoldsItUpright)
{
    const int row = GetParam();
    Rider *r = add_rider(row, 0, 100, 100);
    r->options |= RIDER_OPT_AUTO_DAB;
    // Tipped 0.2 rad to the left about the line where its tyres touch.
    const Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
    rider_translate(r, -p.x, 0, -p.z);
    rider_rotate(r, 0, 0, 1, 0.2f);
    rider_translate(r, p.x, 0, p.z);
    ASSERT_NEAR(roll_of(r), 0.2f, 1e-4f);
    float fastest = 0, fastest_rider = 0;
    for (int i = 0; i < 384; i++) {
        ticks(1);
        if (i >= 256) {
            fastest = std::max(fastest, fastest_body(r, false));
            fastest_rider = std::max(fastest_rider, fastest_body(r, true));
        }
    }
    EXPECT_LT(std::fabs(roll_of(r)), 0.02f);
    EXPECT_LT(fastest, 0.05f);
    EXPECT_LT(fastest_rider, 0.2f);
    EXPECT_TRUE(rider_on_bike(r));
    EXPECT_EQ(g_physics_guard_hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowTest, testing::ValuesIn(test_rows()));

// With the clutch lever pulled the engine revs freely, on the stand as in
// its own tests: to 1500 rpm closed and 12000 rpm open (where row 0's
// curves cross 0), and the bike does not move.
TEST_F(RideTest, EngineRevsFreely)
{
    Rider *r = add_rider(0, 0, 100, 100);
    for (float throttle : {0.0f, 1.0f}) {
        r->clutch = 0;
        r->throttle = throttle;
        ticks(3 * 128);
        EXPECT_NEAR(rider_get_engine_rpm(r), throttle == 0 ? 1500 : 12000, throttle == 0 ? 50 : 100);
        EXPECT_LT(frame_speed(r), 0.1f);
    }
}

// Full throttle from rest in second gear, the automatic clutch taking up
// the drive: the bike gathers speed, never faster than the engine's peak
// power allows (1/2 m v^2 <= P t), and stays upright.
TEST_F(RideTest, FullThrottleWithinTheEnergyBound)
{
    Rider *r = add_rider(0, 0, 100, 100);
    const float power = peak_power(r->model), mass = r->total_mass;
    r->gear = 1;
    r->clutch = 1;
    r->throttle = 1;
    float v_half = 0, v = 0, worst = 0;
    for (int i = 1; i <= 3 * 128; i++) {
        ticks(1);
        v = frame_speed(r);
        worst = std::max(worst, 0.5f * mass * v * v / (power * float(i * TICK_DT)));
        if (i == 192)
            v_half = v;
        ASSERT_LT(std::fabs(roll_of(r)), 0.5f) << "tick " << i;
    }
    EXPECT_LE(worst, 1.0f);
    EXPECT_GT(v_half, 10.0f);
    EXPECT_GT(v, v_half + 5);
    EXPECT_TRUE(rider_on_bike(r));
}

// Both brakes from 30 ft/s (clutch out) stop the bike within what the
// tyres' grip allows: no sooner than friction 1 could (14 ft), well before
// it would roll to a stop by itself.
TEST_F(RideTest, BrakesStopTheBike)
{
    Rider *r = add_rider(0, 0, 100, 100);
    ticks(64);
    roll_in_gear(r, 30, 2);
    r->clutch = 0;
    r->front_brake = r->rear_brake = 1;
    const Vec3f start = body_pos(r->bodies[RIDER_BODY_FRAME]);
    int stopped_at = -1;
    for (int i = 0; i < 4 * 128 && stopped_at < 0; i++) {
        ticks(1);
        if (frame_speed(r) < 0.5f)
            stopped_at = i;
    }
    ASSERT_GE(stopped_at, 0) << "still rolling after 4 s";
    Vec3f d = body_pos(r->bodies[RIDER_BODY_FRAME]) - start;
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_GT(distance, 30.0f * 30 / (2 * 32) * 0.95f);
    EXPECT_LT(distance, 60.0f);
    EXPECT_TRUE(rider_on_bike(r));

    // Without the brakes it rolls on.
    roll_in_gear(r, 30, 2);
    r->clutch = 0;
    r->front_brake = r->rear_brake = 0;
    ticks(2 * 128);
    EXPECT_GT(frame_speed(r), 20.0f);
}

// With the lean assist (direct_steering 0: the steer command sets a lean,
// the assist rolls the bike to it), a steering input leans the bike into
// a turn and back upright when released, either way, for 30 s at 25 ft/s.
// (With direct steering, a new rider's setting, the command is a torque
// on the bars and holding a lean is the rider's own work.)
TEST_F(RideTest, SteersAndStaysUpright)
{
    Rider *r = add_rider(0, 0, 512, 512);
    ticks(64);
    roll_in_gear(r, 25, 2);
    rider_set_direct_steering(r, 0);
    struct Phase {
        float from, to, steer;
    };
    static const Phase phases[] = {{6, 9, -0.1f}, {15, 18, 0.1f}};
    float heading_at_start[2] = {}, worst_roll = 0, lowest_up = 1;
    for (int i = 0; i < 30 * 128; i++) {
        const float t = float(i * TICK_DT);
        float steer = 0;
        for (int p = 0; p < 2; p++) {
            if (t >= phases[p].from && t < phases[p].to)
                steer = phases[p].steer;
            if (i == int(phases[p].from * 128))
                heading_at_start[p] = heading_of(r);
            if (i == int(phases[p].to * 128)) {
                // Steering right (negative) countersteers into a left lean and turn.
                const float left = phases[p].steer < 0 ? 1.0f : -1.0f;
                const float turned = std::remainder(heading_of(r) - heading_at_start[p], 2 * PI_F);
                EXPECT_GT(turned * left, 0.5f) << "phase " << p;
                EXPECT_GT(roll_of(r) * left, 0.2f) << "phase " << p;
            }
            if (i == int((phases[p].to + 3) * 128)) {
                EXPECT_LT(std::fabs(roll_of(r)), 0.1f) << "3 s after phase " << p;
            }
        }
        rider_set_steer(r, steer);
        rider_set_throttle(r, clampf((25 - frame_speed(r)) * 0.2f, 0, 1));  // hold about 25 ft/s
        ticks(1);
        worst_roll = std::max(worst_roll, std::fabs(roll_of(r)));
        lowest_up = std::min(lowest_up, body_axis(r->bodies[RIDER_BODY_FRAME], 1).y);
    }
    EXPECT_LT(worst_roll, 0.8f);
    EXPECT_GT(lowest_up, 0.7f);
    EXPECT_GT(frame_speed(r), 20.0f);
    EXPECT_EQ(r->crash_count, 0);
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// Into an 8 ft wall at 40 ft/s: the rider is thrown (the rider joint
// detached, the crash timer at 512 plus the knock-out ticks), lies still
// for exactly that many ticks while the timer runs, and is back on the
// bike, on his seat, within 12 s.
TEST_F(RideTest, HardImpactThrowsTheRiderWhoGetsBackOn)
{
    const int32_t n = g_terrain->n;
    for (int32_t j = 0; j < n; j++)
        for (int32_t i = 150; i < n; i++)  // from x = 600 ft
            g_terrain->heights[size_t(j) * n + i] = 8;
    g_knockout_ticks[0] = 64;
    Rider *r = add_rider(0, 0, 540, 512, -PI_F / 2);  // facing +x
    ticks(32);
    set_rolling(r, -body_axis(r->bodies[RIDER_BODY_FRAME], 2) * 40);
    int crash_tick = -1, back_tick = -1, counted = 0;
    for (int i = 0; i < 12 * 128 && back_tick < 0; i++) {
        const int32_t before = r->crash_timer;
        ticks(1);
        ASSERT_TRUE(finite_state(r)) << i;
        if (crash_tick < 0 && r->crash_timer > 0) {
            crash_tick = i;
            EXPECT_EQ(r->crash_timer, 512 + 64);
            EXPECT_FALSE(rider_on_bike(r));
            EXPECT_EQ(r->crash_count, 1);
        }
        if (crash_tick >= 0 && r->crash_timer < before)
            counted++;
        if (crash_tick >= 0 && r->crash_timer == 0)
            back_tick = i;
    }
    ASSERT_GE(crash_tick, 0) << "the impact did not throw the rider";
    ASSERT_GE(back_tick, 0) << "not back on within 12 s";
    EXPECT_EQ(counted, 512 + 64);
    EXPECT_TRUE(rider_on_bike(r));
    ticks(64);
    EXPECT_LT(std::fabs(rider_sag(r)), 0.8f) << "on his seat";
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// A minute of random controls for a few bikes (arcade steering for one) on
// the generated track, jumps, berms and crashes included: every body state
// stays finite, and the guard at the physics library never had to step in.
TEST_F(RideTest, RandomRidingStaysFinite)
{
    ASSERT_EQ(terrain_generate_track((rvtest_home_dir() + "starter").c_str(), "starter", "Starter Valley"), 1);
    terrain_free(g_terrain);
    ASSERT_EQ(terrain_load(g_terrain, "@starter", TERRAIN_TEXTURE_CPU), 1);
    const int bikes = RIDE_SANITIZED ? 2 : 4;
    Rider *riders[4];
    for (int k = 0; k < bikes; k++)
        riders[k] = add_rider(k * 12, k, 470 + 30 * float(k), 262, -PI_F / 2);  // along the loop's south side
    rider_set_arcade(riders[1], 1);
    mt_seed(1234);
    auto random01 = [] { return float(mt_next() >> 8) / 16777216.0f; };
    for (int i = 0; i < 60 * 128; i++) {
        if (i % 32 == 0)
            for (int k = 0; k < bikes; k++) {
                Rider *r = riders[k];
                rider_set_steer(r, random01() * 2 - 1);
                rider_set_throttle(r, random01());
                rider_set_front_brake(r, random01() < 0.2f ? random01() : 0);
                rider_set_rear_brake(r, random01() < 0.2f ? random01() : 0);
                rider_set_clutch(r, random01() < 0.8f ? 1 : random01());
                rider_set_sit_dab(r, random01() < 0.3f ? 1 : 0);
                rider_set_back_up(r, random01() < 0.1f ? 1 : 0);
                rider_set_lean(r, random01() * 2 - 1);
                rider_shift(r, random01() < 0.2f ? (random01() < 0.5f ? 1 : -1) : 0);
            }
        ticks(1);
        for (int k = 0; k < bikes; k++)
            ASSERT_TRUE(finite_state(riders[k])) << "rider " << k << " tick " << i;
    }
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// ---------------------------------------------------------------- single steps of the tick

// A rider posed from packed states only gets the stopped test: its bodies'
// accumulators are cleared and nothing else runs.
TEST_F(RideTest, InactiveRiderOnlyTakesTheStoppedTest)
{
    Rider *r = add_rider(0, 0, 100, 100);
    physics_body_add_force(r->bodies[RIDER_BODY_FRAME], 10, 20, 30);
    physics_body_add_torque(r->bodies[RIDER_BODY_FORK_UPPER], 1, 2, 3);
    r->collision_counter = 50;
    g_tick = 256;  // exactly 2 s after the start: not yet
    rider_dynamics_tick(r, 0);
    EXPECT_EQ(r->mishap, 0);
    EXPECT_EQ(r->collision_counter, 50);
    for (dBodyID b : r->bodies) {
        EXPECT_EQ(vlen2(vec_of(dBodyGetForce(b))), 0);
        EXPECT_EQ(vlen2(vec_of(dBodyGetTorque(b))), 0);
    }
    g_tick = 257;
    rider_dynamics_tick(r, 0);
    EXPECT_EQ(r->mishap, 1);
}

TEST_F(RideTest, CollisionCounterRunsDownByOne)
{
    Rider *r = add_rider(0, 0, 100, 100);
    static const struct {
        float from, to;
    } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {1.5f, 0.5f}, {-1.5f, -0.5f}, {192, 191}, {-640, -639}};
    for (const auto &c : cases) {
        r->collision_counter = c.from;
        rider_dynamics_tick(r, 1);
        EXPECT_EQ(r->collision_counter, c.to) << c.from;
        dJointGroupEmpty(g_contact_group);
    }
}

// The fork is a motor: target velocity 100 with the force limit F when the
// spring, air and damping push it open, 0 (a brake of |F|) when damping
// outweighs them; no force at full extension, full force from 1/32 of the
// travel.
TEST_F(RideTest, ForkActsAsAMotor)
{
    Rider *r = add_rider(0, 0, 100, 100);
    dJointID fork = r->joints[RIDER_JOINT_FORK];
    const float travel = r->model.fork_travel;
    Vec3f u = body_to_world(r->bodies[RIDER_BODY_FRAME], rider_steering_axis(r));
    auto force_at = [&](float p, float v) {  // the fork's force as designed, before the fade
        float a = travel + r->fork_oil_level, x = clampf(-p, 0, travel);
        float air = (std::pow(a / (a - x), 1.4f) - 1) * 82.4616928f;
        return air + (r->fork_preload - p) * r->fork_spring_rate - v * (v >= 0 ? r->fork_rebound : r->fork_compression);
    };
    static const struct {
        float position, speed, fade;
    } cases[] = {{0, 0, 0}, {-1.0f / 64, 0, 0.5f}, {-0.2f, 0, 1}, {-0.2f, 40, 1}, {-0.2f, -3, 1}};
    const Vec3f extended[2] = {body_pos(r->bodies[RIDER_BODY_FORK_LOWER]), body_pos(r->bodies[RIDER_BODY_FRONT_WHEEL])};
    for (const auto &c : cases) {
        const float expected = force_at(c.position, c.speed) * c.fade;
        for (int k = 0; k < 2; k++) {
            dBodyID b = r->bodies[k == 0 ? RIDER_BODY_FORK_LOWER : RIDER_BODY_FRONT_WHEEL];
            Vec3f at = extended[k] - u * c.position;  // a negative position: the lower leg up the axis
            physics_body_set_position(b, at.x, at.y, at.z);
            Vec3f v = u * -c.speed;  // the lower leg moving down: the fork extending
            physics_body_set_linear_vel(b, v.x, v.y, v.z);
        }
        ASSERT_NEAR(dJointGetSliderPosition(fork), c.position, 1e-5) << c.position;
        ASSERT_NEAR(dJointGetSliderPositionRate(fork), c.speed, 1e-4) << c.speed;
        rider_dynamics_tick(r, 1);
        EXPECT_EQ(dJointGetSliderParam(fork, dParamVel), expected >= 0 ? 100 : 0) << c.position << " " << c.speed;
        EXPECT_NEAR(dJointGetSliderParam(fork, dParamFMax), std::fabs(expected), 1e-3f * (1 + std::fabs(expected)))
            << c.position << " " << c.speed;
        dJointGroupEmpty(g_contact_group);
    }
}

// Antilock: a front brake at 1 exerts nothing while its contact slides
// faster than 2 ft/s, and its full torque again when it slows.
TEST_F(RideTest, AntilockReleasesASlidingWheel)
{
    Rider *r = add_rider(0, 0, 100, 100);
    ASSERT_TRUE(r->options & RIDER_OPT_FRONT_ANTILOCK);  // front antilock is on for a new rider
    static const struct {
        float slide, torque;
    } cases[] = {{3, 0}, {1, 250}, {2, 250}};
    for (const auto &c : cases) {
        r->front_brake = 1;
        r->front_wheel.contact.depth = 0.1f;
        r->rear_wheel.contact.depth = 0.1f;
        r->front_wheel.contact.velocity[0] = 0, r->front_wheel.contact.velocity[1] = 0;
        r->front_wheel.contact.velocity[2] = c.slide;
        rider_dynamics_tick(r, 1);
        EXPECT_EQ(dJointGetHingeParam(r->joints[RIDER_JOINT_FRONT_AXLE], dParamFMax), c.torque) << c.slide;
        EXPECT_EQ(dJointGetHingeParam(r->joints[RIDER_JOINT_FRONT_AXLE], dParamVel), 0);
        EXPECT_EQ(r->front_brake, 1);  // the control itself is the rider's
        dJointGroupEmpty(g_contact_group);
    }
}

// Backing up after the start: the bike walks backwards in pulses, at up
// to 4 ft/s.
TEST_F(RideTest, BackUpWalksTheBikeBackwards)
{
    Rider *r = add_rider(0, 0, 100, 100);
    ticks(128);
    const Vec3f start = body_pos(r->bodies[RIDER_BODY_FRAME]);
    rider_set_back_up(r, 1);
    float fastest = 0;
    for (int i = 0; i < 512; i++) {
        ticks(1);
        fastest = std::max(fastest, frame_speed(r));
    }
    const Vec3f moved = body_pos(r->bodies[RIDER_BODY_FRAME]) - start;
    EXPECT_GT(moved.z, 2.0f);  // backwards is +z for a bike facing -z
    EXPECT_LT(moved.z, 4 * 4.0f);
    EXPECT_LT(fastest, 4.5f);
    EXPECT_LT(std::fabs(roll_of(r)), 0.1f);
}
