// Standings, the cut-track penalty, the off-course rule and "@results.txt".
//
// Progress is counted in checkpoints: checkpoint i is a rider's i-th gate
// crossing since the start over all laps, the first lap holding
// first-lap-gate-count of them and every later lap the normal count. A
// skipped gate keeps the tick -1. A track with checkpoints but no normal
// lap gates counts only the first lap (every lap formula is guarded).
//
// The results become final once every rider is done: each rider who beat
// the field's average over a stretch where he skipped gates is penalised
// by the difference plus a second, a whole best lap of penalty costing a
// lap, and the final standings are sorted again and written.
#include "game/race.h"
#include "game/settings.h"

#include "files/files.h"
#include "game/race_local.h"
#include "game/series.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

static constexpr int32_t GRACE_TICKS = 128;  // one second
static constexpr int32_t MIN_LAP_TICKS = 128 * 5;  // no lap of a track is ridden faster than 5 s
static constexpr int32_t CHECKPOINT_MARGIN = 16;

// Tick of checkpoint i, 0 for i < 0 (the start of the race).
static int32_t tick_or_start(const Rider *r, int32_t i) { return i < 0 ? 0 : rider_get_checkpoint_tick(r, i); }

// While the results are made final, each rider's skipped gates are
// counted once into a prefix table (skips[k]: gates skipped among
// checkpoints 0..k-1), so that "every checkpoint between" is one
// subtraction and the penalty's stretch walk stays linear in the
// checkpoints instead of walking every stretch again for every lap.
struct SkipIndex {
    const Rider *rider;  // null: not indexed, walk the ticks
    int32_t passed;
    std::vector<int32_t> skips;
};
static SkipIndex g_skip_index[MAX_RIDERS];
// The final pass's reference times by stretch: a stretch of a later lap
// has one reference time whichever lap it is asked for (the same gates in
// every lap), so a rider who cuts the same gate lap after lap costs one
// walk of the laps, not one per lap.
static std::unordered_map<uint64_t, int32_t> g_reference_memo;
static bool g_final_pass;

static void index_skips()
{
    g_final_pass = true;
    g_reference_memo.clear();
    for (int32_t s = 0; s < MAX_RIDERS; s++) {
        SkipIndex &x = g_skip_index[s];
        x.rider = g_riders[s];
        x.skips.clear();
        if (!x.rider)
            continue;
        x.passed = rider_get_checkpoints_passed(x.rider);
        x.skips.resize(size_t(x.passed) + 1);
        x.skips[0] = 0;
        for (int32_t k = 0; k < x.passed; k++)
            x.skips[size_t(k) + 1] = x.skips[size_t(k)] + (rider_get_checkpoint_tick(x.rider, k) == -1);
    }
}

static void drop_skip_index()
{
    g_final_pass = false;
    g_reference_memo.clear();
    for (SkipIndex &x : g_skip_index) {
        x.rider = nullptr;
        x.skips.clear();
    }
}

static const SkipIndex *skip_index_of(const Rider *r)
{
    const int32_t s = r->slot;
    if (s < 0 || s >= MAX_RIDERS || g_skip_index[s].rider != r || g_skip_index[s].passed != rider_get_checkpoints_passed(r))
        return nullptr;
    return &g_skip_index[s];
}

// Every checkpoint strictly between a and b was passed.
static bool passed_between(const Rider *r, int32_t a, int32_t b)
{
    if (a + 1 >= b)
        return true;
    if (const SkipIndex *x = skip_index_of(r)) {
        const int32_t lo = std::clamp(a + 1, 0, x->passed), hi = std::clamp(b, 0, x->passed);
        // Checkpoints at or beyond passed count as skipped (their tick is -1).
        return b <= x->passed && x->skips[size_t(hi)] - x->skips[size_t(lo)] == 0;
    }
    for (int32_t k = a + 1; k < b; k++)
        if (rider_get_checkpoint_tick(r, k) == -1)
            return false;
    return true;
}

// One rider's time over the stretch a..b, -1 when he has none.
static int32_t stretch_time(const Rider *r, int32_t a, int32_t b)
{
    const int32_t first = race_first_lap_gates(), normal = race_normal_lap_gates();
    const int32_t p = rider_get_checkpoints_passed(r);
    if (a < first) {
        int32_t ta = tick_or_start(r, a), tb = rider_get_checkpoint_tick(r, b);
        return ta >= 0 && tb >= 0 && passed_between(r, a, b) ? tb - ta : -1;
    }
    if (normal <= 0)
        return -1;
    int64_t sum = 0;
    int32_t count = 0;
    for (int32_t x = first + (a - first) % normal, y = x + (b - a); y < p; x += normal, y += normal) {
        int32_t tx = tick_or_start(r, x), ty = rider_get_checkpoint_tick(r, y);
        if (tx >= 0 && ty >= 0 && passed_between(r, x, y) && ty - tx >= 0) {
            sum += ty - tx;
            count++;
        }
    }
    return count ? int32_t(sum / count) : -1;
}

static bool warmup_local_row(int32_t slot)
{
    return g_net_online && slot == g_local_slot && g_net_race_mode == NET_RACE_MODE_WARMUP;
}

// The reference time of a stretch, walked over the standings.
static int32_t reference_time_walk(int32_t a, int32_t b)
{
    int64_t sum = 0;
    int32_t n = 0;
    for (int32_t i = 0; i < g_standings_count; i++) {
        if (warmup_local_row(g_standings[i].slot))
            continue;
        int32_t t = stretch_time(g_riders[g_standings[i].slot], a, b);
        if (t >= 0) {
            sum += t;
            n++;
        }
    }
    return n ? int32_t(sum / n) : REFERENCE_TIME_DEFAULT;
}

static void build_rows(StandingsEntry *rows)
{
    int32_t n = 0;
    for (int32_t s = 0; s < MAX_RIDERS; s++) {
        const Rider *r = g_riders[s];
        if (!r)
            continue;
        int32_t p = rider_get_checkpoints_passed(r);
        rows[n++] = {s, p, p > 0 ? rider_get_checkpoint_tick(r, p - 1) : 0};
    }
    g_standings_count = n;
}

// Time up in a timed race: the laps the leader must ride.
static void fix_laps_to_finish(int32_t leader_passed)
{
    if (g_laps_to_finish == LAPS_UNSET) {
        g_laps_to_finish = rider_laps_after(leader_passed) + g_race_laps + 1;
        return;
    }
    int32_t k = g_laps_to_finish - g_race_laps;
    int32_t idx = k == 0 ? 0 : rider_lap_end_checkpoint(k);
    for (int32_t i = 0; i < g_standings_count; i++) {
        int32_t t = rider_get_checkpoint_tick(g_riders[g_standings[i].slot], idx);
        if (t > 0 && t < g_race_ticks) {
            g_laps_to_finish++;  // someone finished that lap in time: one more
            return;
        }
    }
}

static bool rider_done(int32_t slot)
{
    const Rider *r = g_riders[slot];
    if (race_rider_finished(r))
        return true;
    // Offline, once the winner is home, a rider out of the running (stuck,
    // off the course, never away from the gate) no longer holds the
    // results back: they become final and list him with his laps.
    if (!g_net_online)
        return g_standings_count > 0 && race_rider_finished(g_riders[g_standings[0].slot]) &&
               race_rider_out_of_running(r);
    if (slot == g_local_slot)
        return g_net_race_mode == NET_RACE_MODE_WARMUP;
    return race_slot_silent(slot);  // gone a second: he does not hold the results back
}

// The penalty applied to a final row: whole best laps cost laps, the rest
// is added to its tick (64-bit sums, the tick kept within its type).
static void apply_penalty(StandingsEntry *row)
{
    const Rider *r = g_riders[row->slot];
    int64_t penalty = results_cut_penalty(r);
    int32_t best = results_best_lap(r);
    if (best > 1) {
        int64_t b = int64_t(rider_get_checkpoint_tick(r, rider_lap_end_checkpoint(best))) -
                    rider_get_checkpoint_tick(r, rider_lap_end_checkpoint(best - 1));
        // A lap-end gate that was skipped gives no usable lap length.
        while (b > 0 && penalty > b && row->passed > race_first_lap_gates() && race_normal_lap_gates() > 0) {
            penalty -= b;
            row->passed -= race_normal_lap_gates();
        }
    }
    row->tick = int32_t(std::min<int64_t>(int64_t(row->tick) + penalty, INT32_MAX));
}

int results_compare_standings(const void *pa, const void *pb)
{
    const StandingsEntry *a = static_cast<const StandingsEntry *>(pa), *b = static_cast<const StandingsEntry *>(pb);
    if (a->passed != b->passed)
        return b->passed - a->passed;
    if (a->tick == b->tick)
        return a->slot - b->slot;
    return a->tick < b->tick ? -1 : 1;
}

int32_t results_reference_time(int32_t a, int32_t b)
{
    uint64_t key = 0;
    if (g_final_pass) {
        const int32_t first = race_first_lap_gates(), normal = race_normal_lap_gates();
        // A later lap's stretch by its first gate within the lap and its length.
        if (a >= first && normal > 0)
            key = 1ull << 63 | uint64_t(uint32_t((a - first) % normal)) << 32 | uint32_t(b - a);
        else
            key = uint64_t(uint32_t(a + 1)) << 32 | uint32_t(b);
        const auto found = g_reference_memo.find(key);
        if (found != g_reference_memo.end())
            return found->second;
    }
    const int32_t t = reference_time_walk(a, b);
    if (g_final_pass)
        g_reference_memo.emplace(key, t);
    return t;
}

int64_t results_cut_penalty(const Rider *r)
{
    int64_t penalty = 0;
    int32_t previous = 0, skipped = 0;
    const int32_t passed = rider_get_checkpoints_passed(r);
    for (int32_t i = 0; i < passed; i++) {
        int32_t t = rider_get_checkpoint_tick(r, i);
        if (t == -1) {
            skipped++;
            continue;
        }
        if (skipped > 0) {
            const int64_t allowed = int64_t(results_reference_time(i - skipped - 1, i)) + GRACE_TICKS;
            const int64_t own = int64_t(t) - previous;
            if (allowed > own)
                penalty += allowed - own;
            skipped = 0;
        }
        previous = t;
    }
    return penalty;
}

int32_t results_checkpoint_limit()
{
    const int64_t first = race_first_lap_gates(), normal = race_normal_lap_gates();
    // A timed race's laps are not known before the time is up: as many as
    // the race's length allows at a lap each MIN_LAP_TICKS.
    int64_t laps = g_laps_to_finish;
    if (laps == LAPS_UNSET)
        laps = int64_t(g_race_laps) + 1 + std::max(g_race_ticks, 0) / MIN_LAP_TICKS;
    const int64_t limit = first + std::max<int64_t>(laps, 1) * normal + CHECKPOINT_MARGIN;
    return int32_t(std::min<int64_t>(limit, RIDER_MAX_CHECKPOINTS));
}

int32_t results_best_lap(const Rider *r)
{
    const int32_t laps = rider_laps_after(rider_get_checkpoints_passed(r));
    if (laps <= 1)
        return 0;
    int32_t best = 2;
    float best_time = rider_lap_time(r, 2);
    for (int32_t lap = 3; lap <= laps; lap++) {
        float t = rider_lap_time(r, lap);
        if (t != 0.0f && (best_time == 0.0f || t < best_time)) {
            best = lap;
            best_time = t;
        }
    }
    return best;
}

void results_update()
{
    if (g_results_final)
        return;
    build_rows(g_standings);
    sort_heap(g_standings, g_standings_count, sizeof(StandingsEntry), results_compare_standings);
    const int32_t leader = g_standings_count ? g_standings[0].passed : 0;
    if (g_halfway_lap == LAPS_UNSET && g_tick >= g_race_ticks / 2)
        g_halfway_lap = rider_laps_after(leader) + 1;
    if (g_tick >= g_race_ticks && g_race_ticks > 0)
        fix_laps_to_finish(leader);
    for (int32_t i = 0; i < g_standings_count; i++)
        if (!rider_done(g_standings[i].slot))
            return;
    build_rows(g_final_standings);
    index_skips();
    for (int32_t i = 0; i < g_standings_count; i++)
        apply_penalty(&g_final_standings[i]);
    drop_skip_index();
    sort_heap(g_final_standings, g_standings_count, sizeof(StandingsEntry), results_compare_standings);
    if (g_standings_count > 0 && race_rider_finished(g_riders[g_final_standings[0].slot]))
        results_write_file("@results.txt");
    g_results_final = 1;
    series_record_event();
}

int race_is_off_course(const Rider *r, int32_t c)
{
    const int32_t passed = rider_get_checkpoints_passed(r);
    int32_t t0 = g_start_tick;
    for (int32_t i = c - 1; i >= (c - 3 > 0 ? c - 3 : 0); i--) {
        int32_t t = rider_get_checkpoint_tick(r, i);
        if (t != -1) {
            t0 = t;
            break;
        }
    }
    int32_t t1 = g_tick;
    for (int32_t i = c; i < passed; i++) {
        int32_t t = rider_get_checkpoint_tick(r, i);
        if (t != -1) {
            t1 = t;
            break;
        }
    }
    for (int32_t i = 0; i < g_standings_count; i++) {
        const Rider *o = g_riders[g_standings[i].slot];
        if (rider_get_checkpoints_passed(o) <= c)
            return 0;
        int32_t a = rider_get_checkpoint_tick(o, c - 1), b = rider_get_checkpoint_tick(o, c);
        if (a != -1 && b != -1) {
            float limit = float(double(b - a) * TICK_DT * g_off_course_scale + g_off_course_bias);
            return t0 * TICK_DT + limit <= t1 * TICK_DT ? 1 : 0;
        }
    }
    return 0;
}

int race_rider_out_of_running(const Rider *r)
{
    if (g_standings_count <= 1 || (g_tick - g_start_tick) * TICK_DT < g_off_course_bias)
        return 0;
    const int32_t passed = rider_get_checkpoints_passed(r);
    if (race_rider_finished(r) || passed == 0)
        return 1;
    for (int32_t c = passed - 3 > 1 ? passed - 3 : 1; c <= passed; c++)
        if (race_is_off_course(r, c))
            return 1;
    return 0;
}
