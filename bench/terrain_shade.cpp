// Deformation and shading on a level-10 terrain (2049 x 2049 vertices, 2 ft
// apart): a rut-sized dent (radius 4 ft, as the ruts make several times a
// tick per rider), an editor brush (radius 50 ft), and a full shading pass.
#include "bench/common/bench_terrain.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Deform(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    const float radius = float(state.range(0));
    float sign = 1;
    for (auto _ : state) {
        terrain_deform(t, 2000.3f, 1800.7f, radius, 0.01f * sign);
        sign = -sign;
    }
}
BENCHMARK(BM_Deform)->Arg(4)->Arg(50);

void BM_FullShadingPass(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    for (auto _ : state)
        terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    state.SetItemsProcessed(state.iterations() * int64_t(t->n) * t->n);
}
BENCHMARK(BM_FullShadingPass)->Unit(benchmark::kMillisecond);

}  // namespace
