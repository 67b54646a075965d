// A rider lost to the race is put back on the course at the gate of his
// last passed checkpoint (his start slot before the first), facing along
// it, his progress kept: one beyond the ground's edge or fallen through it
// (nothing brings him back from there), one who holds Back up for 2 s
// (stuck, wedged, or rolling back down a slope he cannot climb: however he
// moves), and a player more than 60 ft from the course for 10 s (lost in
// the hills). The course here is the chain of lap gates around his last
// passed one, some 80 ft apart on the starter tracks. Each such put-back
// of a player says so in the message line. Robots never hold Back up and
// keep to their lines: a racing robot that gets nowhere 3 ft for 10 s, or
// touches another rider at every tick of 10 s without getting 100 ft (a
// pile-up that its own recovery cannot undo: bikes lying on each other, or
// locked together and towed along as one), is put back as the player
// would be, once nobody stands on that place.
#include "game/race.h"
#include "game/settings.h"
#include "loam/rv_assert.h"

#include "files/files.h"

#include "game/race_local.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <vector>

static constexpr int32_t BACK_UP_TICKS = 256;  // 2 s
static constexpr double ANY_DISTANCE2 = INFINITY;
static constexpr double STUCK_DISTANCE2 = 9;  // 3 ft
static constexpr int32_t OFF_COURSE_TICKS = 1280;  // 10 s: time to find the way back on his own
static constexpr double OFF_COURSE2 = 3600;        // 60 ft from the gates' chain: two track widths out
static constexpr double BELOW_GROUND = 10;    // ft under the height field: fallen through
static constexpr int32_t ROBOT_STILL_TICKS = 1280;  // 10 s, well before the tow of a stalled robot
static constexpr int32_t ROBOT_LOCK_TICKS = 1280;   // 10 s touching another rider at every tick...
static constexpr double ROBOT_LOCK_DISTANCE2 = 10000;  // ...without getting 100 ft: towed along as one
static constexpr double PLACE_TAKEN2 = 100;            // another bike's frame within 10 ft of the place

struct Hold {
    int32_t ticks;   // the condition held for this many ticks in a row
    double x, z;     // where the frame stood when it began
};
static Hold g_holds[MAX_RIDERS];   // Back up held
static Hold g_aways[MAX_RIDERS];   // a player off the course
static Hold g_stills[MAX_RIDERS];  // a racing robot
static Hold g_locks[MAX_RIDERS];   // a racing robot touching another rider

// 1 once condition on has held for limit ticks in a row while the frame
// at p got less than sqrt(distance2) from where it stood when it began.
static bool held(Hold &h, bool on, const dReal *p, double distance2, int32_t limit)
{
    if (!on) {
        h.ticks = 0;
        return false;
    }
    if (h.ticks++ == 0)
        h.x = p[0], h.z = p[2];
    const double dx = p[0] - h.x, dz = p[2] - h.z;
    if (dx * dx + dz * dz >= distance2)
        h.ticks = 0;
    return h.ticks >= limit;
}

// The gate of checkpoint c as a place and a heading; 0 without one.
static int gate_place(int32_t c, float *x, float *z, float *heading)
{
    const int32_t f = race_first_lap_gates(), l = race_normal_lap_gates();
    if (c < 0 || !g_lap_gates || (c >= f && l <= 0))
        return 0;
    int32_t entry = c < f ? g_lap_gates[c] : g_lap_gates[f + (c - f) % l];
    if (entry > AI_SWITCH_OFF - 1)
        entry -= AI_SWITCH_OFF;
    if (entry < 0 || entry >= g_timing_gate_count)
        return 0;
    const TimingGate &g = g_timing_gates[entry];
    *x = g.x, *z = g.z, *heading = std::atan2(-g.dir_x, -g.dir_z);
    return 1;
}

// The number in its lap (1 for the lap's first) of checkpoint c's gate; 0
// for the start slot before the first.
static int32_t lap_gate_number(int32_t c)
{
    const int32_t f = race_first_lap_gates(), l = race_normal_lap_gates();
    if (c < 0)
        return 0;
    return c < f || l <= 0 ? c + 1 : (c - f) % l + 1;
}

// Back up held 2 s, however the bike moves meanwhile.
static bool stuck(int32_t slot, const Rider *r, const dReal *p)
{
    return held(g_holds[slot], r->back_up > 0.5f, p, ANY_DISTANCE2, BACK_UP_TICKS);
}

// The place of checkpoint c's gate, the start slot for c = -1; 0 without.
static int chain_point(int32_t slot, int32_t c, float *x, float *z)
{
    float heading;
    if (c >= 0)
        return gate_place(c, x, z, &heading);
    if (c < -1 || slot >= race_start_slot_count())
        return 0;
    race_start_slot(slot, x, z, &heading);
    return 1;
}

// Squared distance from (px, pz) to the segment a-b.
static double segment_distance2(double px, double pz, float ax, float az, float bx, float bz)
{
    const double ux = bx - ax, uz = bz - az, wx = px - ax, wz = pz - az, u2 = ux * ux + uz * uz;
    const double t = u2 > 0 ? std::clamp((wx * ux + wz * uz) / u2, 0.0, 1.0) : 0.0;
    const double dx = wx - t * ux, dz = wz - t * uz;
    return dx * dx + dz * dz;
}

// Squared distance from the frame at p to the course near the rider's
// progress: the gate chain from two gates behind his last passed one to
// two ahead of the next (a gate missed or a corner cut still counts as
// near). 0 when the track has no chain to measure by.
static double course_distance2(int32_t slot, const Rider *r, const dReal *p)
{
    const int32_t passed = rider_get_checkpoints_passed(r);
    double best = INFINITY;
    float ax, az, bx, bz;
    int have_a = chain_point(slot, passed - 3, &ax, &az);
    for (int32_t c = passed - 2; c <= passed + 2; c++) {
        const int have_b = chain_point(slot, c, &bx, &bz);
        if (have_a && have_b)
            best = std::min(best, segment_distance2(p[0], p[2], ax, az, bx, bz));
        have_a = have_b, ax = bx, az = bz;
    }
    return std::isfinite(best) ? best : 0;
}

// A player racing (after the drop, not finished) more than 60 ft from the
// course for 10 s.
static bool lost_off_course(int32_t slot, const Rider *r, const dReal *p)
{
    const bool racing = r->personality == 0 && !r->finished && g_tick > g_start_tick;
    const bool away = racing && course_distance2(slot, r, p) > OFF_COURSE2;
    return held(g_aways[slot], away, p, ANY_DISTANCE2, OFF_COURSE_TICKS);
}

// A robot still in the race, with a line to follow (one waiting for a
// line stands by design), that has not got 3 ft anywhere for 10 s, or has
// touched another rider at every tick of 10 s without getting 100 ft.
static bool robot_stalled(int32_t slot, const Rider *r, const dReal *p)
{
    const bool racing = g_rider_slot_kind[slot] == SLOT_ROBOT && r->personality > 0 && !r->finished &&
                        g_tick > g_start_tick && r->follow_index < r->followed_line.count;
    const bool still = held(g_stills[slot], racing, p, STUCK_DISTANCE2, ROBOT_STILL_TICKS);
    const bool locked =
        held(g_locks[slot], racing && r->last_rider_hit_tick == g_tick, p, ROBOT_LOCK_DISTANCE2, ROBOT_LOCK_TICKS);
    return still || locked;
}

// Where rider slot would be put back: the gate of his last passed
// checkpoint, else his start slot; 0 when neither exists.
static int put_back_place(int32_t slot, const Rider *r, float *x, float *z, float *heading)
{
    if (gate_place(rider_get_checkpoints_passed(r) - 1, x, z, heading))
        return 1;
    if (slot >= race_start_slot_count())
        return 0;
    race_start_slot(slot, x, z, heading);
    return 1;
}

// Another rider's frame stands within 10 ft of (x, z): a bike put back
// there would land inside it.
static bool place_taken(int32_t slot, float x, float z)
{
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        const Rider *o = g_riders[k];
        if (!o || k == slot)
            continue;
        const dReal *q = dBodyGetPosition(rider_get_frame_body(o));
        const double dx = q[0] - x, dz = q[2] - z;
        if (dx * dx + dz * dz < PLACE_TAKEN2)
            return true;
    }
    return false;
}

int race_rider_off_ground(const Rider *r)
{
    const dReal *p = dBodyGetPosition(rider_get_frame_body(r));
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return 1;
    const float side = g_terrain ? g_terrain->side : 0;
    if (p[0] < 0 || p[2] < 0 || p[0] > side || p[2] > side)
        return 1;
    return p[1] < terrain_height_at(g_terrain, float(p[0]), float(p[2])) - BELOW_GROUND;
}

int race_put_back_rider(int32_t slot)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    Rider *r = g_riders[slot];
    if (!r)
        return 0;
    float x, z, heading;
    const int32_t passed = rider_get_checkpoints_passed(r);
    if (!put_back_place(slot, r, &x, &z, &heading))
        return 0;
    g_holds[slot].ticks = g_aways[slot].ticks = g_stills[slot].ticks = g_locks[slot].ticks = 0;
    const int32_t personality = r->personality;
    // Seating resets the rider, his progress with it: that is kept.
    std::vector<int32_t> ticks(size_t(passed > 0 ? passed : 0));
    const int32_t n = int32_t(ticks.size());
    for (int32_t c = 0; c < n; c++)
        ticks[size_t(c)] = rider_get_checkpoint_tick(r, c);
    const int finished = r->finished;
    const int ok = race_seat_rider(r, x, z, heading);
    for (int32_t c = 0; c < n; c++)
        rider_set_checkpoint_tick(r, c, ticks[size_t(c)]);
    rider_rewind_to_checkpoint(r, passed);
    r->finished = finished;
    // Seating made a robot a rider without a mind: it drives on from here.
    if (personality > 0)
        robot_resume(r, personality, lines_section_of_checkpoint(passed));
    else
        msg_printf("Put back at gate %d", int(lap_gate_number(passed - 1)));
    return ok;
}

void race_put_back_pass()
{
    if (!g_terrain)
        return;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        const Rider *r = g_riders[k];
        if (!r || g_rider_slot_kind[k] == SLOT_REMOTE)
            continue;
        const dReal *p = dBodyGetPosition(rider_get_frame_body(r));
        const bool lost = race_rider_off_ground(r);
        const bool away = lost_off_course(k, r, p);
        if (stuck(k, r, p) || lost || away) {
            race_put_back_rider(k);
            continue;
        }
        float x, z, heading;
        if (robot_stalled(k, r, p) && put_back_place(k, r, &x, &z, &heading) && !place_taken(k, x, z))
            race_put_back_rider(k);
    }
}

void race_put_back_clear()
{
    for (Hold &h : g_holds)
        h = Hold{};
    for (Hold &h : g_aways)
        h = Hold{};
    for (Hold &h : g_stills)
        h = Hold{};
    for (Hold &h : g_locks)
        h = Hold{};
}
