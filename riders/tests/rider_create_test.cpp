// Rider creation: every bike row builds its seven bodies and six joints as
// laid out, with the masses of the mass models; creating and freeing leaves
// nothing behind; the record's plain parts; the shared helpers.
#include "riders/tests/riders_fixture.h"
#include "riders/physics.h"
#include "state/physics.h"
#include "state/race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

struct JointLayout {
    int type, first, second;
};
static const JointLayout JOINTS[RIDER_JOINT_COUNT] = {
    {dJointTypeHinge, RIDER_BODY_FORK_LOWER, RIDER_BODY_FRONT_WHEEL},
    {dJointTypeHinge, RIDER_BODY_SWINGARM, RIDER_BODY_REAR_WHEEL},
    {dJointTypeHinge, RIDER_BODY_FORK_UPPER, RIDER_BODY_FRAME},
    {dJointTypeSlider, RIDER_BODY_FORK_UPPER, RIDER_BODY_FORK_LOWER},
    {dJointTypeHinge, RIDER_BODY_SWINGARM, RIDER_BODY_FRAME},
    {dJointTypeHinge2, RIDER_BODY_RIDER, RIDER_BODY_FRAME},
};
// Joints on each body, in RiderBody order.
static const int JOINTS_PER_BODY[RIDER_BODY_COUNT] = {3, 1, 1, 2, 2, 2, 1};

static double body_mass(dBodyID b)
{
    dMass m;
    dBodyGetMass(b, &m);
    return m.mass;
}

static void expect_vec(const dReal *got, double x, double y, double z, double tol, const char *what)
{
    EXPECT_NEAR(got[0], x, tol) << what;
    EXPECT_NEAR(got[1], y, tol) << what;
    EXPECT_NEAR(got[2], z, tol) << what;
}

// Counts the physics library's live allocations.
static int64_t g_ode_live;
static void *counting_alloc(dsizeint size)
{
    g_ode_live++;
    return malloc(size);
}
static void *counting_realloc(void *p, dsizeint, dsizeint size)
{
    if (!p)
        g_ode_live++;
    return realloc(p, size);
}
static void counting_free(void *p, dsizeint)
{
    if (p)
        g_ode_live--;
    free(p);
}

// Every row, built headless: seven bodies in the world at their rest poses,
// six joints of the right kinds between the right bodies, usable masses,
// all seven stock shapes; and the bike holds together falling freely.
TEST_F(PhysicsTest, EveryRowBuildsSevenBodiesAndSixJoints)
{
    // With the built data every row finds its models and textures.
    ASSERT_TRUE(rvtest_install_built_archive());
    file_index_reset();
    for (int row = 0; row < BIKE_MODEL_COUNT; row++) {
        const BikeModel *m = g_bike_models[row];
        SCOPED_TRACE(m->name);
        int before = g_msg_head;
        Rider *r = rider_create(m->name, row, "7", nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(g_msg_head, before) << newest_message();
        EXPECT_STREQ(rider_get_model_name(r), m->name);
        EXPECT_EQ(memcmp(&r->model, m, sizeof *m), 0);
        int joints_seen = 0;
        double total = 0;
        for (int i = 0; i < RIDER_BODY_COUNT; i++) {
            dBodyID b = r->bodies[i];
            ASSERT_NE(b, nullptr);
            for (int k = 0; k < i; k++)
                EXPECT_NE(b, r->bodies[k]);
            EXPECT_EQ(dBodyGetWorld(b), g_physics_world);
            const float *rest = rider_rest_position(r, i);
            expect_vec(dBodyGetPosition(b), rest[0], rest[1], rest[2], 0, "rest position");
            EXPECT_EQ(dBodyGetQuaternion(b)[0], 1);
            EXPECT_EQ(dBodyGetNumJoints(b), JOINTS_PER_BODY[i]) << "body " << i;
            joints_seen += dBodyGetNumJoints(b);
            double mass = body_mass(b);
            EXPECT_TRUE(std::isfinite(mass) && mass > 0);
            total += mass;
        }
        EXPECT_EQ(joints_seen, 2 * RIDER_JOINT_COUNT);
        EXPECT_NEAR(r->total_mass, total, 1e-5);
        for (int j = 0; j < RIDER_JOINT_COUNT; j++) {
            dJointID joint = r->joints[j];
            ASSERT_NE(joint, nullptr);
            EXPECT_EQ(dJointGetType(joint), JOINTS[j].type) << "joint " << j;
            EXPECT_EQ(dJointGetBody(joint, 0), r->bodies[JOINTS[j].first]) << "joint " << j;
            EXPECT_EQ(dJointGetBody(joint, 1), r->bodies[JOINTS[j].second]) << "joint " << j;
            EXPECT_EQ((void *)dJointGetFeedback(joint), (void *)&r->feedback[j]);
        }
        Shape *shapes[] = {r->frame_shape, r->fork_upper_shape, r->fork_lower_shape, r->swingarm_shape,
                           r->front_wheel_shape, r->rear_wheel_shape, r->rider_shape};
        for (Shape *s : shapes)
            EXPECT_NE(s, nullptr);
        EXPECT_EQ(r->front_wheel.body, r->bodies[RIDER_BODY_FRONT_WHEEL]);
        EXPECT_EQ(r->rear_wheel.rim_radius, m->rear_rim_radius);

        // Falling freely for a quarter second, the joints carry nothing and
        // every body drops the same: y0 - g dt^2 n(n+1)/2 with the library's stepping.
        for (int tick = 0; tick < 32; tick++)
            dWorldStep(g_physics_world, TICK_DT);
        double drop = 32.0 * TICK_DT * TICK_DT * 32 * 33 / 2;
        for (int i = 0; i < RIDER_BODY_COUNT; i++) {
            const float *rest = rider_rest_position(r, i);
            expect_vec(dBodyGetPosition(r->bodies[i]), rest[0], rest[1] - drop, rest[2], 2e-3, "after falling");
        }
        rider_free(r);
    }
}

// The mass models of the first row, read back from the library, and the
// joints' anchors, axes, stops and sign conventions.
TEST_F(PhysicsTest, MassesAndJointsAsLaidOut)
{
    Rider *r = rider_create("crf450(2013)", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const double want[RIDER_BODY_COUNT] = {4.735 + 5.46875 * 2 / 3, 0.40625 + 0.15625, 0.46875 + 0.3125, 0.703125,
                                           0.703125, 2 * 0.5025, 5.46875 / 3};
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dMass m;
        dBodyGetMass(r->bodies[i], &m);
        EXPECT_NEAR(m.mass, want[i], 1e-5) << "body " << i;
        expect_vec(m.c, 0, 0, 0, 0, "centre of mass");
    }
    EXPECT_NEAR(r->total_mass, 13.959, 1e-3);
    for (int w : {RIDER_BODY_FRONT_WHEEL, RIDER_BODY_REAR_WHEEL}) {
        dMass m;
        dBodyGetMass(r->bodies[w], &m);
        EXPECT_GT(m.I[0], m.I[5]);  // a wheel spins easiest about its axle
        EXPECT_GT(m.I[0], m.I[10]);
        EXPECT_EQ(dBodyGetFiniteRotationMode(r->bodies[w]), 1);
    }
    EXPECT_EQ(dBodyGetFiniteRotationMode(r->bodies[RIDER_BODY_FRAME]), 0);

    dJointID steering = r->joints[RIDER_JOINT_STEERING], fork = r->joints[RIDER_JOINT_FORK];
    dJointID swingarm = r->joints[RIDER_JOINT_SWINGARM], rider = r->joints[RIDER_JOINT_RIDER];
    dVector3 v;
    dJointGetHingeAnchor(r->joints[RIDER_JOINT_FRONT_AXLE], v);
    expect_vec(v, 0, 1.09, 1.11, 1e-6, "front axle anchor");
    dJointGetHingeAnchor(swingarm, v);
    expect_vec(v, 0, 1.58, 4.17, 1e-6, "swingarm pivot");
    dJointGetHingeAxis(steering, v);
    double len = std::sqrt(1.13 * 1.13 + 0.57 * 0.57);
    expect_vec(v, 0, 1.13 / len, 0.57 / len, 1e-6, "steering axis");
    dJointGetSliderAxis(fork, v);
    expect_vec(v, 0, 1.13 / len, 0.57 / len, 1e-6, "fork axis");
    dJointGetHinge2Anchor(rider, v);
    expect_vec(v, 0, 4.5, -50, 1e-5, "rider anchor");
    dJointGetHinge2Axis1(rider, v);
    expect_vec(v, 0, M_SQRT1_2, M_SQRT1_2, 1e-6, "rider axis 1");
    dJointGetHinge2Axis2(rider, v);
    expect_vec(v, 1, 0, 0, 1e-6, "rider axis 2");
    EXPECT_NEAR(dJointGetHingeParam(steering, dParamLoStop), -M_PI / 4, 1e-9);
    EXPECT_NEAR(dJointGetHingeParam(steering, dParamHiStop), M_PI / 4, 1e-9);
    EXPECT_EQ(dJointGetSliderParam(fork, dParamLoStop), -1);
    EXPECT_EQ(dJointGetSliderParam(fork, dParamHiStop), 0);
    EXPECT_EQ(dJointGetSliderParam(fork, dParamBounce), 0);
    EXPECT_NEAR(dJointGetHingeParam(swingarm, dParamLoStop), -0.55, 1e-6);
    EXPECT_EQ(dJointGetHingeParam(swingarm, dParamHiStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(rider, dParamLoStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(rider, dParamHiStop), 0);
    EXPECT_EQ(dJointGetHingeAngle(steering), 0);
    EXPECT_EQ(dJointGetSliderPosition(fork), 0);
    EXPECT_EQ(dJointGetHingeAngle(swingarm), 0);

    // Compressing the fork 0.2 ft along its axis makes the slider position negative.
    dBodyID lower = r->bodies[RIDER_BODY_FORK_LOWER];
    dBodySetPosition(lower, 0, 1.77 + 0.2 * 1.13 / len, 1.59 + 0.2 * 0.57 / len);
    EXPECT_NEAR(dJointGetSliderPosition(fork), -0.2, 1e-6);
    // The swingarm turned so its axle rises (compression): a negative angle.
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, -0.1);
    dBodySetRotation(r->bodies[RIDER_BODY_SWINGARM], turn);
    EXPECT_NEAR(dJointGetHingeAngle(swingarm), -0.1, 1e-6);
    // The fork turned counterclockwise seen from above: a positive steering angle.
    dRFromAxisAndAngle(turn, 0, 1.13, 0.57, 0.1);
    dBodySetRotation(r->bodies[RIDER_BODY_FORK_UPPER], turn);
    EXPECT_NEAR(dJointGetHingeAngle(steering), 0.1, 1e-6);
    // Rolling forward (towards -z) at 10 ft/s: a positive wheel hinge rate.
    dBodySetAngularVel(r->bodies[RIDER_BODY_FRONT_WHEEL], -10 / 1.1666667, 0, 0);
    EXPECT_GT(dJointGetHingeAngleRate(r->joints[RIDER_JOINT_FRONT_AXLE]), 0);
    rider_free(r);
}

TEST_F(PhysicsTest, RecordFieldsAtCreation)
{
    static const struct {
        const char *number, *kept;
    } numbers[] = {{"12", "12"}, {"1234567890", "1234567"}, {"", ""}, {nullptr, ""}};
    for (const auto &n : numbers) {
        Rider *r = rider_create("kx125", 42, n.number, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(rider_get_number(r), n.kept);
        EXPECT_EQ(r->slot, 42);
        rider_free(r);
    }
    int before = g_msg_head;
    Rider *r = rider_create("xr125", 3, "9", "@gear-red-1.png", nullptr, nullptr, nullptr);
    EXPECT_NE(g_msg_head, before);
    EXPECT_STREQ(rider_get_model_name(r), "cr125");
    EXPECT_STREQ(rider_get_bike_class(r), "125");
    // No models or textures without the loaders; nothing the simulation needs.
    EXPECT_EQ(r->frame_model, nullptr);
    EXPECT_EQ(r->bike_texture, 0u);
    EXPECT_EQ(rider_get_body_texture_name(r), nullptr);
    EXPECT_EQ(r->options, 0x8d);
    EXPECT_EQ(r->options2 & 1, 0);
    EXPECT_FLOAT_EQ(r->final_ratio, 52.0f / 13);
    EXPECT_EQ(r->fork_oil_level, r->model.fork_oil_level[0]);
    EXPECT_EQ(r->lean_limit_tick, -1000000);
    EXPECT_EQ(r->land_damping, 1);
    EXPECT_EQ(r->last_rider_hit_tick, -1);
    EXPECT_EQ(r->checkpoint_ticks.elem_size, 4);
    EXPECT_EQ(r->followed_line.elem_size, 20);
    EXPECT_EQ(r->line_samples[1].capacity, 16);
    EXPECT_EQ(rider_get_clutch(r), 0);
    EXPECT_EQ(rider_get_gear(r), 0);
    EXPECT_EQ(rider_get_frame_body(r), r->bodies[RIDER_BODY_FRAME]);
    EXPECT_EQ(rider_get_rider_body(r), r->bodies[RIDER_BODY_RIDER]);
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(r->saved_positions[i][k], rider_rest_position(r, i)[k]);
    r->mishap = 1;
    EXPECT_EQ(rider_has_mishap(r), 1);
    r->finished = 1;
    EXPECT_EQ(rider_has_mishap(r), 0);
    rider_free(r);
    rider_free(nullptr);
}

// A thrown, moving rider comes back to the rest pose, seated and attached.
TEST_F(PhysicsTest, ResetPutsTheRiderBackOnTheBike)
{
    Rider *r = rider_create("yz250(2012)", 1, "5", nullptr, nullptr, nullptr, nullptr);
    dJointAttach(r->joints[RIDER_JOINT_RIDER], nullptr, nullptr);
    for (dBodyID b : r->bodies) {
        dBodySetLinearVel(b, 3, 4, 5);
        dBodyAddForce(b, 10, 0, 0);
    }
    for (int tick = 0; tick < 20; tick++)
        dWorldStep(g_physics_world, TICK_DT);
    r->throttle = 1, r->gear = 3, r->crash_timer = 200, r->mishap = 1, r->rut_write = 7;
    r->feedback[5].f1[0] = 100;
    rider_reset(r);
    EXPECT_EQ(dJointGetBody(r->joints[RIDER_JOINT_RIDER], 0), r->bodies[RIDER_BODY_RIDER]);
    EXPECT_EQ(dJointGetBody(r->joints[RIDER_JOINT_RIDER], 1), r->bodies[RIDER_BODY_FRAME]);
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const float *rest = rider_rest_position(r, i);
        expect_vec(dBodyGetPosition(r->bodies[i]), rest[0], rest[1], rest[2], 1e-6, "position");
        expect_vec(dBodyGetLinearVel(r->bodies[i]), 0, 0, 0, 0, "velocity");
        expect_vec(dBodyGetForce(r->bodies[i]), 0, 0, 0, 0, "force");
    }
    EXPECT_EQ(r->throttle, 0);
    EXPECT_EQ(r->gear, 0);
    EXPECT_EQ(r->crash_timer, 0);
    EXPECT_EQ(r->mishap, 0);
    EXPECT_EQ(r->rut_write, 0);
    EXPECT_EQ(r->feedback[5].f1[0], 0);
    // Stepping the reset bike keeps it together (the joints' zeros still fit).
    for (int tick = 0; tick < 16; tick++)
        dWorldStep(g_physics_world, TICK_DT);
    const dReal *frame = dBodyGetPosition(r->bodies[RIDER_BODY_FRAME]);
    const dReal *rider = dBodyGetPosition(r->bodies[RIDER_BODY_RIDER]);
    EXPECT_NEAR(rider[1] - frame[1], 4.5 - 1.98, 1e-3);
    EXPECT_NEAR(rider[2] - frame[2], 4.12 - 3.6, 1e-3);
    rider_free(r);
}

// A thousand riders made and freed leave no allocation of the physics
// library behind (and, in the sanitizer build, none of ours).
TEST_F(PhysicsTest, CreateAndFreeAThousandTimesLeavesNothing)
{
    dSetAllocHandler(counting_alloc);
    dSetReallocHandler(counting_realloc);
    dSetFreeHandler(counting_free);
    // One round first: the world keeps the memory of its first step for later steps.
    Rider *first = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    dWorldStep(g_physics_world, TICK_DT);
    rider_free(first);
    int64_t live = g_ode_live;
    for (int i = 0; i < 1000; i++) {
        Rider *r = rider_create(g_bike_models[i % BIKE_MODEL_COUNT]->name, i % MAX_RIDERS, "123", nullptr, nullptr,
                                nullptr, nullptr);
        if (i % 100 == 0)
            dWorldStep(g_physics_world, TICK_DT);
        rider_free(r);
    }
    EXPECT_EQ(g_ode_live, live);
    dSetAllocHandler(nullptr);
    dSetReallocHandler(nullptr);
    dSetFreeHandler(nullptr);
}

TEST_F(PhysicsTest, RollAngleAndVelocityPush)
{
    dBodyID b = dBodyCreate(g_physics_world);
    static const struct {
        double ax, ay, az, angle, roll;
    } turns[] = {
        {0, 0, 1, 0, 0},
        {0, 0, 1, 0.3, 0.3},    // up axis towards -x: leaning left
        {0, 0, 1, -0.3, -0.3},
        {0, 1, 0, 1.0, 0},      // heading changes nothing
        {1, 0, 0, M_PI / 2, 0}, // pointing straight up: no heading, no roll
        {1, 0, 0, -M_PI / 2, 0},
    };
    for (const auto &t : turns) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, t.ax, t.ay, t.az, t.angle);
        dBodySetRotation(b, r);
        float roll = physics_body_roll_angle(b);
        EXPECT_TRUE(std::isfinite(roll));
        EXPECT_NEAR(roll, t.roll, 1e-5) << t.ax << t.ay << t.az << " " << t.angle;
    }

    static const struct {
        float dv, fraction;  // velocity difference along (0.6, 0.8, 0) scaled; force as a share of the limit
    } pushes[] = {{0.25f, 0}, {0.2f, 0}, {0.875f, 0.5f}, {1.5f, 1}, {2, 1}};
    const float target[3] = {1, 2, 3};
    for (const auto &p : pushes) {
        dBodySetForce(b, 0, 0, 0);
        dBodySetLinearVel(b, 1 + 0.6 * p.dv, 2 + 0.8 * p.dv, 3);
        physics_push_velocity(b, 100, target);
        const dReal *f = dBodyGetForce(b);
        // Only the horizontal part of -limit x share x dv/|dv| is applied.
        EXPECT_NEAR(f[0], -100 * p.fraction * 0.6, 1e-3) << p.dv;
        EXPECT_EQ(f[1], 0);
        EXPECT_EQ(f[2], 0);
    }
    dBodyDestroy(b);
}

TEST(BikeCustomFileName, Cases)
{
    static const struct {
        const char *d, *q, *e, *want;
    } cases[] = {
        {"@crf450v2013_frame.qm", "@paint/crf-blue-1.png", ".qm", "@crf450v2013_frame-blue.qm"},
        {"@crf450v2013_frame.qm", "@crf-blue-1.png", ".qm", "@crf450v2013_frame-blue.qm"},
        {"@rider_body.png", "@gear/my-red-x-y.png", ".foo", "@rider_body-red.foo"},
        {"@noext", "@paint/crf-blue-1.png", ".qm", nullptr},           // no '.' in the default
        {"@a.b/frame", "@paint/crf-blue-1.png", ".qm", nullptr},        // a '/' after its last '.'
        {"@crf450v2013_frame.qm", "@paint/crf-blue.png", ".qm", nullptr},  // one '-' only
        {"@crf450v2013_frame.qm", "@my-paint-x/crfblue.png", ".qm", nullptr},  // the '-' lie before the last '/'
        {"@a.qm", "--", ".qm", "@a-.qm"},
    };
    for (const auto &c : cases) {
        char *got = bike_custom_file_name(c.d, c.q, c.e);
        EXPECT_STREQ(got, c.want) << c.d << " " << c.q;
        free(got);
    }
}
