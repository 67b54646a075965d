// A full 1280 x 720 frame of cedarcreek's terrain (ground update and draw,
// finished with glFinish) from a fixed camera in each of the five render
// modes, on the driver the display gives (Mesa llvmpipe under Xvfb:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench/bench_terrain_frame).
// Frames per second are the "fps" counter.
#include "bench/common/bench_dir.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tests/terrain_gl_scene.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <unistd.h>

static void BM_TerrainFrame(benchmark::State &state)
{
    const RenderMode &mode = k_render_modes[state.range(0)];
    state.SetLabel(mode.label);
    static int ready = bench_install_archive() && scene_open();
    if (!ready) {
        state.SkipWithError("no display or no game data");
        return;
    }
    TestTerrain t;
    if (!scene_load(t, "@cedarcreek", mode)) {
        state.SkipWithError("cedarcreek does not load");
        return;
    }
    const SceneCamera camera = {300, 90, 980, 0.45f, 0.30f};
    scene_frame(t, camera, 120);  // every ground texture drawn first
    for (auto _ : state)
        scene_frame(t, camera);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rim_vertices"] = t->stat_ground_polygons;
}
BENCHMARK(BM_TerrainFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The camera riding along at about 60 ft/s (half a foot a frame): LOD
// tiles move with it, so most frames redraw one ground texture.
static void BM_TerrainFrameMoving(benchmark::State &state)
{
    const RenderMode &mode = k_render_modes[state.range(0)];
    state.SetLabel(mode.label);
    static int ready = bench_install_archive() && scene_open();
    TestTerrain t;
    if (!ready || !scene_load(t, "@cedarcreek", mode)) {
        state.SkipWithError("no display, no game data or no track");
        return;
    }
    SceneCamera camera = {300, 90, 980, 0.45f, 0.30f};
    scene_frame(t, camera, 120);
    for (auto _ : state) {
        camera.z -= 0.5f;
        if (camera.z < 100)
            camera.z = 980;
        scene_frame(t, camera);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerrainFrameMoving)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
