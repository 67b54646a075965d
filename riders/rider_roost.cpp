// Roost: the dirt a wheel throws where it touches the ground.
//
// Every tick each wheel on the ground sprays the kinds its tile lists (up
// to four): a roost kind throws from behind the contact, spread by how
// fast the wheel spins against the ground (a skidding wheel, whose contact
// moves with it, throws in a narrow fan), and only when the tyre slides
// over the ground faster than the kind's threshold; a splash kind throws up
// and out to both sides at the wheel's speed along the ground. The setting
// g_roost_frequency sets a per-tick budget of particles per kind and
// wheel; the front wheel never spreads wider than pi/8.
//
// Every draw comes from the shared generator in a fixed order (the budget,
// then per kind its count, then per particle its spread or jitter and
// speed), so a race throws the same dirt for the same seed and setting.
// Tile values are a track maker's: a count that is not a number throws
// nothing, an empty speed span is a step, and a splash from a wheel that
// stands still on the ground (no direction along it) throws nothing.
#include "riders/dynamics_local.h"
#include "riders/physics.h"

#include "state/physics.h"
#include "state/race.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"

static constexpr float SPLASH_MIN_SPEED = 1e-3f;    // ft/s along the ground: below it a splash has no direction
static constexpr float SKID_SPREAD = PI_F / 64;
static constexpr float FRONT_SPREAD_LIMIT = PI_F / 8;
static constexpr float REAR_SPREAD_LIMIT = 2 * PI_F;

static float draw_u31() { return float(mt_next() & 0x7fffffffu) * 4.656612873077393e-10f; }  // 2^-31
static float draw_u24() { return float(mt_next() & 0xffffffu) * 5.9604644775390625e-8f; }    // 2^-24

static Vec3f jitter(float randomize)
{
    const float x = draw_u24() - 0.5f, y = draw_u24() - 0.5f, z = draw_u24() - 0.5f;
    return Vec3f{x, y, z} * randomize;
}

static void spawn(Vec3f pos, Vec3f vel, const RoostParams *kind)
{
    const float p[3] = {pos.x, pos.y, pos.z}, v[3] = {vel.x, vel.y, vel.z};
    particles_spawn(p, v, kind);
}

// The particle count of a kind: its count, the fraction made up at random,
// within the budget. The draw is taken whatever the count.
static int32_t kind_count(float count, int32_t budget)
{
    float c = count >= 0 ? count : 0;  // a NaN counts as 0
    c = c < float(budget) ? c : float(budget);
    const float whole = floorf(c);
    int32_t n = int32_t(whole) + (draw_u31() < c - whole ? 1 : 0);
    return n < budget ? n : budget;
}

// Up and out to both sides at 45 degrees, at the wheel's speed along the
// ground; the side alternates with the tick and the particle.
static void splash(const Wheel *w, const RoostParams *k, int32_t n)
{
    const WheelContact &c = w->contact;
    const Vec3f u = body_vel(w->body), normal = vec_of(c.normal), point = vec_of(c.point);
    const Vec3f along = u - normal * vdot(u, normal);
    const float l = std::sqrt(vlen2(along));
    if (!(l >= SPLASH_MIN_SPEED))
        return;
    const Vec3f b = vcross(normal, along * (1 / l));
    const float l2 = l * 0.70710677f;
    const Vec3f d0 = (normal + b) * l2, d1 = (normal - b) * l2;
    for (int32_t i = 0; i < n; i++) {
        const Vec3f d = ((g_tick ^ i) & 1) == 0 ? d0 : d1;
        const float tau = float(i * TICK_DT) / float(n);
        const Vec3f j = jitter(k->randomize);
        spawn(point + d * tau, (d + j) * (k->vscale * draw_u31()), k);
    }
}

// p turned about the line through centre along unit axis by angle (right
// hand about the axis).
static Vec3f turn_about(Vec3f p, Vec3f centre, Vec3f axis, float angle)
{
    const Vec3f r = p - centre;
    const float c = std::cos(angle), s = std::sin(angle);
    return centre + r * c + vcross(axis, r) * s + axis * (vdot(axis, r) * (1 - c));
}

// From behind the contact: points of the tyre turned back from it by up to
// the spread, each thrown with the wheel's velocity there.
static void roost(const Wheel *w, const RoostParams *k, int32_t n, float spread_limit)
{
    const WheelContact &c = w->contact;
    const Vec3f slide = vec_of(c.velocity);
    if (!(k->slip_threshold * k->slip_threshold <= vlen2(slide)))
        return;
    const Vec3f u = body_vel(w->body), omega = body_avel(w->body), axle = body_axis(w->body, 0);
    float spread = SKID_SPREAD;  // the contact moves with the wheel: a skid
    if (!(vdot(u, slide) >= 0)) {
        const float f = ramp01(vlen2(omega), k->slow_speed * k->slow_speed, k->fast_speed * k->fast_speed);
        spread = std::fmin(k->slow_angle + (k->fast_angle - k->slow_angle) * f, spread_limit);
    }
    const Vec3f centre = body_pos(w->body), point = vec_of(c.point);
    for (int32_t i = 0; i < n; i++) {
        const float theta = draw_u24() * spread;
        const Vec3f e = turn_about(point, centre, axle, -theta);
        dVector3 v;
        dBodyGetPointVel(w->body, e.x, e.y, e.z, v);
        const Vec3f ve = vec_of(v);
        const float tau = float(i * TICK_DT) / float(n);
        const Vec3f j = jitter(k->randomize);
        spawn(e + ve * tau, (ve + j) * k->vscale, k);
    }
}

// A rider posed from states has no contacts of its own this tick: probe.
static void probe_contact(Wheel *w)
{
    WheelContact &c = w->contact;
    float point[3], normal[3], depth;
    if (!collide_wheel_terrain_probe(g_terrain, w, point, normal, &depth)) {
        c.depth = 0;
        return;
    }
    dVector3 v;
    dBodyGetPointVel(w->body, point[0], point[1], point[2], v);
    for (int i = 0; i < 3; i++) {
        c.point[i] = point[i];
        c.normal[i] = normal[i];
        c.velocity[i] = float(v[i]);
    }
    c.depth = depth;
}

void rider_emit_wheel_roost(Wheel *w, int active, int32_t budget, float spread_limit)
{
    if (!active)
        probe_contact(w);
    const WheelContact &c = w->contact;
    if (!(c.depth > 0))
        return;
    const RoostParams *kinds = g_terrain->roost[physics_terrain_tile_at(g_terrain, c.point[0], c.point[2])];
    for (int32_t j = 0; j < TILE_ROOST_SLOTS && kinds[j].kind != 0; j++) {
        const RoostParams *k = &kinds[j];
        const int32_t n = kind_count(k->count, budget);
        if (k->kind == 2)
            splash(w, k, n);
        else
            roost(w, k, n, spread_limit);
    }
}

void rider_emit_roost(Rider *r, int active)
{
    const int32_t s = g_roost_frequency;
    const int32_t budget = s / 100 + (int32_t(mt_next() % 100u) < s % 100 ? 1 : 0);
    if (budget <= 0)
        return;
    rider_emit_wheel_roost(&r->front_wheel, active, budget, FRONT_SPREAD_LIMIT);
    rider_emit_wheel_roost(&r->rear_wheel, active, budget, REAR_SPREAD_LIMIT);
}

void riders_roost_pass()
{
    int32_t present[MAX_RIDERS], n = 0;
    for (int32_t i = 0; i < MAX_RIDERS; i++)
        if (g_riders[i])
            present[n++] = i;
    if (n == 0)
        return;
    const int32_t first = ((g_tick % n) + n) % n;
    for (int32_t k = 0; k < n; k++) {
        const int32_t slot = present[(first + k) % n];
        rider_emit_roost(g_riders[slot], g_rider_slot_kind[slot] != SLOT_REMOTE);
    }
}
