// The dirt particles the wheels throw: a fixed pool of records on two
// singly linked lists (free, flying), each particle with its own sprite.
#include "state/race.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_local.h"
#include "terrain/track_objects.h"

#include <cmath>

// grow_array_at inline: the step looks up every flying particle's sprite.
static Billboard *sprite_of(const Particle *p)
{
    const int32_t i = p->billboard;
    return i >= 0 && i < g_billboards.count ? static_cast<Billboard *>(g_billboards.data) + i : nullptr;
}

void particles_reset()
{
    g_particles = nullptr;
    g_free_particles = nullptr;
    for (int32_t i = MAX_PARTICLES - 1; i >= 0; i--) {
        Particle *p = &g_particle_pool[i];
        if (Billboard *b = sprite_of(p))
            b->texture = 0;
        p->flying = 0;
        p->next = g_free_particles;
        g_free_particles = p;
    }
}

int particles_spawn(const float position[3], const float velocity[3], const RoostParams *type)
{
    Particle *p = g_free_particles;
    if (!p || !type)
        return 0;
    g_free_particles = p->next;
    p->type = type;
    p->x = position[0], p->y = position[1], p->z = position[2];
    p->vx = velocity[0], p->vy = velocity[1], p->vz = velocity[2];
    if (Billboard *b = sprite_of(p)) {
        b->size = type->size;
        b->texture = type->texture;
        b->x = p->x, b->y = p->y, b->z = p->z;
        b->r = type->r, b->g = type->g, b->b = type->b, b->a = type->a;
    }
    p->flying = 1;
    p->next = g_particles;
    g_particles = p;
    return 1;
}

static uint8_t fade(uint8_t v, int8_t by)
{
    const int32_t w = int32_t(v) + by;
    return uint8_t(w < 0 ? 0 : (w > 255 ? 255 : w));
}

static int finite_particle(const Particle *p)
{
    return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z) && std::isfinite(p->vx) &&
           std::isfinite(p->vy) && std::isfinite(p->vz);
}

// One particle's tick; 0 when it has landed (or its numbers ran away).
static int particle_fly(Particle *p, float dt)
{
    const RoostParams *type = p->type;
    p->x += p->vx * dt, p->y += p->vy * dt, p->z += p->vz * dt;
    const float damp = dt * type->drag;
    p->vx -= p->vx * damp, p->vy -= p->vy * damp, p->vz -= p->vz * damp;
    p->vy -= 32 * dt;
    Billboard *b = sprite_of(p);
    if (b) {
        b->x = p->x, b->y = p->y, b->z = p->z;
        b->size += dt * type->grow;
        b->r = fade(b->r, type->fade_r), b->g = fade(b->g, type->fade_g);
        b->b = fade(b->b, type->fade_b), b->a = fade(b->a, type->fade_a);
    }
    // A particle whose numbers ran away (a huge drag) would never land:
    // it goes back to the pool instead of holding its slot for good.
    // Most falling particles are well above the ground: the corners of
    // their cell say so without the height itself.
    const int landed = p->vy < 0 && !track_clearly_above(p->x, p->z, p->y) && p->y < track_ground_at(p->x, p->z);
    if (!landed && finite_particle(p))
        return 1;
    if (b)
        b->texture = 0;
    return 0;
}

// Each particle flies on its own, so the pool is stepped in memory order
// (the flying list's order is scattered over the pool, and following it
// waited on memory at every particle); then the list is walked once to hand
// the landed ones back in its order, leaving both lists as before.
void particles_step()
{
    if (!g_particles)
        return;  // also after a track's unloading, which drops the lists
    const float dt = float(TICK_DT);
    int32_t landed = 0;
    for (Particle &p : g_particle_pool)
        if (p.flying && !particle_fly(&p, dt))
            p.flying = 0, landed++;
    Particle **link = &g_particles;
    while (landed > 0) {
        Particle *p = *link;
        if (p->flying) {
            link = &p->next;
            continue;
        }
        *link = p->next;
        p->next = g_free_particles;
        g_free_particles = p;
        landed--;
    }
}
