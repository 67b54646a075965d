// Steering and balance on a posed rider (bodies set by hand, no world step):
// the servo's dead bands, the slip angle, the steering torque in its
// branches, the lock fraction where its span is 0, and the dab's righting
// force and auto align.
#include "riders/tests/ride_fixture.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_state.h"

#include <gtest/gtest.h>

#include <cmath>

class SteeringTest : public RideTest {
  protected:
    Rider *r = nullptr;
    void SetUp() override
    {
        RideTest::SetUp();
        r = add_rider(0, 0, 100, 100);
        rider_clear_accumulators(r);
    }
    // Rolling forward at speed ft/s, front wheel on the ground (as the
    // collision pass would leave it), rolling left at roll_rate rad/s.
    void pose_rolling(float speed, float roll_rate)
    {
        set_rolling(r, {0, 0, -speed});
        physics_body_set_angular_vel(r->bodies[RIDER_BODY_FRAME], 0, 0, roll_rate);
        r->front_wheel.contact.depth = r->rear_wheel.contact.depth = 0.1f;
    }
    // The frame's own x axis force and the world y force applied to it.
    Vec3f frame_force() const { return vec_of(dBodyGetForce(r->bodies[RIDER_BODY_FRAME])); }
};

// The amotors the dynamics made on body this tick (in the contact group).
static int motors_on(dBodyID body, dJointID *first)
{
    int n = 0;
    for (int i = 0; i < dBodyGetNumJoints(body); i++) {
        dJointID j = dBodyGetJoint(body, i);
        if (dJointGetType(j) == dJointTypeAMotor) {
            if (n++ == 0 && first)
                *first = j;
        }
    }
    return n;
}

// The servo's soft dead bands: the angle error shrinks by 1/32 and the rate
// error by 1/2400 towards 0; the result is half the gained error, at most 2/3.
TEST_F(SteeringTest, ServoDeadBandsAndLimit)
{
    static const struct {
        float target, expected;
    } cases[] = {
        {0.02f, 0},                                              // inside the angle band
        {-0.03f, 0},
        {0.1f, 0.5f * (8 * (0.1f - 0.03125f) - 0.00041666668f)},  // 0.2748
        {-0.1f, -0.5f * (8 * (0.1f - 0.03125f) - 0.00041666668f)},
        {0.2f, 0.6666667f},                                      // 8 x 0.169 / 2 is beyond the limit
        {1.0f, 0.6666667f},                                      // the angle error itself is held to 0.25
    };
    for (const auto &c : cases)
        EXPECT_NEAR(rider_steering_servo(r, c.target), c.expected, 1e-5f) << c.target;
}

// Below 1 ft/s the slip angle is 0; a wheel drifting to the right of where
// it points gives a negative angle (the steering change that follows it).
TEST_F(SteeringTest, SlipAngle)
{
    set_rolling(r, {0, 0, -0.9f});
    EXPECT_EQ(rider_front_slip_angle(r), 0);
    set_rolling(r, {0, 0, -20});
    EXPECT_NEAR(rider_front_slip_angle(r), 0, 1e-5f);
    set_rolling(r, {2, 0, -20});
    Vec3f u = rider_steering_axis(r);
    float along = 20 * u.y;  // the speed along the wheel's rolling direction in the bike's plane
    EXPECT_NEAR(rider_front_slip_angle(r), -std::atan2(2.0f, along), 1e-4f);
}

// The branches of the steering torque, with numbers worked by hand: rolling at
// 20 ft/s, rolling left at 0.2 rad/s, upright; roll damping 60, so the
// stabilising torque is 12 and the applied torque 1.5 times the sum.
TEST_F(SteeringTest, SteeringTorqueBranches)
{
    struct Case {
        const char *what;
        float steer, counter, roll_rate, expected;
    };
    static const Case cases[] = {
        {"stabilising only", 0, 0, 0.2f, 18},
        {"direct steering adds the command", 0.5f, 0, 0.2f, 1.5f * (12 + 37.5f)},
        {"counter 100: the limit 95.8 leaves it", 0, 100, 0.2f, 18},
        {"counter 192: no stabilisation", 0.5f, 192, 0.2f, 1.5f * 37.5f},
        {"counter 224: half reversed", 0, 224, 0.2f, -9},
        {"counter 256: fully reversed", 0, 256, 0.2f, -18},
        {"limited to max_steering_force", 0, 0, 10, 400},
        {"and on the other side", 0, 0, -10, -400},
    };
    for (const Case &c : cases) {
        rider_clear_accumulators(r);
        pose_rolling(20, c.roll_rate);
        r->steer = c.steer;
        r->collision_counter = c.counter;
        rider_steering_control(r);
        EXPECT_NEAR(applied_steering_torque(r), c.expected, 0.02f) << c.what;
    }
}

TEST_F(SteeringTest, NoSteeringWhileCrashed)
{
    pose_rolling(20, 0.2f);
    r->steer = 1;
    r->lock_fraction = 0.5f;
    r->crash_timer = 300;
    rider_steering_control(r);
    EXPECT_EQ(applied_steering_torque(r), 0);
    EXPECT_EQ(r->lock_fraction, 0);
}

// With the front wheel off the ground the fork is centred by -50 alpha; the
// command counts only with air steering (options bit 0) on.
TEST_F(SteeringTest, AirborneForkIsCentred)
{
    turn_fork(r, 0.3f);
    ASSERT_NEAR(dJointGetHingeAngle(r->joints[RIDER_JOINT_STEERING]), 0.3, 1e-4);
    r->front_wheel.contact.depth = 0;
    r->steer = 0.5f;
    r->options &= uint8_t(~RIDER_OPT_AIR_STEERING);
    rider_steering_control(r);
    EXPECT_NEAR(applied_steering_torque(r), -75 * 0.3f, 0.01f);
    EXPECT_EQ(r->land_damping, r->land_damping_factor);

    rider_clear_accumulators(r);
    r->options |= RIDER_OPT_AIR_STEERING;
    rider_steering_control(r);
    EXPECT_NEAR(applied_steering_torque(r), 1.5f * (-50 * 0.3f + 37.5f), 0.01f);

    rider_clear_accumulators(r);
    r->max_steering_force = 10;
    r->options &= uint8_t(~RIDER_OPT_AIR_STEERING);
    rider_steering_control(r);
    EXPECT_NEAR(applied_steering_torque(r), -10, 0.01f);
}

// Slow damping factor 2 doubles the roll damping and the leveling at a
// standstill (the front wheel spinning on the spot) and leaves them at
// slow_damping_speed.
TEST_F(SteeringTest, SlowDampingScalesAtAStandstill)
{
    r->slow_damping_speed = 40;
    r->slow_damping_factor = 2;
    pose_rolling(0, 0.2f);
    physics_body_set_angular_vel(r->bodies[RIDER_BODY_FRONT_WHEEL], -20, 0, 0);  // spinning, the bike still
    rider_steering_control(r);
    EXPECT_NEAR(applied_steering_torque(r), 36, 0.05f);

    rider_clear_accumulators(r);
    pose_rolling(40, 0.2f);
    rider_steering_control(r);
    EXPECT_NEAR(applied_steering_torque(r), 18, 0.05f);
}

// A restricted lock of 0 at speed closes the lock to 0, so the lock
// fraction's span is 0: it stays finite, and takes the clamp of the signed
// infinity (0 or 1) as the unguarded quotient would wherever that is finite.
TEST_F(SteeringTest, LockFractionWithAZeroLock)
{
    r->restricted_lock_angle = 0;
    static const struct {
        float drift_x, expected;
    } cases[] = {{0, 0}, {-3, 0}, {3, 1}};
    for (const auto &c : cases) {
        rider_clear_accumulators(r);
        pose_rolling(60, 0);
        set_rolling(r, {c.drift_x, 0, -60});
        rider_steering_control(r);
        EXPECT_TRUE(std::isfinite(r->lock_fraction));
        EXPECT_EQ(r->lock_fraction, c.expected) << c.drift_x;
        EXPECT_TRUE(std::isfinite(applied_steering_torque(r)));
    }
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// The lean limit's branches in their order: a dab speed of 15 ft/s (the
// setter allows 7) never divides by its zero span.
TEST_F(SteeringTest, LeanLimitBranches)
{
    r->max_dab_speed = 15;
    r->roll_limit_angle = PI_F / 4;
    EXPECT_EQ(rider_lean_limit(r, 0, 4), 0);
    EXPECT_EQ(rider_lean_limit(r, 225, 4), 2 * PI_F);
    EXPECT_EQ(rider_lean_limit(r, 300, 32), 2 * PI_F);
    r->max_dab_speed = 30;
    EXPECT_NEAR(rider_lean_limit(r, 900.0f * 0.5f, 4), (2 * PI_F - PI_F / 4) * (225.0f / 675) + PI_F / 4, 1e-5f);
    float u = 1 - 100.0f / 900;
    EXPECT_NEAR(rider_lean_limit(r, 100, 4), (1 - u * u * u * u) * PI_F / 4, 1e-6f);
}

// A crashed rider's dab only lowers the feet; a dabbing rider leaning left
// at a standstill is pushed right, 4 ft up the frame (F = 400 along the
// frame's x axis, an eighth of it upwards).
TEST_F(SteeringTest, DabRightingForce)
{
    r->crash_timer = 100;
    r->sit_dab = 1;
    r->fall_blend = 0;
    rider_dab(r);
    EXPECT_NEAR(r->fall_blend, 8 * TICK_DT, 1e-6);
    EXPECT_EQ(vlen2(frame_force()), 0);

    r->crash_timer = 0;
    r->front_wheel.contact.depth = r->rear_wheel.contact.depth = 0.1f;
    rider_rotate(r, 0, 0, 1, 0.3f);  // leaning left
    ASSERT_NEAR(roll_of(r), 0.3f, 1e-4f);
    rider_dab(r);
    Vec3f f = frame_force();
    Vec3f x = body_axis(r->bodies[RIDER_BODY_FRAME], 0);
    EXPECT_NEAR(vdot(f, x) - 50 * x.y, 400, 0.5f);  // the frame-x force, less the world-up part along x
    EXPECT_NEAR(f.y - 400 * x.y, 50, 0.5f);
    Vec3f t = body_from_world(r->bodies[RIDER_BODY_FRAME], vec_of(dBodyGetTorque(r->bodies[RIDER_BODY_FRAME])));
    EXPECT_LT(t.z, -1000);  // rolls it back towards upright

    // Already rolling back faster than pi/8: no push.
    rider_clear_accumulators(r);
    physics_body_set_angular_vel(r->bodies[RIDER_BODY_FRAME], 0, 0, -1);
    rider_dab(r);
    EXPECT_EQ(vlen2(frame_force()), 0);
}

// Auto align turns the bike about the world vertical: with the target
// straight behind, at the full force limit (320 x total mass) and with both
// touching wheels lifted by the bike's weight; with it just ahead and to
// the right, a clockwise turn with the limit scaled by the side offset.
TEST_F(SteeringTest, AutoAlign)
{
    r->front_wheel.contact.depth = r->rear_wheel.contact.depth = 0.1f;
    Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
    EXPECT_EQ(rider_auto_align(r, p + Vec3f{0, 0, 20}, PI_F / 2), 1);
    dJointID m = nullptr;
    ASSERT_EQ(motors_on(r->bodies[RIDER_BODY_FRAME], &m), 1);
    dVector3 axis;
    dJointGetAMotorAxis(m, 0, axis);
    EXPECT_NEAR(axis[1], 1, 1e-9);
    EXPECT_NEAR(std::fabs(dJointGetAMotorParam(m, dParamVel)), PI_F / 2, 1e-5);
    EXPECT_NEAR(dJointGetAMotorParam(m, dParamFMax), 320 * r->total_mass, 1e-2);
    for (int w : {RIDER_BODY_FRONT_WHEEL, RIDER_BODY_REAR_WHEEL})
        EXPECT_NEAR(dBodyGetForce(r->bodies[w])[1], 32 * r->total_mass, 1e-3) << w;
    dJointGroupEmpty(g_contact_group);

    rider_clear_accumulators(r);
    EXPECT_EQ(rider_auto_align(r, p + Vec3f{1, 0, -20}, PI_F), 0);
    ASSERT_EQ(motors_on(r->bodies[RIDER_BODY_FRAME], &m), 1);
    EXPECT_NEAR(dJointGetAMotorParam(m, dParamVel), -PI_F, 1e-5);  // clockwise, towards the right
    EXPECT_NEAR(dJointGetAMotorParam(m, dParamFMax), 320 * r->total_mass * (1 / 5.0f), 1e-2);
    EXPECT_EQ(dBodyGetForce(r->bodies[RIDER_BODY_FRONT_WHEEL])[1], 0);
}

// Arcade steering leans the bike with a motor about its own backward axis
// (limit 1000) and drags a point 20 ft behind it against its motion.
TEST_F(SteeringTest, ArcadeLeanMotorAndTailDrag)
{
    set_rolling(r, {0, 0, -20});
    r->steer = 1;  // lean target -pi/4: roll 0 is above it, so the rate is negative
    rider_arcade_steering(r);
    dJointID m = nullptr;
    ASSERT_EQ(motors_on(r->bodies[RIDER_BODY_FRAME], &m), 1);
    EXPECT_NEAR(dJointGetAMotorParam(m, dParamFMax), 1000, 1e-9);
    float f = clamp01((r->roll_damping - 40) * 0.025f);
    EXPECT_NEAR(dJointGetAMotorParam(m, dParamVel), -(1.5f - 0.5f * f) * 16 * 0.0625f, 1e-5);
    // Moving straight, the tail point moves with the frame: drag 0.25 x 20 ft/s backwards.
    EXPECT_NEAR(dBodyGetForce(r->bodies[RIDER_BODY_FRAME])[2], 5, 1e-4);
}
