// The physics world, its worker count, and the ground's response to the
// wheels (ruts and roost).
#pragma once
#include <cstdint>

struct dxWorld;       // the physics library's world (dWorldID)
struct dxJointGroup;  // the physics library's joint group (dJointGroupID)

// Created once at start-up with gravity (0, -32, 0) ft/s2 and destroyed at
// shutdown; the contact group is emptied after every world step.
extern dxWorld *g_physics_world;
extern dxJointGroup *g_contact_group;

// 1..PHYSICS_THREADS_MAX workers step the world's islands and run the race
// tick's per-rider passes; 1 runs them on the calling thread alone (1 here;
// the game sets the machine's cores, at most PHYSICS_THREADS_GAME, at
// start-up). Each island is stepped whole on one worker and every shared
// write is made in slot order, so a race is the same on any count.
constexpr int32_t PHYSICS_THREADS_GAME = 8;
constexpr int32_t PHYSICS_THREADS_MAX = 64;
extern int32_t g_physics_threads;

extern float g_erode_level;           // 0..100; 0 makes no ruts (0)
extern int32_t g_roost_frequency;     // 0..1000 roost particles per hundred per wheel and tick (1000)
