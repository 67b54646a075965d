// Warp mode: races run one after another with no one watching, each of the
// New Race settings, the line-up turning one gate on between them.
#include "game/race.h"
#include "game/settings.h"

#include "riders/rider_progress.h"

#include <algorithm>

void race_warp_start()
{
    const int32_t ticks = int32_t(60 * g_set_minutes.value / TICK_DT);
    // With neither minutes nor laps set a race would end as it starts (and
    // the rotation start one every pass): one lap then.
    const int32_t laps = ticks > 0 ? int32_t(g_set_laps.value) : std::max(1, int32_t(g_set_laps.value));
    race_reset(g_lineup, 0, g_set_record.current, ticks, laps, g_set_skill.current);
}

int race_warp_rotation()
{
    if (g_standings_count <= 0 || rider_laps_after(g_standings[0].passed) < g_laps_to_finish)
        return 0;
    const int32_t last = g_lineup[MAX_RIDERS - 1];
    for (int32_t i = MAX_RIDERS - 1; i > 0; i--)
        g_lineup[i] = g_lineup[i - 1];
    g_lineup[0] = last;
    race_warp_start();
    return 1;
}
