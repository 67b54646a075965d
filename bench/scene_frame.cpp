// A whole 1280 x 720 frame of cedarcreek from the chase camera behind the
// leading robot of eight racing (the scene: sky, terrain, objects, sprites,
// flares; glFinish at the end), on the driver the display gives (Mesa
// llvmpipe under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"
// bench/bench_scene_frame). The race runs two ticks between frames (about
// 64 frames a second of race time), outside the timing. Frames per second
// are the "fps" counter; the second run leaves the lens flares out (their
// pixel reads wait for the frame drawn so far; the sun is seldom in this
// view, see BM_SceneFrameSun). Each frame is timed in turn
// with the same view drawn with the followed robot alone (the other seven
// out of the picture): riders_over_followed_alone is the ratio.
#include "bench/scene/bench_scene.h"
#include "files/files.h"
#include "game/race.h"
#include "gfx/gl_local.h"
#include "loam/loam.h"
#include "present/camera.h"
#include "present/scene.h"
#include "riders/race_harness.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/race.h"
#include "terrain/track_lighting.h"
#include "testsupport/rvtest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <unistd.h>

static int set_up()
{
    if (!bench_scene_open("cedarcreek", 8))
        return 0;
    // Past the gate drop and the first corner: the field spread out.
    while (g_tick < g_start_tick + 128 * 8)
        race_tick();
    return race_track_loaded();
}

// The race is set up once for every case.
static int scene_ready()
{
    static const int ready = set_up();
    return ready;
}

// One chase frame; others 0 draws it with every rider but the followed one
// (the camera's) out of the slots for the frame.
static double frame_seconds(int others)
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

static void BM_SceneFrameChase(benchmark::State &state)
{
    if (!scene_ready()) {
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

// The track's sun in the picture: from 6 ft over the followed robot,
// looking a little to the side of the first directional flare, so that its
// light is tested (and shines) every frame. Frames with and without lens
// flares alternate; flares_over_none is the ratio of their times. The
// argument is how many frames are drawn in a row before the driver is
// waited for: 1 times each frame whole; with 4 the driver may draw one
// frame while the next is being sent, unless something in the frame (the
// flare's pixel read) waits for it.
static void BM_SceneFrameSun(benchmark::State &state)
{
    const int ready = scene_ready();
    const Flare *sun = nullptr;
    for (int32_t i = 0; ready && i < g_flares.count && !sun; i++) {
        const Flare *f = static_cast<const Flare *>(grow_array_at(&g_flares, i));
        if (f->directional)
            sun = f;
    }
    if (!sun) {
        state.SkipWithError("no display, no game data, no track or no sun flare");
        return;
    }
    const Rider *r = g_riders[g_viewed_slot];
    float eye[3], heading = 0;
    race_harness_frame_pose(r, eye, &heading);
    eye[1] += 6;
    const float *d = sun->position;
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float m[9];
    camera_basis_from_angles(m, std::asin(d[1] / len) - 0.05f, std::atan2(d[0], d[2]) + 0.1f);
    const int64_t run = state.range(0);
    auto frame = [&](int flares) {
        g_lens_flares = flares;
        const auto t0 = std::chrono::steady_clock::now();
        for (int64_t k = 0; k < run; k++) {
            render_scene(eye, m, float(g_fov), -1);
            glFlush();
        }
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(run);
    };
    for (int i = 0; i < 30; i++)
        frame(1);
    double with = 0, without = 0;
    for (auto _ : state) {
        without += frame(0);
        const double t = frame(1);
        with += t;
        state.SetIterationTime(t);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["flares_over_none"] = without > 0 ? with / without : 0;
    state.counters["sun_visibility"] = sun->visibility;
    state.counters["ms_without_flares"] = 1000 * without / double(state.iterations());
}
BENCHMARK(BM_SceneFrameSun)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
