// Shared by the keyboard tests: a player alone on a starter track with the
// first-start setup, his keys handed over as the main loop hands them, the
// bike put on the course at speed, and what a player sees of it.
#pragma once
#include "testsupport/rvtest.h"
#include "game/race_local.h"
#include "game/settings.h"
#include "game/tests/race_fixture.h"
#include "game/tests/keyboard_player.h"
#include "game/tests/track_choice.h"

#include <cmath>

constexpr int KEYS_SANITIZED = RVTEST_SANITIZED;

constexpr double MPH = 1.4666666666666666;  // ft/s
constexpr double DEG = M_PI / 180;

// The keys a keyboard player has: each on or off.
using Keys = KpKeys;

class KeyboardRide : public StarterDataRace {
  protected:
    // The player alone on track (the course functions on it too), laps laps.
    static void reset_on(const char *track, int32_t laps = 5)
    {
        ASSERT_TRUE(race_test_choose_track(track));
        ASSERT_TRUE(course_select(track));
        course_forget_loop();
        memset(g_lineup, 0, sizeof g_lineup);
        g_lineup[0] = LINEUP_LOCAL;
        g_tick = 0;
        race_reset(g_lineup, 0, 0, 0, laps, 1);
        ASSERT_TRUE(g_riders[0]);
    }
    // Standing at the gate until it drops.
    static void wait_for_drop()
    {
        while (g_tick <= g_start_tick)
            tick({});
    }
    // One tick with the keys as the channel sum makes them.
    static void tick(const Keys &k)
    {
        float ch[CONTROL_CHANNELS] = {};
        ch[CTRL_THROTTLE] = k.throttle;
        ch[CTRL_FRONT_BRAKE] = k.front_brake;
        ch[CTRL_REAR_BRAKE] = k.rear_brake;
        ch[CTRL_STEER] = float(k.left) - float(k.right);
        ch[CTRL_BACK_UP] = k.back_up;
        controls_hand_over(g_riders[0], ch);
        race_tick();
    }
    // Heading in radians, growing as the bike turns left (seen from above).
    static double yaw()
    {
        const dReal *R = dBodyGetRotation(rider_get_frame_body(g_riders[0]));
        return std::atan2(R[2], R[10]);
    }
    static double speed()
    {
        const dReal *v = dBodyGetLinearVel(rider_get_frame_body(g_riders[0]));
        return std::hypot(v[0], v[2]);
    }
    static const dReal *position() { return dBodyGetPosition(rider_get_frame_body(g_riders[0])); }
    // The bike seated on the centre line at arc length s, facing along it
    // and rolling at v ft/s, every body moving with it.
    static void seat_rolling(float s, double v)
    {
        Rider *r = g_riders[0];
        float x, z, dx, dz;
        course_point(course_loop(), s, &x, &z, &dx, &dz);
        ASSERT_TRUE(race_seat_rider(r, x, z, std::atan2(-dx, -dz)));
        for (dBodyID b : r->bodies) {
            dBodySetLinearVel(b, v * dx, 0, v * dz);
            dBodySetAngularVel(b, 0, 0, 0);
        }
        for (float *h : r->rider_velocity_history)  // no felt jolt: he has been moving so
            h[0] = float(v * dx), h[1] = 0, h[2] = float(v * dz);
        for (const Wheel *w : {&r->front_wheel, &r->rear_wheel}) {
            dVector3 axle;
            dBodyVectorToWorld(w->body, 1, 0, 0, axle);
            // Rolling without slip: spin = up x velocity / radius, along the axle.
            const double sx = v * dz, sz = -v * dx, k = 1 / double(w->rim_radius + w->tyre_radius);
            const double spin = (sx * axle[0] + sz * axle[2]) * k;
            dBodySetAngularVel(w->body, axle[0] * spin, axle[1] * spin, axle[2] * spin);
        }
    }
};
