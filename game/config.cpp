// The configuration file "@config": key=value lines, read once at start-up
// and written once at shutdown, through a temporary file renamed over the
// old one so that a crash or a full disk never leaves half a file.
#include "game/settings_local.h"

#include "files/files.h"
#include "game/race.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/program.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// Rows that feed a runtime value (the target's type picks the conversion)
// or call an apply function; plain rows {key, kind, record} are read where
// they are used.
static constexpr SettingKey feeds(const char *key, SettingKind kind, void *control, int32_t *target)
{
    return {key, kind, control, FEED_INT, target};
}
static constexpr SettingKey feeds(const char *key, SettingKind kind, void *control, float *target)
{
    return {key, kind, control, FEED_FLOAT, target};
}
static constexpr SettingKey feeds(const char *key, SettingKind kind, void *control, double *target)
{
    return {key, kind, control, FEED_DOUBLE, target};
}
static constexpr SettingKey applies(const char *key, SettingKind kind, void *control, void (*apply)())
{
    return {key, kind, control, FEED_APPLY, nullptr, apply};
}
// Taken over into the graphics working values at start-up only.
static constexpr SettingKey at_start(const char *key, SettingKind kind, void *control)
{
    return {key, kind, control, FEED_START};
}

// In the order config_write writes them.
const SettingKey g_config_keys[] = {
    {"xres", SETTING_INT, &g_xres},
    {"yres", SETTING_INT, &g_yres},
    {"draw_fps", SETTING_INT, &g_draw_fps},
    {"draw_time", SETTING_INT, &g_draw_time},
    {"draw_ping", SETTING_INT, &g_draw_ping},
    {"spy", SETTING_INT, &g_spy},
    {"track", SETTING_TRACK, nullptr},
    {"record", SETTING_CHOICE, &g_set_record},
    {"skill", SETTING_CHOICE, &g_set_skill},
    {"minutes", SETTING_NUMBER, &g_set_minutes},
    {"laps", SETTING_NUMBER, &g_set_laps},
    {"slot", SETTING_GATES, nullptr},
    feeds("ghost_fade_distance", SETTING_NUMBER, &g_set_ghost_fade_distance, &g_ghost_fade_distance),
    {"time_trial_abort", SETTING_CHOICE, &g_set_time_trial_abort},
    {"", SETTING_SETUP, nullptr},
    {"video_mode", SETTING_CHOICE, &g_set_video_mode},
    {"server_name", SETTING_TEXT, &g_set_server_name},
    {"server_name_hist", SETTING_HISTORY, nullptr},
    at_start("ground_detail", SETTING_NUMBER, &g_set_ground_detail),
    at_start("ground_texture_detail", SETTING_NUMBER, &g_set_ground_texture_detail),
    at_start("ground_texture_dim", SETTING_CHOICE, &g_set_ground_texture_dim),
    at_start("ground_mipmaps", SETTING_CHOICE, &g_set_ground_mipmaps),
    at_start("texture_compress", SETTING_CHOICE, &g_set_texture_compress),
    at_start("render_texture", SETTING_CHOICE, &g_set_render_texture),
    applies("use_shader", SETTING_CHOICE, &g_set_use_shader, settings_apply_shaders),
    at_start("roost_density", SETTING_NUMBER, &g_set_roost_density),
    feeds("lens_flare", SETTING_CHOICE, &g_set_lens_flare, &g_lens_flares),
    at_start("reflections", SETTING_CHOICE, &g_set_reflections),
    feeds("hide_rider", SETTING_CHOICE, &g_set_hide_rider, &g_hide_rider),
    feeds("rigid_camera", SETTING_CHOICE, &g_set_rigid_camera, &g_rigid_camera),
    // Read while drawing, and also taken over at start-up into the level-of-detail scale.
    feeds("model_detail", SETTING_NUMBER, &g_set_model_detail, &g_model_detail),
    at_start("model_texture_detail", SETTING_NUMBER, &g_set_model_texture_detail),
    feeds("fov", SETTING_NUMBER, &g_set_fov, &g_fov),
    feeds("first_person_height", SETTING_NUMBER, &g_set_first_person_height, &g_first_person_height),
    feeds("first_person_angle", SETTING_NUMBER, &g_set_first_person_angle, &g_first_person_angle),
    feeds("third_person_height", SETTING_NUMBER, &g_set_third_person_height, &g_third_person_height),
    feeds("third_person_distance", SETTING_NUMBER, &g_set_third_person_distance, &g_third_person_distance),
    {"volume", SETTING_NUMBER, &g_set_volume},
    {"playback_mode", SETTING_CHOICE, &g_set_playback_mode},
    feeds("billboard_optimize_lookahead", SETTING_INT, &g_billboard_optimize_lookahead, &g_billboard_lookahead),
    {"message_lines", SETTING_INT, &g_message_lines},
    {"throttle_key", SETTING_BINDING, &g_bind_throttle},
    {"front_brake_key", SETTING_BINDING, &g_bind_front_brake},
    {"rear_brake_key", SETTING_BINDING, &g_bind_rear_brake},
    {"left_key", SETTING_BINDING, &g_bind_left},
    {"right_key", SETTING_BINDING, &g_bind_right},
    {"clutch_key", SETTING_BINDING, &g_bind_clutch},
    {"upshift_key", SETTING_BINDING, &g_bind_upshift},
    {"downshift_key", SETTING_BINDING, &g_bind_downshift},
    {"dab_key", SETTING_BINDING, &g_bind_sit_dab},
    {"back_up_key", SETTING_BINDING, &g_bind_back_up},
    {"lean_forward_key", SETTING_BINDING, &g_bind_lean_forward},
    {"lean_backward_key", SETTING_BINDING, &g_bind_lean_backward},
    {"pause_key", SETTING_BINDING, &g_bind_pause},
    {"step_key", SETTING_BINDING, &g_bind_step},
    {"rewind_key", SETTING_BINDING, &g_bind_rewind},
    {"skip_key", SETTING_BINDING, &g_bind_skip},
    {"prev_key", SETTING_BINDING, &g_bind_prev_bike},
    {"next_key", SETTING_BINDING, &g_bind_next_bike},
    {"console_key", SETTING_BINDING, &g_bind_chat},
    {"screenshot_key", SETTING_BINDING, &g_bind_screenshot},
    // Read, never written.
    {"use_fbo", SETTING_USE_FBO, nullptr},
    {"ground_texture_distance", SETTING_IGNORED, nullptr},
};
const int32_t g_config_key_count = int32_t(sizeof g_config_keys / sizeof g_config_keys[0]);

static constexpr int32_t LINE_SIZE = 1024;
static_assert(SERVER_HISTORY_TEXT_MAX < int32_t(sizeof g_server_history[0]), "a history entry holds the longest text");

// The records' start values (settings_init keeps them once).
static SettingValue g_config_defaults[sizeof g_config_keys / sizeof g_config_keys[0]];
static int g_defaults_kept;

// "name%02d" with n in 0..count-1: n, else -1.
static int32_t numbered_key(const char *key, const char *name, int32_t count)
{
    const size_t n = strlen(name);
    if (strncmp(key, name, n) != 0)
        return -1;
    const char *d = key + n;
    if (!isdigit(static_cast<unsigned char>(d[0])) || !isdigit(static_cast<unsigned char>(d[1])) || d[2])
        return -1;
    const int32_t i = (d[0] - '0') * 10 + (d[1] - '0');
    return i < count ? i : -1;
}

static void parse_pair(const char *key, const char *value, int setup_only)
{
    if (setup_parse_key(key, value) || setup_only)
        return;
    for (const SettingKey &k : g_config_keys) {
        if (k.kind == SETTING_GATES || k.kind == SETTING_HISTORY || k.kind == SETTING_SETUP ||
            strcmp(k.key, key) != 0)
            continue;
        if (k.kind == SETTING_TRACK)
            g_config_track = str_pool_intern(value);
        else if (k.kind == SETTING_USE_FBO)
            ui_choice_set_by_name(&g_set_render_texture, strcmp(value, "No") == 0 ? "Hardware/Copy" : "Hardware/Direct");
        else if (k.kind != SETTING_IGNORED)
            setting_parse(&k, value);
        return;
    }
    int32_t i = numbered_key(key, "slot", 40);
    if (i >= 0) {
        ui_choice_set_by_name(&g_set_gates[i], value);
        return;
    }
    i = numbered_key(key, "server_name_hist", SERVER_HISTORY);
    if (i >= 0 && strlen(value) <= size_t(SERVER_HISTORY_TEXT_MAX))
        snprintf(g_server_history[i], sizeof g_server_history[i], "%s", value);
}

// Settings a bad file could make unusable are brought within safe bounds.
static void clamp_settings()
{
    g_xres = options_window_size(g_xres);
    g_yres = options_window_size(g_yres);
    g_message_lines = std::clamp(g_message_lines, 0, MESSAGE_LINES_MAX);
}

static void parse_line(char *line, int setup_only)
{
    char *eq = strchr(line, '=');
    if (!eq)
        return;
    *eq = 0;
    char *value = eq + 1;
    size_t n = strlen(value);
    while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == '\n'))
        value[--n] = 0;
    parse_pair(line, value, setup_only);
}

void config_parse_line(char *line)
{
    parse_line(line, 0);
    clamp_settings();
}

void config_read_stream(Stream *s, int setup_only)
{
    char line[LINE_SIZE];
    while (stream_gets(s, line, sizeof line)) {
        const size_t n = strlen(line);
        if (n == size_t(LINE_SIZE - 1) && line[n - 1] != '\n') {
            // Too long for the buffer: the rest of the line is dropped, so
            // its tail can never be read as a line of its own.
            for (int c; (c = stream_getc(s)) >= 0 && c != '\n';) {
            }
        }
        parse_line(line, setup_only);
    }
    if (!setup_only)
        clamp_settings();
}

void config_read()
{
    Stream *s = stream_open("@config", "rb");
    if (!s)
        return;
    config_read_stream(s, 0);
    stream_close(s);
}

int config_write()
{
    Stream *s = stream_open_replace("@config");
    if (!s)
        return 0;
    for (const SettingKey &k : g_config_keys) {
        switch (k.kind) {
        case SETTING_TRACK: {
            const char *track = race_chosen_track();
            stream_printf(s, "track=%s\n", track ? track : g_config_track);
            break;
        }
        case SETTING_GATES:
            for (int32_t i = 0; i < 40; i++) {
                const ChoiceControl &c = g_set_gates[i];
                stream_printf(s, "slot%02d=%s\n", int(i), c.current >= 0 && c.current < c.count ? c.options[c.current] : "");
            }
            break;
        case SETTING_SETUP: setup_write(s); break;
        case SETTING_HISTORY:
            for (int32_t i = 0; i < SERVER_HISTORY; i++)
                stream_printf(s, "server_name_hist%02d=%s\n", int(i), g_server_history[i]);
            break;
        case SETTING_USE_FBO:
        case SETTING_IGNORED: break;
        default: setting_write(s, &k); break;
        }
    }
    return stream_commit_replace(s);
}

// Axis ends closer than one step of the raw reading put no reading between
// off and full: such an axis is only a switch.
static constexpr float AXIS_SPAN_MIN = 1.0f / 32768;

// An axis end of "(lo,hi)": a finite float within the reading's -1..1,
// blanks before it allowed, and nothing else before end.
static int read_axis_end(const char *text, const char *end, float *out)
{
    while (text < end && (*text == ' ' || *text == '\t'))
        text++;
    if (text < end && *text == '+')
        text++;
    float v;
    const auto r = std::from_chars(text, end, v);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < -1.0f || v > 1.0f)
        return 0;
    *out = v;
    return 1;
}

int config_parse_binding(ControlBinding *b, const char *text)
{
    while (isspace(static_cast<unsigned char>(*text)))
        text++;
    const char *close = text[0] == '(' ? strchr(text, ')') : nullptr;
    const char *comma = close ? strchr(text, ',') : nullptr;
    float lo = 0, hi = 1;
    if (comma && comma < close) {
        // "(lo,hi)" + axis name. Ends that are no numbers, lie outside the
        // reading or are too close to tell apart leave the binding as it was.
        if (!read_axis_end(text + 1, comma, &lo) || !read_axis_end(comma + 1, close, &hi) ||
            !(std::fabs(hi - lo) >= AXIS_SPAN_MIN))
            return 0;
    }
    b->key_name = nullptr;
    b->key_code = 0;
    b->axis_name = nullptr;
    b->axis = nullptr;  // resolved again once the devices exist
    b->axis_start = lo;
    b->axis_end = hi;
    if (comma && comma < close)
        b->axis_name = str_pool_intern(close + 1);
    else
        b->key_name = str_pool_intern(strncmp(text, "(k)", 3) == 0 ? text + 3 : text);
    return 1;
}

void settings_init()
{
    if (g_defaults_kept)
        return;
    g_defaults_kept = 1;
    setting_snapshot(g_config_keys, g_config_key_count, g_config_defaults);
    setup_keep_defaults();
}

void settings_reset_defaults()
{
    settings_init();
    setting_restore(g_config_keys, g_config_key_count, g_config_defaults);
    for (int32_t i = 0; i < 40; i++)
        g_set_gates[i].current = settings_gate_default(i);
    for (char *h : g_server_history)
        h[0] = 0;
    g_config_track = "cedarcreek";
    setup_reset_defaults();
}
