// Robots racing on cedarcreek from its starter lines, as the built archive
// holds them: 1, 8 and 40 robots (slate, flint, cobble and tester in turn)
// from the start slots, through the gate wait, the launch and 24 s of
// racing (30 s, 3840 ticks, from the reset).
//
// Counters:
//   ticks_per_s       the whole tick (collisions, the world step, the
//                     robots' controllers, dynamics, the line recorder)
//   realtime          ticks_per_s over the 128 ticks of a real second
//   step_ticks_per_s  the world step alone, in the same run
//   robot_over_rest   the robots' own work (planning, driving, learning)
//                     over the rest of our rider code (contacts,
//                     collisions, dynamics)
//   first_tick_ms     the robots' work in the first tick, when every robot
//                     picks its first line at once (the planning spike)
//   worst_tick_ms     the robots' work in the worst tick of the run
#include "bench/common/bench_dir.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "riders/shapes.h"
#include "state/physics.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

static constexpr int RUN_TICKS = 3840;

// The built archive beside the benchmarks' folder, copied into the private
// data folder, and cedarcreek loaded from it with its novice lines.
static void set_up_track()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        abort();
    exe[n] = 0;
    std::string archive = std::string(exe);
    archive = archive.substr(0, archive.rfind('/')) + "/../bin/zzzz.saf";
    const std::string copy = bench_temp_dir() + "/zzzz.saf";
    FILE *in = fopen(archive.c_str(), "rb"), *out = fopen(copy.c_str(), "wb");
    if (!in || !out)
        abort();
    std::vector<char> buf(1 << 16);
    size_t got;
    while ((got = fread(buf.data(), 1, buf.size(), in)) > 0)
        if (fwrite(buf.data(), 1, got, out) != got)
            abort();
    fclose(in);
    if (fclose(out) != 0)
        abort();
    g_roost_frequency = 0;
    riders_init();
    physics_world_open();
    riders_install_track_hooks();
    g_track_dir = "cedarcreek";
    if (!track_load() || !lines_load(0))
        abort();
    lines_prune_crowded();
    robot_plan_lines();
}

static const char *const NAMES[4] = {"slate", "flint", "cobble", "tester"};

static void reset_race(int count)
{
    for (Rider *&r : g_riders) {
        rider_free(r);
        r = nullptr;
    }
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        g_line_library[i].last_picked_tick = -1000000;
    g_tick = 0;
    g_settle_ticks = RACE_SETTLE_TICKS;
    g_start_tick = RACE_SETTLE_TICKS + 128;
    g_laps_to_finish = 3;
    mt_seed(1);
    for (int k = 0; k < count; k++) {
        Rider *r = rider_create(g_bike_models[0]->name, k, "1", nullptr, nullptr, nullptr, nullptr);
        g_riders[k] = r;
        g_rider_slot_kind[k] = SLOT_ROBOT;
        race_harness_place(r, g_start_positions[k][0], g_start_positions[k][2], g_start_angles[k]);
        robot_set_personality(r, NAMES[k % 4]);
    }
}

static void BM_RobotRace(benchmark::State &state)
{
    set_up_track();
    reset_race(int(state.range(0)));
    RaceTickTimes times = {};
    int64_t first = -1, worst = 0;
    for (auto _ : state) {
        int64_t before = times.robot_ns;
        race_harness_tick(&times);
        int64_t robot = times.robot_ns - before;
        if (first < 0)
            first = robot;
        worst = std::max(worst, robot);
    }
    const double ticks = double(times.ticks);
    const double tick_s = double(times.step_ns + times.rider_ns + times.robot_ns) * 1e-9;
    const double step_s = double(times.step_ns) * 1e-9;
    state.counters["ticks_per_s"] = tick_s > 0 ? ticks / tick_s : 0;
    state.counters["realtime"] = tick_s > 0 ? ticks / tick_s / 128 : 0;
    state.counters["step_ticks_per_s"] = step_s > 0 ? ticks / step_s : 0;
    state.counters["robot_over_rest"] = times.rider_ns > 0 ? double(times.robot_ns) / double(times.rider_ns) : 0;
    state.counters["first_tick_ms"] = double(first) * 1e-6;
    state.counters["worst_tick_ms"] = double(worst) * 1e-6;
}
BENCHMARK(BM_RobotRace)->Arg(1)->Arg(8)->Arg(40)->Iterations(RUN_TICKS)->Unit(benchmark::kMillisecond);
