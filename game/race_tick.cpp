// The race tick: one fixed step of the whole race.
//
// The riders' part runs the passes of the riders' headless harness, so a
// test ride and a race step the physics in one order: the contacts of every
// rider simulated here (the ground, then rider pairs fastest first), one
// world step with the full stepper, the contact group emptied, then each
// rider's controller and dynamics in slot order. Around them the race adds
// its rules: the false-start hold, the starting gate and the tick count.
#include "game/race.h"
#include "loam/rv_assert.h"

#include "files/files.h"
#include "game/race_local.h"
#include "net/net.h"
#include "riders/collide.h"
#include "riders/race_harness.h"
#include "riders/rider_controls.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "riders/ruts_roost.h"
#include "terrain/particles.h"
#include "terrain/track_objects.h"

#include <ode/ode.h>

#include <cmath>

static constexpr int32_t EXTRAPOLATE_MAX = 64;                    // ticks
static constexpr float GATE_FALL_PER_TICK = float(8 * TICK_DT);  // the gate falls in 1/8 s
static constexpr float GATE_UP_ANGLE = 0.5890486f;                // 3 pi / 16
static constexpr int32_t GATE_RUN_SECONDS = 10;                   // the gate animates this long after the drop
static constexpr int32_t FALSE_START_SECONDS = 15;
static constexpr float FALSE_START_DISTANCE2 = 9;                 // 3 ft

static Rider *local_rider()
{
    const int32_t k = g_local_slot;
    return k >= 0 && k < MAX_RIDERS && g_rider_slot_kind[k] == SLOT_LOCAL ? g_riders[k] : nullptr;
}

// Online only: the local rider held after a false start, or earning it by
// leaving the start slot before the drop.
static void false_start_rule(Rider *r)
{
    if (g_false_start_hold > 0) {
        g_false_start_hold--;
        rider_set_front_brake(r, 1);
        rider_set_rear_brake(r, 1);
        rider_set_back_up(r, 0);
        rider_set_clutch(r, 0);
        rider_set_throttle(r, 0);
        rider_set_sit_dab(r, 1);
        return;
    }
    if (g_tick > g_start_tick)
        return;
    const dReal *p = dBodyGetPosition(rider_get_frame_body(r));
    double dx = p[0] - g_start_position[0], dy = p[1] - g_start_position[1], dz = p[2] - g_start_position[2];
    if (dx * dx + dy * dy + dz * dz >= FALSE_START_DISTANCE2) {
        g_false_start_hold = int32_t(FALSE_START_SECONDS / TICK_DT) + (g_start_tick - g_tick);
        msg_print("15 second false start penalty");
    }
}

// After the robots' controller plans (the pass runs them).
static void before_dynamics(Rider *r, int32_t slot)
{
    if (g_net_online && g_rider_slot_kind[slot] == SLOT_REMOTE)
        rider_disable_bodies(r);
    if (g_net_online && g_rider_slot_kind[slot] == SLOT_LOCAL)
        false_start_rule(r);
}

static void after_dynamics(Rider *r, int32_t slot)
{
    if (!g_net_online || g_rider_slot_kind[slot] == SLOT_LOCAL)
        lines_record_tick(r);
}

// Slot j's gate piece and its orientation at rest; 0 when it has none.
static int gate_piece_rest(int32_t j, float **orientation, float rest[9])
{
    float angle, x, z;
    int32_t hit_tick;
    if (!race_gate_piece(j, orientation, &angle, &x, &z, &hit_tick))
        return 0;
    trackobj_orient(rest, x, z, angle);
    return 1;
}

// The tick the gate drops on.
static int32_t gate_drop_tick()
{
    return g_start_tick + (g_net_online && g_net_race_mode == NET_RACE_MODE_WARMUP ? 127 : 0);
}

static void starting_gate()
{
    if (!race_gate_runs())
        return;
    const int32_t g = gate_drop_tick();
    const int32_t n = race_start_slot_count();
    for (int32_t j = 0; j < n && j < MAX_RIDERS; j++) {
        float *orientation, rest[9];
        if (!(g_start_gate_lift[j] > 0) || !gate_piece_rest(j, &orientation, rest))
            continue;
        // The piece falls whatever leans on it: a front wheel driven into it
        // by the throttle held through the drop touches it every tick, and a
        // piece held while touched would stand for good (past the 10 s it
        // animates), the bike spinning its wheel on the line.
        if (g_tick > g)
            g_start_gate_lift[j] = std::fmax(0.0f, g_start_gate_lift[j] - GATE_FALL_PER_TICK);
        race_gate_orientation(orientation, rest, g_start_gate_lift[j]);
    }
}

// In warm-up every remote rider is shown as it was SNAPSHOT_DELAY ticks ago,
// blended from its ring.
static void remote_riders_from_snapshots()
{
    uint8_t state[PACKED_STATE_SIZE], current[PACKED_STATE_SIZE];
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (!g_riders[k] || g_rider_slot_kind[k] != SLOT_REMOTE)
            continue;
        rider_pack_state(g_riders[k], current);
        snapshot_at_tick(k, state, g_tick - SNAPSHOT_DELAY, current);
        rider_apply_state(g_riders[k], state, PACKED_STATE_SIZE, PACKED_STATE_VERSION, 1);
    }
}

// During an online race a remote rider whose states stopped coming runs on
// from its newest one, for at most half a second.
static void remote_riders_extrapolated()
{
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (!g_riders[k] || g_rider_slot_kind[k] != SLOT_REMOTE || g_snapshot_last_tick[k] == 0)
            continue;
        const int64_t behind = int64_t(g_tick) - int64_t(g_snapshot_last_tick[k]);
        if (behind > 0)
            rider_extrapolate(g_riders[k], int32_t(behind < EXTRAPOLATE_MAX ? behind : EXTRAPOLATE_MAX));
    }
}

struct Remote {
    float speed2;
    Rider *rider;
};

static int faster_first(const void *a, const void *b)
{
    return static_cast<const Remote *>(a)->speed2 < static_cast<const Remote *>(b)->speed2 ? 1 : 0;
}

// Online only the local rider is simulated here: it meets the track objects
// and, outside warm-up, every remote rider in play, the fastest first.
static void online_collision_pass()
{
    Rider *local = local_rider();
    if (!local)
        return;
    trackobj_collide_rider(local);
    if (g_net_race_mode == NET_RACE_MODE_WARMUP)
        return;  // in warm-up the riders pass through each other
    static Remote list[MAX_RIDERS];
    int32_t n = 0;
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (g_riders[k] && g_rider_slot_kind[k] == SLOT_REMOTE && !race_rider_out_of_play(k)) {
            const dReal *v = dBodyGetLinearVel(rider_get_frame_body(g_riders[k]));
            list[n++] = {float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), g_riders[k]};
        }
    sort_heap(list, n, sizeof(Remote), faster_first);
    for (int32_t i = 0; i < n; i++)
        collide_riders(local, list[i].rider, 1);
}

// Online the remote riders keep the velocities their states gave them.
static void remote_velocities(void (*op)(Rider *))
{
    if (!g_net_online)
        return;
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (g_riders[k] && g_rider_slot_kind[k] == SLOT_REMOTE)
            op(g_riders[k]);
}

int race_slot_silent(int32_t slot)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    return double(int64_t(g_tick) - int64_t(g_snapshot_last_tick[slot])) * TICK_DT >= 1.0;
}

int race_rider_out_of_play(int32_t slot)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    if (!g_net_online || g_rider_slot_kind[slot] != SLOT_REMOTE)
        return 0;
    const Rider *local = local_rider();
    if (!local || slot == g_local_slot)
        return 0;
    if (race_slot_silent(slot))
        return 1;
    // A player who is himself out of the running sees everyone; otherwise
    // those out of it are ridden through.
    if (race_rider_out_of_running(local) || !g_riders[slot])
        return 0;
    return race_rider_out_of_running(g_riders[slot]);
}

int race_gate_runs() { return g_tick * TICK_DT <= gate_drop_tick() * TICK_DT + GATE_RUN_SECONDS; }

void race_gate_pose()
{
    const int32_t n = race_start_slot_count();
    for (int32_t j = 0; j < n && j < MAX_RIDERS; j++) {
        float *orientation, rest[9];
        if (gate_piece_rest(j, &orientation, rest))
            race_gate_orientation(orientation, rest, g_start_gate_lift[j]);
    }
}

void race_gate_orientation(float out[9], const float rest[9], float lift)
{
    const float theta = lift * GATE_UP_ANGLE, c = std::cos(theta), s = std::sin(theta);
    const float turn[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            out[row * 3 + col] = rest[row * 3] * turn[col] + rest[row * 3 + 1] * turn[3 + col] +
                                 rest[row * 3 + 2] * turn[6 + col];
}

int32_t demo_state_size(int32_t version) { return demo_record_size(version); }

void race_tick_timed(RaceTickTimes *times)
{
    if (g_net_online && g_net_race_mode == NET_RACE_MODE_WARMUP)
        remote_riders_from_snapshots();
    else if (g_net_online)
        remote_riders_extrapolated();
    race_time_trial_note_laps();
    if (g_net_online)
        online_collision_pass();
    else
        race_harness_collision_pass();
    riders_roost_pass();
    remote_velocities(rider_save_velocities);
    race_harness_world_step(times);
    remote_velocities(rider_restore_velocities);
    riders_ruts_pass();
    // The demo riders take the states recorded at the end of this tick
    // before the per-rider pass, so that their gate crossings are judged
    // (lines_record_tick) in the same tick as in the race recorded; read
    // after the tick count, every crossing of a replay came a tick late.
    demo_read_block();
    race_harness_dynamics_pass(before_dynamics, after_dynamics);
    race_put_back_pass();
    particles_step();
    starting_gate();
    g_tick++;
    // Every 512 ticks the standings are rebuilt (offline too, where a
    // crossing also rebuilds them): the results become final without one
    // more crossing once the riders still out are out of the running.
    if ((g_tick & 511) == 511)
        results_update();
    if (g_net_online)
        demo_write_online_frame();
    else
        demo_write_block();
    race_time_trial_lap_end();
    if (times)
        times->ticks++;
}

void race_tick() { race_tick_timed(nullptr); }
