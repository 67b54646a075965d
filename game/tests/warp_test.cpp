// Warp mode's races: each of the New Race settings, the next one started
// once the leader has ridden the laps to finish, the line-up one gate on.
#include "game/tests/race_fixture.h"
#include "game/settings.h"
#include "riders/rider_progress.h"
#include "terrain/track_gates.h"

class Warp : public StarterDataRace {
  protected:
    void TearDown() override
    {
        settings_reset_defaults();
        StarterDataRace::TearDown();
    }
    // Slot's rider through the end of lap laps, a tick per checkpoint.
    static void ride_laps(int32_t slot, int32_t laps)
    {
        Rider *r = g_riders[slot];
        const int32_t n = g_first_lap_gate_count + (laps - 1) * g_normal_lap_gate_count;
        for (int32_t c = 0; c < n; c++)
            rider_set_checkpoint_tick(r, c, g_start_tick + 100 * (c + 1));
        r->checkpoints_passed = n;
        results_update();
    }
};

TEST_F(Warp, RacesEndAndTheNextStartsWithTheLineupTurned)
{
    g_set_laps.value = 2;
    g_set_minutes.value = 0;
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = g_lineup[1] = LINEUP_ROBOT;
    race_warp_start();
    ASSERT_GT(g_normal_lap_gate_count, 0);
    EXPECT_EQ(g_laps_to_finish, 2) << "the New Race laps, not a start-up race of 1000";
    EXPECT_EQ(race_warp_rotation(), 0) << "no one has ridden a lap";
    ride_laps(0, 1);
    EXPECT_EQ(race_warp_rotation(), 0) << "the leader on his last lap";
    ride_laps(0, 2);
    EXPECT_EQ(race_warp_rotation(), 1);
    EXPECT_EQ(g_lineup[0], int32_t(LINEUP_EMPTY));
    EXPECT_EQ(g_lineup[1], int32_t(LINEUP_ROBOT));
    EXPECT_EQ(g_lineup[2], int32_t(LINEUP_ROBOT));
    EXPECT_EQ(g_riders[0], nullptr);
    ASSERT_NE(g_riders[2], nullptr);
    EXPECT_EQ(g_riders[1]->checkpoints_passed, 0) << "a new race";
    EXPECT_EQ(g_laps_to_finish, 2);
    // Neither minutes nor laps: one lap, not a race ended as it starts.
    g_set_laps.value = 0;
    race_warp_start();
    EXPECT_EQ(g_laps_to_finish, 1);
    EXPECT_EQ(race_warp_rotation(), 0);
}
