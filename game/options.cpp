// The start-up command line: options beginning with "--" (a value in the
// next argument or after '='), "--" to end the options, and at most one
// plain argument, the demo to play. Options are read after the
// configuration, so they override it.
#include "game/settings.h"

#include "files/files.h"
#include "loam/loam.h"
#include "riders/riders.h"
#include "state/graphics.h"
#include "state/physics.h"
#include "state/program.h"
#include "state/track.h"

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

static int bad_arg(const char *option)
{
    fprintf(stderr, "Bad arg for --%s\n", option);
    return 0;
}

// "%d" and "%f" values: 1 when one number reads; a missing value (the
// option came last) reads nothing. As in the configuration, a number too
// large for its type, "nan" and "inf" are no numbers.
static int read_int(const char *v, int32_t *out) { return v && str_scan_int32(v, out, nullptr) == 1; }
static int read_float(const char *v, float *out)
{
    float x;
    if (!v || sscanf(v, "%f", &x) != 1 || !std::isfinite(x))
        return 0;
    *out = x;
    return 1;
}
// How an option reads its value, and when its row's action runs.
enum OptionArg : int32_t {
    OPTION_SWITCH,     // no value: "--name" exactly
    OPTION_INT,        // "%d"; unreadable: the "Bad arg" line
    OPTION_INT_QUIET,  // "%d"; unreadable: nothing happens
    OPTION_FLOAT,      // "%f"; unreadable: the "Bad arg" line
    OPTION_ATOI,       // atoi (no number reads 0); missing, or too large: nothing happens
    OPTION_TEXT,       // any text; missing: nothing happens
    OPTION_ANY,        // a value is taken and the action always runs
    OPTION_DISPLAY,    // atoi, or alone (last or before an option) 1
    OPTION_POINT,      // "%f,%f,%f"; unreadable: the "Bad arg" line
};

// The value as the row's kind read it.
struct OptionValue {
    const char *text;
    int32_t n;
    float x;
    float point[3];
};

// One command-line option: its name without the dashes, how its value
// reads, what it does, and its line in "--help" (value, then the text).
struct OptionRow {
    const char *name;
    OptionArg arg;
    void (*apply)(const OptionValue *v, StartOptions *o);
    const char *value;
    const char *help;
};

using V = const OptionValue *;
using O = StartOptions *;

// In the order they are tried.
static constexpr OptionRow OPTION_ROWS[] = {
    {"fugly", OPTION_SWITCH, [](V, O) { g_fugly = 1; }, "", "no sky box"},
    {"nosound", OPTION_SWITCH, [](V, O o) { o->nosound = 1; }, "", "open no audio"},
    {"novertexarrays", OPTION_SWITCH, [](V, O) { g_no_vertex_arrays = 1; }, "", "draw without vertex arrays"},
    {"learn", OPTION_SWITCH, [](V, O) { g_learn_lines = 1; }, "", "the robots save the lines they learn"},
    {"nolearn", OPTION_SWITCH, [](V, O) { g_learn_lines = 0; }, "", "the robots save no lines"},
    {"nommx", OPTION_SWITCH,
     [](V, O) {
         if (g_have_mmx)
             loam_log("Ignoring MMX\n");
         g_have_mmx = 0;
     },
     "", "use no MMX code"},
    {"debug", OPTION_SWITCH, [](V, O) { g_debug_level = 1; }, "", "debugging output"},
    {"super-debug", OPTION_SWITCH, [](V, O) { g_debug_level = 2; }, "", "more debugging output"},
    {"practice", OPTION_SWITCH, [](V, O) { g_practice = 1; }, "", "the robots ride as testers"},
    {"warp", OPTION_SWITCH, [](V, O o) { o->warp = 1; }, "", "run offline races as fast as they go"},
    {"texture-detail", OPTION_INT,
     [](V v, O) { g_texture_detail = g_ground_texture_detail = std::clamp(v->n, 0, 4); }, "N",
     "texture detail 0..4, the ground's too"},
    {"ground-texture-detail", OPTION_INT, [](V v, O) { g_ground_texture_detail = std::clamp(v->n, 0, 4); }, "N",
     "ground texture detail 0..4"},
    {"roostfrequency", OPTION_INT, [](V v, O) { g_roost_frequency = std::clamp(v->n, 0, 1000); }, "N",
     "roost frequency 0..1000"},
    {"erode", OPTION_FLOAT, [](V v, O) { g_erode_level = std::clamp(v->x, 0.0f, 100.0f); }, "X",
     "terrain erosion 0..100"},
    {"detail", OPTION_FLOAT, [](V v, O) { g_terrain_detail = v->x; }, "X", "terrain detail"},
    {"max-detail-distance", OPTION_FLOAT,
     [](V v, O) {
         g_detail_distance_near = v->x;
         g_detail_distance_far = v->x + 5;
     },
     "X", "farthest distance of full terrain detail"},
    {"lod-scale", OPTION_FLOAT, [](V v, O) { g_lod_scale = std::clamp(v->x, 0.000001f, 1000000.0f); }, "X",
     "level-of-detail scale"},
    {"lod-bias", OPTION_FLOAT, [](V v, O) { g_lod_bias = v->x; }, "X", "level-of-detail bias"},
    {"lock-fps", OPTION_FLOAT, [](V v, O o) { o->lock_fps = v->x; }, "X", "frames per second offline"},
    {"fake-lag", OPTION_FLOAT, [](V v, O) { g_fake_lag = std::clamp(v->x * 0.001f, 0.0f, 1.0f); }, "MS",
     "network lag to add, milliseconds"},
    {"fake-loss", OPTION_INT, [](V v, O) { g_fake_loss = std::clamp(v->n, 0, 100); }, "N",
     "network packets to drop, percent"},
    {"record-audio", OPTION_TEXT, [](V v, O o) { o->record_audio = v->text; }, "FILE",
     "write the mixed sound to this file"},
    {"record-video", OPTION_SWITCH, [](V, O o) { o->record_video = 1; }, "",
     "write every frame to standard output"},
    {"rotate-lineup", OPTION_INT_QUIET, [](V v, O) { g_rotate_lineup = v->n; }, "N", "turn the starting lineup"},
    {"editor", OPTION_SWITCH, [](V, O) { g_editor_enabled = 1; }, "", "enable the track editor"},
    {"hidden-pause", OPTION_SWITCH, [](V, O o) { o->hidden_pause = 1; }, "", "draw no \"Paused\""},
    {"hidden-hud", OPTION_SWITCH, [](V, O o) { o->hidden_hud = 1; }, "", "draw no HUD"},
    {"bikes", OPTION_ANY, [](V, O) { fprintf(stderr, "--bikes doesn't do anything anymore\n"); }, "N",
     "no longer used"},
    {"width", OPTION_INT_QUIET, [](V v, O) { g_xres = options_window_size(v->n); }, "N", "window width"},
    {"height", OPTION_INT_QUIET, [](V v, O) { g_yres = options_window_size(v->n); }, "N", "window height"},
    {"depth", OPTION_ATOI, [](V v, O o) { o->colour_bits = v->n; }, "BITS", "colour depth of the window"},
    {"zdepth", OPTION_ATOI, [](V v, O o) { o->depth_bits = v->n; }, "BITS", "depth-buffer bits"},
    {"draw-fps", OPTION_DISPLAY, [](V v, O) { g_draw_fps = v->n; }, "[0|1]", "show frames per second"},
    {"draw-time", OPTION_DISPLAY, [](V v, O) { g_draw_time = v->n; }, "[0|1]", "show the time"},
    {"draw-ping", OPTION_DISPLAY, [](V v, O) { g_draw_ping = v->n; }, "[0|1]", "show the ping"},
    {"draw-render-stats", OPTION_DISPLAY, [](V v, O) { g_draw_render_stats = v->n; }, "[0|1]",
     "show drawing statistics"},
    {"accurate-skip", OPTION_SWITCH, [](V, O) { g_accurate_skip = 1; }, "", "demo skips run every tick"},
    {"track", OPTION_TEXT, [](V v, O) { g_track_dir = v->text; }, "FOLDER", "start on this track"},
    {"connect", OPTION_TEXT,
     [](V v, O) { g_server_address = strncmp(v->text, "rutvane:", 8) == 0 ? v->text + 8 : v->text; }, "ADDRESS",
     "join the race server at this address"},
    {"password", OPTION_TEXT, [](V v, O) { g_server_password = v->text; }, "TEXT", "the race server's password"},
    {"chase-center", OPTION_POINT,
     [](V v, O o) {
         memcpy(o->chase_center, v->point, sizeof v->point);
         o->chase_center_set = 1;
     },
     "X,Y,Z", "the chase camera's look-at point"},
    {"open-home", OPTION_SWITCH, [](V, O o) { o->open_home = 1; }, "", "open the per-user folder and end"},
    {"glfinish", OPTION_SWITCH, [](V, O o) { o->glfinish = 1; }, "", "finish drawing before every swap"},
    {"print-orientation", OPTION_SWITCH, [](V, O) { g_print_orientation = 1; }, "",
     "print the first-person camera's pose each frame"},
    {"help", OPTION_SWITCH, [](V, O o) { o->help = 1; }, "", "print these lines and end"},
};

// The HUD's display options take a number ("--draw-fps 0" switches the
// line off again over the configuration's "draw_fps=1"), but written alone,
// last or before another option, they switch it on: a plain "--draw-fps"
// otherwise took the next option for its value (atoi gives 0, and that
// option was lost) or, last, no value at all, and so showed nothing.
static int display_alone(OptionCursor *c, const char *name)
{
    const char *arg = c->left > 0 ? c->next[0] : nullptr;
    if (!arg || strncmp(arg, "--", 2) != 0 || strcmp(arg + 2, name) != 0 ||
        (c->left > 1 && strncmp(c->next[1], "--", 2) != 0))
        return 0;
    c->next++, c->left--;
    return 1;
}

static int read_point(const char *v, float p[3])
{
    return v && sscanf(v, "%f,%f,%f", &p[0], &p[1], &p[2]) == 3 && std::isfinite(p[0]) && std::isfinite(p[1]) &&
           std::isfinite(p[2]);
}

// The value of a matched row by its kind: 1 to apply, 0 to leave the
// setting, -1 for the "Bad arg" line.
static int read_value(const OptionRow *r, const char *text, OptionValue *v)
{
    v->text = text;
    switch (r->arg) {
    case OPTION_SWITCH:
    case OPTION_ANY: return 1;
    case OPTION_INT: return read_int(text, &v->n) ? 1 : -1;
    case OPTION_INT_QUIET: return read_int(text, &v->n);
    case OPTION_FLOAT: return read_float(text, &v->x) ? 1 : -1;
    case OPTION_ATOI:
    case OPTION_DISPLAY: return text && str_scan_int32(text, &v->n, nullptr) >= 0;
    case OPTION_TEXT: return text != nullptr;
    case OPTION_POINT: return read_point(text, v->point) ? 1 : -1;
    }
    return 0;
}

// The row whose option is at the cursor, taken with its value (*text;
// *alone for a display option written alone); null when none matches or
// "--" ended the options.
static const OptionRow *match_row(OptionCursor *c, const char **text, int *alone)
{
    *text = nullptr;
    *alone = 0;
    for (const OptionRow &r : OPTION_ROWS) {
        if (r.arg == OPTION_DISPLAY && display_alone(c, r.name)) {
            *alone = 1;
            return &r;
        }
        if (config_match_option(c, r.name, r.arg == OPTION_SWITCH ? nullptr : text))
            return &r;
        if (c->ended)
            return nullptr;
    }
    return nullptr;
}

// One option at the cursor: 1 when taken (or ended by "--"), 0 when none
// matches, -1 after an error line. The first value option that meets "--"
// ends the options (and takes it).
static int take_option(OptionCursor *c, StartOptions *o)
{
    if (c->ended)
        return 0;
    const char *text;
    int alone;
    const OptionRow *r = match_row(c, &text, &alone);
    if (!r)
        return c->ended ? 1 : 0;
    OptionValue v = {};
    v.n = alone;
    const int got = alone ? 1 : read_value(r, text, &v);
    if (got < 0)
        return bad_arg(r->name) - 1;
    if (got)
        r->apply(&v, o);
    return 1;
}

int options_parse(int argc, char **argv, StartOptions *o)
{
    *o = StartOptions{};
    OptionCursor c = {argc - 1, argv + 1, 0};
    while (c.left > 0) {
        const int got = take_option(&c, o);
        if (got < 0)
            return 0;
        if (o->open_home || o->help)
            return 1;
        if (got)
            continue;
        const char *arg = c.next[0];
        if (arg[0] == '-' && !c.ended) {
            fprintf(stderr, "bad option '%s'\n", arg);
            o->unknown_option = 1;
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

void options_print_help(FILE *out)
{
    fprintf(out, "Usage: rutvane [options] [demo]\n");
    for (const OptionRow &r : OPTION_ROWS) {
        char left[48];
        snprintf(left, sizeof left, "--%s%s%s", r.name, *r.value ? " " : "", r.value);
        fprintf(out, "  %-32s %s\n", left, r.help);
    }
}

int options_help_asked(int argc, char **argv)
{
    OptionCursor c = {argc - 1, argv + 1, 0};
    while (c.left > 0 && !c.ended) {
        const char *text;
        int alone;
        const OptionRow *r = match_row(&c, &text, &alone);
        if (r && strcmp(r->name, "help") == 0)
            return 1;
        if (!r && !c.ended)
            c.next++, c.left--;  // a file name, or an option the parse will refuse
    }
    return 0;
}
