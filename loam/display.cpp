// Display modes: the list the video menu shows, the desktop mode, and the
// choice of a full-screen mode for a requested size.
#include "loam/window_local.h"

#include <cstdlib>
#include <cstring>

// Video is brought up on first need and the outcome kept in s_state, which the desktop mode and
// mode list queries both go through. The mode list is gathered from SDL, filtered by
// loam_display_list_build and cached in s_modes until loam_video_reset drops it.
// loam_display_choose uses no shared state and works on whatever zero-ended list it is given.
int loam_video_start()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    // Without a display SDL falls back to drawing nowhere; a game window
    // nobody can see is a failure, unless that driver was asked for by name.
    const char *driver = SDL_GetCurrentVideoDriver();
    // Only the presence of the variable is tested, not its value.
    if (!getenv("SDL_VIDEODRIVER") && driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) {
        // Undoes the init above, so a failed start leaves nothing for loam_video_reset to quit.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("No display to open a window on");
        return 0;
    }
    return 1;
}

// Started once for the program: the mode list is wanted before the window.
static int s_state;   // 0 not tried, 1 up, -1 failed
static LoamDisplayMode *s_modes;   // read once video is up; read again after a reset

// Pointers from loam_display_modes are dead after this. A start that failed may be tried again.
void loam_video_reset()
{
    if (s_state > 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_state = 0;
    free(s_modes);
    s_modes = nullptr;
}

int loam_video_init()
{
    // A failure is remembered as -1, so later calls return 0 without another attempt or log line.
    if (s_state == 0) {
        s_state = loam_video_start() ? 1 : -1;
        if (s_state < 0)
            loam_log("No display: %.200s\n", SDL_GetError());
    }
    return s_state > 0;
}

// Both outputs are always written: on failure they hold 640x480 and the result is 0.
int loam_desktop_mode(int32_t *width, int32_t *height)
{
    SDL_DisplayMode m;
    if (loam_video_init() && SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) {
        *width = m.w;
        *height = m.h;
        return 1;
    }
    // When video never came up, loam_video_init has already logged why.
    if (s_state > 0)
        loam_log("No desktop mode: %.200s\n", SDL_GetError());
    *width = 640;
    *height = 480;
    return 0;
}

static int depth_usable(int32_t bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

static int listed(const LoamDisplayMode *out, int32_t n, const LoamModeSeen *m)
{
    for (int32_t i = 0; i < n; i++)
        if (out[i].width == m->width && out[i].height == m->height && out[i].bits == m->bits)
            return 1;
    return 0;
}

// The buffer out needs count + 2 entries: the desktop, every seen mode and the end entry. The
// desktop goes first, so its twin in seen is dropped. A 1920x1080x32 desktop with that mode seen
// at 60 and 144 Hz, plus 1280x720x32, gives two entries.
int32_t loam_display_list_build(const LoamModeSeen *desktop, const LoamModeSeen *seen, int32_t count,
                                LoamDisplayMode *out)
{
    int32_t n = 0;
    if (desktop) {
        int ok = depth_usable(desktop->bits);
        loam_log(ok ? "Registry mode is %dx%dx%d@%dhz\n" : "Registry mode is %dx%dx%d@%dhz (ignored)\n",
                 desktop->width, desktop->height, desktop->bits, desktop->refresh);
        if (ok)
            out[n++] = {desktop->width, desktop->height, desktop->bits};
    }
    for (int32_t i = 0; i < count; i++) {
        const LoamModeSeen *m = &seen[i];
        if (!depth_usable(m->bits)) {
            loam_log("Found mode %dx%dx%d@%dhz (ignored)\n", m->width, m->height, m->bits, m->refresh);
            continue;
        }
        if (listed(out, n, m))   // the same size at another refresh rate
            continue;
        loam_log("Found mode %dx%dx%d@%dhz\n", m->width, m->height, m->bits, m->refresh);
        out[n++] = {m->width, m->height, m->bits};
    }
    // Width 0 is where loam_display_choose stops.
    out[n] = {0, 0, 0};
    return n;
}

static LoamModeSeen seen_of(const SDL_DisplayMode &m)
{
    // SDL counts colour bits here, so a format stored in 32 bits can report 24.
    return {m.w, m.h, (int32_t)SDL_BITSPERPIXEL(m.format), m.refresh_rate};
}

const LoamDisplayMode *loam_display_modes()
{
    static const LoamDisplayMode k_empty[1] = {{0, 0, 0}};
    if (s_modes)
        return s_modes;
    if (!loam_video_init())
        return k_empty;
    int count = SDL_GetNumDisplayModes(0);
    // An error counts as no modes, so the list can still hold the desktop.
    if (count < 0)
        count = 0;
    // The extra entry avoids a zero-size request, which may return null and look like lack of
    // memory.
    LoamModeSeen *seen = (LoamModeSeen *)calloc((size_t)count + 1, sizeof *seen);
    LoamDisplayMode *modes = (LoamDisplayMode *)calloc((size_t)count + 2, sizeof *modes);
    if (!seen || !modes) {
        free(seen);
        free(modes);
        // Nothing is cached here, so the next call tries again.
        return k_empty;
    }
    int32_t n = 0;
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode m;
        // Unreadable modes are skipped, so n may end below count.
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            seen[n++] = seen_of(m);
    }
    SDL_DisplayMode d;
    LoamModeSeen desktop;
    int have_desktop = SDL_GetDesktopDisplayMode(0, &d) == 0;
    if (have_desktop)
        desktop = seen_of(d);
    loam_display_list_build(have_desktop ? &desktop : nullptr, seen, n, modes);
    free(seen);
    s_modes = modes;   // kept until video is reset
    return s_modes;
}

// Picks the mode covering the request with the least width plus height to spare. For 800x600,
// 1024x768 has 224 + 168 = 392 over and 1280x720 has 480 + 120 = 600, so 1024x768 wins. Ties keep
// the earlier entry, depth is ignored, and the desktop size is used when nothing is large enough.
void loam_display_choose(const LoamDisplayMode *modes, int32_t width, int32_t height, int32_t desktop_w,
                         int32_t desktop_h, int32_t *out_w, int32_t *out_h)
{
    int32_t best = -1;
    int64_t best_excess = 0;
    for (int32_t i = 0; modes[i].width != 0; i++) {
        if (modes[i].width < width || modes[i].height < height)
            continue;
        int64_t excess = ((int64_t)modes[i].width - width) + ((int64_t)modes[i].height - height);
        if (best < 0 || excess < best_excess) {
            best = i;
            best_excess = excess;
        }
    }
    *out_w = best >= 0 ? modes[best].width : desktop_w;
    *out_h = best >= 0 ? modes[best].height : desktop_h;
}
