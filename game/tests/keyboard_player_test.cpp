// A keyboard player of the tests rides the starter tracks with the
// first-start setup: a closed-loop rider that sees only what a player sees
// (where the bike is and where it points, as it was a reaction time ago)
// and presses only on/off keys (throttle, brakes, Left, Right; the shifter
// is the setup's automatic one). It aims along the course's centre line
// ahead and brakes for the curvature ahead. Beside it rides one expert
// robot, whose best lap sets the pace. The figures are printed.
#include "game/tests/keyboard_fixture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// ---------------------------------------------------------------- the player's constants
// One set for both tracks and for any later change of them.

// What he sees is this old: a person's reaction to what is on the screen.
constexpr int32_t SEEN_DELAY_TICKS = 20;  // 0.156 s
// His speed and the bike's turning judged over this long a glance.
constexpr int32_t GLANCE_TICKS = 16;  // 0.125 s
// He aims at the centre line this far ahead in time: about the 0.8 s the
// bike takes to lean fully in, plus his reaction time, so the turn is under
// way when the bend arrives; never nearer than a couple of bike lengths.
constexpr double AIM_TIME = 0.9;  // s
constexpr double AIM_MIN = 30;    // ft
// The turn runs on after a key is let go, the bike still leaned: he judges
// the heading by where the turning he sees takes it this much later (the
// figures show 5-17 degrees of run-on at 30-45 deg/s).
constexpr double RUN_ON_TIME = 0.4;  // s
// Turn keys: pressed beyond this heading error, released inside the
// smaller one; the gap keeps him from fluttering the key.
constexpr double STEER_ON = 4 * DEG, STEER_OFF = 1.5 * DEG;
// In the air (the bike this high over the ground under it, where rolling
// it stands under 2 ft) he leaves the turn keys: a bike leaned in the air
// lands leaned and spins out.
constexpr double AIRBORNE = 3;  // ft
// Corner speed: what a held key turns at, with a wide margin. The figures
// of the first-start setup give 0.55-0.7 g; he asks for 0.3 g.
constexpr double SIDE_ACCEL = 0.3 * 32;  // ft/s^2
// Braking he counts on when slowing for a bend ahead, well inside what
// both brakes give on loam.
constexpr double BRAKE_ACCEL = 0.3 * 32;  // ft/s^2
constexpr double LOOK_AHEAD = 300;        // ft of course he reads for bends
// Speed band: throttle below the wanted speed less this, both brakes
// above it plus this, else he rolls.
constexpr double SPEED_BAND = 3;  // ft/s
// The most he rides at, about 40 mph: a landing off line can still be
// caught inside the track's width.
constexpr double TOP_SPEED = 60;  // ft/s
// Getting nowhere (under 3 ft in a second) for 5 s, longer than a fall
// keeps him down, he holds Back up to be put back on the course.
constexpr int32_t STOPPED_TICKS = 5 * 128;
constexpr double STOPPED_DISTANCE = 3;  // ft

// ---------------------------------------------------------------- the test's own limits

constexpr int32_t LAPS = KEYS_SANITIZED ? 2 : 4;  // lap 1 starts from the gate; the rest are the laps judged
constexpr double OFF_COURSE = 25;                  // ft from the centre line
constexpr double PUT_BACK_JUMP = 20;               // ft in one tick: the race put him back
constexpr int32_t SEEN_RING = 256;                 // ticks of poses kept, a power of two

struct Pose {
    double x, y, z, yaw;
};

struct Player {
    Pose seen[SEEN_RING];  // by tick
    bool left, right;
    int32_t stopped;  // ticks he has seen the bike get nowhere
};

const Pose &seen(const Player &p, int64_t tick) { return p.seen[tick & (SEEN_RING - 1)]; }

// The wanted speed at arc length s: every bend within reach asks no more
// than its corner speed after the braking left before it.
double wanted_speed(const CourseLoop *l, double s)
{
    double v = TOP_SPEED;
    for (double d = 0; d < LOOK_AHEAD; d += l->step * 4) {
        const int32_t i = int32_t(std::fmod(s + d, double(l->length)) / l->step) % COURSE_SAMPLES;
        const double k = std::fabs(l->curvature[i]);
        const double corner = k < 1e-6 ? TOP_SPEED : std::sqrt(SIDE_ACCEL / k);
        v = std::min(v, std::sqrt(corner * corner + 2 * BRAKE_ACCEL * d));
    }
    return v;
}

// The keys for this tick from what the player saw.
Keys player_keys(Player &p, int64_t tick)
{
    const Pose &now = seen(p, tick - SEEN_DELAY_TICKS), &before = seen(p, tick - SEEN_DELAY_TICKS - GLANCE_TICKS);
    const double glance = double(GLANCE_TICKS) / 128, late = double(SEEN_DELAY_TICKS) / 128;
    const double vx = (now.x - before.x) / glance, vz = (now.z - before.z) / glance, v = std::hypot(vx, vz);
    const double turning = std::remainder(now.yaw - before.yaw, 2 * M_PI) / glance;
    // Where the bike is by now, carried on from what he saw, and where it
    // will point once the turn has run on.
    const double x = now.x + vx * late, z = now.z + vz * late, yaw = now.yaw + turning * (late + RUN_ON_TIME);
    const CourseLoop *l = course_loop();
    const CourseNear n = course_nearest(l, float(x), float(z));
    float ax, az, dx, dz;
    course_point(l, n.s + float(std::max(AIM_MIN, v * AIM_TIME)), &ax, &az, &dx, &dz);
    const double error = std::remainder(std::atan2(-(ax - x), -(az - z)) - yaw, 2 * M_PI);
    const bool flying = now.y - terrain_height_at(g_terrain, float(now.x), float(now.z)) > AIRBORNE;
    const double off = p.left || p.right ? STEER_OFF : STEER_ON;
    p.left = !flying && error > off;
    p.right = !flying && error < -off;
    const double want = wanted_speed(l, n.s);
    Keys k = {v < want - SPEED_BAND, v > want + SPEED_BAND, v > want + SPEED_BAND, p.left, p.right, false};
    const Pose &second_ago = seen(p, tick - SEEN_DELAY_TICKS - 128);
    p.stopped = std::hypot(now.x - second_ago.x, now.z - second_ago.z) < STOPPED_DISTANCE ? p.stopped + 1 : 0;
    if (p.stopped > STOPPED_TICKS)
        k = {false, false, false, false, false, true};
    return k;
}

struct LapFigures {
    double time;  // s
    int32_t exits, put_backs;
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
        race_reset(g_lineup, 0, 0, 0, LAPS, 2);
        Player p = {};
        const CourseLoop *l = course_loop();
        std::vector<LapFigures> laps(LAPS, LapFigures{0, 0, 0});
        bool out = false;
        double last_x = position()[0], last_z = position()[2];
        const int32_t limit = g_start_tick + 128 * 200 * LAPS;
        while (g_tick < limit && !(g_riders[0]->finished && g_riders[1]->finished)) {
            const dReal *q = position();
            p.seen[g_tick & (SEEN_RING - 1)] = {q[0], q[1], q[2], yaw()};  // what is on the screen now
            Keys k = {g_tick >= g_start_tick - 128, false, false, false, false, false};  // on the gas for the drop
            if (g_tick > g_start_tick)
                k = player_keys(p, g_tick);
            tick(k);
            q = position();
            const int32_t lap = std::min(results_laps_after(rider_get_checkpoints_passed(g_riders[0])), LAPS - 1);
            const bool away = course_nearest(l, float(q[0]), float(q[2])).d > OFF_COURSE;
            laps[size_t(lap)].exits += away && !out;
            out = away;
            laps[size_t(lap)].put_backs += std::hypot(q[0] - last_x, q[2] - last_z) > PUT_BACK_JUMP;
            last_x = q[0], last_z = q[2];
        }
        for (int32_t lap = 0; lap < LAPS; lap++)
            laps[size_t(lap)].time = race_lap_time(g_riders[0], lap + 1);
        *robot_best = race_lap_time(g_riders[1], results_best_lap(g_riders[1]));
        return laps;
    }
};

}  // namespace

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
            std::printf(" %.1f s (%d off, %d put back)", f.time, f.exits, f.put_backs);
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
