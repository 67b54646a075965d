// The ride as a player meets it on cedarcreek, headless: the player's
// controls handed over as the main loop hands them, the throttle held wide
// open through the gate drop, steering at speed and the automatic shifter.
#include "game/race_local.h"
#include "game/tests/race_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

class PlayerRide : public StarterDataRace {
  protected:
    // The local rider at gate 0 and robots beside him, laps laps.
    static void reset_local(int32_t robots, int32_t laps = 5)
    {
        memset(g_lineup, 0, sizeof g_lineup);
        g_lineup[0] = LINEUP_LOCAL;
        for (int32_t k = 1; k <= robots; k++)
            g_lineup[k] = LINEUP_ROBOT;
        g_tick = 0;
        race_reset(g_lineup, 0, 0, 0, laps, 1);
    }
    // One tick with the player's channels handed over as the main loop does.
    static void tick(float throttle, float steer = 0)
    {
        float ch[CONTROL_CHANNELS] = {};
        ch[CTRL_THROTTLE] = throttle;
        ch[CTRL_STEER] = steer;
        controls_hand_over(g_riders[0], ch);
        race_tick();
    }
    // The frame's distance along the start heading from where it stood.
    static double travelled(int32_t slot)
    {
        const dReal *p = dBodyGetPosition(rider_get_frame_body(g_riders[slot]));
        float x, z, heading;
        race_start_slot(slot, &x, &z, &heading);
        return (p[0] - g_start_position[0]) * -std::sin(heading) + (p[2] - g_start_position[2]) * -std::cos(heading);
    }
    // Heading in radians, growing as the bike turns left (seen from above).
    static double yaw(int32_t slot)
    {
        const dReal *R = dBodyGetRotation(rider_get_frame_body(g_riders[slot]));
        return std::atan2(R[2], R[10]);
    }
};

}  // namespace

// Held wide open from 2 s before the drop, the bike leaves with the gate:
// its front wheel presses on the gate piece all the while, and that must
// not hold the piece up.
TEST_F(PlayerRide, ThrottleHeldThroughTheDropLaunches)
{
    reset_local(3);
    while (g_tick < g_start_tick - 256)
        tick(0);
    while (g_tick <= g_start_tick)
        tick(1);
    EXPECT_LT(travelled(0), 3.0) << "held by the gate until the drop";
    while (g_tick <= g_start_tick + 3 * 128 && travelled(0) < 30)
        tick(1);
    EXPECT_GE(travelled(0), 30.0) << "3 s after the drop";
    EXPECT_EQ(g_start_gate_lift[0], 0.0f);
}

// On the start straight at speed: no input rides straight, Left turns the
// heading left, Right turns it right.
TEST_F(PlayerRide, SteeringAtSpeedTurnsTheWayHeld)
{
    reset_local(0);
    while (g_tick <= g_start_tick + 128)
        tick(0);
    for (int i = 0; i < 3 * 128; i++)
        tick(1);
    const dReal *v = dBodyGetLinearVel(rider_get_frame_body(g_riders[0]));
    EXPECT_GT(std::hypot(v[0], v[2]), 35.0) << "above second gear's speed";
    const double straight = yaw(0);
    for (int i = 0; i < 128; i++)
        tick(1);
    EXPECT_NEAR(yaw(0), straight, 0.05) << "no input, 1 s";
    struct Case {
        float steer;
        int sign;
    } cases[] = {{1, 1}, {-1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steer);
        reset_local(0);
        while (g_tick <= g_start_tick + 128)
            tick(0);
        for (int i = 0; i < 4 * 128; i++)
            tick(1);
        const double before = yaw(0);
        for (int i = 0; i < 128; i++)
            tick(1, c.steer);
        EXPECT_GT(c.sign * std::remainder(yaw(0) - before, 2 * M_PI), 0.1);
    }
}

// The automatic shifter with the throttle held from a standing start: the
// rear tyre spins all the way, yet the bike climbs the gears as it gathers
// speed (past second within 5 s), and never shifts down on the way.
TEST_F(PlayerRide, AutomaticShifterClimbsWhileTheTyreSpins)
{
    reset_local(0);
    while (g_tick <= g_start_tick + 128)
        tick(0);
    Rider *r = g_riders[0];
    ASSERT_TRUE(r->options & RIDER_OPT_AUTO_SHIFT);
    int32_t highest = rider_get_gear(r), downs = 0, third_at = -1;
    for (int i = 0; i < 6 * 128; i++) {
        tick(1);
        const int32_t g = rider_get_gear(r);
        downs += g < highest;
        highest = std::max(highest, g);
        if (g >= 2 && third_at < 0)
            third_at = i;
    }
    EXPECT_GE(third_at, 0);
    EXPECT_LT(third_at, 5 * 128);
    EXPECT_EQ(downs, 0);
}

// A player who never leaves the gate does not hold the results back: once
// the robots are home the results become final (with no crossing of his
// to rebuild them) and list him, with no laps, behind the finishers.
TEST_F(PlayerRide, ResultsBecomeFinalWithARiderOutOfTheRunning)
{
    reset_local(2, 1);
    int32_t home = -1;
    for (int32_t i = 0; i < 128 * 60 * 4 && !g_results_final; i++) {
        tick(0);
        if (home < 0 && g_riders[1]->finished && g_riders[2]->finished)
            home = g_tick;
    }
    ASSERT_GE(home, 0) << "the robots finish";
    ASSERT_EQ(g_results_final, 1);
    EXPECT_LE(g_tick - home, 512 + 1);
    ASSERT_EQ(g_standings_count, 3);
    EXPECT_EQ(g_final_standings[2].slot, 0);
    EXPECT_EQ(results_laps_after(g_final_standings[2].passed), 0);
    EXPECT_FALSE(g_riders[0]->finished);
}
