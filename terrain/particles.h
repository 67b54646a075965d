// Dirt particles: the pool, the flying list, spawning and the tick.
#pragma once
#include <cstdint>

struct RoostParams;

// ================================================================ dirt particles

constexpr int32_t MAX_PARTICLES = 2000;

struct Particle {
    float x, y, z;
    float vx, vy, vz;          // ft/s
    int32_t billboard;         // its own sprite, given at every track load
    uint8_t flying;            // on the flying list (the step walks the pool, not the list)
    const RoostParams *type;   // what threw it
    Particle *next;            // next on its list
};
// Every particle is on exactly one of the two lists.
extern Particle g_particle_pool[MAX_PARTICLES];
extern Particle *g_free_particles;
extern Particle *g_particles;  // flying, newest first

// Throws a particle; 1, or 0 when the pool is empty.
int particles_spawn(const float position[3], const float velocity[3], const RoostParams *type);
// One tick for every flying particle; one that falls below the ground, or
// whose position or speed is no longer finite, goes back to the pool.
void particles_step();
// The race reset: every particle free, its sprite hidden.
void particles_reset();
