// The game's race tick on the starter track cedarcreek: 40 and 160 riders
// and 40 robots, with the world stepped on 1, 2, 4 and 8 threads, and on
// one thread with the plain collision pass beside it.
//
// Each reports tick_ms (the whole race tick: contacts, collisions, roost,
// the world step, ruts, robots, dynamics, the line recorder, the starting
// gate), step_ms (the dWorldStep call inside it, its contact joints
// included), ours_pct (the rest: our own code's share of the tick),
// x_real_time (128 ticks a second over the tick's time), bare_step_ms
// (the same world stepped with no contacts or dynamics, afterwards), and
// past_a_gate and above_10ftps (riders that have passed a timing gate, and
// that ride faster than 10 ft/s, at the end). Each run resets the event
// (the robots read the track's lines file), rides until two seconds after
// the gate drops and then times 1280 ticks (10 s) of racing. The game data
// is the built archive beside the program, copied into a private folder.
//
// BM_RaceTickInProgress is the big race as it normally runs: 160 robots
// (the grid's and a crowd behind it, all driving) ridden for a minute, the
// field strung out along the track, then timed on 1, 2, 4 and 8 threads,
// each run going on with the same race where the last one stopped.
//
// Runs on more than one thread are not the same race from run to run (the
// physics library's threaded step rounds in the order its threads finish),
// which is why the game keeps one.
#include "bench/common/bench_dir.h"
#include "game/race.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int RUN_TICKS = 1280;

int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The archive beside the program (build/*/bin/zzzz.saf) into the private data folder.
bool copy_archive()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    exe[n] = 0;
    std::string from = std::string(exe);
    from = from.substr(0, from.rfind('/')) + "/../bin/zzzz.saf";
    FILE *in = fopen(from.c_str(), "rb");
    FILE *out = fopen((bench_temp_dir() + "/zzzz.saf").c_str(), "wb");
    bool ok = in && out;
    char buffer[65536];
    for (size_t k; ok && (k = fread(buffer, 1, sizeof buffer, in)) > 0;)
        ok = fwrite(buffer, 1, k, out) == k;
    if (in)
        fclose(in);
    if (out)
        ok = fclose(out) == 0 && ok;
    return ok;
}

void set_up_game()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench_temp_dir();
    if (!copy_archive() || !file_find_game_data())
        abort();
    game_hooks_install();
    riders_init();
    physics_world_open();
    if (track_list_build(file_list_names(), track_desc_from_data) <= 0)
        abort();
    g_track_choice_index = track_list_find("cedarcreek");
    if (g_track_choice_index < 0)
        abort();
    g_roost_frequency = 1000;
}

// The track has fewer start slots than riders can race: the riders past
// them stand in rows 14 ft behind the grid's riders, on their bikes, with
// no controls (the crowd the field rides through).
void add_riders_behind(int32_t count, int robots)
{
    int32_t gridded = 0;
    while (gridded < MAX_RIDERS && g_riders[gridded])
        gridded++;
    for (int32_t k = gridded; k < count && k < MAX_RIDERS && gridded > 0; k++) {
        const Rider *ahead = g_riders[(k - gridded) % gridded];
        Rider *r = rider_create(rider_get_model_name(ahead), k, "1", nullptr, nullptr, nullptr, nullptr);
        if (!r)
            abort();
        float pos[3], heading;
        race_harness_frame_pose(ahead, pos, &heading);
        const float back = 14.0f * float(1 + (k - gridded) / gridded);
        g_riders[k] = r;
        g_rider_slot_kind[k] = robots && ahead->personality ? SLOT_ROBOT : SLOT_LOCAL;
        if (g_rider_slot_kind[k] == SLOT_ROBOT)
            r->personality = ahead->personality;
        race_harness_place(r, pos[0] + back * std::sin(heading), pos[2] + back * std::cos(heading), heading);
    }
}

// Times the benchmark's iterations of the race as it stands on threads
// threads and reports the figures (see the top of the file).
void time_race(benchmark::State &state, int32_t threads, int32_t plain)
{
    int32_t present = 0;
    for (const Rider *r : g_riders)
        present += r != nullptr;
    g_physics_threads = threads;
    g_collide_plain = plain;
    RaceTickTimes times = {};
    int64_t tick_ns = 0;
    for (auto _ : state) {
        int64_t t0 = now_ns();
        race_tick_timed(&times);
        tick_ns += now_ns() - t0;
    }
    constexpr int32_t BARE_STEPS = 256;
    int64_t b0 = now_ns();
    for (int32_t k = 0; k < BARE_STEPS; k++)
        race_harness_bare_step();
    const double bare_ns = double(now_ns() - b0) / BARE_STEPS;
    const double ticks = double(times.ticks);
    const double tick = ticks > 0 ? double(tick_ns) / ticks : 0, step = ticks > 0 ? double(times.step_ns) / ticks : 0;
    state.counters["riders"] = present;
    state.counters["tick_ms"] = tick * 1e-6;
    state.counters["step_ms"] = step * 1e-6;
    state.counters["bare_step_ms"] = bare_ns * 1e-6;
    state.counters["ours_pct"] = tick > 0 ? 100 * (tick - step) / tick : 0;
    state.counters["x_real_time"] = tick > 0 ? 1e9 * TICK_DT / tick : 0;
    int32_t passed = 0, moving = 0;
    for (Rider *r : g_riders) {
        passed += r && r->checkpoints_passed > 0;
        const dReal *v = r ? dBodyGetLinearVel(rider_get_frame_body(r)) : nullptr;
        moving += v && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 100;
    }
    state.counters["past_a_gate"] = passed;
    state.counters["above_10ftps"] = moving;
    g_physics_threads = 1;
    g_collide_plain = 0;
}

// A race of count robot entries reset (the crowd behind the grid robots
// too when robots_behind is 1), ridden on one thread until ticks after the
// gate drops.
void start_race(int32_t count, int robots_behind, int32_t ticks)
{
    set_up_game();
    memset(g_lineup, 0, sizeof g_lineup);
    for (int32_t k = 0; k < count; k++)
        g_lineup[k] = LINEUP_ROBOT;
    g_tick = 0;
    g_physics_threads = 1;
    race_reset(g_lineup, 0, 0, 0, 3, 1);
    add_riders_behind(count, robots_behind);
    while (g_tick < g_start_tick + ticks)
        race_tick();
}

// A race of count entries reset, ridden until two seconds after the gate
// drops, then timed for the benchmark's iterations on threads threads;
// robots 0 turns every robot into a rider holding the controls his robot
// last set (the race without the robots' planning and driving). Reports the
// tick, the world step inside it, our own share of the tick, times real
// time, and the bare world step of the same bodies and joints afterwards.
void ride_race(benchmark::State &state, int32_t count, int32_t robots, int32_t threads, int32_t plain)
{
    start_race(count, 0, 256);
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (!robots && g_rider_slot_kind[k] == SLOT_ROBOT)
            g_rider_slot_kind[k] = SLOT_LOCAL;
    time_race(state, threads, plain);
    race_free_riders();
}

// The 160-robot race of BM_RaceTickInProgress, made once and ridden on.
void BM_RaceTickInProgress(benchmark::State &state)
{
    constexpr int32_t SPREAD_SECONDS = 60;
    static bool made = false;
    if (!made) {
        made = true;
        start_race(MAX_RIDERS, 1, SPREAD_SECONDS * 128);
    }
    time_race(state, int32_t(state.range(0)), 0);
}

// range(0) entries, range(1) threads, range(2) 1 for the plain collision
// pass (every pair, no whole-shape ground bound: the pass as it was).
void BM_RaceTickRiders(benchmark::State &state)
{
    ride_race(state, int32_t(state.range(0)), 0, int32_t(state.range(1)), int32_t(state.range(2)));
}
void BM_RaceTickRobots(benchmark::State &state)
{
    ride_race(state, int32_t(state.range(0)), 1, int32_t(state.range(1)), int32_t(state.range(2)));
}
void race_args(benchmark::internal::Benchmark *b, std::initializer_list<int64_t> counts)
{
    for (int64_t count : counts) {
        b->Args({count, 1, 1});
        for (int64_t threads : {1, 2, 4, 8})
            b->Args({count, threads, 0});
    }
}
BENCHMARK(BM_RaceTickRiders)
    ->Apply([](benchmark::internal::Benchmark *b) { race_args(b, {40, 160}); })
    ->Iterations(RUN_TICKS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceTickInProgress)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->Iterations(RUN_TICKS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceTickRobots)
    ->Apply([](benchmark::internal::Benchmark *b) { race_args(b, {40}); })
    ->Iterations(RUN_TICKS)
    ->Unit(benchmark::kMillisecond);

}  // namespace
