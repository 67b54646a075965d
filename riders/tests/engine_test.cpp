// The engine and drivetrain: the torque curves, free revving, the clutch
// and its wind-up, the gear ratios at the rear wheel, automatic shifting,
// and a crank angle that stays bounded whatever it is handed.
#include "riders/tests/riders_fixture.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "state/physics.h"
#include "state/race.h"

#include <cmath>
#include <limits>

static constexpr float RPM_PER_RAD_S = 9.549296f;

class EngineTest : public OneRiderTest {
  protected:
    void set_rpm(float rpm) { rider->engine_speed = rpm / RPM_PER_RAD_S; }
    // Rear wheel torque about its axle, as the drivetrain added it this tick.
    double rear_wheel_torque_x() { return dBodyGetTorque(rider->bodies[RIDER_BODY_REAR_WHEEL])[0]; }
};

// Where the throttle-blended curve first falls through zero (rpm); the
// engine revving freely must settle there.
static float free_rev_rpm(const BikeModel &m, float throttle)
{
    auto at = [&](int i) { return m.torque_closed[i] + (m.torque_open[i] - m.torque_closed[i]) * throttle; };
    for (int i = 0; i + 1 < BIKE_CURVE_POINTS; i++)
        if (at(i) > 0 && at(i + 1) <= 0)
            return 500 * (float(i) + at(i) / (at(i) - at(i + 1)));
    return -1;
}

// Row 0's written-out curves at their check points, and an engine
// speed that is not a number reading the first entries rather than
// indexing out of the table.
TEST_F(EngineTest, TorqueCurvesBlendByThrottle)
{
    static const struct {
        float rpm, throttle, torque;
    } cases[] = {
        {0, 0, 2},        {0, 0.5f, 3.5f},     {0, 1, 5},          // entry 0: closed 2, open 5
        {250, 0.5f, 3.5f},                                          // half-way between two equal entries
        {7000, 0, -6},    {7000, 0.5f, 12.5f}, {7000, 1, 31},      // entry 14
        {7250, 1, 30.95f},                                          // between 31 and 30.9
        {1250, 0, 0.5f},                                            // between 1 and 0
        {24500, 0, -23},  {24500, 1, -34},     {90000, 0.5f, -28.5f},  // last entries, and beyond
        {-3000, 1, 5},                                              // turning backwards: entry 0
    };
    for (const auto &c : cases) {
        set_rpm(c.rpm);
        rider->throttle = c.throttle;
        EXPECT_NEAR(bike_engine_torque(rider), c.torque, 1e-4f) << c.rpm << " rpm, throttle " << c.throttle;
    }
    rider->throttle = 1;
    rider->engine_speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), 5);
    rider->engine_speed = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), -34);
    set_rpm(12000);
    EXPECT_NEAR(rider_get_engine_rpm(rider), 12000, 0.01f);
}

// The stop-wheelies drive cut takes away only a driving torque, only while
// the bike stands on its rear wheel and its nose is not already dropping.
TEST_F(EngineTest, StopWheeliesCutsDriveOnTheRearWheel)
{
    dBodyID frame = rider->bodies[RIDER_BODY_FRAME];
    rider->options |= RIDER_OPT_WHEELIE_CUT_DRIVE;
    rider->throttle = 1;
    set_rpm(7000);  // 31 ft-lbf
    rider->rear_wheel.contact.depth = 0.1f;
    rider->front_wheel.contact.depth = 0;
    EXPECT_EQ(bike_engine_torque(rider), 0);
    dBodySetAngularVel(frame, 0.5, 0, 0);  // rising further
    EXPECT_EQ(bike_engine_torque(rider), 0);
    dBodySetAngularVel(frame, -0.05, 0, 0);  // nose dropping faster than 1/32 rad/s
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), 31);
    dBodySetAngularVel(frame, 0, 0, 0);
    rider->front_wheel.contact.depth = 0.05f;  // front down again
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), 31);
    rider->front_wheel.contact.depth = 0;
    rider->rear_wheel.contact.depth = 0;  // both wheels in the air
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), 31);
    rider->rear_wheel.contact.depth = 0.1f;
    rider->throttle = 0;  // engine braking passes
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), -6);
    rider->options &= uint8_t(~RIDER_OPT_WHEELIE_CUT_DRIVE);
    rider->throttle = 1;
    EXPECT_FLOAT_EQ(bike_engine_torque(rider), 31);
}

// With the clutch lever pulled the engine alone settles where its curve
// crosses zero: 1500 rpm closed and 12000 rpm open on row 0, and each row
// at its own crossings (which also shows the integration is stable for
// every engine in the table).
TEST_F(EngineTest, FreeRevSettlesAtTheCurvesZeroCrossing)
{
    for (int row = 0; row < BIKE_MODEL_COUNT; row++) {
        rider->model = *g_bike_models[row];
        rider->engine_inertia = g_bike_models[row]->engine_inertia;
        rider->clutch = 0;
        for (float throttle : {0.0f, 1.0f}) {
            const float expected = free_rev_rpm(rider->model, throttle);
            ASSERT_GT(expected, 0) << g_bike_models[row]->name;
            if (row == 0) {
                EXPECT_NEAR(expected, throttle == 0 ? 1500 : 12000, 1);
            }
            rider->throttle = throttle;
            rider->engine_speed = 0;
            for (int tick = 0; tick < 10 * 128; tick++)
                rider_drivetrain_step(rider);
            EXPECT_NEAR(rider_get_engine_rpm(rider), expected, throttle == 0 ? 50 : 100)
                << g_bike_models[row]->name << " throttle " << throttle;
            EXPECT_EQ(rear_wheel_torque_x(), 0);  // nothing passed the open clutch
        }
    }
}

// The clutch cases: a wind-up of 2 rad snaps the crank to pi/4
// ahead of the wheel and drives the wheel forward (and the frame nose-up);
// an open clutch lets the crank follow the wheel and passes nothing; a
// coupling torque of 2e6 is limited to 1e6.
TEST_F(EngineTest, ClutchWindUpAndLimits)
{
    const float n = rider_overall_ratio(rider);
    ASSERT_NEAR(n, 1.8f * 2.73913f * 48 / 13, 1e-3f);
    rider->auto_clutch_rpms = 0;
    rider->throttle = 0;
    static const struct {
        float clutch, stiffness, crank_after, wheel_torque;  // torque about the wheel's x axis
    } cases[] = {
        // Tc = 0.75 x slip (clamped to 500) + 7500 x 2; c = 1.
        {1, 7500, 0.7853982f, -(500 + 15000)},
        // c = 0: no torque, the crank carried to the wheel.
        {0, 7500, 0, 0},
        // c = 0.5: slack pi/8, torque c^2 Tc.
        {0.5f, 7500, 0.3926991f, -0.25f * (500 + 15000)},
        {1, 1000000, 0.7853982f, -1000000},
    };
    for (const auto &c : cases) {
        rider_clear_accumulators(rider);
        rider->model.clutch_stiffness = c.stiffness;
        rider->clutch = c.clutch;
        rider->crank_angle = 2;
        set_rpm(8000);
        const float before = rider->engine_speed;
        const float te = bike_engine_torque(rider);
        rider_drivetrain_step(rider);
        const float t = -c.wheel_torque;
        EXPECT_NEAR(rear_wheel_torque_x(), c.wheel_torque, 1e-3 * std::fabs(c.wheel_torque) + 1e-6) << c.clutch;
        EXPECT_NEAR(dBodyGetTorque(rider->bodies[RIDER_BODY_FRAME])[0], t, 1e-3 * t + 1e-6);
        const float speed = before + float(TICK_DT) * (te - t / n) / rider->engine_inertia;
        EXPECT_NEAR(rider->engine_speed, speed, 1e-3f * std::fabs(speed));
        EXPECT_NEAR(rider->crank_angle, rider_wrap_angle(c.crank_after + float(TICK_DT) * speed / n), 1e-4f)
            << c.clutch;
    }
}

// The automatic clutch opens below auto_clutch_rpms, closes over the next
// 2000 rpm, and stays shut when the wheel drives the engine.
TEST_F(EngineTest, AutomaticClutch)
{
    rider->clutch = 1;
    rider->throttle = 0;
    rider->auto_clutch_rpms = 5000;
    static const struct {
        float rpm, crank, share;  // share of the full (clutch 1) torque
    } cases[] = {
        {4000, 0.1f, 0},       {5000, 0.1f, 0},         {6000, 0.1f, 0.25f},  // c = 0.5 at 6000
        {7500, 0.1f, 1},       {6000, -0.1f, 1},         // engine braking: shut
    };
    for (const auto &c : cases) {
        rider_clear_accumulators(rider);
        set_rpm(c.rpm);
        rider->crank_angle = c.crank;
        const float tc = std::fmax(-500.0f, std::fmin(500.0f, rider->engine_speed * 0.75f)) + 7500 * c.crank;
        rider_drivetrain_step(rider);
        EXPECT_NEAR(rear_wheel_torque_x(), -c.share * tc, 1e-2) << c.rpm << " " << c.crank;
    }
}

// On a dynamometer (frame held, no gravity, the rear brake as a constant
// load L): at full throttle in each gear the engine settles where its
// torque times the overall ratio equals the load, and the crank turns
// with the wheel at that ratio.
TEST_F(EngineTest, RearWheelTorqueFollowsTheGearRatios)
{
    dWorldSetGravity(g_physics_world, 0, 0, 0);
    dJointID hold = dJointCreateFixed(g_physics_world, nullptr);
    dJointAttach(hold, rider->bodies[RIDER_BODY_FRAME], nullptr);
    dJointSetFixed(hold);
    const double load = 150;
    dJointID axle = rider->joints[RIDER_JOINT_REAR_AXLE];
    rider->throttle = 1;
    rider->clutch = 1;
    for (int gear = 0; gear < 5; gear++) {
        rider->gear = gear;
        const float n = rider_overall_ratio(rider);
        set_rpm(8000);
        rider->crank_angle = float(dJointGetHingeAngle(axle));
        dBodySetAngularVel(rider->bodies[RIDER_BODY_REAR_WHEEL], -rider->engine_speed / n, 0, 0);
        double torque_sum = 0, engine_sum = 0, rpm_sum = 0, ratio_sum = 0;
        const int settle = 4 * 128, measure = 128;
        for (int tick = 0; tick < settle + measure; tick++) {
            physics_joint_set_param(axle, dParamVel, 0);
            physics_joint_set_param(axle, dParamFMax, load);
            const float te = bike_engine_torque(rider);
            rider_drivetrain_step(rider);
            if (tick >= settle) {
                torque_sum += -rear_wheel_torque_x();
                engine_sum += te;
                rpm_sum += rider_get_engine_rpm(rider);
                ratio_sum += rider->engine_speed / dJointGetHingeAngleRate(axle);
            }
            dWorldStep(g_physics_world, TICK_DT);
            dJointGroupEmpty(g_contact_group);
        }
        const double torque = torque_sum / measure, engine = engine_sum / measure;
        EXPECT_NEAR(torque, load, 0.02 * load) << "gear " << gear + 1;
        EXPECT_NEAR(engine * n, load, 0.03 * load) << "gear " << gear + 1;
        EXPECT_NEAR(ratio_sum / measure, n, 0.01 * n) << "gear " << gear + 1;
        // On the falling side of the full-throttle curve, above the peak.
        EXPECT_GT(rpm_sum / measure, 8500) << "gear " << gear + 1;
        EXPECT_LT(rpm_sum / measure, 12000) << "gear " << gear + 1;
    }
    dJointDestroy(hold);
}

// Crank angles of every kind come back inside [-pi, pi] and in one step
// (a NaN, an infinity or a float too large to move by 2 pi never loop).
TEST_F(EngineTest, CrankWrapStaysBounded)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    static const float inputs[] = {0, 3.1415927f, -3.1415927f, 4, -4, 7, 100, -999, 1001, 123456.7f, 1e8f, -1e8f,
                                   3e38f, -3e38f};
    for (float a : inputs) {
        const float w = rider_wrap_angle(a);
        EXPECT_GE(w, -3.1415927f) << a;
        EXPECT_LE(w, 3.1415927f) << a;
        if (std::fabs(a) < 1e6f) {  // the same angle, in turns of the single-precision 2 pi
            const double turn = double(2 * 3.1415927f), same = std::remainder(double(a), turn);
            EXPECT_NEAR(std::cos(w), std::cos(same), 1e-4) << a;
            EXPECT_NEAR(std::sin(w), std::sin(same), 1e-4) << a;
        }
    }
    for (float a : {nan, inf, -inf})
        EXPECT_EQ(rider_wrap_angle(a), 0) << a;

    // The same through the drivetrain, with broken states handed in.
    rider->clutch = 1;
    rider->throttle = 1;
    const float crank[] = {nan, inf, -inf, 3e38f, 1e8f};
    const float speed[] = {0, 1e30f, -inf, nan, 3e38f};
    for (float c : crank)
        for (float s : speed) {
            rider->crank_angle = c;
            rider->engine_speed = s;
            rider_drivetrain_step(rider);
            EXPECT_TRUE(std::isfinite(rider->crank_angle)) << c << " " << s;
            EXPECT_LE(std::fabs(rider->crank_angle), 3.1415927f) << c << " " << s;
            EXPECT_TRUE(std::isfinite(rider->engine_speed)) << c << " " << s;
        }
    for (int i = 0; i < 3; i++) {
        const dReal *t = dBodyGetTorque(rider->bodies[RIDER_BODY_REAR_WHEEL]);
        EXPECT_TRUE(std::isfinite(t[i]));
    }
}

// A missing gear passes nothing and divides by nothing.
TEST_F(EngineTest, MissingGearRunsFree)
{
    rider->gear = 5;  // row 0 is a five-speed
    ASSERT_LE(rider->model.gear_ratios[5], 0);
    EXPECT_EQ(rider_overall_ratio(rider), 0);
    rider->clutch = 1;
    rider->throttle = 1;
    set_rpm(7000);
    rider->crank_angle = 1;
    rider_drivetrain_step(rider);
    EXPECT_EQ(rear_wheel_torque_x(), 0);
    EXPECT_FLOAT_EQ(rider->crank_angle, float(dJointGetHingeAngle(rider->joints[RIDER_JOINT_REAR_AXLE])));
    EXPECT_GT(rider_get_engine_rpm(rider), 7000);
    rider->gear = 99;  // out of range counts as missing
    EXPECT_EQ(rider_overall_ratio(rider), 0);
}

// Automatic shifting: only on every 32nd tick with the rear loaded; one
// gear up or down by the wheel's implied engine speed, or with the tyre
// spinning by the revs and the ground speed; never into a missing gear.
TEST_F(EngineTest, AutomaticShifting)
{
    dJointID swingarm = rider->joints[RIDER_JOINT_SWINGARM];
    // Load the rear suspension: turn the swingarm down about its pivot.
    dBodyID arm = rider->bodies[RIDER_BODY_SWINGARM];
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, -0.05);
    dBodySetRotation(arm, turn);
    ASSERT_LT(dJointGetHingeAngle(swingarm), -0.01);
    dBodyID wheel = rider->bodies[RIDER_BODY_REAR_WHEEL];
    const float rate_per_rpm = 1 / RPM_PER_RAD_S;  // rad/s of wheel per rpm of engine, divided by N below
    auto roll_wheel_at_engine_rpm = [&](float rpm) {
        const float n = rider->model.gear_ratios[rider->gear] * rider->model.primary_ratio * rider->final_ratio;
        dBodySetAngularVel(wheel, -rpm * rate_per_rpm / n, 0, 0);  // rolling forward: spin about -x
    };
    rider->options |= RIDER_OPT_AUTO_SHIFT;
    static const struct {
        int tick, gear_before;
        float implied_rpm;
        int gear_after;
    } cases[] = {
        {0, 2, 11000, 3},  {32, 2, 5000, 1}, {64, 2, 8000, 2},  // up, down, stay
        {5, 2, 11000, 2},                                       // not a 32nd tick
        {0, 0, 2000, 0},                                        // no gear below first
        {0, 4, 11000, 4},                                       // sixth is missing
    };
    for (const auto &c : cases) {
        g_tick = c.tick;
        rider->gear = c.gear_before;
        roll_wheel_at_engine_rpm(c.implied_rpm);
        rider_auto_shift(rider);
        EXPECT_EQ(rider->gear, c.gear_after) << c.tick << " " << c.gear_before << " " << c.implied_rpm;
    }
    g_tick = 0;
    // A rear tyre spinning on the ground is not judged by its own speed:
    // the revs and the ground speed (the hub's forward speed as if it
    // rolled) judge the up-shift, at the limiter once the ground speed holds
    // the down-shift speed in this gear; it never shifts down. One in the
    // air is judged by the wheel.
    const float radius = rider->rear_wheel.rim_radius + rider->rear_wheel.tyre_radius;
    auto ground_at_rpm = [&](float rpm) {
        const float n = rider->model.gear_ratios[rider->gear] * rider->model.primary_ratio * rider->final_ratio;
        dBodySetLinearVel(wheel, 0, 0, -rpm * rate_per_rpm * radius / n);
    };
    static const struct {
        float engine_rpm, ground_rpm;
        int gear_after;
    } spinning[] = {
        {11000, 0, 2},      // spinning at a standstill: held, not climbing through the gears
        {11000, 7000, 3},   // at the limiter, the ground speed filling the gear: up
        {9000, 7000, 2},    // below the up-shift speed: held
        {5000, 3000, 2},    // bogging and slow: held, never down while it spins
    };
    for (const auto &c : spinning) {
        rider->gear = 2;
        roll_wheel_at_engine_rpm(c.engine_rpm);
        rider->engine_speed = c.engine_rpm / RPM_PER_RAD_S;
        ground_at_rpm(c.ground_rpm);
        rider->rear_wheel.contact.depth = 0.1f;
        rider->rear_wheel.contact.velocity[2] = 2.5f;
        rider_auto_shift(rider);
        EXPECT_EQ(rider->gear, c.gear_after) << c.engine_rpm << " " << c.ground_rpm;
    }
    rider->gear = 2;
    roll_wheel_at_engine_rpm(11000);
    ground_at_rpm(0);
    rider->rear_wheel.contact.depth = 0;
    rider_auto_shift(rider);
    EXPECT_EQ(rider->gear, 3);
    // Nor with the option off, or the rear suspension unloaded.
    rider->gear = 2;
    rider->options &= uint8_t(~RIDER_OPT_AUTO_SHIFT);
    rider_auto_shift(rider);
    EXPECT_EQ(rider->gear, 2);
    rider->options |= RIDER_OPT_AUTO_SHIFT;
    dRSetIdentity(turn);
    dBodySetRotation(arm, turn);
    rider_auto_shift(rider);
    EXPECT_EQ(rider->gear, 2);
}
