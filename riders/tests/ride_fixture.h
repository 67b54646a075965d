// Shared by the riding tests: a physics world, the stock shapes, the
// ground of g_terrain (flat unless a test shapes it) and riders in slots,
// all freed again; helpers that read body state.
#pragma once
#include "testsupport/rvtest.h"
#include "state/physics.h"
#include "state/race.h"
#include "riders/dynamics_local.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/tests/riders_fixture.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cstring>

// The same tests run with fewer cases under the sanitizers, to keep their
// run time short there.
constexpr int RIDE_SANITIZED = RVTEST_SANITIZED;

// Every rider in g_riders freed and its slot cleared, the contacts made
// for them dropped.
inline void free_riders()
{
    for (Rider *&r : g_riders) {
        rider_free(r);
        r = nullptr;
    }
    dJointGroupEmpty(g_contact_group);
}

class RideTest : public PhysicsTest {
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_EQ(terrain_make_grid(g_terrain, 7, 4.0f), 1);  // 1024 ft of flat ground at height 0
        g_tick = 0;
        g_start_tick = 0;
        memset(g_knockout_ticks, 0, sizeof g_knockout_ticks);
        g_physics_guard_hits = 0;
    }
    void TearDown() override
    {
        free_riders();
        terrain_free(g_terrain);
        PhysicsTest::TearDown();
    }
    // Row row's bike in slot, at rest on the ground at (x, z) facing heading.
    Rider *add_rider(int row, int slot, float x, float z, float heading = 0)
    {
        Rider *r = rider_create(g_bike_models[row]->name, slot, "7", nullptr, nullptr, nullptr, nullptr);
        g_riders[slot] = r;
        g_rider_slot_kind[slot] = SLOT_LOCAL;
        EXPECT_EQ(race_harness_place(r, x, z, heading), 1);
        return r;
    }
    static void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            race_harness_tick(nullptr);
    }
};

inline float frame_speed(const Rider *r) { return std::sqrt(vlen2(body_vel(r->bodies[RIDER_BODY_FRAME]))); }
inline float roll_of(const Rider *r) { return physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME]); }
// Heading of the frame's forward axis about the world vertical, radians
// (0 facing -z, growing counterclockwise seen from above).
inline float heading_of(const Rider *r)
{
    Vec3f back = body_axis(r->bodies[RIDER_BODY_FRAME], 2);
    return std::atan2(back.x, back.z);
}
// Every body's position, orientation and velocities are finite.
inline bool finite_state(const Rider *r)
{
    for (dBodyID b : r->bodies) {
        const dReal *v[4] = {dBodyGetPosition(b), dBodyGetQuaternion(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b)};
        for (const dReal *p : v)
            for (int k = 0; k < 3; k++)
                if (!std::isfinite(p[k]))
                    return false;
    }
    return true;
}
inline bool rider_on_bike(const Rider *r) { return dJointGetBody(r->joints[RIDER_JOINT_RIDER], 0) != nullptr; }

// Every body of the rider at velocity v (ft/s, world), the wheels rolling
// with it about their axles.
inline void set_rolling(Rider *r, Vec3f v)
{
    for (dBodyID b : r->bodies) {
        physics_body_set_linear_vel(b, v.x, v.y, v.z);
        physics_body_set_angular_vel(b, 0, 0, 0);
    }
    const Wheel *wheels[2] = {&r->front_wheel, &r->rear_wheel};
    for (const Wheel *w : wheels) {
        Vec3f axle = body_to_world(w->body, {1, 0, 0});
        Vec3f spin = vcross({0, 1, 0}, v) * (1 / (w->rim_radius + w->tyre_radius));  // rolling, no slip
        float s = vdot(spin, axle);
        physics_body_set_angular_vel(w->body, axle.x * s, axle.y * s, axle.z * s);
    }
}

// The steering torque applied since the accumulators were cleared
// (rider_clear_accumulators): the front wheel's torque about the steering
// axis.
inline float applied_steering_torque(const Rider *r)
{
    Vec3f u = body_to_world(r->bodies[RIDER_BODY_FRAME], rider_steering_axis(r));
    return vdot(vec_of(dBodyGetTorque(r->bodies[RIDER_BODY_FRONT_WHEEL])), u);
}

// Turns the fork (fork upper, fork lower and front wheel) about the
// steering axis through the steering head by angle (rad, counterclockwise
// seen from above), so the steering joint reads angle.
inline void turn_fork(Rider *r, float angle)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    Vec3f u = body_to_world(frame, rider_steering_axis(r));
    Vec3f head = body_rel_point_pos(frame, vec_of(r->model.steering_head) - vec_of(r->model.frame_pos));
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, u.x, u.y, u.z, angle);
    for (int i : {RIDER_BODY_FORK_UPPER, RIDER_BODY_FORK_LOWER, RIDER_BODY_FRONT_WHEEL}) {
        dBodyID b = r->bodies[i];
        Vec3f p = body_pos(b) - head;
        Vec3f q = {float(turn[0] * p.x + turn[1] * p.y + turn[2] * p.z), float(turn[4] * p.x + turn[5] * p.y + turn[6] * p.z),
                   float(turn[8] * p.x + turn[9] * p.y + turn[10] * p.z)};
        physics_body_set_position(b, head.x + q.x, head.y + q.y, head.z + q.z);
        const dReal *now = dBodyGetRotation(b);
        dMatrix3 padded = {};
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                for (int k = 0; k < 3; k++)
                    padded[4 * row + col] += turn[4 * row + k] * now[4 * k + col];
        physics_body_set_rotation(b, padded);
    }
}
