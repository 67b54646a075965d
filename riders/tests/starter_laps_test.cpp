// How fast robots ride the starter tracks from their shipped lines: the
// three skills in order, the expert close to the fastest lap the robots'
// driving can ride on that track (the best lap of lines taught at ever
// higher speeds, as long as the robot rides them without a fall).
#include "riders/tests/robot_fixture.h"
#include "riders/race_harness.h"
#include "riders/rider_progress.h"
#include "state/physics.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "tools/common/starter_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

class StarterLapsTest : public RideTest, public testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override
    {
        RideTest::SetUp();
        ASSERT_TRUE(rvtest_install_built_archive());
        riders_install_track_hooks();
        g_track_dir = GetParam();
        ASSERT_EQ(track_load(), 1);
        ASSERT_NE(g_line_library, nullptr);
        g_roost_frequency = 0;
    }
    void TearDown() override
    {
        free_riders();
        track_free();
        g_track_dir = nullptr;
        RideTest::TearDown();
    }
    // One robot from slot 20 rides two laps of the lines in the library;
    // the second (flying) lap's time in s, or -1 when it did not finish
    // both or fell.
    float flying_lap()
    {
        lines_prune_crowded();
        robot_plan_lines();
        free_riders();
        g_settle_ticks = RACE_SETTLE_TICKS;
        g_start_tick = RACE_SETTLE_TICKS + 128;
        g_laps_to_finish = 2;
        g_standings_count = 0;
        g_tick = 0;
        mt_seed(1);
        Rider *r = add_rider(0, 20, g_start_positions[20][0], g_start_positions[20][2], g_start_angles[20]);
        g_rider_slot_kind[20] = SLOT_ROBOT;
        robot_set_personality(r, "slate");
        int falls = 0, down = 0;
        while (g_tick < g_start_tick + 128 * 600 && !r->finished) {
            race_harness_tick(nullptr);
            falls += r->crash_timer > 0 && !down;
            down = r->crash_timer > 0;
        }
        const int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
        const int32_t a = rider_get_checkpoint_tick(r, A - 1), b = rider_get_checkpoint_tick(r, A + B - 1);
        free_riders();
        if (a < 0 || b < 0 || falls > 0)
            return -1;
        return float(double(b - a) * TICK_DT);
    }
};

TEST_P(StarterLapsTest, SkillsAreOrderedAndTheExpertIsCloseToTheFastest)
{
    float lap[3];
    for (int32_t skill = 0; skill < 3; skill++) {
        ASSERT_EQ(lines_load(skill), 1);
        lap[skill] = flying_lap();
        ASSERT_GT(lap[skill], 0) << "skill " << skill;
    }
    // The fastest the driving can go: lines taught faster than the
    // expert's (a higher top speed and harder acceleration, more grip in
    // the turns and over the crests, both), each ridden; the best lap of
    // those ridden without a fall.
    const float h = starter_frame_height();
    float fastest = lap[2];
    static const struct { float speed, grip; } k_ladder[] = {{1.15f, 1}, {1.3f, 1}, {1, 1.08f}, {1.15f, 1.08f}, {1.3f, 1.15f}};
    for (const auto &f : k_ladder) {
        StarterSkill k = g_starter_skills[2];
        k.top_speed *= f.speed, k.accel *= f.speed, k.brake *= f.speed;
        k.lateral_g *= f.grip, k.crest_g *= f.grip;
        ASSERT_EQ(starter_lines_teach_at(k, h), 1);
        const float t = flying_lap();
        printf("%s: lines at %.2f times the expert's speeds and %.2f times his grip: %.2f s\n", GetParam(),
               double(f.speed), double(f.grip), double(t));
        if (t > 0 && t < fastest)
            fastest = t;
    }
    printf("%s: novice %.2f s, amateur %.2f s, expert %.2f s, fastest %.2f s\n", GetParam(), double(lap[0]),
           double(lap[1]), double(lap[2]), double(fastest));
    EXPECT_GT(lap[0], lap[1]);
    EXPECT_GT(lap[1], lap[2]);
    EXPECT_LE(lap[2], 1.15f * fastest);
}

// One track under the sanitizers, for time.
INSTANTIATE_TEST_SUITE_P(Tracks, StarterLapsTest,
                         testing::ValuesIn(RIDE_SANITIZED ? std::vector<const char *>{"cedarcreek"}
                                                          : std::vector<const char *>{"cedarcreek", "sandhollow"}));

