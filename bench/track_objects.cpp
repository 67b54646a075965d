// The per-tick work of the track objects: one particle step with the whole
// pool of 2000 dirt particles in the air (each landed one thrown again), and
// the object grid's candidate lists for 160 riders among 500 statues spread
// over a level-10 terrain (many rider squares straddle cells, so the lists
// are merged).
#include "bench/common/bench_terrain.h"
#include "state/hooks.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

#include <benchmark/benchmark.h>

#include <vector>

static float g_radius = 4;
static Shape *bench_shape(const char *) { return reinterpret_cast<Shape *>(&g_radius); }
static void bench_shape_free(Shape *) {}
static float bench_shape_radius(const Shape *s) { return *reinterpret_cast<const float *>(s); }
static const char *bench_shape_name(const Shape *) { return "@bench.shp"; }

static uint32_t g_seed = 12345;
static float random_unit()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return float(g_seed >> 8) / 16777216.0f;
}

static void setup_track()
{
    static int done = 0;
    if (done++)
        return;
    g_terrain = bench_terrain_level10();
    g_game_hooks.shape_create = bench_shape;
    g_game_hooks.shape_free = bench_shape_free;
    g_game_hooks.shape_name = bench_shape_name;
    g_game_hooks.shape_radius = bench_shape_radius;
    for (Particle &p : g_particle_pool)
        p.billboard = trackobj_billboard_add(0, 0, 0, 1, 1, nullptr);
    particles_reset();
    const float side = g_terrain->side;
    for (int i = 0; i < 500; i++) {
        g_radius = 2 + 20 * random_unit();
        trackobj_statue_add(side * random_unit(), 0, side * random_unit(), 0, nullptr, nullptr, "@bench.shp");
    }
    trackobj_grid_rebuild();
}

static void BM_ParticlesStep(benchmark::State &state)
{
    setup_track();
    const RoostParams &dirt = g_terrain->roost[0][0];
    for (auto _ : state) {
        while (g_free_particles) {
            const float x = 200 + 3000 * random_unit(), z = 200 + 3000 * random_unit();
            const float at[3] = {x, terrain_height_at(g_terrain, x, z) + 0.5f, z};
            const float v[3] = {20 * random_unit() - 10, 15 + 10 * random_unit(), 20 * random_unit() - 10};
            particles_spawn(at, v, &dirt);
        }
        particles_step();
    }
}
BENCHMARK(BM_ParticlesStep);

static void BM_GridCandidates160Riders(benchmark::State &state)
{
    setup_track();
    std::vector<float> riders(320);
    for (float &v : riders)
        v = g_terrain->side * random_unit();
    int64_t found = 0;
    for (auto _ : state)
        for (size_t r = 0; r < riders.size(); r += 2)
            found += trackobj_grid_candidates(riders[r], riders[r + 1], 6)->count;
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_GridCandidates160Riders);
