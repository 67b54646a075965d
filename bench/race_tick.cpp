// The game's race tick on the starter track cedarcreek: 40 and 160 riders
// and 40 robots, with the world stepped and the race tick run on 1, 2, 4
// and 8 workers, and on one worker with the plain collision pass beside it.
//
// Each reports tick_ms (the whole race tick: contacts, collisions, roost,
// the world step, ruts, robots, dynamics, the line recorder, the starting
// gate), step_ms (the dWorldStep call inside it, its contact joints
// included), ours_pct (the rest: our own code's share of the tick),
// x_real_time (128 ticks a second over the tick's time), past_a_gate and
// above_10ftps (riders that have passed a timing gate, and that ride faster
// than 10 ft/s, at the end of the timed ticks), and identical_to_one_thread
// (1 when the riders' states after the timed ticks are bit for bit those of
// the same case on one worker, which runs first), with that state hash as
// the case's label (to compare one build's race with another's). Each run
// resets the event (the robots read the track's lines file), rides until
// two seconds after the gate drops and then times 1280 ticks (10 s) of
// racing. The game data is the built archive beside the program, copied
// into a private folder.
//
// BM_RaceTickInProgress is the big race as it normally runs: 160 robots
// (the grid's and a crowd behind it, all driving) ridden for a minute, the
// field strung out along the track, then timed. Every case rides the same
// minute afresh (on eight workers: the race is the same on any count).
//
// BM_RaceBareStep, last, times the world of that race stepped with no
// contacts or dynamics (the bodies and the riders' own joints alone), from
// a fresh race: a few steps, before the field has fallen far.
#include "bench/common/bench_dir.h"
#include "game/race.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/riders.h"
#include "state/physics.h"
#include "state/race.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

static constexpr int RUN_TICKS = 1280;

static int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The archive beside the program (build/*/bin/zzzz.saf) into the private data folder.
static bool copy_archive()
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

static void set_up_game()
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
static void add_riders_behind(int32_t count, int robots)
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
        race_harness_place(r, pos[0] + back * std::sin(heading), pos[2] + back * std::cos(heading), heading);
        // After the placing, whose reset clears the robot's state: without
        // a personality the robot follows no line and stands braked.
        if (g_rider_slot_kind[k] == SLOT_ROBOT)
            r->personality = ahead->personality;
    }
}

// The riders' bodies (positions, rotations, velocities) and gates passed,
// hashed bit for bit.
static uint64_t race_state_hash()
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void *data, size_t size) {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; i++)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const Rider *r : g_riders) {
        if (!r)
            continue;
        for (dBodyID b : r->bodies)
            for (const dReal *v : {dBodyGetPosition(b), dBodyGetQuaternion(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b)})
                mix(v, 3 * sizeof(dReal));
        mix(&r->checkpoints_passed, sizeof r->checkpoints_passed);
    }
    return h;
}

// The state hash of each case's one-worker run, by case.
static std::map<std::string, uint64_t> g_one_thread_hash;

// Times the benchmark's iterations of the race as it stands on threads
// workers and reports the figures (see the top of the file); key names
// the case apart from its workers.
static void time_race(benchmark::State &state, int32_t threads, int32_t plain, const std::string &key)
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
    // Read at once: the race as the timed ticks left it.
    int32_t passed = 0, moving = 0;
    for (Rider *r : g_riders) {
        passed += r && r->checkpoints_passed > 0;
        const dReal *v = r ? dBodyGetLinearVel(rider_get_frame_body(r)) : nullptr;
        moving += v && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 100;
    }
    const uint64_t hash = race_state_hash();
    if (threads == 1 && !plain)
        g_one_thread_hash[key] = hash;
    const auto one = g_one_thread_hash.find(key);
    const double ticks = double(times.ticks);
    const double tick = ticks > 0 ? double(tick_ns) / ticks : 0, step = ticks > 0 ? double(times.step_ns) / ticks : 0;
    state.counters["riders"] = present;
    state.counters["workers"] = threads;
    state.counters["tick_ms"] = tick * 1e-6;
    state.counters["step_ms"] = step * 1e-6;
    state.counters["ours_pct"] = tick > 0 ? 100 * (tick - step) / tick : 0;
    state.counters["x_real_time"] = tick > 0 ? 1e9 * TICK_DT / tick : 0;
    state.counters["past_a_gate"] = passed;
    state.counters["above_10ftps"] = moving;
    state.counters["identical_to_one_thread"] = one != g_one_thread_hash.end() && one->second == hash;
    char label[32];
    snprintf(label, sizeof label, "state %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
    g_physics_threads = 1;
    g_collide_plain = 0;
}

// A race of count robot entries reset (the crowd behind the grid robots
// too when robots_behind is 1), ridden until ticks after the gate drops on
// threads workers.
static void start_race(int32_t count, int robots_behind, int32_t ticks, int32_t threads = 1)
{
    set_up_game();
    memset(g_lineup, 0, sizeof g_lineup);
    for (int32_t k = 0; k < count; k++)
        g_lineup[k] = LINEUP_ROBOT;
    g_tick = 0;
    g_physics_threads = 1;
    race_reset(g_lineup, 0, 0, 0, 3, 1);
    add_riders_behind(count, robots_behind);
    g_physics_threads = threads;
    while (g_tick < g_start_tick + ticks)
        race_tick();
    g_physics_threads = 1;
}

// A race of count entries reset, ridden until two seconds after the gate
// drops, then timed for the benchmark's iterations on threads workers;
// robots 0 turns every robot into a rider holding the controls his robot
// last set (the race without the robots' planning and driving).
static void ride_race(benchmark::State &state, int32_t count, int32_t robots, int32_t threads, int32_t plain)
{
    start_race(count, 0, 256);
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (!robots && g_rider_slot_kind[k] == SLOT_ROBOT)
            g_rider_slot_kind[k] = SLOT_LOCAL;
    time_race(state, threads, plain, std::to_string(count) + (robots ? " robots" : " riders"));
    race_free_riders();
}

static constexpr int32_t SPREAD_SECONDS = 60;

// The 160-robot race a minute after the start, ridden afresh for each case.
static void BM_RaceTickInProgress(benchmark::State &state)
{
    start_race(MAX_RIDERS, 1, SPREAD_SECONDS * 128, 8);
    time_race(state, int32_t(state.range(0)), 0, "in progress");
    race_free_riders();
}

// The world of that race stepped bare on one worker: bodies and the
// riders' own joints, no contacts, no dynamics.
static void BM_RaceBareStep(benchmark::State &state)
{
    start_race(MAX_RIDERS, 1, SPREAD_SECONDS * 128, 8);
    for (auto _ : state)
        race_harness_bare_step();
    race_free_riders();
}

// range(0) entries, range(1) threads, range(2) 1 for the plain collision
// pass (every pair, no whole-shape ground bound: the pass as it was).
static void BM_RaceTickRiders(benchmark::State &state)
{
    ride_race(state, int32_t(state.range(0)), 0, int32_t(state.range(1)), int32_t(state.range(2)));
}
static void BM_RaceTickRobots(benchmark::State &state)
{
    ride_race(state, int32_t(state.range(0)), 1, int32_t(state.range(1)), int32_t(state.range(2)));
}
static void race_args(benchmark::internal::Benchmark *b, std::initializer_list<int64_t> counts)
{
    for (int64_t count : counts) {
        b->Args({count, 1, 0});  // first: the other cases compare with it
        b->Args({count, 1, 1});
        for (int64_t threads : {2, 4, 8})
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
BENCHMARK(BM_RaceBareStep)->Iterations(32)->Unit(benchmark::kMillisecond);
