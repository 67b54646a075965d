// "@results.txt": a header, one row per finished rider of the final
// standings, then every such rider's checkpoint times, one lap per line.
// Lines end in "\r\n". Written through a temporary file and a rename, so a
// failed write keeps the last results whole.
#include "game/race.h"

#include "files/files.h"
#include "game/race_local.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/race.h"
#include "state/track.h"

#include <ctime>

// m:ss.mmm of a time in seconds, taken through a float as the HUD does
// (in 64 bits: a penalised time of weeks has more milliseconds than int32).
static void put_time(Stream *s, const char *format, double seconds)
{
    const int64_t ms = int64_t(float(seconds) * 1000.0f);
    stream_printf(s, format, int(ms / 60000), int((ms / 1000) % 60), int(ms % 1000));
}

// The lap a checkpoint belongs to (the first-lap checkpoints are lap 0).
static int32_t lap_of(int32_t i)
{
    const int32_t first = race_first_lap_gates(), normal = race_normal_lap_gates();
    if (i < first || normal <= 0)
        return 0;
    return 1 + (i - first) / normal;
}

static void put_row(Stream *s, const StandingsEntry *row)
{
    const Rider *r = g_riders[row->slot];
    stream_printf(s, "%4s | %12s | %4d | ", rider_get_number(r), rider_get_model_name(r),
                  rider_laps_after(row->passed));
    put_time(s, "%3d:%02d.%03d | ", (row->tick - g_start_tick) * TICK_DT);
    int32_t best = results_best_lap(r);
    stream_printf(s, "%4d | ", best);
    put_time(s, "%3d:%02d.%03d\r\n", rider_lap_time(r, best));
}

static void put_splits(Stream *s, const Rider *r)
{
    const int32_t passed = rider_get_checkpoints_passed(r);
    stream_printf(s, "\r\n%d\r\n", passed);
    for (int32_t i = 0; i < passed; i++) {
        int32_t t = rider_get_checkpoint_tick(r, i);
        if (t == -1)
            stream_printf(s, "%8d", -1);
        else
            stream_printf(s, "%8.3f", (t - g_start_tick) * TICK_DT);
        bool same_lap = i + 1 < passed && lap_of(i + 1) == lap_of(i);
        stream_puts(s, same_lap ? " " : "\r\n");
    }
}

int results_write_file(const char *name)
{
    Stream *s = stream_open_replace(name);
    if (!s)
        return 0;
    stream_printf(s, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", g_race_ticks * TICK_DT, g_race_laps,
                  g_track_dir ? g_track_dir : "", long(time(nullptr)));
    stream_printf(s, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
                  "Best Time");
    for (int32_t i = 0; i < g_standings_count; i++)
        if (race_rider_finished(g_riders[g_final_standings[i].slot]))
            put_row(s, &g_final_standings[i]);
    for (int32_t i = 0; i < g_standings_count; i++) {
        const Rider *r = g_riders[g_final_standings[i].slot];
        if (race_rider_finished(r))
            put_splits(s, r);
    }
    return stream_commit_replace(s);
}
