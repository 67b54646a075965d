// A whole race recorded and played back on cedarcreek: every rider's
// progress and the results of the replay are those of the live race. Five
// robots ride one lap; the player stands at his gate, his feet down, until
// the results are final without him. A crossing judged on a played-back
// pose (packed to the demo's precision) may come a tick to either side of
// the live one when the bike was within that precision of the gate at a
// tick; anything more (a lag of every crossing, a gate missed) is a fault.
// Its data running out after the results are final is the demo's end, not
// an early one.
#include "game/tests/race_fixture.h"
#include "game/settings.h"
#include "riders/rider_progress.h"

#include <cstdio>
#include <cstring>
#include <vector>

static constexpr int32_t ROBOTS = 5, RIDERS = ROBOTS + 1;

struct Progress {
    std::vector<int32_t> ticks;  // per checkpoint
    int finished;
};

static std::vector<Progress> progress()
{
    std::vector<Progress> out;
    for (int32_t k = 0; k < RIDERS; k++) {
        Progress p{{}, g_riders[k]->finished};
        for (int32_t c = 0; c < rider_get_checkpoints_passed(g_riders[k]); c++)
            p.ticks.push_back(rider_get_checkpoint_tick(g_riders[k], c));
        out.push_back(p);
    }
    return out;
}

class DemoRace : public StarterDataRace {
  protected:
    void TearDown() override
    {
        demo_close_playback();
        demo_close_recording();
        StarterDataRace::TearDown();
    }
};

TEST_F(DemoRace, ReplayGivesEveryRidersResults)
{
    memset(g_lineup, 0, sizeof g_lineup);
    for (int32_t k = 0; k < ROBOTS; k++)
        g_lineup[k] = LINEUP_ROBOT;
    g_lineup[ROBOTS] = LINEUP_LOCAL;
    g_tick = 0;
    race_reset(g_lineup, 0, 1, 0, 1, 1);
    ASSERT_NE(g_demo_out, nullptr);
    for (int32_t i = 0; i < 128 * 60 * 4 && !g_results_final; i++)
        race_tick();
    ASSERT_EQ(g_results_final, 1);
    const std::vector<Progress> live = progress();
    const std::vector<StandingsEntry> live_rows(g_final_standings, g_final_standings + RIDERS);
    const int32_t live_start = g_start_tick;
    for (int32_t i = 0; i < 128; i++)  // recorded on until the next event, as in the game
        race_tick();
    demo_close_recording();

    demo_play(nullptr);
    ASSERT_NE(g_demo_in, nullptr);
    EXPECT_EQ(g_start_tick, live_start);
    for (int32_t i = 0; i < 128 * 60 * 4 && !g_results_final; i++)
        race_tick();
    ASSERT_EQ(g_results_final, 1);
    const std::vector<Progress> played = progress();
    ASSERT_EQ(g_standings_count, RIDERS);
    int32_t crossings = 0, differing = 0;
    for (int32_t k = 0; k < RIDERS; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(played[k].finished, live[k].finished);
        ASSERT_EQ(played[k].ticks.size(), live[k].ticks.size());
        for (size_t c = 0; c < live[k].ticks.size(); c++) {
            EXPECT_NEAR(played[k].ticks[c], live[k].ticks[c], 1) << "checkpoint " << c;
            EXPECT_EQ(played[k].ticks[c] == -1, live[k].ticks[c] == -1) << "checkpoint " << c;
            crossings++;
            differing += played[k].ticks[c] != live[k].ticks[c];
        }
        EXPECT_EQ(g_final_standings[k].slot, live_rows[size_t(k)].slot);
        EXPECT_EQ(g_final_standings[k].passed, live_rows[size_t(k)].passed);
        EXPECT_NEAR(g_final_standings[k].tick, live_rows[size_t(k)].tick, 1);
    }
    EXPECT_GT(crossings, 100);
    EXPECT_LE(differing * 20, crossings) << differing << " of " << crossings << " crossings differ";

    msg_clear();
    for (int32_t i = 0; i < 128 * 3; i++)
        race_tick();
    EXPECT_EQ(g_demo_playback_gain[0], 0.0f);  // past its end
    for (const char *line : g_msg_lines)
        EXPECT_EQ(strstr(line, "ends early"), nullptr) << line;
}
