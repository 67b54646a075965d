// Ruts: the ring of recent wheel contacts and the ground it moves.
//
// An entry holds where a wheel touched and the horizontal force its ground
// contact carried in that step, scaled by how fast the wheel went (nothing
// below the tile's off_speed, all of it from on_speed). Entries are worked
// off oldest first, but only once the frame is 10 ft past them, so ruts
// form behind a bike and never under it (a standing bike ruts nothing
// until it rides away). Each worked entry digs at the contact and piles the
// same amount at a point behind it along the tyre's push, unless that
// point is higher than the slope limit allows; either way the entry goes.
#include "riders/dynamics_local.h"
#include "riders/physics.h"
#include "terrain/terrain.h"

#include "state/physics.h"
#include "terrain/shading.h"

static constexpr int32_t RUTS_PER_TICK = 4;
static constexpr float RUT_HOLD_DISTANCE2 = 100;       // (ft)^2: entries within 10 ft of the frame wait
static constexpr float RUT_MIN_FORCE2 = 1.0f / 1024;   // lbf^2: below this an entry is not kept

static int32_t ring_next(int32_t i) { return (i + 1) % RUT_RING_SIZE; }

static const ErodeParams &erode_under(float x, float z) { return g_terrain->erode[physics_terrain_tile_at(g_terrain, x, z)]; }

float ramp01(float v, float lo, float hi)
{
    if (hi - lo > 0)
        return clamp01((v - lo) / (hi - lo));
    return v >= hi ? 1.0f : 0.0f;  // an empty or reversed span: a step at hi
}

void rider_record_rut(Rider *r, Wheel *w)
{
    const WheelContact &c = w->contact;
    if (!(c.depth > 0) || ring_next(r->rut_write) == r->rut_read)
        return;
    const ErodeParams &e = erode_under(c.point[0], c.point[2]);
    const float ramp = ramp01(std::sqrt(vlen2(body_vel(w->body))), e.off_speed, e.on_speed);
    RutEntry &slot = r->ruts[r->rut_write];
    slot = {c.point[0], c.point[2], ramp * float(c.feedback.f1[0]), ramp * float(c.feedback.f1[2])};
    const float f2 = slot.force_x * slot.force_x + slot.force_z * slot.force_z;
    if (f2 > e.lower * e.lower && f2 > RUT_MIN_FORCE2)  // a NaN force is never kept
        r->rut_write = ring_next(r->rut_write);
}

void rider_apply_ruts(Rider *r)
{
    rider_record_rut(r, &r->front_wheel);
    rider_record_rut(r, &r->rear_wheel);
    const Vec3f frame = body_pos(r->bodies[RIDER_BODY_FRAME]);
    for (int32_t n = 0; n < RUTS_PER_TICK && r->rut_read != r->rut_write; n++) {
        const float a = g_erode_level / 2048;
        const RutEntry u = r->ruts[r->rut_read];
        if (sq(u.x - frame.x) + sq(u.z - frame.z) < RUT_HOLD_DISTANCE2)
            break;  // still under the bike: it waits for a later tick
        const ErodeParams &e = erode_under(u.x, u.z);
        const float f = std::sqrt(u.force_x * u.force_x + u.force_z * u.force_z);  // > 1/32: kept entries only
        r->rut_read = ring_next(r->rut_read);
        const float s = e.displacement * ramp01(f, e.lower, e.upper);
        const float tx = u.x - s * u.force_x / f, tz = u.z - s * u.force_z / f;
        const float h0 = physics_terrain_height_at(g_terrain, u.x, u.z);
        const float h1 = physics_terrain_height_at(g_terrain, tx, tz);
        if (!(h1 - h0 <= s * e.max_slope))
            continue;  // too steep uphill: the entry is dropped unworked
        terrain_deform(g_terrain, u.x, u.z, e.radius, -a * e.depth);
        terrain_deform(g_terrain, tx, tz, e.radius, a * e.depth);
    }
}

void riders_ruts_pass()
{
    if (!(g_erode_level > 0))
        return;
    for (int32_t i = 0; i < MAX_RIDERS; i++)
        if (g_riders[i] && g_rider_slot_kind[i] != SLOT_REMOTE)
            rider_apply_ruts(g_riders[i]);
}
