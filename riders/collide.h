// Collisions: riders against the ground, track objects' shapes and each
// other.
#pragma once
#include <cstdint>

struct dxBody;
struct Rider;
struct Shape;

// ================================================================ collisions

// How a touch between two shapes acts.
enum ContactMode : int32_t {
    CONTACT_DETECT_ONLY = -1,  // reported, nothing pushed
    CONTACT_JOINT = 0,         // a contact joint: both bodies share an island in the step
    CONTACT_FORCE = 1,         // a spring-damper force pair (at most 1000 lbf), no joint
};

// Part bits: which parts of a rider a shape touched.
constexpr int32_t RIDER_PART_FRAME = 0x01;
constexpr int32_t RIDER_PART_FRONT_WHEEL = 0x02;
constexpr int32_t RIDER_PART_REAR_WHEEL = 0x04;
constexpr int32_t RIDER_PART_FORK_UPPER = 0x08;
constexpr int32_t RIDER_PART_FORK_LOWER = 0x10;
constexpr int32_t RIDER_PART_SWINGARM = 0x20;
constexpr int32_t RIDER_PART_RIDER = 0x40;
constexpr int32_t RIDER_PART_FRONT = RIDER_PART_FRONT_WHEEL | RIDER_PART_FORK_LOWER;

// The rider's wheels and part shapes against g_terrain, before the world
// step: contact joints for this tick, the wheels' contact records, the
// mishap flag when the fork, swingarm or rider figure touches, and a crash
// when the rider figure is dragged upside down faster than 5 ft/s. 1 when
// anything touched the ground.
int collide_rider_terrain(Rider *rider);
// What SLOT_REMOTE riders get in the collision pass: nothing; 0.
int rider_tick_stub(Rider *rider);
// The part bits of rider touched by shape (on body, 0 for a static object,
// at world position pos with 3x3 rotation rot, rows first), pushing the two
// apart as mode says; with front_detect_only the rider's front wheel, fork
// upper and fork lower only report.
int32_t collide_shape_rider(Rider *rider, Shape *shape, dxBody *body, const float pos[3], const float rot[9],
                            int32_t mode, int front_detect_only);
// The rider against a track object's shape (body 0 for a static object,
// pose as for collide_shape_rider), pushed apart with contact joints: the
// part bits touched. The rider figure striking it faster than 20 ft/s
// (relative to the object's body) throws the rider off, unless a crash is
// already running or the collision counter protects him.
int32_t collide_rider_object(Rider *rider, Shape *shape, dxBody *body, const float pos[3], const float rot[9]);
// One rider's collision pass with the track: collide_rider_terrain, then
// each statue with a shape within 6 ft of the frame (the object grid's
// candidates, ascending) through collide_rider_object, unturned when it
// faces the camera; a statue touched gets last_contact_tick = g_tick.
void trackobj_collide_rider(Rider *rider);
void trackobj_collide_statues(Rider *rider);  // the statue half alone
// Rider a's parts against rider b: the part bits of b that a touched (0
// when none). A rider's first rider pair of a tick pushes with joints, its
// later pairs with forces, so no island grows beyond two riders. Updates
// both collision counters and hit ticks. online: a's rear wheel, frame,
// swingarm and rider figure only report against b's front parts.
int32_t collide_riders(Rider *a, Rider *b, int online);
// How far from its frame body's position any part or tyre of the rider
// reaches now (ft). Two riders whose frames are farther apart than the sum
// of their reaches cannot touch: collide_riders returns 0 for them without
// testing a part or changing anything, so a collision pass may skip such
// pairs itself (reaches taken once per tick, after the last body moved).
float rider_collision_reach(const Rider *rider);
