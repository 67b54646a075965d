// The physics library: its set-up, the world and its worker pool, the
// value guard, and the helpers shared by the rider dynamics (ground
// queries, roll, velocity pushes, quaternions).
#pragma once
#include <cstdint>

struct dxBody;    // the physics library's body (dBodyID)
struct Terrain;

// ================================================================ physics library

// The physics library (ODE, double precision) is set up once by
// riders_init, before any world exists, and closed by riders_shutdown,
// which also empties the shape cache. main and the tests call both.
// physics_world_open makes g_physics_world (gravity (0, -32, 0)) and
// g_contact_group (state/physics.h); physics_world_close destroys them.
void riders_init();
void riders_shutdown();
void physics_world_open();
void physics_world_close();
// The world steps its islands on g_physics_threads workers (clamped to
// 1..PHYSICS_THREADS_MAX): our own pool (riders/physics_pool.cpp), which
// steps each island whole on one worker, so the world after a step is the
// same on any count. Made or remade here when the count changed since the
// last call, released at 1 and by physics_world_close. The world step and
// the race tick's per-rider passes call it first.
void physics_world_threads_apply();
int32_t physics_pool_workers();  // the workers now made (1 with no pool)

// Values handed to the physics library pass through one guard (riders/
// riders_local.h): a value that is not finite is logged and replaced by a
// safe one, because the library aborts on some and spreads others through
// a whole island. The count of replacements so far:
extern int32_t g_physics_guard_hits;

// Shared physics helpers.
// The ground height as terrain_height_at gives it; 0 while no track is
// loaded (t null or without heights).
float physics_terrain_height_at(const Terrain *t, float x, float z);
// The ground's upward normal as terrain_normal_at gives it (not unit);
// straight up while no track is loaded.
void physics_terrain_normal_at(const Terrain *t, float x, float z, float normal[3]);
// The tile-map index of the ground under (x, z) as terrain_tile_at gives
// it; tile 0 while no track is loaded (t null or without a tile map).
int32_t physics_terrain_tile_at(const Terrain *t, float x, float z);
// Roll of a body in -pi/2..pi/2, positive when its up axis tilts to its
// left; 0 when its forward axis points straight up or down.
float physics_body_roll_angle(dxBody *body);
// Pushes the body's velocity towards target with a horizontal force of up
// to limit (nothing within 0.25 ft/s, the whole limit from 1.5 ft/s).
void physics_push_velocity(dxBody *body, float limit, const float target[3]);

// The rotation matrix (rows first) of the unit quaternion (w, x, y, z).
void physics_quat_to_matrix(float out[9], float w, float x, float y, float z);
// The world angular velocity that turns orientation old_q into new_q
// (w, x, y, z) in one TICK_DT, the shorter way round; 0 for no turn or a
// broken quaternion.
void physics_angular_velocity(float out[3], const double old_q[4], const double new_q[4]);
