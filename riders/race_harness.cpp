// The rider half of the race tick, with no window and no game around it:
// what the tests, the tools and the benchmarks ride with.
//
// The order is the race tick's: every present rider's contacts with the
// ground and the statues near him, then the rider pairs with the fastest
// riders first, the wheels' roost, one world step with the full stepper,
// the contact group emptied (the dynamics' springs and motors of the last
// tick live in it too), the ruts, then each rider's dynamics in slot order
// and the particles' flight. What the dynamics make acts in the next step,
// so a rider's controls set before a call act in the step of the call
// after it.
#include "riders/dynamics_local.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_state.h"
#include "riders/ruts_roost.h"
#include "terrain/terrain.h"

#include "loam/rv_assert.h"
#include "riders/robots.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/particles.h"
#include "terrain/track_gates.h"

#include <algorithm>
#include <cmath>

int32_t g_collide_plain;
int32_t g_ground_parallel_min = 64;

static constexpr int32_t PLACE_MAX_LIFTS = 400;  // 100 ft: a broken shape or terrain ends the search
static constexpr float PLACE_LIFT = 0.25f;
static constexpr double STOP_PRESS_SPEED = 1e-6;  // ft/s

struct Moving {
    float speed2;  // squared speed of the frame
    float reach;   // of its parts from the frame's position
    Rider *rider;
    Vec3f frame;   // the frame's position
    const RiderPoses *poses;
};

static int faster_first(const void *a, const void *b)
{
    float sa = static_cast<const Moving *>(a)->speed2, sb = static_cast<const Moving *>(b)->speed2;
    return sa < sb ? 1 : 0;  // a sorts after b when it is slower
}

// Riders whose frames are farther apart than their two reaches cannot
// touch: collide_riders would test nothing and change nothing for them.
// Skipping them here keeps the pass at a distance test per pair; the pairs
// that remain are tested in the same order.
static bool may_touch(const Moving &a, const Moving &b)
{
    Vec3f d = a.frame - b.frame;
    float reach = a.reach + b.reach, d2 = vlen2(d);
    return !(d2 > reach * reach) || !std::isfinite(d2) || !std::isfinite(reach);
}

static bool remote(int slot) { return g_rider_slot_kind[slot] == SLOT_REMOTE; }

// The harness's robot time (the plans and the line recorder), when timed.
static int64_t g_harness_robot_ns;
static bool g_harness_timed;

// The pass's riders fastest first, their poses by slot (read once, before
// the ground contacts, and taken by the ground, the statues and the pairs)
// and the pairs that may touch as list indices (i < j).
static Moving g_moving[MAX_RIDERS];
static RiderPoses g_slot_poses[MAX_RIDERS];
static int32_t g_by_x[MAX_RIDERS];
static uint32_t g_pairs[MAX_RIDERS * (MAX_RIDERS - 1) / 2];  // i << 8 | j
static_assert(MAX_RIDERS <= 256);

// Sweep along x: a pair whose frames' x differ by more than the first
// rider's reach and the largest reach (with a share to spare for rounding)
// fails may_touch, and so does every pair farther along. The pairs found
// are put back in list order, so they are tested as the plain pass tests
// them. A position or reach that is not finite takes the plain pass.
static int32_t sweep_pairs(int32_t n)
{
    constexpr float SWEEP_SLACK_SHARE = 1.0f / 1024.0f, SWEEP_SLACK = 1.0f / 64.0f;
    float widest = 0;
    for (int32_t i = 0; i < n; i++) {
        const Moving &m = g_moving[i];
        if (!std::isfinite(m.frame.x) || !std::isfinite(m.frame.y) || !std::isfinite(m.frame.z) ||
            !std::isfinite(m.reach))
            return -1;
        widest = std::fmax(widest, m.reach);
        g_by_x[i] = i;
    }
    std::sort(g_by_x, g_by_x + n, [](int32_t a, int32_t b) { return g_moving[a].frame.x < g_moving[b].frame.x; });
    int32_t count = 0;
    for (int32_t u = 0; u < n; u++) {
        const Moving &a = g_moving[g_by_x[u]];
        const float limit = (a.reach + widest) * (1 + SWEEP_SLACK_SHARE) + SWEEP_SLACK;
        for (int32_t v = u + 1; v < n; v++) {
            const Moving &b = g_moving[g_by_x[v]];
            if (b.frame.x - a.frame.x > limit)
                break;
            if (!may_touch(a, b))
                continue;
            const uint32_t i = uint32_t(g_by_x[u]), j = uint32_t(g_by_x[v]);
            g_pairs[count++] = i < j ? i << 8 | j : j << 8 | i;
        }
    }
    std::sort(g_pairs, g_pairs + count);
    return count;
}

// The ground contacts of the riders simulated here, one rider a call on
// the workers: each rider's contacts wait in his slot's list.
static DeferredContacts g_ground_contacts[MAX_RIDERS];
// The dynamics pass's short-lived joints, by slot, while it runs on the workers.
static DeferredContacts g_dynamics_joints[MAX_RIDERS];
static int32_t g_ground_slots[MAX_RIDERS];

static void ground_slot(void *, int32_t k)
{
    const int32_t slot = g_ground_slots[k];
    rider_poses_read(g_riders[slot], &g_slot_poses[slot]);
    contact_defer_to(&g_ground_contacts[slot]);
    collide_posed_rider_terrain(g_riders[slot], &g_slot_poses[slot]);
    contact_defer_to(nullptr);
}

// With several workers the riders meet the ground in parallel, and their
// contacts are made here, in slot order, with each rider's statues after
// his ground as one thread makes them.
static bool ground_in_parallel()
{
    if (physics_pool_workers() < 2)
        return false;
    int32_t n = 0;
    for (int32_t i = 0; i < MAX_RIDERS; i++)
        if (g_riders[i] && !remote(i))
            g_ground_slots[n++] = i;
    if (n < g_ground_parallel_min || n < 2)
        return false;
    physics_pool_for(n, ground_slot, nullptr);
    return true;
}

void race_harness_free_lists()
{
    for (DeferredContacts &list : g_ground_contacts)
        contact_defer_free(&list);
    for (DeferredContacts &list : g_dynamics_joints)
        contact_defer_free(&list);
}

// The collision pass: each present rider against the ground in slot order,
// then every pair of the riders simulated here, fastest first.
void race_harness_collision_pass()
{
    physics_world_threads_apply();
    const bool parallel = ground_in_parallel();
    Moving *list = g_moving;
    int32_t n = 0;
    for (int i = 0; i < MAX_RIDERS; i++) {
        Rider *r = g_riders[i];
        if (!r)
            continue;
        if (remote(i)) {
            rider_tick_stub(r);
            continue;
        }
        RiderPoses *poses = &g_slot_poses[i];
        if (parallel) {
            contact_defer_flush(&g_ground_contacts[i]);
        } else {
            rider_poses_read(r, poses);
            collide_posed_rider_terrain(r, poses);
        }
        trackobj_collide_posed_statues(r, poses);
        list[n++] = {vlen2(body_vel(r->bodies[RIDER_BODY_FRAME])), rider_posed_reach(r, poses), r,
                     body_pos(r->bodies[RIDER_BODY_FRAME]), poses};
    }
    sort_heap(list, n, sizeof(Moving), faster_first);
    const int32_t pairs = g_collide_plain ? -1 : sweep_pairs(n);
    if (pairs < 0) {
        for (int32_t i = 0; i < n; i++)
            for (int32_t j = i + 1; j < n; j++)
                if (may_touch(list[i], list[j]))
                    collide_riders(list[i].rider, list[j].rider, 0);
        return;
    }
    for (int32_t k = 0; k < pairs; k++) {
        const uint32_t i = g_pairs[k] >> 8, j = g_pairs[k] & 255;
        collide_posed_riders(list[i].rider, list[i].poses, list[j].rider, list[j].poses, 0);
    }
}

// Every rider's bodies within the solver's bounds before a step.
static void bound_riders()
{
    for (Rider *r : g_riders)
        if (r)
            physics_bodies_bound(r->bodies, RIDER_BODY_COUNT);
}

void race_harness_world_step(RaceTickTimes *times)
{
    physics_world_threads_apply();
    bound_riders();
    int64_t t0 = times ? riders_clock_ns() : 0;
    dWorldStep(g_physics_world, TICK_DT);
    if (times)
        times->step_ns += riders_clock_ns() - t0;
    dJointGroupEmpty(g_contact_group);
}

// The dynamics pass in runs of riders in slot order. Within a run each
// rider's controller plan and before run first, one rider after another,
// then the riders' own work (a robot's drive along its line, the dynamics)
// on the workers, each rider's short-lived joints waiting in his slot's
// list, then the joints made and after run, in slot order again. That is
// one thread's result as long as no rider's plan or before reads what an
// earlier rider's own work or after writes in the same run.
//
// The own work writes only its rider and reads the other riders' bodies,
// which no pass changes before the step, and the line library's lines
// (balance's look-ahead), never the pick times a plan writes. A robot's
// plan that keeps its line reads only its own rider; one that picks a
// line reads the library (lines, failures, pick times) and the standings
// and the riders' gate times, and writes the library's pick times. The
// after (the line recorder) writes beyond its own rider only when a robot
// has a fresh mishap (the failure of its line) or at a gate crossing
// (lines learned, the standings rebuilt). So a run ends after every rider
// whose crossing is due, and a run starts at every rider who is not a
// robot (his before may read anything) and at every robot that may pick
// a line when an earlier rider of the run may mark his line failed.
static int32_t g_dynamics_slots[MAX_RIDERS];
static uint8_t g_dynamics_drive[MAX_RIDERS];
// A shorter run costs more to share out than to ride on this thread.
static constexpr int32_t RUN_SHARED_MIN = 8;

static void dynamics_own_work(int32_t slot)
{
    Rider *r = g_riders[slot];
    if (g_dynamics_drive[slot])
        robot_autopilot_drive(r);
    rider_dynamics_tick(r, !remote(slot));
}

static void dynamics_slot(void *, int32_t k)
{
    const int32_t slot = g_dynamics_slots[k];
    contact_defer_to(&g_dynamics_joints[slot]);
    dynamics_own_work(slot);
    contact_defer_to(nullptr);
}

static bool may_read_shared(int32_t slot)
{
    return g_rider_slot_kind[slot] != SLOT_ROBOT || robot_autopilot_may_pick(g_riders[slot]);
}

// A robot's mishap not yet seen by the recorder, or one the dynamics may
// set (the stopped test reads the frame's speed, which no pass before the
// step changes).
int race_harness_may_fail_a_line(int32_t slot)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS && g_riders[slot]);
    const Rider *r = g_riders[slot];
    if (g_timing_gate_count == 0 || r->finished || r->personality == 0)
        return 0;
    return r->mishap == 1 || (r->mishap == 0 && rider_frame_slow(r));
}

// The harness's riders: the line recorder (gate crossings and learning)
// after the dynamics; its time is the robots', with the robots' plans.
static void harness_after(Rider *r, int32_t)
{
    int64_t t0 = g_harness_timed ? riders_clock_ns() : 0;
    lines_record_tick(r);
    if (g_harness_timed)
        g_harness_robot_ns += riders_clock_ns() - t0;
}

int32_t g_dynamics_parallel_min = 64;
int64_t g_dynamics_parallel_riders;
const FrameSight *g_frame_sights;

static FrameSight g_frame_sight_table[MAX_RIDERS];

void race_harness_dynamics_pass(RiderTickFn before, RiderTickFn after)
{
    int32_t present[MAX_RIDERS], n = 0;
    for (int i = 0; i < MAX_RIDERS; i++) {
        g_frame_sight_table[i].rider = nullptr;
        if (!g_riders[i])
            continue;
        present[n++] = i;
        frame_sight_read(g_riders[i], &g_frame_sight_table[i]);
    }
    g_frame_sights = g_frame_sight_table;
    const bool parallel = physics_pool_workers() >= 2 && n >= g_dynamics_parallel_min && n >= 2;
    for (int32_t a = 0, b; a < n; a = b) {
        b = a + 1;  // the run [a, b)
        if (parallel) {
            bool may_fail = race_harness_may_fail_a_line(present[a]);
            while (b < n && !lines_record_crossing_due(g_riders[present[b - 1]])) {
                const int32_t slot = present[b];
                if (g_rider_slot_kind[slot] != SLOT_ROBOT || (may_fail && may_read_shared(slot)))
                    break;
                may_fail = may_fail || race_harness_may_fail_a_line(slot);
                b++;
            }
        }
        for (int32_t k = a; k < b; k++) {
            const int32_t slot = present[k];
            Rider *r = g_riders[slot];
            int64_t t0 = g_harness_timed ? riders_clock_ns() : 0;
            g_dynamics_drive[slot] = g_rider_slot_kind[slot] == SLOT_ROBOT && robot_autopilot_plan(r);
            if (g_harness_timed)
                g_harness_robot_ns += riders_clock_ns() - t0;
            if (before)
                before(r, slot);
        }
        const bool shared = b - a >= RUN_SHARED_MIN;
        if (shared) {
            for (int32_t k = a; k < b; k++)
                g_dynamics_slots[k - a] = present[k];
            physics_pool_for(b - a, dynamics_slot, nullptr);
            g_dynamics_parallel_riders += b - a;
        } else {
            for (int32_t k = a; k < b; k++)
                dynamics_own_work(present[k]);
        }
        for (int32_t k = a; k < b; k++) {
            const int32_t slot = present[k];
            if (shared)
                contact_defer_flush(&g_dynamics_joints[slot]);
            if (after)
                after(g_riders[slot], slot);
        }
    }
    g_frame_sights = nullptr;
}

void race_harness_tick(RaceTickTimes *times)
{
    int64_t t0 = times ? riders_clock_ns() : 0;
    int64_t step0 = times ? times->step_ns : 0;
    g_harness_robot_ns = 0;
    g_harness_timed = times != nullptr;
    race_harness_collision_pass();
    riders_roost_pass();
    race_harness_world_step(times);
    riders_ruts_pass();
    race_harness_dynamics_pass(nullptr, harness_after);
    particles_step();
    g_tick++;
    g_harness_timed = false;  // the game's own ticks run the same pass untimed
    if (times) {
        times->rider_ns += (riders_clock_ns() - t0) - (times->step_ns - step0) - g_harness_robot_ns;
        times->robot_ns += g_harness_robot_ns;
        times->ticks++;
    }
}

int race_harness_place(Rider *r, float x, float z, float heading)
{
    rider_reset(r);
    rider_rotate(r, 0, 1, 0, heading);
    rider_translate(r, x, physics_terrain_height_at(g_terrain, x, z), z);
    int ok = 0;
    for (int32_t i = 0; i < PLACE_MAX_LIFTS; i++) {
        int touching = collide_rider_terrain(r);
        dJointGroupEmpty(g_contact_group);
        if (!touching) {
            ok = 1;
            break;
        }
        rider_translate(r, 0, PLACE_LIFT, 0);
    }
    // The search wrote contact records and forces the step will never see.
    r->front_wheel.contact.depth = r->rear_wheel.contact.depth = 0;
    rider_clear_accumulators(r);
    // At the rest pose the fork and the swingarm sit exactly on their top
    // stops, and while the bike falls every body moves alike, so those stop
    // rows stay exactly 0 and the library's solver stalls on them (a pivot
    // step of exactly 0, after which it drops the step's forces, the
    // ground contacts' too, and the bike falls through the ground). Wheels
    // sinking into the stops at a millionth of a foot per second make the
    // rows definite.
    for (dBodyID wheel : {r->bodies[RIDER_BODY_FRONT_WHEEL], r->bodies[RIDER_BODY_REAR_WHEEL]})
        physics_body_set_linear_vel(wheel, 0, -STOP_PRESS_SPEED, 0);
    rider_save_positions(r);  // a remote rider runs on from here until its first state comes
    if (!ok)
        msg_printf("Rider %d could not be placed clear of the ground\n", (int)r->slot);
    return ok;
}

void race_harness_bare_step()
{
    physics_world_threads_apply();
    // The dynamics' springs and motors of the last tick wait in the group
    // for the next one: stepped again and again here they would hold
    // bodies that fall on without them.
    dJointGroupEmpty(g_contact_group);
    bound_riders();
    dWorldStep(g_physics_world, TICK_DT);
}

void race_harness_frame_pose(const Rider *r, float pos[3], float *heading)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    Vec3f p = body_pos(frame), back = body_axis(frame, 2);
    pos[0] = p.x, pos[1] = p.y, pos[2] = p.z;
    *heading = std::atan2(back.x, back.z);
}
