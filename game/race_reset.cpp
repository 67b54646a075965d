// Race reset: closes the last event, (re)loads the track, builds the riders
// of the slot table on their start slots and draws the start tick.
//
// The roster order and the start tick come from the random generator seeded
// with g_tick at the reset, so the same tick before two resets gives the
// same robots on the same gates and the same start: demos and the network
// rely on that.
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"

#include "files/files.h"
#include "game/race_local.h"
#include "game/series.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "loam/loam.h"
#include "loam/rv_assert.h"
#include "riders/race_harness.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "riders/robots.h"
#include "state/hooks.h"
#include "state/physics.h"
#include "state/program.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"

#include <ode/ode.h>

#include <cmath>
#include <cstring>

TrackCamera g_free_camera = {0, 5, 0, {0, 0, 0, 0}, 110, 0};

static constexpr int32_t START_TICK_BASE = 13;  // seconds after the reset, plus up to 2 more

struct SlotInfo {
    const char *bike, *number, *body, *head, *bike_texture, *wheel_texture;
    const char *personality;
    int32_t kind;
};

static void shuffle_roster(int32_t order[ROSTER_SIZE])
{
    for (int32_t i = 0; i < ROSTER_SIZE; i++)
        order[i] = i;
    mt_seed(uint32_t(g_tick));
    for (int32_t k = ROSTER_SIZE - 1; k >= 1; k--) {
        int32_t j = int32_t((mt_next() >> 16) % uint32_t(k));
        int32_t t = order[k];
        order[k] = order[j];
        order[j] = t;
    }
}

// Brings the first roster row from order[r + 1 ..] (searched from the end)
// that matches to order[r].
static void pick_roster_row(int32_t order[ROSTER_SIZE], int32_t r, int32_t entry)
{
    char number[16];
    if (entry >= LINEUP_ROSTER_NUMBER)
        snprintf(number, sizeof number, "%d", entry - LINEUP_ROSTER_NUMBER);
    for (int32_t i = ROSTER_SIZE - 1; i > r; i--) {
        const RosterRow *row = race_roster_row(order[i]);
        bool match = entry == LINEUP_ROBOT_125   ? strstr(row->bike, "125") != nullptr
                     : entry == LINEUP_ROBOT_250 ? strstr(row->bike, "250") != nullptr
                                                 : strcmp(row->number, number) == 0;
        if (match) {
            int32_t t = order[r];
            order[r] = order[i];
            order[i] = t;
            return;
        }
    }
}

// The working slot table and the viewed slot.
static void prepare_slots(const int32_t *slots, int32_t table[MAX_RIDERS])
{
    if (slots) {
        for (int32_t k = 0; k < MAX_RIDERS; k++) {
            int32_t v = slots[k];
            // Values no caller makes (6..999, negatives) count as empty.
            table[k] = (v >= LINEUP_EMPTY && v <= LINEUP_PEER) || v >= LINEUP_ROSTER_NUMBER ? v : LINEUP_EMPTY;
        }
    } else {
        memset(table, 0, sizeof(int32_t) * MAX_RIDERS);
        table[0] = LINEUP_LOCAL;
    }
    int32_t e = SLOT_NONE;
    for (int32_t k = 0; k < MAX_RIDERS && e == SLOT_NONE; k++)
        if (table[k] != LINEUP_EMPTY)
            e = k;
    if (e == SLOT_NONE && !g_demo_in)
        table[0] = LINEUP_ROBOT;  // one robot rides alone (a demo's riders come from the demo)
    else
        g_viewed_slot = e;
    bool local_seen = false;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (table[k] != LINEUP_LOCAL)
            continue;
        if (local_seen)
            table[k] = LINEUP_EMPTY;
        else
            g_viewed_slot = k;
        local_seen = true;
    }
}

static void start_place(int32_t p, float *x, float *z, float *heading)
{
    const int32_t n = race_start_slot_count();
    if (n > 0) {
        float sx, sz, a;
        race_start_slot(p % n, &sx, &sz, &a);
        float row = float(p / n) + 0.0625f;
        *x = sx + std::sin(a) * row * 10;
        *z = sz + std::cos(a) * row * 10;
        *heading = a;
        return;
    }
    *x = 5.0f * float(p) + g_terrain->side / 2;
    *z = g_terrain->side / 2;
    *heading = 0;
}

// What rides in slot k, or kind -1 for an empty slot.
static SlotInfo slot_info(int32_t k, int32_t entry, int32_t order[ROSTER_SIZE], int32_t *r, int32_t *d)
{
    RV_ASSERT(k >= 0 && k < MAX_RIDERS);
    SlotInfo info = {};
    info.kind = -1;
    if (entry == LINEUP_LOCAL && g_net_online) {
        // On a server the player rides as the server announced him.
        info = {g_slot_bike_name[k] ? g_slot_bike_name[k] : g_bike_models[0]->name, g_slot_rider_number[k],
                race_safe_texture_name(g_slot_gear_name[k]), race_safe_texture_name(g_slot_helmet_name[k]),
                race_safe_texture_name(g_slot_bike_graphics[k]), race_safe_texture_name(g_slot_wheel_graphics[k]),
                nullptr, SLOT_LOCAL};
        return info;
    }
    if (entry == LINEUP_LOCAL) {
        // The player's bike, number and graphics from the bike setup.
        info.kind = SLOT_LOCAL;
        const int32_t b = g_setup_bike.current;
        info.bike = b >= 0 && b < g_setup_bike.count ? g_setup_bike.options[b] : g_bike_models[0]->name;
        info.number = g_setup_number.buffer;
        info.body = setup_variant_path(&g_setup_rider_texture);
        info.head = setup_variant_path(&g_setup_head_texture);
        info.bike_texture = setup_variant_path(&g_setup_bike_texture);
        info.wheel_texture = setup_variant_path(&g_setup_wheel_texture);
        return info;
    }
    if (entry == LINEUP_ROBOT || entry == LINEUP_ROBOT_125 || entry == LINEUP_ROBOT_250 ||
        entry >= LINEUP_ROSTER_NUMBER) {
        if (*r >= ROSTER_SIZE)
            return info;  // more robots than the roster holds
        if (entry != LINEUP_ROBOT)
            pick_roster_row(order, *r, entry);
        const RosterRow *row = race_roster_row(order[*r]);
        info = {row->bike, row->number, row->body_texture, row->head_texture, row->bike_texture,
                row->wheel_texture, row->personality, SLOT_ROBOT};
        return info;
    }
    if (entry == LINEUP_PEER) {
        info = {g_slot_bike_name[k] ? g_slot_bike_name[k] : g_bike_models[0]->name, g_slot_rider_number[k],
                race_safe_texture_name(g_slot_gear_name[k]), race_safe_texture_name(g_slot_helmet_name[k]),
                race_safe_texture_name(g_slot_bike_graphics[k]), race_safe_texture_name(g_slot_wheel_graphics[k]),
                nullptr, SLOT_REMOTE};
        return info;
    }
    if (entry == LINEUP_EMPTY && g_demo_in && *d < g_demo_rider_count) {
        const DemoRiderEntry &e = g_demo_riders[(*d)++];
        info = {e.model, e.number, e.rider_texture, e.head_texture, e.bike_texture, e.wheel_texture, nullptr,
                SLOT_REMOTE};
    }
    return info;
}

// The start place of slot k. For a server event the race mode is the
// player's place (the first gate in warm-up) and every other rider stands
// behind the grid, skipping the player's place, until his states arrive.
static int32_t start_index(int32_t k, int32_t entry, bool server_event, int32_t *peers)
{
    if (!server_event)
        return k;
    const int32_t mode = g_net_race_mode;
    if (entry == LINEUP_LOCAL)
        return mode == NET_RACE_MODE_WARMUP ? 0 : mode;
    int32_t p = race_start_slot_count() + (*peers)++;
    if (mode >= race_start_slot_count() && p >= mode)
        p++;
    return p;
}

static void build_riders(const int32_t table[MAX_RIDERS], int32_t order[ROSTER_SIZE], bool server_event)
{
    int32_t r = 0, d = 0, peers = 0;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        g_rider_slot_kind[k] = SLOT_REMOTE;
        g_demo_playback_gain[k] = 1.0f;
        SlotInfo info = slot_info(k, table[k], order, &r, &d);
        if (info.kind < 0)
            continue;
        float x, z, heading;
        start_place(start_index(k, table[k], server_event, &peers), &x, &z, &heading);
        Rider *rider = rider_create(info.bike, k, info.number, info.body, info.head, info.bike_texture,
                                    info.wheel_texture);
        g_riders[k] = rider;
        g_rider_slot_kind[k] = info.kind;
        game_hook_engine_sound_create(k, rider, race_rider_bike_variant(rider, info.bike_texture));
        race_seat_rider(rider, x, z, heading);
        if (info.kind == SLOT_LOCAL) {
            const dReal *p = dBodyGetPosition(rider_get_frame_body(rider));
            g_start_position[0] = float(p[0]), g_start_position[1] = float(p[1]), g_start_position[2] = float(p[2]);
            g_false_start_hold = 0;
        }
        if (info.kind == SLOT_REMOTE)
            rider_disable_bodies(rider);
        else
            rider_enable_bodies(rider);
        if (info.kind == SLOT_ROBOT) {
            robot_set_personality(rider, g_practice ? "tester" : info.personality);
            r++;
        }
    }
}

// Steps 2 to 8 of a reset: roster, old event closed, clock and track.
static int begin_event(int32_t order[ROSTER_SIZE], int32_t race_ticks, int32_t laps, bool time_trial, int play_demo,
                       bool server_event)
{
    shuffle_roster(order);
    game_hook_progress("Remembering lines...");
    if (race_track_loaded()) {
        if (g_lines_file_index >= 0 && g_lines_file_index < 3)
            lines_save(g_lines_file_names[g_lines_file_index]);
        lines_empty_all();
    }
    demo_close_playback();
    demo_close_recording();
    game_hook_progress("Cleaning up...");
    race_free_riders();
    g_tick = 0;
    g_race_ticks = race_ticks;
    g_race_laps = laps;
    g_starter_tick = int32_t(5 / TICK_DT);
    double u = double(mt_next() & 0x7fffffffu) * (1.0 / 2147483648.0);
    g_start_tick = int32_t((START_TICK_BASE + 2 * u) / TICK_DT);
    g_time_trial = time_trial ? 1 : 0;
    // A demo names its own track, length, laps and start.
    const char *folder = play_demo && demo_open_read() ? g_demo_track_dir : race_chosen_track();
    if (g_net_online && g_server_track_dir) {  // online the server names the track and the start
        folder = g_server_track_dir;
        g_start_tick = g_net_start_tick;
    }
    if (!folder)
        return 0;
    // A server race rides the server's ground: a track changed in the
    // editor is loaded again from its files.
    if (!race_track_loaded() || strcmp(g_track_dir, folder) != 0 || (server_event && g_terrain->modified) ||
        g_force_track_reload) {
        g_force_track_reload = 0;
        g_tex_generation++;
        g_model_generation++;
        g_tex_memory = 0;
        char copy[256];
        snprintf(copy, sizeof copy, "%s", folder);  // the list may be the loader's own
        if (!race_load_track(copy))
            return 0;
    }
    // The ground of a server race stays as the server has it; offline the
    // editor may change it again.
    g_terrain->edit_lock = server_event ? 1 : 0;
    return 1;
}

void race_free_riders()
{
    loam_log("Deallocating bikes\n");
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        game_hook_engine_sound_free(k);
        rider_free(g_riders[k]);
        g_riders[k] = nullptr;
    }
    g_standings_count = 0;
    loam_log("Finished deallocating bikes\n");
}

int race_seat_rider(Rider *rider, float x, float z, float heading)
{
    return race_harness_place(rider, x, z, heading);
}

const char *race_chosen_track()
{
    if (g_track_count <= 0)
        return nullptr;
    int32_t i = g_track_choice_index;
    return g_track_dirs[i >= 0 && i < g_track_count ? i : 0];
}

void race_reset(const int32_t *slots, int play_demo, int record, int32_t race_ticks, int32_t laps,
                int32_t robot_skill)
{
    loam_log("\x13" "FLUSH");
    // The race mode comes from the server: a place outside the slots is
    // taken as warm-up before anything indexes with it.
    if (g_net_race_mode < 0 || g_net_race_mode > NET_RACE_MODE_WARMUP)
        g_net_race_mode = NET_RACE_MODE_WARMUP;
    series_record_event();  // an event left early counts with the standings it had
    g_race_paused = 0;
    game_hook_progress("Resetting...");
    // The network client's own table marks a server event.
    const bool server_event = slots == g_net_slot_kinds;
    static int32_t order[ROSTER_SIZE];
    if (!begin_event(order, race_ticks, laps, slots == nullptr, play_demo, server_event)) {
        demo_close_playback();  // a demo whose track did not load plays nothing
        loam_log("\x13" "NOFLUSH");
        return;
    }
    static int32_t table[MAX_RIDERS];
    prepare_slots(slots, table);
    if (!slots) {
        g_time_trial_last_lap = g_time_trial_best_lap = 0;
        g_tick = int32_t(300 / TICK_DT);
    }
    lines_load(robot_skill < 0 ? 0 : robot_skill > 2 ? 2 : robot_skill);
    game_hook_progress("Analyzing lines...");
    lines_prune_crowded();
    robot_plan_lines();
    game_hook_progress("Loading bikes...");
    build_riders(table, order, server_event);
    if (record)
        demo_open_write();
    particles_reset();
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        g_line_library[i].last_picked_tick = -1000000;
    msg_printf("%d MB texture memory used\n", int(g_tex_memory >> 20));
    tex_release_stale();
    model_release_stale();
    g_halfway_lap = g_race_ticks == 0 ? (g_race_laps + 1) / 2 : LAPS_UNSET;
    g_laps_to_finish = g_race_ticks == 0 ? g_race_laps : LAPS_UNSET;
    // Standing from the first picture on, before any tick; down for an
    // event that begins past the start (a time trial).
    const float lift = race_gate_runs() ? 1.0f : 0.0f;
    for (float &l : g_start_gate_lift)
        l = lift;
    race_gate_pose();
    race_put_back_clear();
    if (g_time_trial)
        race_restart_time_trial();
    if (g_net_online)
        demo_write_online_frame();
    else
        demo_write_block();
    demo_read_block();
    g_results_final = 0;
    results_update();
    if (g_viewed_slot < 0 || g_viewed_slot >= MAX_RIDERS || !g_riders[g_viewed_slot])
        g_viewed_slot = g_standings_count ? g_standings[0].slot : 0;
    dJointGroupEmpty(g_contact_group);
    if (g_rider_slot_kind[g_viewed_slot] == SLOT_LOCAL && g_riders[g_viewed_slot])
        setup_apply(g_riders[g_viewed_slot]);
    controls_reset_latch();
    if (Rider *viewed = g_riders[g_viewed_slot]) {
        const dReal *p = dBodyGetPosition(rider_get_frame_body(viewed));
        g_free_camera.x = float(p[0]), g_free_camera.y = float(p[1]) + 5, g_free_camera.z = float(p[2]);
    }
    mem_tune_working_set();
    loam_log("\x13" "NOFLUSH");
}
