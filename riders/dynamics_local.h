// Shared by the per-tick rider dynamics, the steering and balance code and
// the headless race tick: reading body state from the physics library as
// float vectors (Vec3f, in math_local.h), and the two kinds of short-lived
// physics objects the dynamics make (both live in g_contact_group and act
// in the next world step only).
#pragma once
#include "riders/math_local.h"
#include "riders/riders_local.h"

#include <cmath>

// clampf(v, 0, 1): a NaN passes through (the collision geometry keeps its
// own clamp, which turns a NaN into 0).
inline float clamp01(float v) { return clampf(v, 0, 1); }
// (v - lo) / (hi - lo) clamped to 0..1; where the span is empty or reversed
// (tile values are a track maker's), a step: 1 from hi on, else 0.
float ramp01(float v, float lo, float hi);

// Body state as floats (world).
inline Vec3f body_pos(dBodyID b) { return vec_of(dBodyGetPosition(b)); }
inline Vec3f body_vel(dBodyID b) { return vec_of(dBodyGetLinearVel(b)); }
inline Vec3f body_avel(dBodyID b) { return vec_of(dBodyGetAngularVel(b)); }
// Column i of the body's rotation: its local x (0), y (1, up) or z (2,
// backward) axis in the world.
inline Vec3f body_axis(dBodyID b, int i)
{
    const dReal *r = dBodyGetRotation(b);
    return {float(r[i]), float(r[4 + i]), float(r[8 + i])};
}
inline Vec3f body_to_world(dBodyID b, Vec3f v)
{
    dVector3 out;
    dBodyVectorToWorld(b, v.x, v.y, v.z, out);
    return vec_of(out);
}
inline Vec3f body_from_world(dBodyID b, Vec3f v)
{
    dVector3 out;
    dBodyVectorFromWorld(b, v.x, v.y, v.z, out);
    return vec_of(out);
}
inline Vec3f body_rel_point_pos(dBodyID b, Vec3f p)
{
    dVector3 out;
    dBodyGetRelPointPos(b, p.x, p.y, p.z, out);
    return vec_of(out);
}
inline void body_add_force(dBodyID b, Vec3f f) { physics_body_add_force(b, f.x, f.y, f.z); }
inline void body_add_torque(dBodyID b, Vec3f t) { physics_body_add_torque(b, t.x, t.y, t.z); }
// A world force at a point given in the body's frame.
inline void body_add_force_at_rel_pos(dBodyID b, Vec3f f, Vec3f p)
{
    const double fd[3] = {f.x, f.y, f.z}, pd[3] = {p.x, p.y, p.z};
    physics_body_add_force_at_rel_pos(b, fd, pd);
}

// A rider's frame as the robots' look-ahead sees it: its position, the
// reach of the box it claims ahead (sqrt(4 + (4 + speed)^2)), the box's
// corners and its velocity frame's backward axis (robot_velocity_frame). The dynamics pass reads every
// rider's once before any rider's turn (nothing in the pass moves a frame:
// it only adds forces and makes joints for the next step) and points
// g_frame_sights at them, by slot, for its length; outside the pass it is
// null and the look-ahead reads the bodies. Read-only while the workers run.
struct FrameSight {
    const Rider *rider;  // the slot's rider when read (null: empty)
    float x, z;
    float reach;
    Vec3f back;
    float box[4][3];
};
extern const FrameSight *g_frame_sights;
void frame_sight_read(const Rider *r, FrameSight *out);

// The rider's steering axis in bike coordinates: from the fork's lower end
// up to the steering head, unit length ((0, 1, 0) for a model without one).
Vec3f rider_steering_axis(const Rider *r);
// Roll rate of the frame: its angular velocity about its own z axis, which
// has the sign of the change of the roll angle.
float rider_roll_rate(const Rider *r);

// A spring contact: a frictionless contact joint that pushes body a (first)
// along unit normal n by up to depth against body b (second; 0 for the
// world), soft with spring k and damper c (force per ft and per ft/s). Not
// made when dt k + c is not positive.
void rider_spring_contact(dBodyID a, dBodyID b, Vec3f pos, Vec3f n, float depth, float k, float c);
// A temporary angular motor between body and the static world about a world
// axis: target velocity vel (rad/s), torque limit fmax.
void rider_temp_amotor(dBodyID body, Vec3f axis, float vel, float fmax);

// Both tyres on the ground (as the last collision pass left them).
inline bool both_wheels_touch(const Rider *r)
{
    return r->front_wheel.contact.depth > 0 && r->rear_wheel.contact.depth > 0;
}
// The speed (ft/s) up to which the rider dabs: max_dab_speed, at least 75
// while the collision counter is at -512 or below (just rammed hard).
inline float rider_dab_speed_limit(const Rider *r)
{
    return r->collision_counter <= -512 ? std::fmax(r->max_dab_speed, 75.0f) : r->max_dab_speed;
}

// The lean limit of the balance assists at squared frame speed s2: 0 at a
// standstill, rising to roll_limit_angle by max_dab_speed (the exponent
// shapes the rise below 15 ft/s), and on to 2 pi above it.
float rider_lean_limit(const Rider *r, float s2, int exponent);
// Auto align towards world point target (the next point of the racing line
// or gate): a temporary motor about the world vertical turns the bike,
// fully with the wheels lifted when the point is off to a side or behind.
// Turn rate turn_rate rad/s. 1 when the wheels were lifted (the dab ends
// there), 0 when the righting force should still follow; 0 without a turn
// when the frame points straight up or down.
int rider_auto_align(Rider *r, Vec3f target, float turn_rate);
// The stopped test's speed half: the frame slower than 5 ft/s (a rider
// still standing after the first 2 s of the race has a mishap).
int rider_frame_slow(const Rider *r);
