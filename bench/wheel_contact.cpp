// Ground and rider contacts as the collision pass runs them: one wheel's
// tyre model on bumpy ground, one rider against the ground, and rider pairs
// apart (the common case, settled by the reach test) and touching.
//
// The stock shapes go into a private temporary data folder, which the
// program points HOME, XDG_DATA_HOME and RV_HOME at before anything reads
// them, and removes at exit.
#include "riders/riders_local.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_state.h"

#include "bench/common/bench_dir.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/terrain.h"
#include "tools/common/stock_shapes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

// Once per program: data folder, physics world, bumpy ground.
static void setup_once()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *dir = bench_temp_dir().c_str();
    if (!stock_shapes_write(dir))
        abort();
    riders_init();
    physics_world_open();
    if (!terrain_make_grid(g_terrain, 7, 2.0f))
        abort();
    for (int32_t k = 0; k < g_terrain->n; k++)
        for (int32_t i = 0; i < g_terrain->n; i++)
            g_terrain->heights[size_t(g_terrain->n) * size_t(k) + size_t(i)] =
                0.15f * std::sin(0.37f * float(i)) * std::cos(0.29f * float(k));
}

static Rider *rider_at(float x, float z)
{
    Rider *r = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
    race_harness_place(r, x, z, 0);
    rider_translate(r, 0, -0.35f, 0);  // both tyres into the ground, as when riding
    return r;
}

static void BM_WheelContact(benchmark::State &state)
{
    setup_once();
    Rider *r = rider_at(200, 200);
    Wheel *w = &r->rear_wheel;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rider_wheel_contact(g_terrain, w, 1.0f));
        dJointGroupEmpty(g_contact_group);
    }
    rider_free(r);
}

static void BM_RiderTerrain(benchmark::State &state)
{
    setup_once();
    Rider *r = rider_at(200, 200);
    for (auto _ : state) {
        benchmark::DoNotOptimize(collide_rider_terrain(r));
        dJointGroupEmpty(g_contact_group);
    }
    rider_free(r);
}

// Argument: the gap between the two bikes side by side (ft); 0 overlaps
// them, so every pair of parts is tested.
static void BM_RiderPair(benchmark::State &state)
{
    setup_once();
    Rider *a = rider_at(200, 200), *b = rider_at(200 + float(state.range(0)) + 0.5f, 200);
    int32_t tick = 0;
    for (auto _ : state) {
        g_tick = tick++;  // a fresh tick each time, so the pair makes joints
        benchmark::DoNotOptimize(collide_riders(a, b, 0));
        dJointGroupEmpty(g_contact_group);
    }
    rider_free(a);
    rider_free(b);
}

BENCHMARK(BM_WheelContact);
BENCHMARK(BM_RiderTerrain);
BENCHMARK(BM_RiderPair)->Arg(0)->Arg(4)->Arg(40);
