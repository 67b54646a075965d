// The console's commands: HUD switches, the keyframe camera, the demo
// name, bike setups, the track information file, a few settings and
// sending a file to the race server. Every argument is checked before use:
// numbers must scan whole, be finite and lie in range; names must be plain
// leaf names, and files are written only through the replace helper.
#include "present/console_local.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "net/net.h"
#include "present/camera.h"
#include "present/console.h"
#include "present/hud.h"
#include "present/sound.h"
#include "riders/riders.h"
#include "state/program.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"
#include "ui/ui.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Carries out the console's slash commands, mostly by parsing the argument, changing a global and
// printing the outcome. Handlers share one signature so that the command table can hold them; a
// result of 1 puts the line into the history, even after a usage message, and 0 leaves it in the
// field for correction. Values that feed the settings are followed by settings_apply. The keyframe
// commands edit the list that the keyframe camera plays, and sending a file is prepared here by
// opening it and queueing a request to the server.
static constexpr int32_t BBOPT_MAX = 1024;       // sprites looked ahead when sorting billboards

// Returns a pointer into the same text, at its terminator if nothing but blanks is left.
static const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

// One whole integer at the start of text (blanks before it allowed) within
// [lo, hi]; 1 with *out set, else 0.
static int scan_int(const char *text, int32_t lo, int32_t hi, int32_t *out)
{
    char *end;
    errno = 0;
    // strtol reports a missing number by leaving end at text and an overflow through errno, which
    // must be cleared first because success does not reset it. The range is tested while v is
    // still a long, so the cast to int32_t cannot cut it. On failure *out is untouched.
    const long v = strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < lo || v > hi)
        return 0;
    *out = int32_t(v);
    return 1;
}

static void toggle(int32_t *flag, const char *what)
{
    *flag = !*flag;
    // Reads the flag after the flip, so the message names the new state.
    msg_printf(*flag ? "%.60s ON" : "%.60s OFF", what);
}

static const Rider *viewed_rider()
{
    return g_viewed_slot >= 0 && g_viewed_slot < MAX_RIDERS ? g_riders[g_viewed_slot] : nullptr;
}

// A setup name: blanks before it skipped, trailing white space removed.
static void setup_argument(const char *args, char *out, size_t size)
{
    // Blanks inside the name survive: "  my setup " becomes "my setup". The cast below is needed
    // because isspace is undefined for negative char values.
    snprintf(out, size, "%s", skip_blanks(args));
    size_t n = strlen(out);
    while (n > 0 && isspace(static_cast<unsigned char>(out[n - 1])))
        out[--n] = 0;
}

int console_save_track_info()
{
    // A result of 0 covers no loaded track, a folder name that is refused, and a file that cannot
    // be opened or committed.
    if (!race_track_loaded() || !g_track_dir)
        return 0;
    char path[1100];
    snprintf(path, sizeof path, "@%s.trackinfo", g_track_dir);
    // The folder may have come from a server or a demo: the file must stay
    // inside the per-user folder.
    if (!file_name_is_safe(path + 1))
        return 0;
    Stream *s = stream_open_replace(path);
    if (!s)
        return 0;
    const int32_t i = track_list_find(g_track_dir);
    // A RIPEMD-160 digest has 20 bytes: 40 hex digits and the terminator.
    char hash[41];
    rmd160_hex(g_track_digest, hash);
    stream_printf(s, "dir=%s\n", g_track_dir);
    // A track that is not in the list is written with its folder name as the long name.
    stream_printf(s, "longname=%s\n", i >= 0 && g_track_names ? g_track_names[i] : g_track_dir);
    stream_printf(s, "firstlap=%d\n", int(g_first_lap_gate_count));
    stream_printf(s, "normallap=%d\n", int(g_normal_lap_gate_count));
    stream_printf(s, "gatecount=%d\n", int(g_start_slot_count));
    stream_printf(s, "hash=%s\n", hash);
    // The outcome of the commit is the result, so a save that fails at the end is not announced as
    // done.
    return stream_commit_replace(s);
}

int console_cmd_savetrackinfo(const char *, const char *)
{
    if (console_save_track_info())
        msg_printf("Track info saved to %.100s.trackinfo", g_track_dir);
    return 1;
}

int console_cmd_renderstats(const char *, const char *)
{
    // Switches the display on and does not toggle it; repeating the command starts the maxima
    // afresh.
    g_draw_render_stats = 1;
    hud_reset_render_stat_maxima();
    return 1;
}

int console_cmd_togglespy(const char *, const char *)
{
    toggle(&g_spy, "Spy mode");
    return 1;
}

int console_cmd_bbopt(const char *args, const char *)
{
    int32_t v;
    // Without a valid number the setting stays, and the message below simply reports the current
    // value.
    if (scan_int(args, 0, BBOPT_MAX, &v)) {
        g_billboard_optimize_lookahead = v;
        settings_apply();
    }
    msg_printf("Billboard optimization window is now %d", int(g_billboard_optimize_lookahead));
    return 1;
}

int console_cmd_pipe(const char *args, const char *)
{
    // Also guards the index into g_engine_sounds further down; a slot out of range gives null
    // here.
    const Rider *r = viewed_rider();
    if (!r)
        return 0;
    const char *cls = rider_get_bike_class(r);
    // strcmp must not be given null, so an unknown class counts as not four-stroke.
    const bool four_stroke = cls && (strcmp(cls, "250f") == 0 || strcmp(cls, "450f") == 0);
    float length = four_stroke ? 5.0f : 1.75f, spread = four_stroke ? 0.91820717f : 0.3f;
    float gain = four_stroke ? -0.85f : -0.75f;
    int first = 0, last = 15;
    float l = length, s = spread, g = gain;
    int f = first, t = last;
    // sscanf fills the values from the left and leaves the others at their defaults. On a 450f
    // "pipe 6" sets the length to 6 and keeps spread 0.91820717, gain -0.85 and the range 0 to 15;
    // "pipe" alone restores all the defaults.
    const int n = sscanf(args, "%f %f %f %d %d", &l, &s, &g, &f, &t);
    if (n >= 1 && !(std::isfinite(l) && std::isfinite(s) && std::isfinite(g) && l >= 0 && s >= 0)) {
        msg_print("Usage: pipe <length> <spread> <gain> <first> <last>");
        return 1;
    }
    length = l, spread = s, gain = g, first = f, last = t;
    sound_set_pipe(&g_engine_sounds[g_viewed_slot].profile, length, spread, gain, first, last);
    msg_print("Pipe updated");
    return 1;
}

int console_cmd_namedemo(const char *args, const char *)
{
    if (g_time_trial || !g_demo_out) {
        msg_print("Not currently recording a demo");
        return 1;
    }
    // The name ends at the first blank; later words are ignored.
    const char *p = skip_blanks(args);
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t')
        n++;
    // Reserves 8 bytes, 7 for ".rvdemo" and one for the terminator. The test comes before memcpy
    // because name has the same size as the target.
    if (n + 8 > sizeof g_demo_save_name) {
        msg_print("Name too long");
        return 1;
    }
    char name[sizeof g_demo_save_name];
    memcpy(name, p, n);
    name[n] = 0;
    // The recording is moved to "@demos/" + this name: a plain leaf name only.
    if (!setup_name_is_safe(name)) {
        msg_print("Demo names may only hold letters, digits, '_', '-' and '.'");
        return 1;
    }
    // Avoids a doubled ending: "run1" becomes "run1.rvdemo", while "run1.rvdemo" stays as typed.
    const bool has_ext = n >= 7 && strcmp(name + n - 7, ".rvdemo") == 0;
    snprintf(g_demo_save_name, sizeof g_demo_save_name, "%s%s", name, has_ext ? "" : ".rvdemo");
    msg_print("Demo name updated");
    return 1;
}

int console_cmd_camangle(const char *args, const char *)
{
    if (!viewed_rider())
        return 0;
    float yaw, pitch;
    // Both angles are required, in degrees. A yaw of 90 is stored as about 1.5708 radians, which
    // faces +x in the free camera's flight.
    if (sscanf(args, "%f %f", &yaw, &pitch) == 2 && std::isfinite(yaw) && std::isfinite(pitch)) {
        TrackCamera *c = camera_free();
        c->view_state[0] = float(yaw * 0.017453292519943295);
        c->view_state[1] = float(pitch * 0.017453292519943295);
        c->view_state[2] = c->view_state[3] = 0;
        msg_print("Camera aimed");
    } else {
        msg_print("Usage: camangle <yaw> <pitch>");
    }
    return 1;
}

int console_cmd_fov(const char *args, const char *)
{
    if (ui_number_parse(&g_set_fov, args)) {
        settings_apply();  // the projection of the next frame takes it
        msg_print("fov set");
    } else {
        msg_print("Usage: fov <degrees>");
    }
    return 1;
}

int console_cmd_fpshist(const char *, const char *)
{
    char line[MSG_LINE_SIZE] = "";
    size_t used = 0;
    for (int32_t k = 0; k < FRAME_TIME_BUCKETS; k++) {
        // Labels halve from bucket to bucket: 128, 64, 32 and so on.
        const int w = snprintf(line + used, sizeof line - used, "%d=%d ", 128 >> k, int(g_frame_time_histogram[k]));
        // snprintf returns the length it wanted, which may exceed the space left. The clamp keeps
        // used inside the line, so the size passed next time never drops below 1.
        used = std::min(sizeof line - 1, used + size_t(std::max(w, 0)));
        // Printing empties the bucket, so the next call covers just the frames since this one.
        g_frame_time_histogram[k] = 0;
    }
    msg_print(line);
    return 1;
}

int console_cmd_forcereload(const char *, const char *)
{
    // Only sets a flag; nothing is reloaded at this point.
    g_force_track_reload = 1;
    msg_print("Track will be reloaded on next restart");
    return 1;
}

int console_cmd_readsetup(const char *args, const char *)
{
    char name[1024 - 8];
    setup_argument(args, name, sizeof name);
    if (setup_load_file(name))
        msg_print("Setup updated");
    else
        msg_print("Error reading setup");
    g_rider_info_dirty = 1;
    const int32_t v = g_viewed_slot;
    // Only a local rider in view gets the setup applied; remote riders and empty slots are left
    // alone.
    if (v >= 0 && v < MAX_RIDERS && g_riders[v] && g_rider_slot_kind[v] == SLOT_LOCAL)
        setup_apply(g_riders[v]);
    return 1;
}

int console_cmd_writesetup(const char *args, const char *)
{
    char name[1024 - 8];
    setup_argument(args, name, sizeof name);
    if (setup_save_file(name))
        msg_print("Setup written");
    return 1;
}

int console_cmd_addkey(const char *, const char *)
{
    // Whether a key was added is judged by the list having grown.
    const int32_t before = g_keyframes.count;
    console_add_keyframe();
    msg_print(g_keyframes.count > before ? "Keyframe added" : "Keyframe list full");
    return 1;
}

int console_cmd_deletekey(const char *, const char *)
{
    console_delete_keyframe();
    msg_print("Keyframe deleted");
    return 1;
}

int console_cmd_clearkeys(const char *, const char *)
{
    keyframe_clear();
    msg_print("Keyframes cleared");
    return 1;
}

int console_cmd_listkeys(const char *, const char *)
{
    for (int32_t i = 0; i < g_keyframes.count; i++) {
        const CameraKeyframe &k = *static_cast<const CameraKeyframe *>(grow_array_at(&g_keyframes, i));
        // Keys store their moment in ticks; it is printed in seconds.
        msg_printf("pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f", k.position[0],
                   k.position[1], k.position[2], k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3],
                   k.tick * TICK_DT);
    }
    return 1;
}

int console_cmd_togglekeycam(const char *, const char *)
{
    // Takes effect in render_trackside_view, which still shows its usual camera while no keyframe
    // pose is available.
    toggle(&g_keycam_mode, "Keycam mode");
    return 1;
}

int console_cmd_togglefps(const char *, const char *)
{
    toggle(&g_draw_fps, "FPS display");
    return 1;
}

int console_cmd_toggletime(const char *, const char *)
{
    toggle(&g_draw_time, "Time display");
    return 1;
}

int console_cmd_toggleping(const char *, const char *)
{
    toggle(&g_draw_ping, "Ping display");
    return 1;
}

void console_send_file(const char *line)
{
    // Expects the command word in front and steps over it: "sendfile notes.txt" leaves
    // "notes.txt".
    const char *p = skip_blanks(line);
    while (*p && !isspace(static_cast<unsigned char>(*p)))
        p++;
    const char *name = skip_blanks(p);
    // Refusing '/' keeps the path directly inside the outgoing folder. Blanks are refused too, so
    // a space after the name fails the whole command.
    for (const char *c = name; *c; c++)
        if (!isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '.') {
            msg_print("Filename may only contain alphanumeric characters, '_' or '.'");
            return;
        }
    // "", "." and ".." pass the character rule but name no file in the folder.
    if (!name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        msg_print("Filename may only contain alphanumeric characters, '_' or '.'");
        return;
    }
    const size_t n = strlen(name);
    // The closing text must hold the whole name as well.
    if (std::max(strlen("@outgoing/"), strlen("namefile ")) + n + 1 > std::min<size_t>(1024, sizeof g_send_file_text)) {
        msg_print("Filename too long");
        return;
    }
    // Comes after the name checks, so a mistyped name does not interrupt a transfer already
    // running.
    if (g_send_file) {
        stream_close(g_send_file);
        g_send_file = nullptr;
        msg_print("Stopping previous transfer");
    }
    char path[1024];
    snprintf(path, sizeof path, "@outgoing/%s", name);
    g_send_file = stream_open(path, "rb");
    struct stat st;
    FILE *f = g_send_file ? stream_file(g_send_file) : nullptr;
    // Asks about the open file rather than the path, so the answer concerns the very file that
    // would be read.
    if (g_send_file && f && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
        stream_close(g_send_file);  // a folder opens but is no file to send
        g_send_file = nullptr;
    }
    if (!g_send_file) {
        msg_print("Can't open file");
        g_send_file_text[0] = 0;
        return;
    }
    snprintf(g_send_file_text, sizeof g_send_file_text, "namefile %s", name);
    if (g_net_socket == UDP_NO_SOCKET) {
        msg_print("Not connected to server");
        return;
    }
    static const char request[] = "sendfile";
    // The length leaves out the terminating zero. This queues the request alone, not the contents
    // of the file.
    client_queue_reliable(RMSG_COMMAND, request, int32_t(sizeof request - 1));
    msg_print("Sending file");
}

int console_cmd_sendfile(const char *, const char *line)
{
    // Passes the whole line and not args, because console_send_file skips the command word itself.
    console_send_file(line);
    return 1;
}

int console_cmd_listfiles(const char *args, const char *)
{
    const char *filter = skip_blanks(args);
    char text[1024];
    for (int32_t i = 0; file_index_entry_text(i, text, sizeof text); i++)
        if (!*filter || strcasestr(text, filter))
            msg_print(text);
    return 1;
}

int console_cmd_messagelines(const char *args, const char *)
{
    int32_t v;
    // Zero is accepted. A missing or bad number changes nothing, and the current limit is printed.
    if (scan_int(args, 0, MESSAGE_LINES_MAX, &v)) {
        g_message_lines = v;
        settings_apply();
    }
    msg_printf("Maximum showing messages is now %d", int(g_message_lines));
    return 1;
}
