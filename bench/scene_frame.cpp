// A whole 1280 x 720 frame of cedarcreek from the chase camera behind the
// leading robot of eight racing (the scene: sky, terrain, objects, sprites,
// flares; glFinish at the end), on the driver the display gives (Mesa
// llvmpipe under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"
// bench/bench_scene_frame). The race runs two ticks between frames (about
// 64 frames a second of race time), outside the timing. Frames per second
// are the "fps" counter; the second run leaves the lens flares out (their
// pixel reads wait for the frame drawn so far). Each frame is timed in turn
// with the same view drawn with the followed robot alone (the other seven
// out of the picture): riders_over_followed_alone is the ratio.
#include "bench/scene/bench_scene.h"
#include "files/files.h"
#include "game/race.h"
#include "gfx/gl_local.h"
#include "loam/loam.h"
#include "present/globals/present_globals.h"
#include "present/present.h"
#include "riders/riders.h"
#include "terrain/terrain.h"
#include "testsupport/rvtest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

int set_up()
{
    if (!bench_scene_open("cedarcreek", 8))
        return 0;
    // Past the gate drop and the first corner: the field spread out.
    while (g_tick < g_start_tick + 128 * 8)
        race_tick();
    return race_track_loaded();
}

// One chase frame; others 0 draws it with every rider but the followed one
// (the camera's) out of the slots for the frame.
double frame_seconds(int others)
{
    Rider *kept[MAX_RIDERS];
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        kept[k] = g_riders[k];
        if (!others && k != g_viewed_slot)
            g_riders[k] = nullptr;
    }
    const auto t0 = std::chrono::steady_clock::now();
    render_chase_view();
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        g_riders[k] = kept[k];
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_SceneFrameChase(benchmark::State &state)
{
    static int ready = set_up();
    if (!ready) {
        state.SkipWithError("no display, no game data or no track");
        return;
    }
    g_lens_flares = int32_t(state.range(0));
    state.SetLabel(g_lens_flares ? "lens flares" : "no lens flares");
    for (int i = 0; i < 60; i++) {  // the ground textures near the camera drawn first
        render_chase_view();
        glFinish();
    }
    double with = 0, alone = 0;
    for (auto _ : state) {
        race_tick();
        race_tick();
        alone += frame_seconds(0);
        const double t = frame_seconds(1);
        with += t;
        state.SetIterationTime(t);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["riders_over_followed_alone"] = alone > 0 ? with / alone : 0;
    state.counters["sprites"] = g_stat_billboards;
    state.counters["faces"] = g_stat_model_faces;
}
BENCHMARK(BM_SceneFrameChase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

}  // namespace
