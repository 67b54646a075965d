// The keyboard player of the tests rides the starter tracks headless with
// the first-start setup, beside one expert robot whose best lap sets the
// pace. The figures are printed.
#include "game/tests/keyboard_fixture.h"
#include "riders/rider_progress.h"

#include <algorithm>
#include <cstdio>
#include <vector>

static constexpr int32_t LAPS = KEYS_SANITIZED ? 2 : 4;  // lap 1 starts from the gate; the rest are the laps judged
static constexpr double OFF_COURSE = 25;                  // ft from the centre line
static constexpr double PUT_BACK_JUMP = 20;               // ft in one tick: the race put him back

struct LapFigures {
    double time;  // s
    int32_t exits, put_backs;
    double widest;  // ft off the centre line at the most
};

class KeyboardPlayer : public KeyboardRide {
  protected:
    // The player and one expert robot, laps laps; per lap of the player his
    // time, how often he left the course and was put back.
    static std::vector<LapFigures> ride(const char *track, double *robot_best)
    {
        EXPECT_TRUE(race_test_choose_track(track));
        EXPECT_TRUE(course_select(track));
        course_forget_loop();
        memset(g_lineup, 0, sizeof g_lineup);
        g_lineup[0] = LINEUP_LOCAL;
        g_lineup[1] = LINEUP_ROBOT;
        g_tick = 0;
        setup_reset_defaults();  // the first start's, whatever a test before left
        race_reset(g_lineup, 0, 0, 0, LAPS, 2);
        static KpPlayer p;
        kp_start(&p);
        const CourseLoop *l = course_loop();
        std::vector<LapFigures> laps(LAPS, LapFigures{0, 0, 0, 0});
        bool out = false;
        double last_x = position()[0], last_z = position()[2];
        const int32_t limit = g_start_tick + 128 * 200 * LAPS;
        while (g_tick < limit && !(g_riders[0]->finished && g_riders[1]->finished)) {
            const dReal *q = position();
            kp_see(&p, {g_tick * TICK_DT, q[0], q[1], q[2], yaw()});  // what is on the screen now
            KpKeys k = {g_tick >= g_start_tick - 128, false, false, false, false, false};  // on the gas for the drop
            if (g_tick > g_start_tick)
                k = kp_keys(&p, g_tick * TICK_DT);
            tick(k);
            q = position();
            const int32_t lap = std::min(rider_laps_completed(g_riders[0]), LAPS - 1);
            const double off = course_nearest(l, float(q[0]), float(q[2])).d;
            const bool away = off > OFF_COURSE;
            laps[size_t(lap)].widest = std::max(laps[size_t(lap)].widest, off);
            laps[size_t(lap)].exits += away && !out;
            out = away;
            laps[size_t(lap)].put_backs += std::hypot(q[0] - last_x, q[2] - last_z) > PUT_BACK_JUMP;
            last_x = q[0], last_z = q[2];
        }
        for (int32_t lap = 0; lap < LAPS; lap++)
            laps[size_t(lap)].time = rider_lap_time(g_riders[0], lap + 1);
        *robot_best = rider_lap_time(g_riders[1], results_best_lap(g_riders[1]));
        return laps;
    }
};

// On each starter track the player rides his laps after the first clean:
// none put back, each within 1.5 times the expert robot's best lap and the
// best within 1.2 times, off the course at most once a lap.
TEST_F(KeyboardPlayer, RidesCleanLapsOfEachStarterTrack)
{
    for (const char *track : {"cedarcreek", "sandhollow"}) {
        SCOPED_TRACE(track);
        double robot_best = 0;
        const std::vector<LapFigures> laps = ride(track, &robot_best);
        std::printf("%s: expert robot's best lap %.1f s; the keyboard player's laps:", track, robot_best);
        for (const LapFigures &f : laps)
            std::printf(" %.1f s (%d off, widest %.0f ft, %d put back)", f.time, f.exits, f.widest, f.put_backs);
        std::printf("\n");
        ASSERT_GT(robot_best, 0);
        double best = INFINITY;
        for (size_t lap = 1; lap < laps.size(); lap++) {
            SCOPED_TRACE(testing::Message() << "lap " << lap + 1);
            const LapFigures &f = laps[lap];
            EXPECT_GT(f.time, 0) << "completed";
            EXPECT_LE(f.time, 1.5 * robot_best);
            EXPECT_EQ(f.put_backs, 0);
            EXPECT_LE(f.exits, 1);
            if (f.time > 0)
                best = std::min(best, f.time);
        }
        EXPECT_LE(best, 1.2 * robot_best);
    }
}
