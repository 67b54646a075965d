// The ride as a player meets it on cedarcreek, headless: the player's
// controls handed over as the main loop hands them, the throttle held wide
// open through the gate drop, steering at speed and the automatic shifter.
#include "game/race_local.h"
#include "game/tests/race_fixture.h"
#include "game/settings.h"
#include "riders/collide.h"
#include "riders/rider_progress.h"
#include "riders/rider_state.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <algorithm>
#include <cmath>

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

// On the start straight, with the default bike setup: no input rides
// straight; Left turns the heading left and Right turns it right, at a
// walking pace as above second gear.
TEST_F(PlayerRide, SteeringTurnsTheWayHeld)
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
        int ride_ticks;  // at full throttle before steering
        float steer;
        int sign;
    } cases[] = {{128, 1, 1}, {128, -1, -1}, {4 * 128, 1, 1}, {4 * 128, -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ride_ticks << " ticks, steer " << c.steer);
        reset_local(0);
        while (g_tick <= g_start_tick + 128)
            tick(0);
        for (int i = 0; i < c.ride_ticks; i++)
            tick(1);
        const double before = yaw(0);
        for (int i = 0; i < 128; i++)
            tick(c.ride_ticks > 128 ? 1.0f : 0.5f, c.steer);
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
    EXPECT_EQ(rider_laps_after(g_final_standings[2].passed), 0);
    EXPECT_FALSE(g_riders[0]->finished);
}

// Off the course: a bike beyond the ground's edge, or fallen through the
// ground, is put back at the gate of its rider's last passed checkpoint,
// facing along it, progress kept, and the message line says where; one
// held on Back up for 2 s likewise, whether wedged (its bodies frozen) or
// rolling back down a slope (moving all the while); and one left far from
// the course for 10 s.
TEST_F(PlayerRide, LostRiderIsPutBackAtHisLastCheckpoint)
{
    reset_local(0);
    while (g_tick <= g_start_tick + 128)
        tick(0);
    Rider *r = g_riders[0];
    ASSERT_GT(g_first_lap_gate_count, 3);
    const int32_t passed = 3;
    auto seat_with_progress = [&] {
        race_seat_rider(r, 300, 300, 0);  // in the rim hills, far from every gate
        for (int32_t c = 0; c < passed; c++)
            rider_set_checkpoint_tick(r, c, g_start_tick + 128 * (c + 1));
        r->checkpoints_passed = passed;
        msg_print("");
    };
    const TimingGate &gate = g_timing_gates[g_lap_gates[passed - 1] % AI_SWITCH_OFF];
    auto near_gate = [&] {
        const dReal *p = dBodyGetPosition(rider_get_frame_body(r));
        return std::hypot(p[0] - gate.x, p[2] - gate.z) < 6 && !race_rider_off_ground(r);  // seated on it
    };
    auto newest_message = [] { return std::string(g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]); };
    const float side = g_terrain->side;
    struct Case {
        const char *what;
        float dx, dy;
    } cases[] = {{"beyond the edge", side + 40, 0}, {"under the ground", 0, -60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seat_with_progress();
        rider_translate(r, c.dx, c.dy, 0);
        EXPECT_TRUE(race_rider_off_ground(r));
        tick(0);
        EXPECT_TRUE(near_gate());
        EXPECT_NEAR(std::remainder(yaw(0) - std::atan2(-gate.dir_x, -gate.dir_z), 2 * M_PI), 0, 0.1);
        EXPECT_EQ(r->checkpoints_passed, passed);
        EXPECT_EQ(rider_get_checkpoint_tick(r, passed - 1), g_start_tick + 128 * passed);
        EXPECT_EQ(newest_message(), "Put back at gate 3");
    }
    // Back up held, the bike wedged (going nowhere) or sliding back 1 ft a
    // tick: put back after 2 s either way, not before.
    float ch[CONTROL_CHANNELS] = {};
    ch[CTRL_BACK_UP] = 1;
    for (const float slide : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "sliding " << slide << " ft a tick");
        seat_with_progress();
        rider_disable_bodies(r);
        for (int i = 0; i < 255; i++) {
            rider_translate(r, slide, 0, 0);
            controls_hand_over(r, ch);
            race_tick();
        }
        EXPECT_FALSE(near_gate()) << "not before 2 s";
        controls_hand_over(r, ch);
        race_tick();
        EXPECT_TRUE(near_gate());
        EXPECT_EQ(newest_message(), "Put back at gate 3");
        rider_enable_bodies(r);
    }
    // Far from the course with no key held: 10 s to find the way back.
    seat_with_progress();
    for (int i = 0; i < 1279; i++)
        tick(0);
    EXPECT_FALSE(near_gate()) << "not before 10 s";
    EXPECT_EQ(newest_message(), "");
    tick(0);
    EXPECT_TRUE(near_gate());
    EXPECT_EQ(newest_message(), "Put back at gate 3");
    // On the course it never happens: at the gate, 10 s more.
    msg_print("");
    for (int i = 0; i < 1280; i++)
        tick(0);
    EXPECT_EQ(newest_message(), "");
    EXPECT_EQ(r->checkpoints_passed, passed);
}

// Leaving the editor: bikes that the changed ground now buries come back
// out on top of it, near where they stood.
TEST_F(PlayerRide, ReseatAfterEditorLiftsBuriedBikesClear)
{
    reset_local(2);
    for (int i = 0; i < 64; i++)
        tick(0);
    double stood[3];
    for (int32_t s = 0; s < 3; s++) {
        stood[s] = dBodyGetPosition(rider_get_frame_body(g_riders[s]))[1];
        rider_translate(g_riders[s], 0, -2, 0);  // as if the ground rose 2 ft under it
        ASSERT_TRUE(collide_rider_terrain(g_riders[s]));
        dJointGroupEmpty(g_contact_group);
    }
    race_reseat_after_editor();
    for (int32_t s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        const double y = dBodyGetPosition(rider_get_frame_body(g_riders[s]))[1];
        EXPECT_GT(y, stood[s] - 0.25);
        EXPECT_LT(y, stood[s] + 1);
    }
}
