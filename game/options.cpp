// The start-up command line: options beginning with "--" (a value in the
// next argument or after '='), "--" to end the options, and at most one
// plain argument, the demo to play. Options are read after the
// configuration, so they override it.
#include "game/settings.h"

#include "files/files.h"
#include "loam/loam.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t g_fugly;
float g_detail_distance_near = 70.0f;
float g_detail_distance_far = 75.0f;
float g_fake_lag;
int32_t g_fake_loss;
int32_t g_rotate_lineup;
int32_t g_xres = 640, g_yres = 480;
int32_t g_draw_fps, g_draw_time, g_draw_ping = 1, g_draw_render_stats;
int32_t g_accurate_skip;
int32_t g_print_orientation;
const char *g_server_address;
const char *g_server_password;
const char *g_demo_file_name;

int config_match_option(OptionCursor *c, const char *name, const char **value)
{
    if (c->ended || c->left <= 0)
        return 0;
    const char *arg = c->next[0];
    if (value && strcmp(arg, "--") == 0) {
        c->ended = 1;
        c->next++, c->left--;
        return 0;
    }
    const size_t n = strlen(name);
    if (arg[0] != '-' || arg[1] != '-' || strncmp(arg + 2, name, n) != 0)
        return 0;
    const char *rest = arg + 2 + n;
    if (!value) {
        if (*rest)
            return 0;
        c->next++, c->left--;
        return 1;
    }
    if (*rest == '=') {
        *value = rest + 1;
        c->next++, c->left--;
        return 1;
    }
    if (*rest)
        return 0;
    c->next++, c->left--;
    *value = nullptr;
    if (c->left > 0) {
        *value = c->next[0];
        c->next++, c->left--;
    }
    return 1;
}

int32_t options_window_size(int32_t pixels) { return std::clamp(pixels, WINDOW_SIZE_MIN, WINDOW_SIZE_MAX); }

namespace {

int bad_arg(const char *option)
{
    fprintf(stderr, "Bad arg for --%s\n", option);
    return 0;
}

// "%d" and "%f" values: 1 when one number reads; a missing value (the
// option came last) reads nothing. As in the configuration, a number too
// large for its type, "nan" and "inf" are no numbers.
int read_int(const char *v, int32_t *out) { return v && str_scan_int32(v, out, nullptr) == 1; }
int read_float(const char *v, float *out)
{
    float x;
    if (!v || sscanf(v, "%f", &x) != 1 || !std::isfinite(x))
        return 0;
    *out = x;
    return 1;
}
// atoi values: a missing value leaves the setting, text that is no number
// reads 0, and a number that does not fit leaves the setting too.
void read_atoi(const char *v, int32_t *out)
{
    int32_t n = 0;
    if (v && str_scan_int32(v, &n, nullptr) >= 0)
        *out = n;
}

// The HUD's display options take a number ("--draw-fps 0" switches the
// line off again over the configuration's "draw_fps=1"), but written alone,
// last or before another option, they switch it on: a plain "--draw-fps"
// otherwise took the next option for its value (atoi gives 0, and that
// option was lost) or, last, no value at all, and so showed nothing.
bool display_flag(OptionCursor *c, const char *name, int32_t *out)
{
    const char *arg = c->left > 0 ? c->next[0] : nullptr;
    if (arg && strncmp(arg, "--", 2) == 0 && strcmp(arg + 2, name) == 0 &&
        (c->left == 1 || strncmp(c->next[1], "--", 2) == 0)) {
        c->next++, c->left--;
        *out = 1;
        return true;
    }
    const char *v = nullptr;
    if (!config_match_option(c, name, &v))
        return false;
    read_atoi(v, out);
    return true;
}

// One option at the cursor: 1 when taken (or ended by "--"), 0 when none
// matches, -1 after an error line.
int take_option(OptionCursor *c, StartOptions *o)
{
    const char *v = nullptr;
    int32_t n;
    float x;
    auto m = [&](const char *name) { return config_match_option(c, name, nullptr); };
    auto mv = [&](const char *name) { return config_match_option(c, name, &v); };
    // The first value option that meets "--" ends the options (and takes
    // it); every later match then fails, and the last line says so.
    if (c->ended)
        return 0;
    if (m("fugly")) g_fugly = 1;
    else if (m("nosound")) o->nosound = 1;
    else if (m("novertexarrays")) g_no_vertex_arrays = 1;
    else if (m("learn")) g_learn_lines = 1;
    else if (m("nolearn")) g_learn_lines = 0;
    else if (m("nommx")) {
        if (g_have_mmx)
            loam_log("Ignoring MMX\n");
        g_have_mmx = 0;
    } else if (m("debug")) g_debug_level = 1;
    else if (m("super-debug")) g_debug_level = 2;
    else if (m("practice")) g_practice = 1;
    else if (m("warp")) o->warp = 1;
    else if (mv("texture-detail")) {
        if (!read_int(v, &n))
            return bad_arg("texture-detail") - 1;
        g_texture_detail = g_ground_texture_detail = std::clamp(n, 0, 4);
    } else if (mv("ground-texture-detail")) {
        if (!read_int(v, &n))
            return bad_arg("ground-texture-detail") - 1;
        g_ground_texture_detail = std::clamp(n, 0, 4);
    } else if (mv("roostfrequency")) {
        if (!read_int(v, &n))
            return bad_arg("roostfrequency") - 1;
        g_roost_frequency = std::clamp(n, 0, 1000);
    } else if (mv("erode")) {
        if (!read_float(v, &x))
            return bad_arg("erode") - 1;
        g_erode_level = std::clamp(x, 0.0f, 100.0f);
    } else if (mv("detail")) {
        if (!read_float(v, &x))
            return bad_arg("detail") - 1;
        g_terrain_detail = x;
    } else if (mv("max-detail-distance")) {
        if (!read_float(v, &x))
            return bad_arg("max-detail-distance") - 1;
        g_detail_distance_near = x;
        g_detail_distance_far = x + 5;
    } else if (mv("lod-scale")) {
        if (!read_float(v, &x))
            return bad_arg("lod-scale") - 1;
        g_lod_scale = std::clamp(x, 0.000001f, 1000000.0f);
    } else if (mv("lod-bias")) {
        if (!read_float(v, &x))
            return bad_arg("lod-bias") - 1;
        g_lod_bias = x;
    } else if (mv("lock-fps")) {
        if (!read_float(v, &x))
            return bad_arg("lock-fps") - 1;
        o->lock_fps = x;
    } else if (mv("fake-lag")) {
        if (!read_float(v, &x))
            return bad_arg("fake-lag") - 1;
        g_fake_lag = std::clamp(x * 0.001f, 0.0f, 1.0f);
    } else if (mv("fake-loss")) {
        if (!read_int(v, &n))
            return bad_arg("fake-loss") - 1;
        g_fake_loss = std::clamp(n, 0, 100);
    } else if (mv("record-audio")) {
        if (v)
            o->record_audio = v;
    } else if (m("record-video")) o->record_video = 1;
    else if (mv("rotate-lineup")) read_int(v, &g_rotate_lineup);
    else if (m("editor")) g_editor_enabled = 1;
    else if (m("hidden-pause")) o->hidden_pause = 1;
    else if (m("hidden-hud")) o->hidden_hud = 1;
    else if (mv("bikes")) fprintf(stderr, "--bikes doesn't do anything anymore\n");
    else if (mv("width")) {
        if (read_int(v, &n))
            g_xres = options_window_size(n);
    } else if (mv("height")) {
        if (read_int(v, &n))
            g_yres = options_window_size(n);
    } else if (mv("depth")) read_atoi(v, &o->colour_bits);
    else if (mv("zdepth")) read_atoi(v, &o->depth_bits);
    else if (display_flag(c, "draw-fps", &g_draw_fps)) {
    } else if (display_flag(c, "draw-time", &g_draw_time)) {
    } else if (display_flag(c, "draw-ping", &g_draw_ping)) {
    } else if (display_flag(c, "draw-render-stats", &g_draw_render_stats)) {
    }
    else if (m("accurate-skip")) g_accurate_skip = 1;
    else if (mv("track")) {
        if (v)
            g_track_dir = v;
    } else if (mv("connect")) {
        if (v)
            g_server_address = strncmp(v, "rutvane:", 8) == 0 ? v + 8 : v;
    } else if (mv("password")) {
        if (v)
            g_server_password = v;
    } else if (mv("chase-center")) {
        float p[3];
        if (!v || sscanf(v, "%f,%f,%f", &p[0], &p[1], &p[2]) != 3 || !std::isfinite(p[0]) ||
            !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return bad_arg("chase-center") - 1;
        memcpy(o->chase_center, p, sizeof p);
        o->chase_center_set = 1;
    } else if (m("open-home")) o->open_home = 1;
    else if (m("glfinish")) o->glfinish = 1;
    else if (m("print-orientation")) g_print_orientation = 1;
    else return c->ended ? 1 : 0;
    return 1;
}

}  // namespace

int options_parse(int argc, char **argv, StartOptions *o)
{
    *o = StartOptions{};
    OptionCursor c = {argc - 1, argv + 1, 0};
    while (c.left > 0) {
        const int got = take_option(&c, o);
        if (got < 0)
            return 0;
        if (o->open_home)
            return 1;
        if (got)
            continue;
        const char *arg = c.next[0];
        if (arg[0] == '-' && !c.ended) {
            fprintf(stderr, "bad option '%s'\n", arg);
            return 0;
        }
        if (g_demo_file_name) {
            fprintf(stderr, "Too many files!\n");
            return 0;
        }
        g_demo_file_name = arg;
        c.next++, c.left--;
    }
    return 1;
}
