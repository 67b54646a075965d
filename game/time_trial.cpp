// Time trial: the player rides laps alone against a ghost of his fastest
// lap. Every lap is recorded to the track's "lastlap.rvdemo"; at each lap
// end it replaces "fastlap.rvdemo" when it beat the ghost (or there is no
// fast lap yet), and the fast lap is played again as the new ghost, both
// riders set back to the finish line just crossed.
#include "game/race.h"

#include "files/files.h"
#include "game/race_local.h"
#include "riders/rider_progress.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "state/hooks.h"
#include "state/physics.h"
#include "state/track.h"
#include "terrain/track_gates.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdio>

static constexpr int32_t GHOST_SLOT = 1;

static int32_t g_laps_before[2];  // laps completed by slots 0 and 1 as the tick began

static void lap_demo_name(char *out, size_t size, const char *file)
{
    snprintf(out, size, "@%s/%s", g_track_dir ? g_track_dir : "", file);
}

// The rider's last lap: the ticks from the first lap's finish to the end of
// the next lap, when every checkpoint between was recorded; else 0.
static int32_t lap_ticks(const Rider *r)
{
    const int32_t f = race_first_lap_gates(), l = race_normal_lap_gates();
    for (int32_t c = f - 1; c <= f + l - 1; c++)
        if (rider_get_checkpoint_tick(r, c) < 0)
            return 0;
    return rider_get_checkpoint_tick(r, f + l - 1) - rider_get_checkpoint_tick(r, f - 1);
}

static void keep_best(int32_t lap)
{
    if (lap > 0 && (lap < g_time_trial_best_lap || g_time_trial_best_lap == 0))
        g_time_trial_best_lap = lap;
}

// Both demos closed and every rider but the player's gone.
static void close_attempt()
{
    demo_close_playback();
    demo_close_recording();
    g_demo_rider_count = 0;
    for (int32_t k = 1; k < MAX_RIDERS; k++) {
        game_hook_engine_sound_free(k);
        rider_free(g_riders[k]);
        g_riders[k] = nullptr;
        g_rider_slot_kind[k] = SLOT_REMOTE;
    }
}

// The fast lap's riders as ghosts behind the player, from its header.
static void build_ghosts()
{
    const int32_t f = race_first_lap_gates();
    for (int32_t i = 0; i < g_demo_rider_count && i < MAX_RIDERS - 1; i++) {
        const DemoRiderEntry &e = g_demo_riders[i];
        const int32_t k = i + 1;
        Rider *r = rider_create(e.model, k, e.number, e.rider_texture, e.head_texture, e.bike_texture,
                                e.wheel_texture);
        g_riders[k] = r;
        g_rider_slot_kind[k] = SLOT_REMOTE;
        g_demo_playback_gain[k] = 1.0f;
        game_hook_engine_sound_create(k, r, race_rider_bike_variant(r, e.bike_texture));
        rider_disable_bodies(r);
        rider_rewind_to_checkpoint(r, f - 1 > 0 ? f - 1 : 0);
    }
}

void race_time_trial_note_laps()
{
    if (!g_time_trial)
        return;
    for (int32_t k = 0; k < 2; k++)
        g_laps_before[k] = g_riders[k] ? rider_laps_completed(g_riders[k]) : 0;
}

void race_time_trial_lap_end()
{
    if (!g_time_trial)
        return;
    Rider *ghost = g_riders[GHOST_SLOT];
    if (ghost && rider_laps_completed(ghost) != g_laps_before[GHOST_SLOT])
        keep_best(lap_ticks(ghost));
    Rider *player = g_riders[0];
    if (!player || rider_laps_completed(player) == g_laps_before[0])
        return;
    const int32_t p0 = rider_get_checkpoints_passed(player);
    const int32_t p1 = ghost ? rider_get_checkpoints_passed(ghost) : -1;
    // Closing the recording commits "lastlap" whole before it is copied.
    close_attempt();
    if (g_timing_gate_count == 0)
        return;
    char last[1100], fast[1100];
    lap_demo_name(last, sizeof last, "lastlap.rvdemo");
    lap_demo_name(fast, sizeof fast, "fastlap.rvdemo");
    Stream *s = stream_open(fast, "rb");
    const bool have_fast = s != nullptr;
    if (s)
        stream_close(s);
    g_time_trial_last_lap = lap_ticks(player);
    keep_best(g_time_trial_last_lap);
    // The lap just ridden beat the ghost when the player passed more
    // checkpoints than the ghost had by now.
    if (!have_fast || (p0 >= 0 && p0 > p1 && g_time_trial_last_lap > 0))
        race_copy_lap_demo(last, fast);
    demo_open_read();
    demo_open_write();
    build_ghosts();
    const int32_t f = race_first_lap_gates();
    rider_rewind_to_checkpoint(player, f - 1 > 0 ? f - 1 : 0);
    lines_record_tick(player);  // still past the finish line: this lap is timed from now
    results_update();
}

void race_restart_time_trial()
{
    close_attempt();
    Rider *r = g_riders[0];
    const int32_t f = race_first_lap_gates(), l = race_normal_lap_gates();
    if (!r || g_timing_gate_count == 0 || !g_lap_gates || f + l <= 0)
        return;
    // From the last gate but one of the first lap, so the next lap starts at
    // the finish line.
    const int32_t i = f - 2 > 0 ? f - 2 : 0;
    int32_t entry = i < f ? g_lap_gates[i] : g_lap_gates[f + (i - f) % l];
    if (entry > AI_SWITCH_OFF - 1)
        entry -= AI_SWITCH_OFF;
    if (entry < 0 || entry >= g_timing_gate_count)
        return;
    const TimingGate &g = g_timing_gates[entry];
    race_seat_rider(r, g.x, g.z, std::atan2(-g.dir_x, -g.dir_z));
    dJointGroupEmpty(g_contact_group);
    rider_rewind_to_checkpoint(r, i);
    g_time_trial_last_lap = 0;
    results_update();
}
