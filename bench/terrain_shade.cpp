// Deformation and shading on a level-10 terrain (2049 x 2049 vertices, 2 ft
// apart): a rut-sized dent (radius 4 ft, as the ruts make several times a
// tick per rider), an editor brush (radius 50 ft), and a full shading pass.
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

Terrain *level10()
{
    static Terrain *t = [] {
        Terrain *r = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
        if (!terrain_make_grid(r, 10, 2.0f))
            abort();
        for (int32_t j = 0; j < r->n; j++)
            for (int32_t i = 0; i < r->n; i++)
                r->heights[size_t(j) * r->n + i] = 20 * sinf(float(i) * 0.01f) * cosf(float(j) * 0.013f);
        return r;
    }();
    return t;
}

void BM_Deform(benchmark::State &state)
{
    Terrain *t = level10();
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
    Terrain *t = level10();
    for (auto _ : state)
        terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    state.SetItemsProcessed(state.iterations() * int64_t(t->n) * t->n);
}
BENCHMARK(BM_FullShadingPass)->Unit(benchmark::kMillisecond);

}  // namespace
