// The HUD's numbers as plain functions: needle angle, gear cell, time and
// race-length texts.
#include "present/hud.h"

#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/race.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

float hud_needle_degrees(float rpm) { return (rpm * 4.6875e-05f - 0.375f) * 360.0f; }

void hud_gear_cell(int32_t gear, float *u0, float *v0, float *u1, float *v1)
{
    const int32_t g = gear < 0 ? 0 : gear;
    const int32_t c = g % 3, r = (g / 3) % 3;
    *u0 = float(c) / 3, *u1 = float(c + 1) / 3;
    *v0 = float(r) / 3, *v1 = float(r + 1) / 3;
}

void hud_time_text(char *out, int32_t size, double seconds, int thousandths)
{
    const double msd = seconds * 1000;
    const int64_t ms = std::isfinite(msd) && std::fabs(msd) < 9e15 ? int64_t(msd) : 0;
    const int64_t s = ms / 1000;
    if (thousandths)
        snprintf(out, size_t(size), "%d:%02d.%03d", int(s / 60), int(s % 60), int(ms % 1000));
    else
        snprintf(out, size_t(size), "%d:%02d.%d", int(s / 60), int(s % 60), int((ms % 1000) / 100));
}

void hud_race_length_text(char *out, int32_t size, int32_t race_ticks, int32_t laps)
{
    const int32_t minutes = int32_t(double(race_ticks) * TICK_DT / 60 + 0.5);
    // One of each is singular: "1 lap", not "1 laps".
    const char *m = minutes == 1 ? "minute" : "minutes", *l = laps == 1 ? "lap" : "laps";
    if (race_ticks && laps)
        snprintf(out, size_t(size), "%d %s + %d %s", int(minutes), m, int(laps), l);
    else if (race_ticks)
        snprintf(out, size_t(size), "%d %s", int(minutes), m);
    else
        snprintf(out, size_t(size), "%d %s", int(laps), l);
}

int32_t hud_row_gap(const StandingsEntry *rows, int32_t i)
{
    const int32_t c = i == 0 ? 1 : i - 1;
    const Rider *ri = g_riders[rows[i].slot], *rc = g_riders[rows[c].slot];
    int32_t ti = rows[i].tick, tc = rows[c].tick;
    if (rows[i].passed == rows[c].passed)
        return ti > 0 && tc > 0 ? tc - ti : 0;
    const int32_t m = std::min(rows[i].passed, rows[c].passed);
    ti = ri && m > 0 ? rider_get_checkpoint_tick(ri, m - 1) : 0;
    tc = rc && m > 0 ? rider_get_checkpoint_tick(rc, m - 1) : 0;
    if (!(ti > 0 && tc > 0))
        return 0;
    // At the last checkpoint both passed the rider now behind may still have
    // led (he was overtaken since): the gap then took the sign of a lead. The
    // one with fewer checkpoints is at least as far behind as the time since
    // the other crossed the next one, which he has yet to reach.
    const Rider *ahead = rows[i].passed > rows[c].passed ? ri : rc;
    const int32_t next = ahead ? rider_get_checkpoint_tick(ahead, m) : -1;
    const int32_t behind_by = next >= 0 && g_tick > next ? g_tick - next : 0;
    return ahead == ri ? std::max(tc - ti, behind_by) : std::min(tc - ti, -behind_by);
}
