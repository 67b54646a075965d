// Robots riding three laps of the oval test track from the lines the
// teacher recorded: one alone, then eight together.
//
// Tick bound: the teacher's lines run at most 40 ft/s on the straights and
// 31 ft/s in the 60 ft turns (half a g), about 35 ft/s over a 777 ft lap,
// 22 s. A robot must finish each lap within twice that, 44 s (5632 ticks),
// the first lap counted from the launch.
#include "riders/tests/robot_fixture.h"

#include <gtest/gtest.h>

static constexpr int32_t LAP_BOUND_TICKS = 5632;
static constexpr int32_t MAX_RECOVERIES = 2;  // per robot over the race: an occasional one

TEST_F(RobotTrackTest, OneRobotRidesThreeLaps)
{
    teach(40, 0.5f);
    ride_robots({add_robot(0)}, LAP_BOUND_TICKS, MAX_RECOVERIES);
    // Its runs taught the library: lines it rode have successes, each with
    // its section times summed and the best kept, and the expected time is
    // then the mean time through the section and the next.
    int32_t successes = 0;
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++) {
        const LineEntry &e = g_line_library[i];
        successes += e.successes;
        if (e.successes == 0)
            continue;
        EXPECT_GT(e.best_ticks, 0);
        EXPECT_LE(e.best_ticks * e.successes, e.ticks_sum);
        EXPECT_LE(e.best_span_ticks * e.successes, e.span_ticks_sum);
        EXPECT_GT(e.span_ticks_sum, e.ticks_sum);
        EXPECT_EQ(lines_entry_expected_time(&e),
                  e.span_ticks_sum / e.successes + e.failures * LINE_FAIL_PENALTY / (e.successes + e.failures));
    }
    EXPECT_GT(successes, 0);
}

TEST_F(RobotTrackTest, EightRobotsRideThreeLaps)
{
    teach(40, 0.5f);
    std::vector<Rider *> robots;
    const char *names[] = {"slate", "flint", "cobble", "tester"};
    for (int i = 0; i < 8; i++)
        robots.push_back(add_robot(i, names[i % 4]));
    ride_robots(robots, LAP_BOUND_TICKS, MAX_RECOVERIES);
}

TEST_F(RobotTrackTest, EmptyLibraryHoldsTheRobotInPlace)
{
    Rider *r = add_robot(0);
    Vec3f p0 = body_pos(r->bodies[RIDER_BODY_FRAME]);
    ticks(2000);
    EXPECT_EQ(r->followed_line.count, 0);
    EXPECT_EQ(r->front_brake, 1);
    EXPECT_EQ(r->sit_dab, 1);
    EXPECT_LT(std::sqrt(hdist2(body_pos(r->bodies[RIDER_BODY_FRAME]), p0)), 1.0f);
    EXPECT_TRUE(rider_values_finite(r));
}
