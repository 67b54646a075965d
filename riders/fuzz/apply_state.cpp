// libFuzzer target: rider_apply_state on arbitrary bytes, as a demo file or
// a peer may send them. The first byte chooses the version (4, 5 or an
// unknown one), the ticks, g_tick and whether the rider is down before; the
// rest is the state, of whatever length. An applied state must leave every
// body finite with a usable quaternion, keep the physics guard silent,
// re-apply from its own packing, and survive a world step; a refused one
// must leave the rider as it was.
#include "riders/riders_local.h"
#include "riders/physics.h"
#include "riders/rider_state.h"

#include "state/physics.h"
#include "state/race.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static Rider *g_fuzz_rider;

static void fuzz_setup()
{
    riders_init();
    physics_world_open();
    if (!terrain_make_grid(g_terrain, 7, 2.0f))
        abort();
    g_terrain->min_height = -40;
    for (int32_t i = 0; i < g_terrain->n * g_terrain->n; i++)
        g_terrain->heights[i] = float(i % 7) * 0.25f;  // a little relief under the feet
    g_fuzz_rider = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
}

static void check_finite(const Rider *r)
{
    for (dBodyID b : r->bodies) {
        const dReal *p = dBodyGetPosition(b), *q = dBodyGetQuaternion(b), *v = dBodyGetLinearVel(b),
                    *w = dBodyGetAngularVel(b);
        double len2 = 0;
        for (int k = 0; k < 4; k++) {
            if (!std::isfinite(q[k]))
                abort();
            len2 += q[k] * q[k];
        }
        for (int k = 0; k < 3; k++)
            if (!std::isfinite(p[k]) || !std::isfinite(v[k]) || !std::isfinite(w[k]) ||
                std::fabs(v[k]) > RIDER_STATE_MAX_SPEED + 1)
                abort();
        if (!(len2 > 0.5))
            abort();
    }
    if (!std::isfinite(r->engine_speed) || !std::isfinite(r->throttle) || !std::isfinite(r->fall_blend) ||
        r->gear < 0 || r->gear > 5 || r->crash_timer < 0 || r->crash_timer > 128)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = (fuzz_setup(), 1);
    (void)ready;
    if (size < 1)
        return 0;
    Rider *r = g_fuzz_rider;
    const uint8_t control = data[0];
    const int32_t versions[4] = {5, 4, 5, int8_t(control)};  // the last: most likely unknown
    const int32_t version = versions[control & 3];
    const int32_t ticks = (control >> 4) - 2;  // -2..13
    rider_reset(r);
    g_tick = control & 4 ? 7 : 0;
    if (control & 8) {  // down before the state arrives
        rider_joint_detach(r);
        r->crash_timer = 90;
    }
    uint8_t before[PACKED_STATE_SIZE], after[PACKED_STATE_SIZE];
    rider_pack_state(r, before);
    const int32_t guard_hits = g_physics_guard_hits;
    const int32_t length = int32_t(size - 1);
    if (!rider_apply_state(r, data + 1, length, version, ticks)) {
        rider_pack_state(r, after);
        if (memcmp(before, after, sizeof before) != 0)
            abort();  // a refused state touched the rider
        return 0;
    }
    check_finite(r);
    rider_pack_state(r, after);
    if (!rider_apply_state(r, after, PACKED_STATE_SIZE, 5, 1))
        abort();
    check_finite(r);
    rider_extrapolate(r, 64);
    check_finite(r);
    if (g_physics_guard_hits != guard_hits)
        abort();  // a state made a value the physics library must not see
    dWorldStep(g_physics_world, TICK_DT);
    dJointGroupEmpty(g_contact_group);
    return 0;
}
