// Line recording and learning, after each rider's dynamics. Crossings of
// the timing gates are credited (checkpoint ticks, laps, the finish);
// every rider that is not a robot is sampled every 32 ticks, and at each
// switch point the path of the section before last becomes a candidate
// line unless it was spoiled, a duplicate or too slow; a robot instead
// reports whether the line it followed worked.
#include "riders/lines_local.h"
#include "riders/physics.h"
#include "riders/rider_progress.h"

#include "loam/loam.h"
#include "riders/robots.h"
#include "state/hooks.h"
#include "state/program.h"
#include "state/race.h"
#include "terrain/track_gates.h"

#include <algorithm>
#include <cstring>

// The standings are rebuilt by the race rules after each crossing (the
// game's hook; nothing without the game).
static void standings_changed() { game_hook_results_update(); }

// Turns a checkpoint counted from the start of the race into its g_lap_gates entry. The first A
// entries are used once, the next B repeat each lap: with A = 3 and B = 4, checkpoint 9 reads
// entry 3 + 6 % 4 = 5. Gives -1 where there is no entry.
static int32_t lap_entry(int32_t c)
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    if (c < 0 || !g_lap_gates)
        return -1;
    if (c < A)
        return g_lap_gates[c];
    // Also keeps the remainder below from dividing by zero.
    if (B <= 0)
        return -1;
    return g_lap_gates[A + (c - A) % B];
}

// An entry below AI_SWITCH_OFF is a switch point; other gates carry that offset on top of their
// gate index. The -1 of a missing entry is neither.
static bool is_switch_point(int32_t c)
{
    int32_t v = lap_entry(c);
    return v >= 0 && v < AI_SWITCH_OFF;
}

// With A = 3 and B = 4, checkpoints 2, 6 and 10 end laps. Without a normal lap (B of 0) no
// checkpoint does.
static bool ends_lap(int32_t c)
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    return B > 0 && c + 1 - A >= 0 && (c + 1 - A) % B == 0;
}

// True in the half disc beyond the gate: the front wheel is within the radius, height ignored, and
// not behind the gate's plane. For a gate at the origin facing +x with radius 10, (3, 4) counts
// while (-1, 0) and (12, 0) do not.
static bool at_or_past_gate(const Rider *r, int32_t c)
{
    int32_t v = lap_entry(c);
    if (v >= AI_SWITCH_OFF)
        v -= AI_SWITCH_OFF;
    if (v < 0 || v >= g_timing_gate_count)
        return false;
    const TimingGate &g = g_timing_gates[v];
    Vec3f p = body_pos(r->front_wheel.body);
    float dx = p.x - g.x, dz = p.z - g.z;
    return dx * dx + dz * dz <= g.radius * g.radius && dx * g.dir_x + dz * g.dir_z >= 0;
}

static bool recorded(const Rider *r, int32_t c) { return rider_recorded_tick(r, c) != -1; }

// Sections alternate between two buffers by parity, so the section being ridden and the one before
// it are held at once.
static LineSample *samples_of(Rider *r, int32_t parity) { return static_cast<LineSample *>(r->line_samples[parity].data); }

static void empty_samples(Rider *r, int32_t parity) { r->line_samples[parity].count = 0; }

// Finds a followed line by id rather than by slot. record_line gives a replaced slot a new id, so
// a late report on the old line finds nothing instead of being charged to its successor. Id 0
// means no line.
static LineEntry *entry_with_id(int32_t unfolded, int32_t id)
{
    LineEntry *e = lines_section(lines_fold_section(unfolded));
    if (!e || id == 0)
        return nullptr;
    for (int32_t i = 0; i < LINE_CANDIDATES; i++)
        if (e[i].id == id)
            return &e[i];
    return nullptr;
}

// The line the robot took for section s fails; its slot is cleared.
static void line_fails(Rider *r, int32_t s)
{
    if (s < 0)
        return;
    // The ids form a ring of four by section: section 5 uses slot 1.
    int32_t &slot = r->followed_ids[s & 3];
    if (LineEntry *e = entry_with_id(s, slot))
        e->failures = std::min(e->failures + 1, LINE_COUNT_CAP), g_line_library_version++;
    // Cleared even when no entry was found, so a second failure reported for the same section
    // counts nothing.
    slot = 0;
}

static void clear_followed(Rider *r) { memset(r->followed_ids, 0, sizeof r->followed_ids); }

// The two switch points before checkpoint c (-1 when there is none).
static void previous_switches(int32_t c, int32_t *sw1, int32_t *sw0)
{
    *sw1 = *sw0 = -1;
    // Walks back from c - 1. With switch points at 2, 5 and 9, c = 9 gives sw1 = 5 and sw0 = 2,
    // and c = 5 gives sw1 = 2 and sw0 = -1.
    int32_t i = c - 1;
    for (; i >= 0; i--)
        if (is_switch_point(i)) {
            *sw1 = i--;
            break;
        }
    for (; i >= 0 && *sw1 >= 0; i--)
        if (is_switch_point(i)) {
            *sw0 = i;
            break;
        }
}

// A from of -1, meaning no earlier switch point, checks from checkpoint 0.
static bool all_recorded(const Rider *r, int32_t from, int32_t to)
{
    for (int32_t i = std::max(from, 0); i <= to; i++)
        if (!recorded(r, i))
            return false;
    return true;
}

// With no switch point before, time is counted from tick 0. A checkpoint without a tick still
// gives -1, so callers check all_recorded before using the differences.
static int32_t tick_or_zero(const Rider *r, int32_t c) { return c < 0 ? 0 : rider_recorded_tick(r, c); }

// Compares sample by sample, with a speed tolerance of 1/16 and a squared distance limit of
// (1/16)². The roll is not compared, and a different sample count already makes the lines
// different.
static bool same_line(const LineEntry &e, const LineSample *s, int32_t n)
{
    if (e.count != n)
        return false;
    for (int32_t i = 0; i < n; i++) {
        const LineSample &a = e.samples[i], &b = s[i];
        if (std::fabs(a.speed - b.speed) > 0.0625f || sq(a.x - b.x) + sq(a.y - b.y) + sq(a.z - b.z) > 0.00390625f)
            return false;
    }
    return true;
}

// A rider that is not a robot crossed switch point c.
static void record_line(Rider *r, int32_t c)
{
    // The candidate is section s - 1, from sw0 to sw1. Waiting until c lets it be judged on the
    // longer span from sw0 to c, which includes how the following section went.
    int32_t s = lines_section_of_checkpoint(c);
    if (s > 0 && g_line_library) {
        int32_t sw1, sw0;
        previous_switches(c, &sw1, &sw0);
        int32_t fs = lines_fold_section(s - 1), parity = (s - 1) & 1;
        LineEntry *e = lines_section(fs);
        int32_t n = r->line_samples[parity].count;
        const LineSample *a = samples_of(r, parity);
        int32_t t0 = tick_or_zero(r, sw0), t1 = tick_or_zero(r, sw1), t2 = tick_or_zero(r, c);
        // A gate without a tick in the span leaves no usable times, so the path is dropped without
        // a log line.
        if (!all_recorded(r, sw0, c)) {
        } else if (n == 0 || (r->line_cancelled >> parity & 1)) {
            if (g_debug_level)
                loam_log("auto pilot: %d canceled\n", fs);
        } else if (std::any_of(e, e + LINE_CANDIDATES, [&](const LineEntry &x) { return same_line(x, a, n); })) {
            if (g_debug_level)
                loam_log("auto pilot: %d rejected (duplicate)\n", fs);
        } else {
            // An empty slot is taken first; only a full section gives up its weakest entry.
            int32_t slot = -1;
            for (int32_t i = 0; i < LINE_CANDIDATES && slot < 0; i++)
                if (e[i].count == 0)
                    slot = i;
            if (slot < 0)
                slot = lines_find_weakest(e);
            // The newcomer's span is charged a quarter extra: 800 ticks count as 1000, so it is
            // refused against an expected time of 990 but accepted against 1000. The product is
            // 64-bit so that it cannot overflow.
            int64_t own = (int64_t(t2 - t0) * 5) / 4;
            if (slot < 0 || own > lines_entry_expected_time(&e[slot])) {
                if (g_debug_level)
                    loam_log("auto pilot: %d rejected (too slow)\n", fs);
            } else {
                LineEntry &x = e[slot];
                if (g_debug_level)
                    loam_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", fs,
                             x.record_ticks * TICK_DT, x.record_span_ticks * TICK_DT, x.successes, x.failures,
                             x.successes ? x.ticks_sum / x.successes * TICK_DT : 0.0,
                             x.successes ? x.span_ticks_sum / x.successes * TICK_DT : 0.0, (t1 - t0) * TICK_DT,
                             (t2 - t0) * TICK_DT);
                // The entry needs its own copy, because the rider's buffer is emptied below and
                // filled again by the next section.
                LineSample *copy = static_cast<LineSample *>(mem_alloc_or_die(size_t(n) * sizeof(LineSample)));
                memcpy(copy, a, size_t(n) * sizeof(LineSample));
                // Saved across lines_entry_empty, so the slot keeps its last picked tick although
                // its line changes.
                int32_t picked = x.last_picked_tick;
                lines_entry_empty(&x);
                x.samples = copy;
                x.count = n;
                x.record_ticks = t1 - t0;
                x.record_span_ticks = t2 - t0;
                x.id = ++g_line_next_id;
                x.last_picked_tick = picked;
            }
        }
    }
    // Section s + 1 shares its buffer and cancel bit with s - 1, which is now dealt with. The
    // buffer of s must stay: it is the candidate at the next switch point.
    empty_samples(r, (s + 1) & 1);
    r->line_cancelled &= ~(1 << ((s + 1) & 1));
}

// A robot crossed switch point c: failure of this section's line when the
// robot is off it or too fast, success of the previous section's line.
static void robot_report(Rider *r, int32_t c)
{
    int32_t s = lines_section_of_checkpoint(c);
    if (s > 0 && g_line_library) {
        dBodyID frame = r->bodies[RIDER_BODY_FRAME];
        Vec3f p = body_pos(frame);
        float v = std::sqrt(vlen2(body_vel(frame)));
        // An empty line counts as failed at once, which also keeps followed_sample from being
        // called on it.
        bool failed = r->followed_line.count == 0;
        if (!failed) {
            int32_t q = int32_t(robot_line_progress(r));
            const LineSample &a = followed_sample(r, q - 1), &b = followed_sample(r, q);
            // The distance is measured at right angles to the line through the two samples around
            // the robot's progress.
            Vec3f u = sample_pos(b) - sample_pos(a), d = p - sample_pos(a);
            float l2 = vlen2(u);
            // At the start of the line both indices clamp to sample 0, leaving no direction to
            // divide by; the distance to the point is used instead.
            float off2 = l2 < 1e-6f ? vlen2(p - sample_pos(b)) : vlen2(d - u * (vdot(d, u) / l2));
            // Off the line means more than 4 units away. Too fast means both samples are below
            // 15/16 of the robot's speed: at 32 the limit is 30, so 28 and 29 fail but 28 and 31
            // pass. The sign is dropped because airborne samples store negative speeds.
            failed = off2 > 16 || (std::fabs(a.speed) < 0.9375f * v && std::fabs(b.speed) < 0.9375f * v);
        }
        int32_t sw1, sw0;
        previous_switches(c, &sw1, &sw0);
        if (failed) {
            line_fails(r, s);
            clear_followed(r);
        } else {
            // A gate missed in the previous section blames the line of the section that gate lies
            // in. A gap only after sw1 reports neither success nor failure.
            int32_t missed = -1;
            for (int32_t i = sw0 + 1; i <= sw1 && missed < 0; i++)
                if (!recorded(r, i))
                    missed = i;
            if (missed >= 0) {
                line_fails(r, lines_section_of_checkpoint(missed));
                clear_followed(r);
            } else if (all_recorded(r, sw0, c)) {
                int32_t t0 = tick_or_zero(r, sw0), t1 = tick_or_zero(r, sw1), t2 = tick_or_zero(r, c);
                if (LineEntry *e = entry_with_id(s - 1, r->followed_ids[(s - 1) & 3])) {
                    // The count and sums saturate at their caps, and the sums are added in 64 bits
                    // so they cannot wrap before the cap applies.
                    g_line_library_version++;
                    e->successes = std::min(e->successes + 1, LINE_COUNT_CAP);
                    e->best_ticks = std::min(e->best_ticks, t1 - t0);
                    e->best_span_ticks = std::min(e->best_span_ticks, t2 - t0);
                    e->ticks_sum = std::min<int64_t>(int64_t(e->ticks_sum) + (t1 - t0), LINE_STAT_CAP);
                    e->span_ticks_sum = std::min<int64_t>(int64_t(e->span_ticks_sum) + (t2 - t0), LINE_STAT_CAP);
                }
            }
        }
    }
    empty_samples(r, 0);
    empty_samples(r, 1);
}

// A finished robot rides the rest of its line down to a quarter speed.
static void robot_slow_down(Rider *r)
{
    // The factor falls linearly from 1 at the robot's place: with q = 10 and n = 14 it is 1,
    // 0.8125, 0.625, 0.4375. Samples are scaled in place, so a second call would compound;
    // crossing calls this only as finished is first set. At q = n the loop is empty and nothing is
    // divided.
    int32_t n = r->followed_line.count;
    int32_t q = std::clamp(int32_t(robot_line_progress(r)), 0, n);
    LineSample *s = followed_samples(r);
    for (int32_t i = q; i < n; i++)
        s[i].speed *= 0.25f + 0.75f * float(n - i) / float(n - q);
}

static void crossing(Rider *r, int32_t c, int32_t k)
{
    // Must come before checkpoints_passed changes: the mishap spoils the section ridden up to now.
    if (r->mishap != 0)
        r->line_cancelled |= 1 << (lines_section_of_checkpoint(r->checkpoints_passed) & 1);
    r->checkpoints_passed = c;
    // Stored before the line is handled, since record_line and robot_report read the tick of c as
    // the end of the span.
    rider_set_checkpoint_tick(r, c, g_tick);
    if (is_switch_point(c)) {
        if (r->personality != 0) {
            robot_report(r, c);
        } else if (k == 0) {
            record_line(r, c);
        } else {  // a line with skipped gates is never learned
            empty_samples(r, 0);
            empty_samples(r, 1);
        }
    }
    r->checkpoints_passed = c + 1;
    if (ends_lap(c) && !r->finished) {
        const int32_t L = g_laps_to_finish, final_index = L != 0 ? rider_lap_end_checkpoint(L) : 0;
        // Once the leader has passed the last checkpoint, any rider completing a lap finishes,
        // whatever laps remain.
        bool leader_done = g_standings_count > 0 && g_standings[0].passed > final_index;
        if (leader_done || rider_laps_after(c + 1) >= L) {
            r->finished = 1;
            if (r->personality != 0)
                robot_slow_down(r);
        }
    }
    standings_changed();
    r->mishap = 0;
}

// The gate this tick's crossing credits (k its place from the gates
// passed), or -1: read from the front wheel's position and the gates
// already credited alone, so it can be asked before the rider's dynamics.
static int32_t due_crossing(const Rider *r, int32_t *k_out)
{
    // Looks up to three gates back and two ahead. Gate -1, the one last credited, is left out, so
    // a wheel still inside it is not credited again. A gate behind counts only if it or an earlier
    // one looked at lacks a tick: with 7 passed, returning to an unrecorded 5 credits it and sets
    // the count back to 6.
    const int32_t passed = r->checkpoints_passed;
    bool missing = false;
    for (int32_t k : {-3, -2, 0, 1, 2}) {
        int32_t c = passed + k;
        if (c < 0)
            continue;
        missing |= !recorded(r, c);
        if (!at_or_past_gate(r, c)) {
            if (ends_lap(c) && !recorded(r, c))
                return -1;  // nothing beyond an unpassed lap line counts
            continue;
        }
        if (k < 0 && !missing)
            continue;  // a gate behind, already credited
        *k_out = k;
        return c;
    }
    return -1;
}

void lines_record_tick(Rider *r)
{
    if (g_timing_gate_count == 0 || r->finished)
        return;
    int32_t passed = r->checkpoints_passed;
    if (g_tick % LINE_SAMPLE_TICKS == 0 && r->personality == 0) {
        dBodyID frame = r->bodies[RIDER_BODY_FRAME];
        Vec3f p = body_pos(frame);
        float speed = std::sqrt(vlen2(body_vel(frame)));
        // A negative speed marks a sample taken with both wheels off the ground.
        if (r->front_wheel.contact.depth <= 0 && r->rear_wheel.contact.depth <= 0)
            speed = -speed;
        LineSample s = {p.x, p.y, p.z, speed, physics_body_roll_angle(frame)};
        grow_array_append(&r->line_samples[lines_section_of_checkpoint(passed) & 1], &s);
    }
    if (r->mishap == 1) {
        // State 2 keeps the failure from being charged again each tick, yet stays nonzero so that
        // crossing still spoils the section.
        r->mishap = 2;
        if (r->personality != 0) {
            line_fails(r, lines_section_of_checkpoint(passed));
            // A mishap within a second of the last gate is blamed on that gate's section too. If
            // both gates lie in one section, its slot is already 0 and it is not charged twice.
            int32_t last = rider_get_checkpoint_tick(r, passed - 1);
            if (last >= 0 && (g_tick - last) * TICK_DT < 1.0)
                line_fails(r, lines_section_of_checkpoint(passed - 1));
            clear_followed(r);
        }
    }
    int32_t k = 0;
    // At most one gate is credited per tick. The sample above is taken first, so it lands in the
    // section just ridden.
    const int32_t c = due_crossing(r, &k);
    if (c >= 0)
        crossing(r, c, k);
}

// Applies the same tests as lines_record_tick without changing the rider.
int lines_record_crossing_due(const Rider *r)
{
    int32_t k = 0;
    return g_timing_gate_count != 0 && !r->finished && due_crossing(r, &k) >= 0 ? 1 : 0;
}
