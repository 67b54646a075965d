// A rider's progress through the timing gates: the tick of each checkpoint
// passed (counting gate crossings from the start over all laps), laps,
// lap times and the finish.
//
// With F first-lap gates and N normal-lap gates, laps end at checkpoints
// F - 1, F + N - 1, F + 2N - 1, ... A track whose normal-lap list is empty
// has one lap, complete once its first-lap gates are passed; nothing here
// divides by N then. Checkpoint indices come from the gate crossings and
// from callers (replay seek, restarts): the tick array is never grown
// beyond RIDER_MAX_CHECKPOINTS entries.
#include "riders/riders_local.h"
#include "riders/rider_progress.h"

#include "terrain/track_gates.h"

static int32_t *ticks_of(const Rider *r) { return static_cast<int32_t *>(r->checkpoint_ticks.data); }

int32_t rider_laps_after(int32_t passed)
{
    const int32_t f = g_first_lap_gate_count, n = g_normal_lap_gate_count;
    if (g_timing_gate_count == 0 || passed <= 0 || passed < f)
        return 0;
    return n > 0 ? (passed - f) / n + 1 : 1;
}

int32_t rider_lap_end_checkpoint(int32_t lap) { return g_first_lap_gate_count + (lap - 1) * g_normal_lap_gate_count - 1; }

int32_t rider_get_checkpoints_passed(const Rider *r) { return r->checkpoints_passed; }

int32_t rider_recorded_tick(const Rider *r, int32_t i)
{
    if (i < 0 || i >= r->checkpoint_ticks.count || !r->checkpoint_ticks.data)
        return -1;
    return ticks_of(r)[i];
}

int32_t rider_get_checkpoint_tick(const Rider *r, int32_t i)
{
    return i < r->checkpoints_passed ? rider_recorded_tick(r, i) : -1;
}

void rider_set_checkpoint_tick(Rider *r, int32_t i, int32_t tick)
{
    if (i < 0 || i >= RIDER_MAX_CHECKPOINTS)
        return;
    const int32_t none = -1;
    while (r->checkpoint_ticks.count <= i)
        grow_array_append(&r->checkpoint_ticks, &none);
    ticks_of(r)[i] = tick;
}

void rider_rewind_to_checkpoint(Rider *r, int32_t n)
{
    if (n < 0)
        n = 0;
    if (r->checkpoints_passed > n)
        r->finished = 0;
    if (n < r->checkpoint_ticks.count)
        r->checkpoint_ticks.count = n;
    r->checkpoints_passed = n;
    r->mishap = 0;
}

int32_t rider_laps_completed(const Rider *r) { return rider_laps_after(r->checkpoints_passed); }

float rider_lap_time(const Rider *r, int32_t lap)
{
    if (g_timing_gate_count == 0)
        return 0;
    const int32_t laps = rider_laps_completed(r);
    if (lap < 0)
        lap = laps;
    if (lap < 1 || lap > laps)
        return 0;
    const int32_t end = rider_get_checkpoint_tick(r, rider_lap_end_checkpoint(lap));
    const int32_t start = lap == 1 ? g_start_tick : rider_get_checkpoint_tick(r, rider_lap_end_checkpoint(lap - 1));
    if (end == -1 || start == -1)
        return 0;
    return float(double(end - start) * TICK_DT);
}

int rider_has_finished(Rider *r)
{
    if (r->finished)
        return 1;
    const int32_t f = g_first_lap_gate_count, n = g_normal_lap_gate_count, k = g_laps_to_finish;
    const int32_t final_checkpoint = k != 0 ? rider_lap_end_checkpoint(k) : 0;
    // The leader's row; nothing is finished while there is none or its
    // slot holds no rider (online, the leader may have left).
    if (g_standings_count <= 0)
        return 0;
    const StandingsEntry &leader = g_standings[0];
    if (leader.passed <= final_checkpoint || leader.slot < 0 || leader.slot >= MAX_RIDERS || !g_riders[leader.slot])
        return 0;
    const int32_t leader_tick = rider_get_checkpoint_tick(g_riders[leader.slot], final_checkpoint);
    if (leader_tick == -1)
        return 0;
    // The last lap line this rider crossed, at or after the leader's finish.
    const int32_t passed = r->checkpoints_passed;
    int32_t line = 0;
    if (passed >= f)
        line = n > 0 ? f + n * ((passed - f) / n) - 1 : f - 1;
    if (rider_get_checkpoint_tick(r, line) < leader_tick)
        return 0;
    r->finished = 1;
    return 1;
}
