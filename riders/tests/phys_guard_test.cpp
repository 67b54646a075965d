// The guard at the physics library's boundary: every kind of bad value is
// caught, logged and replaced, and the world steps on afterwards (the
// library itself would abort or spread NaN through the island).
#include "riders/tests/riders_fixture.h"
#include "riders/physics.h"
#include "state/physics.h"
#include "state/race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

static bool body_is_finite(dBodyID b)
{
    const dReal *parts[] = {dBodyGetPosition(b), dBodyGetQuaternion(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b),
                            dBodyGetForce(b), dBodyGetTorque(b)};
    for (const dReal *p : parts)
        for (int i = 0; i < 3; i++)
            if (!std::isfinite(p[i]))
                return false;
    return std::isfinite(dBodyGetQuaternion(b)[3]);
}

TEST_F(PhysicsTest, BadValuesAreCaughtLoggedAndReplaced)
{
    const double nan = NAN, inf = INFINITY;
    Rider *r = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], wheel = r->bodies[RIDER_BODY_FRONT_WHEEL];
    dJointID steering = r->joints[RIDER_JOINT_STEERING];
    static const char *LOGGED = "Physics: a value that is not finite was kept from ";

    struct Case {
        const char *what;  // named in the log line
        std::function<void()> call;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"dBodySetPosition", [&] { physics_body_set_position(frame, 1, nan, 2); },
         [&] { EXPECT_EQ(dBodyGetPosition(frame)[1], 1.98f); }},  // kept where it was
        {"dBodySetQuaternion", [&] { const dQuaternion zero = {0, 0, 0, 0}; physics_body_set_quaternion(frame, zero); },
         [&] { EXPECT_EQ(dBodyGetQuaternion(frame)[0], 1); }},
        {"dBodySetQuaternion", [&] { const dQuaternion q = {nan, 0, 0, 1}; physics_body_set_quaternion(frame, q); },
         [&] { EXPECT_EQ(dBodyGetQuaternion(frame)[0], 1); }},
        {"dBodySetRotation", [&] { const dMatrix3 zero = {}; physics_body_set_rotation(frame, zero); },
         [&] { EXPECT_EQ(dBodyGetQuaternion(frame)[0], 1); }},
        {"dBodySetLinearVel", [&] { physics_body_set_linear_vel(frame, nan, 1, 2); },
         [&] {
             EXPECT_EQ(dBodyGetLinearVel(frame)[0], 0);
             EXPECT_EQ(dBodyGetLinearVel(frame)[2], 2);  // the good parts stay
         }},
        {"dBodySetAngularVel", [&] { physics_body_set_angular_vel(wheel, inf, 0, 0); },
         [&] { EXPECT_EQ(dBodyGetAngularVel(wheel)[0], 0); }},
        {"dBodySetTorque", [&] { physics_body_set_torque(wheel, 0, -inf, 0); },
         [&] { EXPECT_EQ(dBodyGetTorque(wheel)[1], 0); }},
        {"dBodyAddTorque", [&] { physics_body_add_torque(wheel, nan, nan, nan); },
         [&] { EXPECT_EQ(dBodyGetTorque(wheel)[0], 0); }},
        {"dBodyAddRelTorque", [&] { physics_body_add_rel_torque(wheel, nan, 0, 0); },
         [&] { EXPECT_EQ(dBodyGetTorque(wheel)[0], 0); }},
        {"dBodyAddForce", [&] { physics_body_add_force(frame, 0, nan, 0); },
         [&] { EXPECT_EQ(dBodyGetForce(frame)[1], 0); }},
        {"dBodySetForce", [&] { physics_body_set_force(frame, nan, 0, 0); },
         [&] { EXPECT_EQ(dBodyGetForce(frame)[0], 0); }},
        {"dBodyAddForceAtPos",
         [&] {
             const double f[3] = {0, 100, 0}, p[3] = {nan, 0, 0};
             physics_body_add_force_at_pos(frame, f, p);
         },
         [&] { EXPECT_EQ(dBodyGetForce(frame)[1], 0); }},  // dropped whole
        {"dBodyAddForceAtRelPos",
         [&] {
             const double f[3] = {nan, 0, 0}, p[3] = {0, 1, 0};
             physics_body_add_force_at_rel_pos(frame, f, p);
         },
         [&] { EXPECT_EQ(dBodyGetTorque(frame)[2], 0); }},
        {"dBodySetMass",
         [&] {
             dMass m;
             dMassSetSphereTotal(&m, nan, 1);
             physics_body_set_mass(frame, &m);
         },
         [&] {
             dMass m;
             dBodyGetMass(frame, &m);
             EXPECT_NEAR(m.mass, 4.735 + 5.46875 * 2 / 3, 1e-5);  // kept its mass
         }},
        {"a joint parameter", [&] { physics_joint_set_param(steering, dParamHiStop, nan); },
         [&] { EXPECT_NEAR(dJointGetHingeParam(steering, dParamHiStop), M_PI / 4, 1e-9); }},
        {"a joint anchor", [&] { physics_joint_set_anchor(steering, inf, 0, 0); },
         [&] {
             dVector3 a;
             dJointGetHingeAnchor(steering, a);
             EXPECT_EQ(a[1], 2.9f);
         }},
        {"a joint axis", [&] { physics_joint_set_axis(steering, 0, 0, 0); },
         [&] {
             dVector3 a;
             dJointGetHingeAxis(steering, a);
             EXPECT_GT(a[1], 0.8);
         }},
        {"dJointCreateContact",
         [&] {
             dContact c = {};
             c.surface.mode = dContactSoftERP | dContactSoftCFM;
             c.geom.normal[0] = nan;
             c.geom.depth = 0.1;
             EXPECT_EQ(physics_contact_create(g_physics_world, g_contact_group, &c), nullptr);
         },
         [&] { EXPECT_EQ(dBodyGetNumJoints(frame), 3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_physics_guard_hits = 0;  // so each case's line is logged
        c.call();
        EXPECT_EQ(g_physics_guard_hits, 1);
        EXPECT_EQ(newest_message().rfind(std::string(LOGGED) + c.what + " (", 0), 0u) << newest_message();
        c.check();
    }
    for (int tick = 0; tick < 64; tick++)
        dWorldStep(g_physics_world, TICK_DT);
    for (dBodyID b : r->bodies)
        EXPECT_TRUE(body_is_finite(b));
    rider_free(r);
}

TEST_F(PhysicsTest, GoodValuesPassUnchanged)
{
    dBodyID b = dBodyCreate(g_physics_world);
    int hits = g_physics_guard_hits;
    physics_body_set_position(b, 1, 2, 3);
    const dQuaternion q = {0, 0, 2, 0};  // any length but zero; the library normalises
    physics_body_set_quaternion(b, q);
    physics_body_set_linear_vel(b, -1, 0.5, 1e30);
    EXPECT_EQ(dBodyGetPosition(b)[2], 3);
    EXPECT_EQ(dBodyGetQuaternion(b)[2], 1);
    EXPECT_EQ(dBodyGetLinearVel(b)[2], 1e30);
    // A mass built off centre is moved onto it (the library would abort):
    // the inertia becomes the one about the centre.
    dMass m, plain;
    dMassSetSphereTotal(&m, 2, 0.5);
    plain = m;
    dMassTranslate(&m, 0.3, -0.2, 0.1);
    physics_body_set_mass(b, &m);
    dMass got;
    dBodyGetMass(b, &got);
    EXPECT_EQ(got.mass, 2);
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(got.I[i], plain.I[i], 1e-12) << i;
    dContact c = {};
    c.surface.mode = dContactSoftERP | dContactSoftCFM;
    c.geom.normal[1] = 1;
    c.geom.depth = 0.01;
    dJointID contact = physics_contact_create(g_physics_world, g_contact_group, &c);
    ASSERT_NE(contact, nullptr);
    dJointAttach(contact, b, nullptr);
    dWorldStep(g_physics_world, TICK_DT);
    dJointGroupEmpty(g_contact_group);
    EXPECT_EQ(g_physics_guard_hits, hits);
    dBodyDestroy(b);
}

// A stream of bad values (a broken peer, every tick) costs a few log lines,
// not thousands.
TEST_F(PhysicsTest, RepeatedBadValuesAreLoggedSparingly)
{
    dBodyID b = dBodyCreate(g_physics_world);
    g_physics_guard_hits = 0;
    int head = g_msg_head;
    for (int i = 0; i < 3000; i++)
        physics_body_add_force(b, NAN, 0, 0);
    EXPECT_EQ(g_physics_guard_hits, 3000);
    int lines = (g_msg_head - head + MSG_LOG_LINES) % MSG_LOG_LINES;
    EXPECT_EQ(lines, 16 + 2);  // the first sixteen, then the 1024th and the 2048th
    dBodyDestroy(b);
}

// What the solver cannot take is kept from the step: a contact with a soft
// ERP outside 0..1 or a CFM so soft its pivot underflows, a contact of a
// body with itself, and bodies far faster than any ride (slowed to the
// bound along their own direction; a body at a riding speed keeps its
// velocity bit for bit).
TEST_F(PhysicsTest, WhatTheSolverCannotTakeIsKeptOut)
{
    dBodyID b = dBodyCreate(g_physics_world), calm = dBodyCreate(g_physics_world);
    g_physics_guard_hits = 0;  // so every line is logged
    const int hits = g_physics_guard_hits;
    struct Surface {
        double erp, cfm;
    };
    for (const Surface &s : {Surface{1.5, 0.01}, Surface{-0.25, 0.01}, Surface{0.5, 1e30}, Surface{0.5, -1}}) {
        dContact c = {};
        c.surface.mode = dContactSoftERP | dContactSoftCFM;
        c.surface.soft_erp = s.erp, c.surface.soft_cfm = s.cfm;
        c.geom.normal[1] = 1;
        EXPECT_EQ(physics_contact_create(g_physics_world, g_contact_group, &c), nullptr) << s.erp << " " << s.cfm;
    }
    dContact c = {};
    c.surface.mode = dContactSoftERP | dContactSoftCFM;
    c.surface.soft_erp = 0.5, c.surface.soft_cfm = 0.01;
    c.geom.normal[1] = 1;
    dJointID j = physics_contact_create(g_physics_world, g_contact_group, &c);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(physics_contact_attach(j, b, b), 0);
    EXPECT_EQ(g_physics_guard_hits, hits + 5);
    EXPECT_EQ(newest_message().rfind("Physics: a contact of a body with itself the solver cannot take", 0), 0u)
        << newest_message();

    dBodySetLinearVel(b, 3e150, -4e150, 0);
    dBodySetAngularVel(b, 0, 1e150, 0);
    dBodySetLinearVel(calm, 150.123, -3, 0.5);
    dBodySetAngularVel(calm, 0, 300.25, 0);
    dBodyID bodies[] = {b, nullptr, calm};
    physics_bodies_bound(bodies, 3);
    const dReal *v = dBodyGetLinearVel(b), *w = dBodyGetAngularVel(b);
    EXPECT_NEAR(v[0], 0.6 * BODY_SPEED_MAX, 1e-9);
    EXPECT_NEAR(v[1], -0.8 * BODY_SPEED_MAX, 1e-9);
    EXPECT_NEAR(w[1], BODY_SPIN_MAX, 1e-9);
    EXPECT_EQ(dBodyGetLinearVel(calm)[0], 150.123);
    EXPECT_EQ(dBodyGetAngularVel(calm)[1], 300.25);
    dWorldStep(g_physics_world, TICK_DT);
    dJointGroupEmpty(g_contact_group);
    EXPECT_TRUE(body_is_finite(b));
    dBodyDestroy(b);
    dBodyDestroy(calm);
}
