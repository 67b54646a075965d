// Deformation and shading on a level-10 terrain (2049 x 2049 vertices, 2 ft
// apart): a rut-sized dent (radius 4 ft, as the ruts make several times a
// tick per rider), an editor brush (radius 50 ft), and a full shading pass.
// A dent's shading waits for the flush, so BM_Deform times the heights and
// the flagging; BM_RutFlush times dents along a wheel's path with a flush
// after every range(0) of them: 1 is a dent relit at once, 16 one rider's
// dents in a frame of two ticks (four ruts a tick, a dig and a pile each).
#include "bench/common/bench_terrain.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

static void BM_Deform(benchmark::State &state)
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

static void BM_RutFlush(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    const int32_t per_flush = int32_t(state.range(0));
    float along = 0, sign = 1;
    for (auto _ : state) {
        for (int32_t k = 0; k < per_flush; k++) {
            along = along > 200 ? 0 : along + 0.25f;  // 60 ft/s: half a foot a tick, two dents a foot
            terrain_deform(t, 1800.3f + along, 1800.7f + 0.3f * along, 4.0f, 0.01f * sign);
            sign = -sign;
        }
        terrain_shading_flush(t);
    }
    state.SetItemsProcessed(state.iterations() * per_flush);
}
BENCHMARK(BM_RutFlush)->Arg(1)->Arg(16);

static void BM_FullShadingPass(benchmark::State &state)
{
    Terrain *t = bench_terrain_level10();
    for (auto _ : state)
        terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    state.SetItemsProcessed(state.iterations() * int64_t(t->n) * t->n);
}
BENCHMARK(BM_FullShadingPass)->Unit(benchmark::kMillisecond);
