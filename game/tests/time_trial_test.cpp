// Time trial on cedarcreek with the player's bike driven by the robot
// controller: the first timed lap becomes the fast lap, a slower lap keeps
// it, a faster one replaces it, the ghost rides the fast lap tick for tick,
// and a restart puts the player back before the finish line alone.
#include "game/tests/race_fixture.h"

#include "net/net.h"
#include "riders/rider_progress.h"
#include "riders/robots.h"
#include "game/settings.h"
#include "terrain/track_gates.h"

#include <algorithm>
#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;
using States = std::vector<Bytes>;

static Bytes packed(const Rider *r)
{
    Bytes s(PACKED_STATE_SIZE);
    rider_pack_state(r, s.data());
    return s;
}

static Bytes lap_file(const char *name)
{
    return rvtest_read_file(rvtest_user_dir() + "cedarcreek/" + name);
}

class TimeTrial : public StarterDataRace {
  protected:
    void SetUp() override
    {
        StarterDataRace::SetUp();
        if (HasFatalFailure())
            return;
        g_tick = 0;
        race_reset(nullptr, 0, 0, 0, 1000, 1);
        ASSERT_NE(g_riders[0], nullptr);
        robot_set_personality(g_riders[0], "slate");  // the controller drives the player's bike
    }
    void TearDown() override
    {
        demo_close_playback();
        demo_close_recording();
        StarterDataRace::TearDown();
    }
    // Rides to the player's next lap end, held at a standstill for the first
    // hold ticks; the player's state after every tick, and the ghost's when
    // there is one.
    static int ride_lap(int32_t hold, States *player = nullptr, States *ghost = nullptr)
    {
        Rider *r = g_riders[0];
        for (int32_t t = 0; t < 128 * 300; t++) {
            const int32_t before = rider_get_checkpoints_passed(r);
            if (t < hold) {
                rider_set_throttle(r, 0);
                rider_set_front_brake(r, 1);
                rider_set_rear_brake(r, 1);
            } else {
                robot_autopilot_tick(r);
            }
            race_tick();
            if (player)
                player->push_back(packed(r));
            if (ghost && g_riders[1])
                ghost->push_back(packed(g_riders[1]));
            // A lap end leaves the player just past the finish line.
            if (rider_get_checkpoints_passed(r) == g_first_lap_gate_count && before != g_first_lap_gate_count)
                return 1;
        }
        return 0;
    }
};

TEST_F(TimeTrial, FastLapKeptReplacedAndRiddenByTheGhost)
{
    const int32_t f = g_first_lap_gate_count, l = g_normal_lap_gate_count;
    ASSERT_GT(l, 0);
    // The attempt starts before the finish line, alone, nothing recorded.
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[0]), f - 2);
    EXPECT_EQ(g_riders[1], nullptr);
    EXPECT_EQ(g_demo_out, nullptr);
    // Crossing the line starts the first timed lap: no lap time yet, no
    // ghost (there is no fast lap), the lap recorded.
    ASSERT_TRUE(ride_lap(0));
    EXPECT_EQ(g_time_trial_last_lap, 0);
    EXPECT_EQ(g_riders[1], nullptr);
    EXPECT_NE(g_demo_out, nullptr);
    EXPECT_TRUE(lap_file("fastlap.rvdemo").empty());
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[0]), f);  // the line counts again at once

    // Lap A, after a short wait: it becomes the fast lap and the ghost.
    States lap_a;
    ASSERT_TRUE(ride_lap(128 * 3, &lap_a));
    const int32_t a = g_time_trial_last_lap;
    EXPECT_GT(a, 0);
    EXPECT_EQ(g_time_trial_best_lap, a);
    // The copy of the whole lap; the next recording is in place already,
    // from the same header on, so a crash keeps it too.
    const Bytes fast_a = lap_file("fastlap.rvdemo");
    EXPECT_GT(fast_a.size(), size_t(a) * PACKED_STATE_SIZE);
    const Bytes next = lap_file("lastlap.rvdemo");
    ASSERT_FALSE(next.empty());
    ASSERT_LT(next.size(), fast_a.size());
    EXPECT_TRUE(std::equal(next.begin(), next.end(), fast_a.begin()));
    ASSERT_NE(g_riders[1], nullptr);
    EXPECT_EQ(g_rider_slot_kind[1], SLOT_REMOTE);
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[1]), f - 1);

    // Lap B waits long: slower, the fast lap stays; the ghost rides lap A
    // and stops at its end, which is no demo ending early.
    States ghost;
    msg_clear();
    ASSERT_TRUE(ride_lap(128 * 15, nullptr, &ghost));
    for (const char *line : g_msg_lines)
        EXPECT_EQ(strstr(line, "ends early"), nullptr) << line;
    const int32_t b = g_time_trial_last_lap;
    EXPECT_GT(b, a);
    EXPECT_EQ(g_time_trial_best_lap, a);
    EXPECT_EQ(lap_file("fastlap.rvdemo"), fast_a);
    ASSERT_GE(ghost.size(), lap_a.size());
    for (size_t t = 0; t < lap_a.size(); t++) {
        // The feet-down flag is the one thing playback makes of its own: the
        // ghost lowers its feet while the flag comes and raises them after,
        // so they stay down a little longer after each dab.
        ghost[t][36] |= 8, lap_a[t][36] |= 8;
        ASSERT_EQ(ghost[t], lap_a[t]) << "tick " << t;
    }

    // Lap C does not wait: faster than A, it replaces the fast lap.
    ASSERT_TRUE(ride_lap(0));
    const int32_t c = g_time_trial_last_lap;
    EXPECT_LT(c, a);
    EXPECT_EQ(g_time_trial_best_lap, c);
    const Bytes fast_c = lap_file("fastlap.rvdemo");
    EXPECT_NE(fast_c, fast_a);

    // Backing up restarts the attempt only while the setting says so.
    float controls[CONTROL_CHANNELS] = {};
    controls[CTRL_BACK_UP] = 1;
    g_set_time_trial_abort.current = 0;
    EXPECT_EQ(controls_time_trial_abort(controls), 0);
    EXPECT_NE(g_riders[1], nullptr);
    g_set_time_trial_abort.current = 1;
    controls[CTRL_BACK_UP] = 0.5f;
    EXPECT_EQ(controls_time_trial_abort(controls), 0);
    controls[CTRL_BACK_UP] = 1;
    // The restart: back before the line, alone, the last lap cleared.
    EXPECT_EQ(controls_time_trial_abort(controls), 1);
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[0]), f - 2);
    for (int32_t k = 1; k < MAX_RIDERS; k++)
        ASSERT_EQ(g_riders[k], nullptr) << k;
    EXPECT_EQ(g_demo_out, nullptr);
    EXPECT_EQ(g_demo_in, nullptr);
    EXPECT_EQ(g_time_trial_last_lap, 0);
    EXPECT_EQ(g_time_trial_best_lap, c);
    EXPECT_EQ(lap_file("fastlap.rvdemo"), fast_c);
}
