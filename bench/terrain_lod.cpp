// The level of detail on a level-10 terrain (2049 x 2049 vertices): one
// frame's slice of the error pass (8000 units, as the background work
// gives it), the whole pass (track load), and the CPU side of a terrain
// draw (active set and fans, headless: the null GL table).
#include "bench/common/bench_terrain.h"
#include "state/graphics.h"
#include "terrain/lod.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

// The bench terrain with the default level of detail.
static Terrain *lod_terrain()
{
    Terrain *t = bench_terrain_level10();
    t->lod_detail = g_terrain_detail;
    return t;
}

static void BM_ErrorPassFrameSlice(benchmark::State &state)
{
    Terrain *t = lod_terrain();
    for (auto _ : state)
        if (terrain_lod_error_step(t, 8000))
            t->change_serial++;  // a deformation: the next pass begins
}
BENCHMARK(BM_ErrorPassFrameSlice);

static void BM_ErrorPassWhole(benchmark::State &state)
{
    Terrain *t = lod_terrain();
    for (auto _ : state) {
        t->change_serial++;
        terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL);
    }
}
BENCHMARK(BM_ErrorPassWhole)->Unit(benchmark::kMillisecond);

static void BM_DrawActiveSet(benchmark::State &state)
{
    Terrain *t = lod_terrain();
    t->change_serial++;
    terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL);
    t->camera_pos[0] = 1500, t->camera_pos[1] = 40, t->camera_pos[2] = 2500;
    t->view_dir[0] = 0.3f, t->view_dir[1] = -0.3f, t->view_dir[2] = -0.9f;
    for (auto _ : state)
        terrain_draw(t);
    state.counters["rim_vertices"] = t->stat_ground_polygons;
}
BENCHMARK(BM_DrawActiveSet)->Unit(benchmark::kMicrosecond);
