// Demos: recording the race tick by tick, playing it back onto the demo
// riders, and Skip / Rewind through a demo being watched.
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "loam/rv_assert.h"

#include "files/files.h"
#include "net/net.h"
#include "riders/rider_progress.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "state/physics.h"
#include "state/race.h"
#include "state/track.h"

#include <cstdio>
#include <cstring>

Stream *g_demo_out, *g_demo_in;
char g_demo_save_name[1024];
int32_t g_demo_version, g_demo_rider_count;
int64_t g_demo_header_size;
const char *g_demo_track_dir;
DemoRiderEntry g_demo_riders[MAX_RIDERS];
float g_demo_playback_gain[MAX_RIDERS];
char g_demo_refusal[192];

static constexpr const char *DEFAULT_DEMO = "@demos/default.rvdemo";

static DemoHeader g_read_header;  // large: kept out of the stack

static int32_t g_out_blocks;  // blocks recorded since the open

// Every block is flushed, which a kill keeps; once a second of blocks the
// disk is asked to take them too, so a power cut keeps all but the last
// few seconds rather than what the system had not yet written back.
static constexpr int32_t WRITE_BACK_BLOCKS = 128;
static void end_block()
{
    stream_flush(g_demo_out);
    if (++g_out_blocks % WRITE_BACK_BLOCKS == 0)
        stream_start_write_back(g_demo_out);
}
// The playback's next block (block k is the demo's tick k), and whether its
// early end was told.
static int64_t g_in_block;
static int g_in_end_told;

static void lap_demo_name(char *out, size_t size, const char *file)
{
    snprintf(out, size, "@%s/%s", g_track_dir ? g_track_dir : "", file);
}

static void clear_tables()
{
    g_demo_track_dir = nullptr;
    memset(g_demo_riders, 0, sizeof g_demo_riders);
    g_demo_rider_count = 0;
}

// The data ran out before the race it holds was over: no states at all,
// or results not final while one of its riders is still out. A time
// trial's ghost is one lap and ends where that lap ends.
static bool ends_early(int64_t block)
{
    if (g_time_trial)
        return false;
    if (block == 0)
        return true;
    if (g_results_final)
        return false;
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (g_riders[k] && g_rider_slot_kind[k] == SLOT_REMOTE && !race_rider_finished(g_riders[k]))
            return true;
    return false;
}

static void read_records(int32_t blocks)
{
    const int32_t size = demo_record_size(g_demo_version);
    uint8_t record[PACKED_STATE_SIZE];
    for (int32_t b = 0; b < blocks; b++) {
        int32_t remaining = g_demo_rider_count;
        bool cut = false;
        for (int32_t k = 0; k < MAX_RIDERS && remaining > 0; k++) {
            if (!g_riders[k] || g_rider_slot_kind[k] != SLOT_REMOTE)
                continue;
            remaining--;
            if (stream_read(g_demo_in, record, size) == size) {
                rider_apply_state(g_riders[k], record, size, g_demo_version, 1);
                g_demo_playback_gain[k] = 1.0f;
            } else {
                g_demo_playback_gain[k] = 0.0f;
                cut = true;
            }
        }
        for (; remaining > 0; remaining--)
            cut = stream_read(g_demo_in, record, size) != size || cut;
        // The riders stay where the data left them, silent, as at the end
        // of a whole demo; a demo cut short says so once.
        if (cut && !g_in_end_told && ends_early(g_in_block)) {
            msg_printf("Demo ends early at tick %lld\n", static_cast<long long>(g_in_block));
            g_in_end_told = 1;
        }
        g_in_block++;
    }
}

// A name from the server goes into the header only when it cannot break a
// line or a field of it.
static const char *header_field(const char *name)
{
    name = race_safe_texture_name(name);
    return name && !strchr(name, '|') ? name : nullptr;
}

const char *race_safe_texture_name(const char *name)
{
    if (!name || !*name)
        return nullptr;
    if (name[0] == '/' || strstr(name, "..") || strchr(name, '\\'))
        return nullptr;
    for (const char *p = name; *p; p++)
        if (uint8_t(*p) < 0x20 || *p == 0x7f)
            return nullptr;
    return name;
}

const char *race_rider_bike_variant(const Rider *rider, const char *asked)
{
    const char *taken = rider ? rider_get_bike_texture_name(rider) : nullptr;
    return asked && taken && strcmp(asked, taken) == 0 ? asked : nullptr;
}

int demo_records_slot(int32_t slot)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    if (!g_riders[slot])
        return 0;
    const int32_t kind = g_rider_slot_kind[slot];
    if (!g_net_online)
        return kind == SLOT_LOCAL || kind == SLOT_ROBOT;
    return kind == SLOT_REMOTE || kind == SLOT_ROBOT ||
           (kind == SLOT_LOCAL && g_net_race_mode < NET_RACE_MODE_WARMUP);
}

void demo_open_write()
{
    char name[1100];
    if (g_time_trial)
        lap_demo_name(name, sizeof name, "lastlap.rvdemo");
    else
        snprintf(name, sizeof name, "%s", DEFAULT_DEMO);
    g_demo_out = stream_open_replace(name);
    g_out_blocks = 0;
    if (!g_demo_out)
        return;
    static DemoRiderEntry rows[MAX_RIDERS];
    int32_t n = 0;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (!demo_records_slot(k))
            continue;
        const Rider *r = g_riders[k];
        DemoRiderEntry &e = rows[n++];
        e.model = rider_get_model_name(r);
        if (g_net_online) {  // the graphics the server announced for the slot
            e.rider_texture = header_field(g_slot_gear_name[k]);
            e.bike_texture = header_field(g_slot_bike_graphics[k]);
            e.wheel_texture = header_field(g_slot_wheel_graphics[k]);
            e.head_texture = header_field(g_slot_helmet_name[k]);
        } else {
            e.rider_texture = rider_get_body_texture_name(r);
            e.bike_texture = rider_get_bike_texture_name(r);
            e.wheel_texture = rider_get_wheel_texture_name(r);
            e.head_texture = rider_get_head_texture_name(r);
        }
        snprintf(e.number, sizeof e.number, "%.3s", rider_get_number(r) ? rider_get_number(r) : "");
    }
    demo_header_write(g_demo_out, g_race_ticks, g_race_laps, g_start_tick, g_track_dir, rows, n);
    // In place from the first block on, so that a crash keeps the race up to
    // its last flushed block. When it cannot be put in place it records into
    // the temporary, which the close commits (and a crash leaves for the
    // next start to keep).
    stream_publish_replace(g_demo_out);
}

void demo_close_recording()
{
    if (g_demo_out)
        stream_commit_replace(g_demo_out);  // a failure is said there
    g_demo_out = nullptr;
    if (g_demo_save_name[0]) {
        char to[1100];
        snprintf(to, sizeof to, "@demos/%s", g_demo_save_name);
        if (!file_rename_no_replace(DEFAULT_DEMO, to))
            msg_printf("Can't name the demo '%.200s': the name is taken or the demo is missing\n",
                       g_demo_save_name);
        g_demo_save_name[0] = 0;
    }
}

void demo_close_playback()
{
    if (g_demo_in)
        stream_close(g_demo_in);
    g_demo_in = nullptr;
}

int demo_open_read()
{
    demo_close_playback();
    clear_tables();
    char name[1100];
    if (g_demo_file_name)
        snprintf(name, sizeof name, "%s", g_demo_file_name);
    else if (g_time_trial)
        lap_demo_name(name, sizeof name, "fastlap.rvdemo");
    else
        snprintf(name, sizeof name, "%s", DEFAULT_DEMO);
    g_demo_refusal[0] = 0;
    g_in_block = 0;
    g_in_end_told = 0;
    g_demo_in = stream_open(name, "rb");
    if (!g_demo_in) {
        demo_refusal_text(DEMO_REFUSED_NO_FILE, 0, g_demo_refusal, sizeof g_demo_refusal);
        return 0;
    }
    if (!demo_header_read(g_demo_in, &g_read_header)) {
        demo_refusal_text(g_read_header.refusal, g_read_header.version, g_demo_refusal, sizeof g_demo_refusal);
        demo_close_playback();
        return 0;
    }
    if (track_list_find(g_read_header.track_dir) < 0) {
        char clean[NET_TEXT_MAX + 1];
        net_clean_text(reinterpret_cast<const uint8_t *>(g_read_header.track_dir),
                       int32_t(strlen(g_read_header.track_dir)), clean);
        snprintf(g_demo_refusal, sizeof g_demo_refusal, "its track '%.100s' is not in the track list", clean);
        demo_close_playback();
        return 0;
    }
    g_demo_track_dir = g_read_header.track_dir;
    g_demo_rider_count = g_read_header.rider_count;
    g_demo_header_size = g_read_header.header_size;
    g_demo_version = g_read_header.version;
    for (int32_t r = 0; r < g_demo_rider_count; r++) {
        DemoRiderEntry e = g_read_header.riders[r];
        e.rider_texture = race_safe_texture_name(e.rider_texture);
        e.bike_texture = race_safe_texture_name(e.bike_texture);
        e.wheel_texture = race_safe_texture_name(e.wheel_texture);
        e.head_texture = race_safe_texture_name(e.head_texture);
        g_demo_riders[r] = e;
    }
    g_race_ticks = g_read_header.race_ticks;
    g_race_laps = g_read_header.laps;
    g_start_tick = g_read_header.start_tick;
    return 1;
}

void demo_write_block()
{
    if (!g_demo_out)
        return;
    uint8_t state[PACKED_STATE_SIZE];
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (!demo_records_slot(k))
            continue;
        rider_pack_state(g_riders[k], state);
        stream_write(g_demo_out, state, sizeof state);
    }
    end_block();
}

void demo_write_online_frame()
{
    const int32_t t = g_tick - SNAPSHOT_DELAY;
    if (!g_demo_out || t < 0)
        return;
    uint8_t state[PACKED_STATE_SIZE], current[PACKED_STATE_SIZE];
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (!demo_records_slot(k))
            continue;
        rider_pack_state(g_riders[k], current);
        snapshot_at_tick(k, state, t, current);
        if (k != g_local_slot && race_slot_silent(k)) {
            memset(state, 0, 9);      // a rider silent for a second: no position
            state[37] = state[38] = 0;  // and no engine
        }
        stream_write(g_demo_out, state, sizeof state);
    }
    end_block();
}

void demo_read_block()
{
    if (g_demo_in)
        read_records(1);
}

void demo_seek(float seconds)
{
    if (!g_demo_in || g_demo_out)
        return;
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (g_riders[k] && g_rider_slot_kind[k] != SLOT_REMOTE)
            return;
    if (g_accurate_skip && seconds > 0) {
        const int64_t target = int64_t(double(seconds) * (1 / TICK_DT) + g_tick);
        if (g_tick < target) {
            const int32_t roost = g_roost_frequency;
            g_roost_frequency = 0;
            while (g_tick < target && g_demo_in)
                race_tick();
            g_roost_frequency = roost;
        }
        return;
    }
    int64_t t = int64_t(double(seconds) * (1 / TICK_DT) + g_tick - 2.0);
    if (t < 0)
        t = 0;
    const int64_t offset =
        g_demo_header_size + t * int64_t(g_demo_rider_count) * demo_record_size(g_demo_version);
    if (t > INT32_MAX - 2 || !stream_seek(g_demo_in, offset))
        return;
    if (g_tick > t + 2) {
        for (int32_t k = 0; k < MAX_RIDERS; k++) {
            Rider *r = g_riders[k];
            if (!r)
                continue;
            for (int32_t passed; (passed = rider_get_checkpoints_passed(r)) > 0;) {
                const int32_t tick = rider_get_checkpoint_tick(r, passed - 1);
                if (tick >= 0 && tick <= t + 2)
                    break;
                rider_rewind_to_checkpoint(r, passed - 1);
                g_results_final = 0;
            }
        }
        results_update();
    }
    g_tick = int32_t(t + 2);
    g_in_block = t;
    read_records(2);
}

void demo_report_refusal(const char *name)
{
    if (g_demo_refusal[0])
        msg_printf("Can't play '%.900s': %s\n", name, g_demo_refusal);
    else
        msg_printf("Can't play '%.900s'\n", name);
}

int demo_play(const char *name)
{
    static int32_t empty[MAX_RIDERS];
    g_demo_file_name = name ? str_pool_intern(name) : nullptr;
    // Read before the reset, which would otherwise race the chosen track
    // without it. The reset is no time trial, so neither is this read.
    const int32_t trial = g_time_trial;
    g_time_trial = 0;
    const int readable = demo_open_read();
    g_time_trial = trial;
    demo_close_playback();  // the reset opens it again
    if (readable) {
        race_reset(empty, 1, 0, 0, 0, 0);
        if (!g_demo_in)
            snprintf(g_demo_refusal, sizeof g_demo_refusal, "its track can't be loaded");
    }
    g_demo_file_name = nullptr;  // a later time trial plays its own fast lap
    return g_demo_in != nullptr;
}
