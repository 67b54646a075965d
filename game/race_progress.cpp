// A rider's progress through the checkpoints, as the standings read it
// from the rider record.
#include "game/race.h"

#include "game/race_local.h"
#include "riders/riders.h"

int32_t race_checkpoints_passed(const Rider *r) { return r->checkpoints_passed; }

int32_t race_checkpoint_tick(const Rider *r, int32_t i)
{
    const int32_t *t = static_cast<const int32_t *>(grow_array_at(&r->checkpoint_ticks, i));
    return t && i < r->checkpoints_passed ? *t : -1;
}

int race_rider_finished(const Rider *r) { return r->finished ? 1 : 0; }

float race_lap_time(const Rider *r, int32_t lap)
{
    int32_t laps = results_laps_after(race_checkpoints_passed(r));
    if (lap < 0)
        lap = laps;
    if (lap <= 0 || lap > laps)
        return 0.0f;
    const int32_t first = race_first_lap_gates(), normal = race_normal_lap_gates();
    int32_t end = race_checkpoint_tick(r, first - 1 + (lap - 1) * normal);
    int32_t start = lap == 1 ? g_start_tick : race_checkpoint_tick(r, first - 1 + (lap - 2) * normal);
    if (end < 0 || start < 0)
        return 0.0f;
    return float((end - start) * TICK_DT);
}
