// The game's race tick with 8 and 40 robots racing on the starter track
// cedarcreek, beside the world step inside it.
//
// BM_RaceTickRobots reports tick_ms (the whole race tick: contacts,
// collisions, roost, the world step, ruts, robots, dynamics, the line
// recorder, the starting gate), step_ms (the dWorldStep call inside it,
// its contact joints included) and tick_over_step. Each run resets the
// event (the robots read the track's lines file), rides until two seconds
// after the gate drops and then times 1280 ticks (10 s) of racing. The game data is
// the built archive beside the program, copied into a private folder.
#include "bench/common/bench_dir.h"
#include "game/game.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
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

void BM_RaceTickRobots(benchmark::State &state)
{
    set_up_game();
    const int32_t robots = int32_t(state.range(0));
    memset(g_lineup, 0, sizeof g_lineup);
    for (int32_t k = 0; k < robots; k++)
        g_lineup[k] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 3, 1);
    while (g_tick < g_start_tick + 256)
        race_tick();
    RaceTickTimes times = {};
    int64_t tick_ns = 0;
    for (auto _ : state) {
        int64_t t0 = now_ns();
        race_tick_timed(&times);
        tick_ns += now_ns() - t0;
    }
    const double ticks = double(times.ticks);
    state.counters["tick_ms"] = ticks > 0 ? double(tick_ns) * 1e-6 / ticks : 0;
    state.counters["step_ms"] = ticks > 0 ? double(times.step_ns) * 1e-6 / ticks : 0;
    state.counters["tick_over_step"] = times.step_ns > 0 ? double(tick_ns) / double(times.step_ns) : 0;
    int32_t moving = 0;
    for (Rider *r : g_riders)
        moving += r && r->checkpoints_passed > 0;
    state.counters["robots_past_a_gate"] = moving;
    race_free_riders();
}
BENCHMARK(BM_RaceTickRobots)->Arg(8)->Arg(40)->Iterations(RUN_TICKS)->Unit(benchmark::kMillisecond);

}  // namespace
