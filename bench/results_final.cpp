// Making an event's results final: the cut-track penalty of a rider who
// skipped every other gate of a long race, beside a clean field, for
// several race lengths (the cost should grow with the checkpoints, not
// with their square).
#include "game/race.h"

#include "bench/common/bench_dir.h"
#include "files/files.h"
#include "riders/riders.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/track_gates.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// A rider record holding only what the results read.
static Rider *make_rider(int32_t slot, int32_t checkpoints, bool cutter)
{
    Rider *r = static_cast<Rider *>(calloc(1, sizeof(Rider)));
    r->model.name = "bench";
    r->slot = slot;
    grow_array_init(&r->checkpoint_ticks, sizeof(int32_t));
    for (int32_t i = 0; i < checkpoints; i++) {
        const int32_t t = cutter && i % 2 == 1 && i + 1 < checkpoints ? -1 : 1000 + i * 100;
        grow_array_append(&r->checkpoint_ticks, &t);
    }
    r->checkpoints_passed = checkpoints;
    r->finished = 1;
    g_riders[slot] = r;
    return r;
}

static void free_riders()
{
    for (Rider *&r : g_riders) {
        if (r) {
            grow_array_free(&r->checkpoint_ticks);
            free(r);
        }
        r = nullptr;
    }
    g_standings_count = 0;
}

static void BM_FinalResultsWithACutter(benchmark::State &state)
{
    bench_temp_dir();  // "@results.txt" goes to the private folder
    const int32_t checkpoints = int32_t(state.range(0));
    g_first_lap_gate_count = 5;
    g_normal_lap_gate_count = 5;
    g_start_tick = 0;
    g_race_ticks = 0;
    g_race_laps = g_laps_to_finish = (checkpoints - 5) / 5 + 1;
    g_net_online = 0;
    g_track_dir = "bench";
    for (int32_t k = 0; k < 4; k++)
        make_rider(k, checkpoints, k == 3);
    g_tick = 1000 + checkpoints * 100;
    for (auto _ : state) {
        g_results_final = 0;
        results_update();
        benchmark::DoNotOptimize(g_final_standings[3].tick);
    }
    state.SetItemsProcessed(state.iterations() * checkpoints);
    free_riders();
    g_first_lap_gate_count = g_normal_lap_gate_count = 0;
    g_track_dir = nullptr;
}
BENCHMARK(BM_FinalResultsWithACutter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
