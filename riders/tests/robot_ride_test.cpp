// Robots riding three laps of the oval test track from the lines the
// teacher recorded: one alone, then eight together.
//
// Tick bound: the teacher's lines run at most 40 ft/s on the straights and
// 31 ft/s in the 60 ft turns (half a g), about 35 ft/s over a 777 ft lap,
// 22 s. A robot must finish each lap within twice that, 44 s (5632 ticks),
// the first lap counted from the gate drop, plus the 0.4 s reaction and
// 2 s launch.
#include "riders/tests/robot_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t LAP_BOUND_TICKS = 5632;
constexpr int32_t LAUNCH_TICKS = 320;
constexpr int32_t MAX_RECOVERIES = 2;  // per robot over the race: an occasional one

struct RideLog {
    int32_t recoveries = 0, was_recovering = 0, crashes = 0, was_down = 0;
    bool finite = true;
};

void race(RobotTrackTest *, std::vector<Rider *> robots)
{
    std::vector<RideLog> logs(robots.size());
    int32_t bound = g_start_tick + LAUNCH_TICKS + 3 * LAP_BOUND_TICKS;
    int done = 0;
    while (g_tick < bound && done < int(robots.size())) {
        race_harness_tick(nullptr);
        done = 0;
        for (size_t i = 0; i < robots.size(); i++) {
            Rider *r = robots[i];
            RideLog &l = logs[i];
            done += r->finished;
            if (r->finished)
                continue;
            l.recoveries += r->recovery != 0 && !l.was_recovering;
            l.was_recovering = r->recovery != 0;
            l.crashes += r->crash_timer > 0 && !l.was_down;
            l.was_down = r->crash_timer > 0;
            l.finite = l.finite && rider_values_finite(r);
        }
    }
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    for (size_t i = 0; i < robots.size(); i++) {
        SCOPED_TRACE(i);
        const Rider *r = robots[i];
        EXPECT_TRUE(r->finished);
        EXPECT_TRUE(logs[i].finite);
        EXPECT_LE(logs[i].recoveries, MAX_RECOVERIES);
        int32_t lap_start = g_start_tick + LAUNCH_TICKS;
        for (int32_t lap = 0; lap < 3; lap++) {
            int32_t end = rider_get_checkpoint_tick(r, A + lap * B - 1);
            ASSERT_GE(end, 0) << "lap " << lap;
            EXPECT_LE(end - lap_start, LAP_BOUND_TICKS) << "lap " << lap;
            lap_start = end;
        }
        EXPECT_EQ(g_phys_guard_hits, 0);
    }
}

TEST_F(RobotTrackTest, OneRobotRidesThreeLaps)
{
    teach(40, 0.5f);
    race(this, {add_robot(0)});
    // Its runs taught the library: lines it rode have successes.
    int32_t successes = 0;
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        successes += g_line_library[i].successes;
    EXPECT_GT(successes, 0);
}

TEST_F(RobotTrackTest, EightRobotsRideThreeLaps)
{
    teach(40, 0.5f);
    std::vector<Rider *> robots;
    const char *names[] = {"slate", "flint", "cobble", "tester"};
    for (int i = 0; i < 8; i++)
        robots.push_back(add_robot(i, names[i % 4]));
    race(this, robots);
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

}  // namespace
