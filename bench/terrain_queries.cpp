// terrain_height_at, terrain_normal_at and terrain_tile_at on a level-10
// terrain (2049 x 2049 vertices, 2 ft apart), at random points over the
// terrain and a margin around it (mostly cache misses: a 16 MiB height
// field), and for heights at points close together. The physics asks many times a tick per
// rider, the particles once each per tick.
#include "bench/common/bench_terrain.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

#include <vector>

static std::vector<float> points(int count)
{
    std::vector<float> p(size_t(count) * 2);
    uint32_t s = 12345;
    for (float &v : p) {
        s = s * 1664525u + 1013904223u;
        v = float(s >> 8) / 16777216.0f * 4400.0f - 100.0f;
    }
    return p;
}

static void BM_HeightAt(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    const std::vector<float> p = points(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_height_at(t, p[i], p[i + 1]));
        i = (i + 2) & 8191;
    }
}
BENCHMARK(BM_HeightAt);

// The physics asks near where it asked last: a wheel's neighbourhood stays in cache.
static void BM_HeightAtNearby(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    std::vector<float> p = points(4096);
    for (float &v : p)
        v = 1000.0f + v * (20.0f / 4400.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_height_at(t, p[i], p[i + 1]));
        i = (i + 2) & 8191;
    }
}
BENCHMARK(BM_HeightAtNearby);

static void BM_NormalAt(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    const std::vector<float> p = points(4096);
    size_t i = 0;
    float n[3];
    for (auto _ : state) {
        terrain_normal_at(t, p[i], p[i + 1], n);
        benchmark::DoNotOptimize(n);
        i = (i + 2) & 8191;
    }
}
BENCHMARK(BM_NormalAt);

static void BM_TileAt(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    const std::vector<float> p = points(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_tile_at(t, p[i], p[i + 1]));
        i = (i + 2) & 8191;
    }
}
BENCHMARK(BM_TileAt);
