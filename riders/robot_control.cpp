// The robot controller: once a tick for every robot rider, before its
// dynamics. It keeps the followed line (one library line per section,
// chained and blended at the joints), waits and revs in the gate, launches,
// drives along the line, and recovers when stuck: first steering back onto
// the line, then, after 19 s, towed towards it.
#include "riders/lines_local.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_progress.h"

#include "loam/loam.h"
#include "riders/robots.h"
#include "state/program.h"
#include "state/race.h"

#include <algorithm>
#include <cstring>

static constexpr int32_t C = LINE_CANDIDATES;
static constexpr int32_t PICK_AHEAD = 10;   // samples left ahead when the next line is picked
static constexpr int32_t KEEP_BEHIND = 30;  // samples kept behind the target
static constexpr float RESUME_AHEAD = 30;   // ft from a put-back bike to its first target

static float uniform01() { return float(mt_next() & 0x7fffffffu) * (1.0f / 2147483648.0f); }
static float uniform02() { return float(mt_next() & 0x7fffffffu) * (1.0f / 1073741824.0f); }

static Vec3f frame_pos(const Rider *r) { return body_pos(r->bodies[RIDER_BODY_FRAME]); }
static Vec3f frame_forward(const Rider *r) { return -body_axis(r->bodies[RIDER_BODY_FRAME], 2); }

static void append_sample(Rider *r, const LineSample &s) { grow_array_append(&r->followed_line, &s); }

// Standing in the gate: brakes on, a foot down, clutch out, second gear.
static void standing_controls(Rider *r, float throttle)
{
    rider_set_sit_dab(r, 1);
    rider_set_auto_shift(r, 0);
    rider_set_clutch(r, 0);
    rider_set_front_brake(r, 1);
    rider_set_rear_brake(r, 1);
    rider_set_steer(r, 0);
    r->gear = r->model.gear_ratios[1] > 0 ? 1 : 0;
    rider_set_throttle(r, throttle);
}

// The robot's lead over the second of the standings, in ticks.
static int32_t lead_ticks(const Rider *r)
{
    if (g_standings_count <= 1 || g_standings[0].slot != r->slot)
        return 0;
    int32_t second = g_standings[1].slot;
    if (second < 0 || second >= MAX_RIDERS || !g_riders[second])
        return 0;
    int32_t c = g_standings[1].passed - 1;
    int32_t mine = rider_get_checkpoint_tick(r, c), theirs = rider_get_checkpoint_tick(g_riders[second], c);
    return mine >= 1 && theirs >= 1 && theirs > mine ? theirs - mine : 0;
}

// The cheapest look-ahead chain starting with each line of section fs
// under mode. The same for every robot until the library changes, so kept
// per section, mode and library version: robots picking the same section
// (all of them at the start) plan it once.
struct LookAhead {
    int32_t fs, mode;
    uint32_t version;
    bool valid;
    float m[C];
};
static const float *lookahead_costs(int32_t fs, int32_t mode)
{
    static LookAhead cache[32];
    static int32_t next;
    for (LookAhead &l : cache)
        if (l.valid && l.fs == fs && l.mode == mode && l.version == g_line_library_version)
            return l.m;
    static uint8_t back[(PLAN_LOOKAHEAD - 1) * C * C];
    static int32_t D[C][C];
    robot_transition_costs(back, D, fs, PLAN_LOOKAHEAD, mode);
    LookAhead &l = cache[next];
    next = (next + 1) % 32;
    l = {fs, mode, g_line_library_version, true, {}};
    for (int32_t f = 0; f < C; f++)
        l.m[f] = float(*std::min_element(D[f], D[f] + C));
    return l.m;
}

// How well candidate e continues the followed line (0..10).
static float match(const Rider *r, const LineEntry &e)
{
    const GrowArray &fl = r->followed_line;
    if (fl.count < 3) {
        if (e.count < 1)
            return 0;
        float d = std::sqrt(vlen2(sample_pos(e.samples[0]) - frame_pos(r)));
        float m = clampf((100 - d) / 96, 0, 1);
        return 10 * m * m * m;
    }
    if (e.count < 2)
        return 0;
    const LineSample *s = static_cast<const LineSample *>(fl.data);
    float p0[3] = {s[fl.count - 3].x, s[fl.count - 3].y, s[fl.count - 3].z};
    float p1[3] = {s[fl.count - 2].x, s[fl.count - 2].y, s[fl.count - 2].z};
    float p2[3] = {s[fl.count - 1].x, s[fl.count - 1].y, s[fl.count - 1].z};
    float k[3];
    robot_circle_center(k, p0, p1, p2);
    Vec3f kv = vec_of(k);
    float rr = std::sqrt(hdist2(kv, sample_pos(s[fl.count - 1])));
    float vl = std::fabs(s[fl.count - 1].speed);
    float d0 = std::sqrt(hdist2(kv, sample_pos(e.samples[0]))), d1 = std::sqrt(hdist2(kv, sample_pos(e.samples[1])));
    float a = clampf((15 + std::fabs(e.samples[0].speed) - vl) / 5, 0, 1);
    float e1 = clampf((5 - std::fabs(rr - d0)) / 3.5f, 0, 1), e2 = clampf((3 - std::fabs(d1 - d0)) / 2, 0, 1);
    float q = e1 * e2;
    return a * q * q * q;
}

// Bends the samples k0+1 .. k1-1 onto a cubic from sample k0 (or the bike)
// into sample k1, the first of the new line.
static void blend_joint(Rider *r, int32_t k0, int32_t k1, int32_t new_count)
{
    LineSample *s = followed_samples(r);
    if (k1 <= k0 || !(s[k0].speed >= 0 && s[k1].speed >= 0))
        return;
    float span = float(k1 - k0);
    Vec3f p0, t0;
    if (k0 == 0) {
        p0 = frame_pos(r);
        t0 = frame_forward(r) * (7.5f * float(k1));
    } else {
        p0 = sample_pos(s[k0]);
        t0 = (sample_pos(s[k0]) - sample_pos(s[k0 - 1])) * span;
    }
    Vec3f p1 = sample_pos(s[k1]);
    Vec3f t1 = new_count >= 2 ? (sample_pos(s[k1 + 1]) - p1) * span : Vec3f{0, 0, 0};
    Vec3f A = (p1 - p0) * 3 - t0 * 2 - t1, B = (p0 - p1) * 2 + t0 + t1;
    float v0 = s[k0].speed, v1 = s[k1].speed, r0 = s[k0].roll, r1 = s[k1].roll;
    for (int32_t i = k0 + 1; i < k1; i++) {
        float t = float(i - k0) / span;
        Vec3f q = p0 + t0 * t + A * (t * t) + B * (t * t * t);
        s[i].x = q.x, s[i].y = q.y, s[i].z = q.z;
        s[i].speed = std::min(s[i].speed, v0 + (v1 - v0) * t);
        s[i].roll = r0 + (r1 - r0) * t;
    }
}

static void pick_line(Rider *r, const RobotPersonality &row)
{
    int32_t s = r->next_section, fs = lines_fold_section(s);
    LineEntry *e = lines_section(fs);
    if (!e)
        return;
    bool any = false;
    for (int32_t i = 0; i < C && !any; i++)
        any = e[i].count > 0;
    if (!any)
        return;
    float now = float(g_tick * TICK_DT);
    int32_t mode = lead_ticks(r) * TICK_DT <= row.lead_seconds ? row.mode : row.mode_leading;

    // Look-ahead over the next sections.
    const float *m = lookahead_costs(fs, mode);
    float w[C];
    float g = *std::min_element(m, m + C);
    for (int32_t f = 0; f < C; f++)
        w[f] = m[f] <= 0 ? 1.0f : g / m[f];
    if (mode >= 0 && mode <= 2 && g_robot_plan) {
        float b = clampf((now - 40) * 0.05f, 0, 1);
        int32_t planned = g_robot_plan[size_t(mode) * g_line_sections + fs];
        for (int32_t f = 0; f < C; f++)
            if (e[f].id == planned)
                w[f] += (1 - w[f]) * b;
    }
    if (fs == 0)
        for (float &x : w)
            x = 0.2f * x + 0.8f;

    int32_t best = 0;
    float best_score = 0, best_match = 0;
    for (int32_t f = 0; f < C; f++) {
        float m2 = match(r, e[f]);
        float recency = clampf(float((g_tick - e[f].last_picked_tick) * TICK_DT / 3), 0, 1);
        float score = w[f] * recency + m2;
        if (score > best_score)
            best = f, best_score = score, best_match = m2;
    }
    LineEntry &E = e[best];
    if (g_debug_level)
        loam_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", best, w[best], best_match,
                 (g_tick - E.last_picked_tick) * TICK_DT);
    E.last_picked_tick = g_tick;
    if (E.count <= 0)
        return;  // nothing to follow: the pick runs again next tick
    const LineSample &end = E.samples[E.count - 1];
    for (int32_t i = 0; i < C; i++)
        if (e[i].count != 0 && vlen2(sample_pos(e[i].samples[e[i].count - 1]) - sample_pos(end)) < 9)
            e[i].last_picked_tick = g_tick;
    r->followed_ids[s & 3] = E.id;
    r->next_section = s + 1;

    GrowArray &fl = r->followed_line;
    int32_t k = r->follow_index - KEEP_BEHIND;
    if (k > 0) {
        if (k >= fl.count) {
            fl.count = 0;
            r->follow_index = 0;
        } else {
            LineSample *p = followed_samples(r);
            memmove(p, p + k, size_t(fl.count - k) * sizeof(LineSample));
            fl.count -= k;
            r->follow_index = KEEP_BEHIND;
        }
    }
    if (fl.count == 0)
        for (int i = 0; i < 5; i++)
            append_sample(r, E.samples[0]);
    int32_t k1 = fl.count, k0 = std::max(k1 - 5, r->follow_index);
    for (int32_t i = 0; i < E.count; i++)
        append_sample(r, E.samples[i]);
    if (k0 < k1)
        blend_joint(r, k0, k1, E.count);

    if (s == 0) {
        const LineSample *p = followed_samples(r);
        int32_t i = 1;
        while (i < fl.count && vlen2(sample_pos(p[i]) - sample_pos(p[0])) <= 100)
            i++;
        r->follow_index = i;
        r->follow_tick = int32_t(30 / TICK_DT);
    }
}

// The gate: 1 while the start phase holds the controls this tick.
static int start_phase(Rider *r, const RobotPersonality &row, float now)
{
    float start = float(g_start_tick * TICK_DT), settle = float(g_settle_ticks * TICK_DT);
    float L = r->launch_time;
    if (L == 0)
        L = uniform02();
    if (now < settle) {  // standing in the gate, blipping the throttle
        if (L < 0) {
            standing_controls(r, 1);
            if (now > -L)
                L = std::min(now + 2 + 0.5f * uniform01(), settle);
        } else {
            standing_controls(r, 0);
            if (now > L)
                L = -(now + 0.25f + 0.5f * uniform01());
        }
        r->launch_time = L;
        return 1;
    }
    if (L <= settle)
        L = settle + 0.125f + 0.375f * uniform01();
    while (L < start) {
        if (now < L) {
            standing_controls(r, 0);
            r->launch_time = L;
            return 1;
        }
        L = start + row.reaction_min + uniform01() * (row.reaction_max - row.reaction_min);
    }
    r->launch_time = L;
    if (now < L) {
        standing_controls(r, 1);
        return 1;
    }
    if (now < L + 2) {
        robot_launch(r, now - L);
        return 1;
    }
    return 0;
}

static void recover(Rider *r)
{
    GrowArray &fl = r->followed_line;
    if ((g_tick - r->follow_tick) * TICK_DT > 40) {  // start again somewhere on the line
        r->recovery = 3;
        r->follow_index = g_tick % fl.count;
        r->follow_tick = g_tick;
    }
    Vec3f target = sample_pos(followed_sample(r, r->follow_index));
    int32_t p = int32_t(robot_line_progress(r)), jump = -1;
    for (int32_t i = p; i < std::min(p + 20, fl.count); i++)
        if (followed_sample(r, i).speed < 0 && followed_sample(r, i + 1).speed < 0) {
            jump = i;
            break;
        }
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    if ((g_tick - r->follow_tick) * TICK_DT <= 19) {  // steer back onto the line
        float v = std::sqrt(vlen2(body_vel(frame)));
        Vec3f w = body_from_world(frame, body_avel(frame));
        float roll = physics_body_roll_angle(frame);
        dVector3 rel_d;
        dBodyGetPosRelPoint(frame, target.x, target.y, target.z, rel_d);
        Vec3f rel = vec_of(rel_d);
        rider_set_sit_dab(r, 0);
        float limit, wanted = 15;
        if (v >= 20) {
            limit = 0.5f;
        } else if (v >= 10) {
            limit = ((v - 10) * 0.1f * (2.0f / 3) + 1.0f / 3) * 0.5f;
        } else {
            limit = 1.0f / 6;
            rider_set_sit_dab(r, 1);
            if (std::fabs(roll) > 1.0f / 6)
                wanted = 5;
        }
        float lean;
        if (std::fabs(rel.x) <= -rel.z)
            lean = rel.z < -1e-6f ? clampf(0.5f * rel.x / rel.z, -limit, limit) : 0.0f;
        else
            lean = rel.x >= 0 ? -limit : limit;
        if (std::fabs(rel.x) * 4 > -rel.z || (jump >= 0 && p <= jump && jump <= p + 8))
            r->recovery = 3;
        rider_set_steer(r, clampf(2 * (w.z - clampf(4 * (lean - roll), -4, 4)), -1, 1));
        robot_drive_throttle(r, std::isfinite(v) ? v : 0, wanted);
        return;
    }
    // Stuck for long: towed towards the line.
    Vec3f from = body_pos(r->front_wheel.body), d = target - from;
    float l = std::sqrt(vlen2(d));
    Vec3f vel = l > 1e-6f ? d * (5 / l) : Vec3f{0, 0, 0};
    const float velocity[3] = {vel.x, vel.y, vel.z};
    physics_push_velocity(r->front_wheel.body, 2000, velocity);
    physics_body_add_force(frame, 0, 16 * r->total_mass, 0);
    dJointID steering = r->joints[RIDER_JOINT_STEERING];
    float bars = float(dJointGetHingeAngle(steering) + dJointGetHingeAngleRate(steering));
    rider_set_steer(r, clampf(-bars * 0.25f, -1, 1));
    rider_set_sit_dab(r, 1);
    rider_set_clutch(r, 0);
    rider_set_throttle(r, 0);
    rider_set_front_brake(r, 0);
    rider_set_rear_brake(r, 0);
}

float robot_launch(Rider *r, float t)
{
    float x = 4 * t;
    if (x > 1)
        x = 1;
    if (x < 0)
        x = 0;
    if (x >= 0.75f) {
        rider_set_auto_shift(r, 1);
    } else {
        rider_set_auto_shift(r, 0);
        r->gear = r->model.gear_ratios[1] > 0 ? 1 : 0;
    }
    rider_set_throttle(r, 1);
    rider_set_sit_dab(r, 1 - x);
    rider_set_clutch(r, x);
    rider_set_front_brake(r, 0);
    rider_set_rear_brake(r, 0);
    rider_set_steer(r, 0);
    return x;
}

void robot_resume(Rider *r, int32_t personality, int32_t section)
{
    if (personality <= 0 || personality >= ROBOT_PERSONALITY_COUNT)
        return;
    r->personality = personality;
    r->next_section = section > 0 ? section : 0;
    if (g_line_library && !r->finished)
        pick_line(r, g_robot_personalities[personality]);
    GrowArray &fl = r->followed_line;
    if (fl.count > 0) {
        // The line starts at the section's switch point, maybe well behind
        // the bike: heading back there would undo the put-back. The target
        // is the first sample past the nearest one that lies 30 ft ahead,
        // where the line is ridden at speed (near a start gate its first
        // samples stand still, and a robot matching them stalls).
        Vec3f pos = frame_pos(r);
        int32_t i = 0;
        float best = hdist2(sample_pos(followed_sample(r, 0)), pos);
        for (int32_t k = 1; k < fl.count; k++) {
            float d2 = hdist2(sample_pos(followed_sample(r, k)), pos);
            if (d2 < best)
                best = d2, i = k;
        }
        while (i + 1 < fl.count && hdist2(sample_pos(followed_sample(r, i)), pos) < RESUME_AHEAD * RESUME_AHEAD)
            i++;
        r->follow_index = i;
    }
    r->follow_tick = g_tick;
    r->recovery = 0;
}

int robot_autopilot_plan(Rider *r)
{
    if (r->personality <= 0 || r->personality >= ROBOT_PERSONALITY_COUNT)
        return 0;
    const RobotPersonality &row = g_robot_personalities[r->personality];
    rider_set_stop_wheelies(r, 3);
    rider_set_front_brake_antilock(r, 1);
    rider_set_rear_brake_antilock(r, 1);
    rider_set_auto_shift(r, 1);

    GrowArray &fl = r->followed_line;
    if (r->follow_index < fl.count) {  // advance along the line
        Vec3f pos = frame_pos(r), t = sample_pos(followed_sample(r, r->follow_index));
        float d2 = hdist2(t, pos), radius = r->recovery == 3 ? 30.0f : 60.0f;
        if (d2 < radius * radius) {
            bool hold = false;
            if (d2 > 16 && r->follow_index >= 1) {
                Vec3f step = t - sample_pos(followed_sample(r, r->follow_index - 1));
                Vec3f fwd = frame_forward(r);
                hold = sq(step.x) + sq(step.z) > 1 && step.x * fwd.x + step.z * fwd.z < 0;
            }
            if (!hold) {
                r->follow_index++;
                r->follow_tick = g_tick;
                if (r->follow_index >= fl.count)
                    r->follow_index = fl.count = 0;
                if (r->recovery > 0)
                    r->recovery--;
            }
        }
    }
    if (r->follow_index >= fl.count - PICK_AHEAD && g_line_library && !r->finished)
        pick_line(r, row);
    if (r->follow_index >= fl.count) {  // nothing to follow
        rider_set_throttle(r, 0);
        rider_set_clutch(r, 0);
        rider_set_front_brake(r, 1);
        rider_set_rear_brake(r, 1);
        rider_set_steer(r, 0);
        rider_set_sit_dab(r, 1);
        return 0;
    }
    float now = float(g_tick * TICK_DT);
    if (now < float(g_start_tick * TICK_DT) + 5 && start_phase(r, row, now))
        return 0;
    return 1;
}

void robot_autopilot_drive(Rider *r)
{
    if (r->recovery == 0)
        robot_drive(r);
    else
        recover(r);
}

void robot_autopilot_tick(Rider *r)
{
    if (robot_autopilot_plan(r))
        robot_autopilot_drive(r);
}

int robot_autopilot_may_pick(const Rider *r)
{
    if (r->personality <= 0 || r->personality >= ROBOT_PERSONALITY_COUNT || !g_line_library || r->finished)
        return 0;
    // The advance moves the index on by one at most, or empties the line.
    const int32_t count = r->followed_line.count;
    return r->follow_index + 1 >= count - PICK_AHEAD ? 1 : 0;
}
