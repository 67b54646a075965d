// The video mode list of the "Video Mode" choice, built from the display
// modes before the window opens, and the window that choice asks for.
#include "present/menu.h"

#include "game/settings.h"
#include "files/files.h"
#include "loam/loam.h"

#include <cstdio>
#include <string>
#include <vector>

const VideoModeSize *g_video_mode_sizes;
int32_t g_video_mode_in_use;

// Kept for the program's life: the choice points at these.
static std::vector<std::string> g_texts;
static std::vector<const char *> g_options;
static std::vector<VideoModeSize> g_sizes;

void menu_build_video_modes_from(const LoamDisplayMode *modes)
{
    g_texts.clear();
    g_options.clear();
    g_sizes.clear();
    g_texts.emplace_back("Default Fullscreen");
    g_texts.emplace_back("Windowed");
    g_sizes.push_back({0, 0});
    g_sizes.push_back({0, 0});
    for (int32_t i = 0; modes && modes[i].width != 0; i++) {
        if (modes[i].bits != modes[0].bits)
            continue;
        char text[32];
        snprintf(text, sizeof text, "%dx%d", int(modes[i].width), int(modes[i].height));
        g_texts.emplace_back(text);
        g_sizes.push_back({modes[i].width, modes[i].height});
    }
    for (const std::string &t : g_texts)
        g_options.push_back(t.c_str());
    g_set_video_mode.options = g_options.data();
    g_set_video_mode.count = int32_t(g_options.size());
    if (g_set_video_mode.current < 0 || g_set_video_mode.current >= g_set_video_mode.count)
        g_set_video_mode.current = 0;
    g_video_mode_sizes = g_sizes.data();
}

void menu_build_video_modes() { menu_build_video_modes_from(loam_display_modes()); }

void menu_video_mode_window(int32_t xres, int32_t yres, int32_t *width, int32_t *height, int32_t *flags)
{
    int32_t m = g_set_video_mode.current;
    if (m < 0 || m >= g_set_video_mode.count || !g_video_mode_sizes)
        m = 0;
    g_video_mode_in_use = m;
    if (m == 1) {  // "Windowed"
        *width = xres, *height = yres, *flags = 0;
        return;
    }
    // Entries past the built list (none before the list exists) take the
    // desktop's size.
    const bool listed = g_video_mode_sizes && size_t(m) < g_sizes.size();
    *width = listed ? g_video_mode_sizes[m].width : 0;
    *height = listed ? g_video_mode_sizes[m].height : 0;
    *flags = LOAM_WINDOW_FULLSCREEN;
}

int menu_switch_video_mode(LoamWindow *window)
{
    int32_t width, height, flags;
    const int32_t before = g_video_mode_in_use;
    menu_video_mode_window(g_xres, g_yres, &width, &height, &flags);
    const int32_t wanted = g_video_mode_in_use;
    // A switch the display refuses leaves the window as it was: the mode in
    // use stays the old one, and the player is told.
    if (!window || !loam_window_set_mode(window, width, height, flags)) {
        g_video_mode_in_use = before;
        msg_printf("Can't switch to video mode %s", g_set_video_mode.options[wanted]);
        return 0;
    }
    return 1;
}
