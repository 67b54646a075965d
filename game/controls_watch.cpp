// Assigning a binding by watching: the next key press, or the first axis
// moved beyond half its travel, becomes the binding.
#include "game/settings.h"

#include "files/files.h"
#include "loam/loam.h"
#include "state/program.h"

#include <cmath>
#include <cstdlib>
#include <vector>

ControlBinding *g_axis_watch;

static std::vector<LoamAxis *> g_axis_watch_axes;         // open, parallel to the names
static std::vector<const char *> g_axis_watch_names;
static int32_t g_watch_esc;                               // the "esc" key's code
static constexpr int32_t WATCH_OFF_CENTRE = 16384;        // raw reading of an axis not at rest

void controls_watch_end()
{
    g_axis_watch = nullptr;
    for (LoamAxis *a : g_axis_watch_axes)
        loam_axis_close(a);
    g_axis_watch_axes.clear();
    g_axis_watch_names.clear();
    if (g_debug_level)
        loam_log("Done watching pots\n");
}

void controls_watch_start(LoamWindow *window, ControlBinding *binding)
{
    if (g_axis_watch)
        controls_watch_end();
    g_axis_watch = binding;
    g_watch_esc = 0;
    loam_input_code_from_name(window, &g_watch_esc, "esc");
    loam_window_enable_buttons(window);  // any device's button may be the one
    const char *const *names = window ? loam_window_axis_names(window) : nullptr;
    if (g_debug_level)
        loam_log("Watching pots\n");
    for (int32_t i = 0; names && names[i]; i++) {
        LoamAxis *a = loam_axis_open(window, names[i]);
        // An axis resting past half way (a pedal held down, a stick with
        // its throttle up) would bind at once: it is left out of this watch.
        if (a && std::abs(loam_axis_read(a)) > WATCH_OFF_CENTRE) {
            if (g_debug_level)
                loam_log("\t%s Ignored (not centered)\n", names[i]);
            loam_axis_close(a);
            continue;
        }
        if (g_debug_level)
            loam_log("\t%s %s\n", names[i], a ? "Ok" : "Failed");
        if (!a)
            continue;
        g_axis_watch_axes.push_back(a);
        g_axis_watch_names.push_back(str_pool_intern(names[i]));  // outlives the window
    }
}

int controls_watch_press(LoamWindow *window, int32_t code)
{
    ControlBinding *b = g_axis_watch;
    if (!b)
        return 0;
    if (g_watch_esc && code == g_watch_esc) {
        controls_watch_end();
        return 1;
    }
    const char *name = loam_input_binding_name(window, code);  // as the defaults are written
    if (!name)
        return 1;  // no name to store: keep watching
    b->key_name = name;
    b->key_code = code;
    b->axis_name = nullptr;
    loam_axis_close(b->axis);
    b->axis = nullptr;
    controls_watch_end();
    return 1;
}

void controls_watch_check()
{
    ControlBinding *b = g_axis_watch;
    if (!b)
        return;
    int32_t best = -1;
    float best_v = 0;
    for (size_t i = 0; i < g_axis_watch_axes.size(); i++) {
        const float v = float(loam_axis_read(g_axis_watch_axes[i])) / 32768;
        if (best < 0 || std::fabs(v) > std::fabs(best_v))
            best = int32_t(i), best_v = v;
    }
    if (best < 0 || !(std::fabs(best_v) > 0.5f))
        return;
    b->key_name = nullptr;
    b->key_code = 0;
    b->axis_name = g_axis_watch_names[size_t(best)];
    loam_axis_close(b->axis);
    b->axis = g_axis_watch_axes[size_t(best)];
    g_axis_watch_axes.erase(g_axis_watch_axes.begin() + best);  // it stays open
    g_axis_watch_names.erase(g_axis_watch_names.begin() + best);
    b->axis_start = best_v > 0 ? 0.0625f : -0.0625f;
    b->axis_end = best_v > 0 ? 0.9375f : -0.9375f;
    controls_watch_end();
}
