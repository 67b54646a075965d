// The line teacher (see line_teacher.h). The course is a chain of cubic
// Hermite pieces: from the start point along its heading to the first gate,
// then from gate to gate, each piece leaving and reaching its ends along
// the gates' directions with tangents as long as the piece's chord. Speeds
// come from the curvature (v^2 = lateral_g x 32 / |curvature|) and are then
// limited forwards by the acceleration and backwards by the braking.
#include "tools/common/line_teacher.h"

#include "riders/lines_local.h"
#include "riders/robots.h"
#include "state/race.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <algorithm>

static constexpr float STEP = 0.5f;  // ft between course points
static constexpr float CREST_SPAN = 3;  // ft each side over which the ground's bend is measured
static constexpr float STEEP_SLOPE = 0.6f;   // a jump's face or drop: steeper than this
static constexpr float STEEP_AHEAD = 50;     // ft looked ahead for one
static constexpr float JUMP_ACCEL = 15;      // ft/s2 towards a jump's take-off speed
static constexpr float JUMP_MAX_SPEED = 80;  // ft/s: no faster take-off is tried
static constexpr float LANDING_ANGLE = 0.35f;  // rad the flight may meet the landing slope at

// Where a flight from point i at speed u (along the slope before the lip)
// comes down: the index of the landing point, or 0 when it never lands
// on the course; whether the landing is good (on ground that does not
// rise, met at a shallow angle).
static size_t landing(const std::vector<TeacherPoint> &out, const std::vector<float> &h, const std::vector<float> &slope,
                      size_t i, float u, bool *good)
{
    float theta = std::atan(slope[i > 2 ? i - 2 : 0]);
    float vs = u * std::cos(theta), vy = u * std::sin(theta);
    *good = false;
    for (size_t j = i + 1; j < out.size(); j++) {
        float t = (out[j].s - out[i].s) / vs;
        float y = h[i] + vy * t - 16 * t * t;
        if (y > h[j])
            continue;
        float psi = std::atan((vy - 32 * t) / vs), phi = std::atan(slope[j]);
        *good = slope[j] <= 0.05f && std::fabs(psi - phi) < LANDING_ANGLE;
        return j;
    }
    return 0;
}


struct P2 {
    float x, z;
};

static P2 hermite(P2 p0, P2 t0, P2 p1, P2 t1, float t)
{
    float t2 = t * t, t3 = t2 * t;
    float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    return {h00 * p0.x + h10 * t0.x + h01 * p1.x + h11 * t1.x, h00 * p0.z + h10 * t0.z + h01 * p1.z + h11 * t1.z};
}

static int32_t gate_of(int32_t c)
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    int32_t v = c < A ? g_lap_gates[c] : g_lap_gates[A + (c - A) % B];
    return v >= AI_SWITCH_OFF ? v - AI_SWITCH_OFF : v;
}

static bool is_switch(int32_t c)
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    int32_t v = c < A ? g_lap_gates[c] : g_lap_gates[A + (c - A) % B];
    return v < AI_SWITCH_OFF;
}

// The n-th switch point's checkpoint, counting from 1.
static int32_t nth_switch(int32_t n)
{
    for (int32_t c = 0;; c++)
        if (is_switch(c) && --n == 0)
            return c;
}

int32_t teacher_full_checkpoints()
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    int32_t c = A + 2 * B;
    while (!is_switch(c))
        c++;
    return c + 1;
}

int32_t teacher_first_section_checkpoints() { return nth_switch(2) + 1; }

float teacher_start_offset(float x, float z)
{
    const TimingGate &g = g_timing_gates[gate_of(0)];
    float l = std::sqrt(g.dir_x * g.dir_x + g.dir_z * g.dir_z);
    if (!(l > 0))
        return 0;
    return ((x - g.x) * -g.dir_z + (z - g.z) * g.dir_x) / l;
}

std::vector<TeacherPoint> teacher_course(const TeacherCourse &c)
{
    // Waypoints: the start, then each gate (moved sideways by the offset,
    // within its radius less 2 ft), and one more gate to run out past the
    // last checkpoint.
    std::vector<P2> pts, dirs;
    pts.push_back({c.start_x, c.start_z});
    dirs.push_back({-std::sin(c.start_heading), -std::cos(c.start_heading)});
    for (int32_t k = 0; k <= c.checkpoints; k++) {
        const TimingGate &g = g_timing_gates[gate_of(k)];
        float l = std::sqrt(g.dir_x * g.dir_x + g.dir_z * g.dir_z);
        P2 d = l > 0 ? P2{g.dir_x / l, g.dir_z / l} : P2{0, -1};
        float off = std::clamp(c.offset, -std::max(g.radius - 2, 0.0f), std::max(g.radius - 2, 0.0f));
        // The rider's right, travelling along d, is (-d.z, d.x).
        pts.push_back({g.x - d.z * off, g.z + d.x * off});
        dirs.push_back(d);
    }
    std::vector<TeacherPoint> out;
    float s = 0;
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        P2 a = pts[i], b = pts[i + 1];
        float chord = std::sqrt(sq(b.x - a.x) + sq(b.z - a.z));
        P2 ta = {dirs[i].x * chord, dirs[i].z * chord}, tb = {dirs[i + 1].x * chord, dirs[i + 1].z * chord};
        int32_t n = std::max(1, int32_t(chord / STEP));
        for (int32_t j = i == 0 ? 0 : 1; j <= n; j++) {
            P2 p = hermite(a, ta, b, tb, float(j) / float(n));
            if (!out.empty())
                s += std::sqrt(sq(p.x - out.back().x) + sq(p.z - out.back().z));
            out.push_back({p.x, p.z, 0, 0, s, 0, 0});
        }
    }
    // Headings and curvature from neighbours.
    size_t n = out.size();
    for (size_t i = 0; i < n; i++) {
        const TeacherPoint &a = out[i == 0 ? 0 : i - 1], &b = out[std::min(i + 1, n - 1)];
        out[i].heading = std::atan2(-(b.x - a.x), -(b.z - a.z));
    }
    for (size_t i = 0; i < n; i++) {
        size_t i0 = i < 2 ? 0 : i - 2, i1 = std::min(i + 2, n - 1);
        float dh = out[i1].heading - out[i0].heading;
        while (dh > PI_F)
            dh -= 2 * PI_F;
        while (dh < -PI_F)
            dh += 2 * PI_F;
        float ds = out[i1].s - out[i0].s;
        out[i].curvature = ds > 0 ? dh / ds : 0;  // heading grows turning left
    }
    // Speeds: the grip limit in the curves, and over crests of the ground
    // the speed at which the wheels would leave it (but not before a steep
    // face or drop, a jump's lip, which is ridden at speed: rolling into
    // the gap would be worse); then acceleration forwards and braking
    // backwards.
    std::vector<float> h(n), slope(n);
    for (size_t i = 0; i < n; i++)
        h[i] = terrain_height_at(g_terrain, out[i].x, out[i].z);
    for (size_t i = 0; i < n; i++) {
        size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, n - 1);
        float ds = out[b].s - out[a].s;
        slope[i] = ds > 0 ? (h[b] - h[a]) / ds : 0;
    }
    const size_t reach = size_t(CREST_SPAN / STEP), ahead = size_t(STEEP_AHEAD / STEP);
    std::vector<bool> steep_ahead(n, false);
    for (size_t i = n, last = SIZE_MAX; i-- > 0;) {
        if (std::fabs(slope[i]) > STEEP_SLOPE)
            last = i;
        steep_ahead[i] = last != SIZE_MAX && last - i <= ahead;
    }
    std::vector<float> cap(n, c.top_speed);
    for (size_t i = 0; i < n; i++) {
        TeacherPoint &p = out[i];
        float k = std::fabs(p.curvature);
        p.speed = k > 1e-6f ? std::min(c.top_speed, std::sqrt(c.lateral_g * 32 / k)) : c.top_speed;
        if (i >= reach && i + reach < n) {
            float bend = (h[i - reach] - 2 * h[i] + h[i + reach]) / (CREST_SPAN * CREST_SPAN);
            if (bend < -1e-4f)
                cap[i] = std::sqrt(c.crest_g * 32 / -bend);
        }
        if (!steep_ahead[i])
            p.speed = std::min(p.speed, cap[i]);
    }
    std::vector<bool> fixed(n, false);  // a jump's run-up and flight
    auto passes = [&]() {
        out[0].speed = 0;
        for (size_t i = 1; i < n; i++)
            if (!fixed[i])
                out[i].speed =
                    std::min(out[i].speed, std::sqrt(sq(out[i - 1].speed) + 2 * c.accel * (out[i].s - out[i - 1].s)));
        for (size_t i = n - 1; i-- > 0;)
            if (!fixed[i])
                out[i].speed =
                    std::min(out[i].speed, std::sqrt(sq(out[i + 1].speed) + 2 * c.brake * (out[i + 1].s - out[i].s)));
    };
    passes();

    // Jumps with a gap: a lip (a crest with a steep face or drop after it
    // and ground 2 ft lower within 20 ft) is taken at a speed that clears.
    const size_t gap_reach = size_t(20 / STEP);
    for (size_t i = 1; i + 1 < n; i++) {
        if (!(steep_ahead[i] && slope[i] >= 0 && slope[i + 1] < 0))
            continue;
        float lowest = h[i];
        for (size_t j = i; j < std::min(n, i + gap_reach); j++)
            lowest = std::min(lowest, h[j]);
        if (lowest > h[i] - 2)
            continue;
        bool good = false;
        float u = std::max(out[i].speed, 10.0f);
        size_t land = 0;
        for (; u <= JUMP_MAX_SPEED; u += 0.5f)
            if ((land = landing(out, h, slope, i, u, &good)) && good)
                break;
        if (!good)
            continue;
        for (size_t k = i + 1; k-- > 0;) {  // the run-up
            float need = std::sqrt(std::max(0.0f, u * u - 2 * JUMP_ACCEL * (out[i].s - out[k].s)));
            if (need <= out[k].speed)
                break;
            out[k].speed = need;
            fixed[k] = true;
        }
        float vs = u * std::cos(std::atan(slope[i > 2 ? i - 2 : 0])), vy = u * std::sin(std::atan(slope[i > 2 ? i - 2 : 0]));
        for (size_t k = i + 1; k < land; k++) {  // the flight
            float t = (out[k].s - out[i].s) / vs;
            out[k].speed = std::max(out[k].speed, u);
            out[k].air = std::max(0.0f, h[i] + vy * t - 16 * t * t - h[k]);
            fixed[k] = true;
        }
        i = land;
    }
    // Lips with no landing to fly to are rolled over like any crest.
    for (size_t i = 0; i < n; i++)
        if (steep_ahead[i] && !fixed[i])
            out[i].speed = std::min(out[i].speed, cap[i]);
    passes();
    return out;
}

// Puts every body of the rider where the bike stands at p, leaning with
// its speed and curvature; the front wheel runs ahead of the frame.
static void pose(Rider *r, const TeacherPoint &p, float frame_height)
{
    float v = std::max(p.speed, 0.0f);
    float roll = std::atan(v * v * p.curvature / 32);
    dMatrix3 yaw, lean, rot;
    dRFromAxisAndAngle(yaw, 0, 1, 0, p.heading);
    dRFromAxisAndAngle(lean, 0, 0, 1, roll);
    dMultiply0(rot, yaw, lean, 3, 3, 3);
    float ground = terrain_height_at(g_terrain, p.x, p.z) + p.air;
    Vec3f fwd = {-std::sin(p.heading), 0, -std::cos(p.heading)};
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    physics_body_set_position(frame, p.x, ground + frame_height, p.z);
    physics_body_set_rotation(frame, rot);
    physics_body_set_linear_vel(frame, fwd.x * v, 0, fwd.z * v);
    float ahead = r->model.frame_pos[2] - r->model.front_axle[2];
    physics_body_set_position(r->front_wheel.body, p.x + fwd.x * ahead, ground + r->model.front_axle[1], p.z + fwd.z * ahead);
    r->front_wheel.contact.depth = r->rear_wheel.contact.depth = p.air > 0 ? 0.0f : 0.01f;
}

int32_t teacher_ride(Rider *r, const TeacherCourse &c)
{
    std::vector<TeacherPoint> course = teacher_course(c);
    rider_reset(r);
    r->personality = 0;
    g_tick = 0;
    // The teacher never finishes: the course decides where it stops.
    int32_t laps = g_laps_to_finish, standings = g_standings_count;
    g_laps_to_finish = 1000000;
    g_standings_count = 0;
    float s = 0;
    size_t i = 0;
    while (i + 1 < course.size() && r->checkpoints_passed < c.checkpoints) {
        while (i + 1 < course.size() && course[i + 1].s <= s)
            i++;
        const TeacherPoint &a = course[i], &b = course[std::min(i + 1, course.size() - 1)];
        float f = b.s > a.s ? std::clamp((s - a.s) / (b.s - a.s), 0.0f, 1.0f) : 0.0f;
        TeacherPoint p = a;
        p.x = a.x + (b.x - a.x) * f;
        p.z = a.z + (b.z - a.z) * f;
        p.speed = a.speed + (b.speed - a.speed) * f;
        p.air = a.air > 0 && b.air > 0 ? a.air + (b.air - a.air) * f : 0;
        pose(r, p, c.frame_height);
        lines_record_tick(r);
        // Leaving the start from rest: at least 1 ft/s so the course is ridden.
        s += std::max(p.speed, 1.0f) * float(TICK_DT);
        g_tick++;
    }
    g_laps_to_finish = laps;
    g_standings_count = standings;
    return g_tick;
}
