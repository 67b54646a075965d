// The keyboard player of the tests: a closed-loop rider that sees only what
// a player sees (where the bike is and where it points, as it was a
// reaction time ago) and presses only on/off keys (throttle, both brakes,
// Left, Right, and Back up when he gets nowhere; the shifter is the
// setup's automatic one). He aims along the course's centre line ahead and
// brakes for the bends ahead. The same player rides the headless race and
// the program's window; he is given poses stamped with game time.
#pragma once
#include "tools/common/course.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------- his constants
// One set for both tracks and for any later change of them.

// What he acts on is this old: a person's reaction to the screen.
constexpr double KP_SEEN_DELAY = 0.156;  // s
// His speed and the bike's turning judged over this long a glance.
constexpr double KP_GLANCE = 0.125;  // s
// He aims at the centre line this far ahead in time: twice the 0.8 s the
// bike takes to lean fully in, so a step off the line is taken out over a
// long arc; aimed nearer (0.9 s) the heading, which lags the key by most
// of a second, overshot and he weaved across the track on the straights.
// Never nearer than a couple of bike lengths.
constexpr double KP_AIM_TIME = 1.6;  // s
constexpr double KP_AIM_MIN = 30;    // ft
// The turn runs on after a key is let go, the bike still leaned: he judges
// the heading by where the turning he sees takes it this much later (the
// steering figures show 5-17 degrees of run-on at 30-45 deg/s).
constexpr double KP_RUN_ON_TIME = 0.4;  // s
// Turn keys: pressed beyond this heading error, released inside the
// smaller one; the gap keeps him from fluttering the key.
constexpr double KP_STEER_ON = 4 * M_PI / 180, KP_STEER_OFF = 1.5 * M_PI / 180;
// In the air (the bike this much higher over the ground than where it
// stood at the gate) he leaves the turn keys, and for a moment after it
// lands: a bike leaned in the air lands leaned and spins out, and a front
// wheel steered as it lands snaps the bike round (40-80 degrees in a
// quarter of a second on the whoops). He is off the throttle in the air
// too: held through the whoops it threw him down on the landings.
constexpr double KP_AIRBORNE = 1.5;  // ft
constexpr double KP_SETTLE = 0.15;   // s on the ground before he steers again
// Corner speed: what a held key turns at, with a wide margin. The steering
// figures of the first-start setup give 0.55-0.7 g; he asks for 0.3 g.
constexpr double KP_SIDE_ACCEL = 0.3 * 32;  // ft/s^2
// Braking he counts on when slowing for a bend ahead, well inside what
// both brakes give on loam.
constexpr double KP_BRAKE_ACCEL = 0.3 * 32;  // ft/s^2
constexpr double KP_LOOK_AHEAD = 300;        // ft of course he reads for bends
// Speed band: throttle below the wanted speed less this, both brakes
// above it plus this, else he rolls.
constexpr double KP_SPEED_BAND = 3;  // ft/s
// The most he rides at, about 37 mph: a landing off line can still be
// caught inside the track's width.
constexpr double KP_TOP_SPEED = 55;  // ft/s
// Pointing this far off his aim at speed he rolls off the throttle until
// the bike points back: slower, the same key turns it tighter and a run
// wide ends sooner. Below the speed he needs the throttle to get going
// at all (from the gate, after a fall).
constexpr double KP_WIDE_ERROR = 15 * M_PI / 180, KP_WIDE_SPEED = 20;  // rad, ft/s
// Getting nowhere (under 3 ft in a second) for 5 s, longer than a fall
// keeps him down, he holds Back up to be put back on the course.
constexpr double KP_STOPPED_TIME = 5;        // s
constexpr double KP_STOPPED_DISTANCE = 3;    // ft

// ---------------------------------------------------------------- his state

struct KpPose {
    double t;           // game time, s
    double x, y, z;     // ft
    double yaw;         // of the bike's forward axis, growing as it turns left
};

struct KpKeys {
    bool throttle, front_brake, rear_brake, left, right, back_up;
};

constexpr int32_t KP_RING = 1024;  // poses kept: a few seconds at any frame rate

struct KpPlayer {
    KpPose seen[KP_RING];
    int64_t count;        // poses seen so far
    double rest_height;   // over the ground, where the bike stood first
    bool left, right;
    double stopped_since; // game time he saw it begin to get nowhere; -1 when moving
    double down_since;    // game time he saw it back on the ground; -1 in the air
};

inline void kp_start(KpPlayer *p)
{
    *p = KpPlayer{};
    p->stopped_since = -1;
}

// The ground under (x, z) as the course was made.
inline double kp_ground(double x, double z) { return course_ground_height(course_loop(), float(x), float(z)); }

// A pose as it reached his eyes (in game-time order).
inline void kp_see(KpPlayer *p, const KpPose &pose)
{
    if (p->count == 0)
        p->rest_height = pose.y - kp_ground(pose.x, pose.z);
    p->seen[p->count++ % KP_RING] = pose;
}

// The newest pose he saw at least age seconds before t (the oldest kept
// when none is that old).
inline const KpPose &kp_seen_at(const KpPlayer *p, double t)
{
    const int64_t oldest = std::max<int64_t>(0, p->count - KP_RING);
    for (int64_t i = p->count - 1; i > oldest; i--)
        if (p->seen[i % KP_RING].t <= t)
            return p->seen[i % KP_RING];
    return p->seen[oldest % KP_RING];
}

// The wanted speed at arc length s: every bend within reach asks no more
// than its corner speed after the braking left before it.
inline double kp_wanted_speed(const CourseLoop *l, double s)
{
    double v = KP_TOP_SPEED;
    for (double d = 0; d < KP_LOOK_AHEAD; d += l->step * 4) {
        const int32_t i = int32_t(std::fmod(s + d, double(l->length)) / l->step) % COURSE_SAMPLES;
        const double k = std::fabs(l->curvature[i]);
        const double corner = k < 1e-6 ? KP_TOP_SPEED : std::sqrt(KP_SIDE_ACCEL / k);
        v = std::min(v, std::sqrt(corner * corner + 2 * KP_BRAKE_ACCEL * d));
    }
    return v;
}

// His keys at game time t, from what he saw. Call after kp_see with at
// least one pose.
inline KpKeys kp_keys(KpPlayer *p, double t)
{
    const KpPose &now = kp_seen_at(p, t - KP_SEEN_DELAY), &before = kp_seen_at(p, now.t - KP_GLANCE);
    const double glance = std::max(now.t - before.t, 1e-3), late = t - now.t;
    const double vx = (now.x - before.x) / glance, vz = (now.z - before.z) / glance, v = std::hypot(vx, vz);
    const double turning = std::remainder(now.yaw - before.yaw, 2 * M_PI) / glance;
    // Where the bike is by now, carried on from what he saw, and where it
    // will point once the turn has run on.
    const double x = now.x + vx * late, z = now.z + vz * late, yaw = now.yaw + turning * (late + KP_RUN_ON_TIME);
    const CourseLoop *l = course_loop();
    const CourseNear n = course_nearest(l, float(x), float(z));
    float ax, az, dx, dz;
    course_point(l, n.s + float(std::max(KP_AIM_MIN, v * KP_AIM_TIME)), &ax, &az, &dx, &dz);
    const double error = std::remainder(std::atan2(-(ax - x), -(az - z)) - yaw, 2 * M_PI);
    const bool up = now.y - kp_ground(now.x, now.z) - p->rest_height > KP_AIRBORNE;
    if (up)
        p->down_since = -1;
    else if (p->down_since < 0)
        p->down_since = now.t;
    const bool flying = up || now.t - p->down_since < KP_SETTLE;
    const double off = p->left || p->right ? KP_STEER_OFF : KP_STEER_ON;
    p->left = !flying && error > off;
    p->right = !flying && error < -off;
    const double want = kp_wanted_speed(l, n.s);
    const bool slow = v < want - KP_SPEED_BAND, fast = v > want + KP_SPEED_BAND;
    const KpPose &second_ago = kp_seen_at(p, now.t - 1);
    const bool nowhere = now.t - second_ago.t > 0.5 &&
                         std::hypot(now.x - second_ago.x, now.z - second_ago.z) < KP_STOPPED_DISTANCE;
    if (!nowhere)
        p->stopped_since = -1;
    else if (p->stopped_since < 0)
        p->stopped_since = now.t;
    if (nowhere && now.t - p->stopped_since > KP_STOPPED_TIME)
        return {false, false, false, false, false, true};
    if (v > KP_WIDE_SPEED && std::fabs(error) > KP_WIDE_ERROR)
        return {false, false, false, p->left, p->right, false};
    return {slow && !up, fast, fast, p->left, p->right, false};
}
