// The window and its OpenGL context over SDL.
//
// SDL handles a window's events on the thread that set up video, so the
// window's messages are pumped on the opening (main) thread, whatever the
// option "threaded" says; the pump runs inside the event calls and at frame
// begin. The render mutex is still held from frame begin to frame end and
// taken for size and mode changes; it is recursive, and mode changes asked
// for inside a frame wait for the next pump outside it, so the one thread
// never waits on itself.
//
// Full screen uses SDL's full-screen window at the chosen display mode (the
// desktop size means SDL's desktop full screen, which changes no mode).
// Leaving it, or losing the focus (SDL minimises a full-screen window),
// gives the desktop its own mode back.
#include "loam/window_local.h"

#include "loam/loam_local.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- the record

LoamWindow *loam_window_record_new(const char *title)
{
    size_t len = strlen(title ? title : "");
    LoamWindow *w = (LoamWindow *)calloc(1, sizeof *w + len + 1);
    if (!w)
        return nullptr;
    char *copy = (char *)(w + 1);
    memcpy(copy, title ? title : "", len + 1);
    w->title = copy;
    w->axis_name_list.elem_size = sizeof(char *);
    w->render_mutex = loam_mutex_create();
    w->input_mutex = loam_mutex_create();
    if (!w->render_mutex || !w->input_mutex) {
        loam_mutex_destroy(w->render_mutex);
        loam_mutex_destroy(w->input_mutex);
        free(w);
        return nullptr;
    }
    return w;
}

void loam_window_record_free(LoamWindow *w)
{
    if (w->devices) {
        loam_log("Closing input devices\n");
        loam_devices_close_all(w);
    }
    LoamArray *names = &w->axis_name_list;
    for (int32_t i = 0; i < names->count; i++)
        free(((char **)names->data)[i]);
    free(names->data);
    if (w->joystick_up)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    while (w->in_frame > 0) {   // the fatal path may close inside a frame
        w->in_frame--;
        loam_mutex_unlock(w->render_mutex);
    }
    loam_mutex_destroy(w->render_mutex);
    loam_mutex_destroy(w->input_mutex);
    free(w);
}

// ---------------------------------------------------------------- display changes

// Full screen at the listed mode nearest above width x height (0 x 0 and
// the desktop size: the desktop's own mode). 1 when SDL took it.
static int display_switch(LoamWindow *w, int32_t width, int32_t height)
{
    int32_t dw, dh;
    loam_desktop_mode(&dw, &dh);
    int32_t cw = dw, ch = dh;
    if (width != 0 && height != 0)
        loam_display_choose(loam_display_modes(), width, height, dw, dh, &cw, &ch);
    w->display_width = cw;
    w->display_height = ch;
    if (cw == dw && ch == dh)
        return SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    SDL_DisplayMode m;
    memset(&m, 0, sizeof m);
    m.w = cw;
    m.h = ch;
    return SDL_SetWindowDisplayMode(w->sdl, &m) == 0 && SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

static int window_windowed(LoamWindow *w, int32_t width, int32_t height)
{
    w->mode_flags &= ~LOAM_MODE_FULLSCREEN;
    if (!(w->mode_flags & LOAM_MODE_SIZABLE))
        return 0;
    SDL_SetWindowFullscreen(w->sdl, 0);
    if (width == 0 || height == 0)
        loam_desktop_mode(&width, &height);
    SDL_SetWindowSize(w->sdl, width, height);
    loam_window_uncover(w);
    w->client_width = width;
    w->client_height = height;
    w->display_width = w->display_height = 0;
    return 1;
}

static int window_fullscreen(LoamWindow *w, int32_t width, int32_t height)
{
    if (!(w->mode_flags & LOAM_MODE_SIZABLE))   // fixed windows stay as they are
        return 0;
    w->mode_flags &= ~LOAM_MODE_FULLSCREEN;
    if (!display_switch(w, width, height)) {
        // Don't leave a bare full-screen window at the wrong size.
        loam_log("Can't switch to full screen %dx%d: %.200s\n", width, height, SDL_GetError());
        window_windowed(w, w->client_width, w->client_height);
        return 0;
    }
    loam_window_cover_display(w);
    w->mode_flags |= LOAM_MODE_FULLSCREEN;
    return 1;
}

static int window_apply_mode(LoamWindow *w)
{
    w->mode_pending = 0;
    if (!w->sdl)
        return 0;
    loam_mutex_lock(w->render_mutex);
    w->busy = 1;
    const int ok = w->pending_flags & LOAM_WINDOW_FULLSCREEN ? window_fullscreen(w, w->pending_width, w->pending_height)
                                                              : window_windowed(w, w->pending_width, w->pending_height);
    // One black frame: the drivers size their buffers anew at a swap, so
    // the first frame drawn after the change is the new size throughout.
    if (w->gl) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(w->sdl);
    }
    w->busy = 0;
    loam_mutex_unlock(w->render_mutex);
    return ok;
}

int loam_window_set_mode(LoamWindow *w, int32_t width, int32_t height, int32_t flags)
{
    w->mode_pending = 1;
    w->pending_width = width;
    w->pending_height = height;
    w->pending_flags = flags;
    return w->in_frame ? 1 : window_apply_mode(w);
}

// ---------------------------------------------------------------- events

static void key_event(LoamWindow *w, const SDL_KeyboardEvent *k, int64_t s, int32_t us)
{
    SDL_Scancode sc = k->keysym.scancode;
    int down = k->type == SDL_KEYDOWN;
    // Alt, F10 and what is pressed with either Alt are the system's (menu
    // and window manager keys); releases always pass so no key stays held.
    if (sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT)
        return;
    if (down && ((k->keysym.mod & KMOD_ALT) || sc == SDL_SCANCODE_F10))
        return;
    if (int32_t scan = loam_scan_from_sdl(sc))
        loam_event_push(w, LOAM_KEY_BASE + scan, down, s, us);
    if (down) {
        int32_t c = loam_key_char(k->keysym.sym, sc, k->keysym.mod);
        if (c >= 0)
            loam_event_push(w, c, 1, s, us);
    }
}

// Typed text: characters 32..255 (Latin-1); others cannot be coded.
static void text_event(LoamWindow *w, const char *text, int64_t s, int32_t us)
{
    if (SDL_GetModState() & KMOD_LALT)
        return;
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        uint32_t cp;
        int len;
        if (p[0] < 0x80) {
            cp = p[0];
            len = 1;
        } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            cp = ((uint32_t)(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            len = 2;
        } else {
            // Longer sequences are beyond 255; skip the lead byte and its continuations.
            len = 1;
            while ((p[len] & 0xC0) == 0x80)
                len++;
            cp = 0x110000;
        }
        if (cp >= 32 && cp <= 255 && cp != 127)
            loam_event_push(w, (int32_t)cp, 1, s, us);
        p += len;
    }
}

static void window_event(LoamWindow *w, const SDL_WindowEvent *e)
{
    if (e->windowID != w->sdl_id)
        return;
    if (e->event == SDL_WINDOWEVENT_CLOSE) {
        loam_event_push_now(w, LOAM_CLOSE, 1);   // the window stays open
    } else if (e->event == SDL_WINDOWEVENT_SIZE_CHANGED && w->gl) {
        loam_mutex_lock(w->render_mutex);
        w->client_width = e->data1;
        w->client_height = e->data2;
        loam_mutex_unlock(w->render_mutex);
        loam_log("WM_SIZE message %dx%d\n", e->data1, e->data2);
    }
}

void loam_window_translate(LoamWindow *w, const SDL_Event *e)
{
    int64_t s;
    int32_t us;
    loam_time_of_sdl(e->common.timestamp, &w->last_event_time, &s, &us);
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(w, &e->key, s, us); break;
    case SDL_TEXTINPUT: text_event(w, e->text.text, s, us); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = e->button.button;
        int32_t code = b == SDL_BUTTON_LEFT     ? LOAM_MOUSE_LEFT
                       : b == SDL_BUTTON_MIDDLE ? LOAM_MOUSE_MIDDLE
                       : b == SDL_BUTTON_RIGHT  ? LOAM_MOUSE_RIGHT
                                                : 0;
        if (code)  // where it happened: the pointer may have moved on before the game reads it
            loam_event_push(w, code, e->type == SDL_MOUSEBUTTONDOWN, s, us, {e->button.x, e->button.y, 1});
        break;
    }
    case SDL_WINDOWEVENT: window_event(w, &e->window); break;
    case SDL_QUIT: loam_event_push_now(w, LOAM_CLOSE, 1); break;   // a signal to end
    default: break;
    }
    loam_devices_sdl_event(w, e, s, us);
}

void loam_pump_messages(LoamWindow *w)
{
    if (!w)
        return;
    if (w->mode_pending && !w->in_frame)
        window_apply_mode(w);
    SDL_Event e;
    while (SDL_PollEvent(&e) > 0)
        loam_window_translate(w, &e);
}

// ---------------------------------------------------------------- open and close

static void log_options_once()
{
    if (g_loam_options_logged)
        return;
    g_loam_options_logged = 1;
    int asked = loam_option_bool("threaded", 0);
    loam_log("Options:\n");
    loam_log("%10s [%s]\n", "threaded:", "off");
    if (asked)
        loam_log("Option threaded is not used: window messages run on the main thread\n");
}

static void gl_attributes(const LoamPixelFormat *pf)
{
    SDL_GL_ResetAttributes();
    int c = pf->colour_bits == 32 ? 24 : pf->colour_bits;
    int r = 0, g = 0, b = 0;
    if (c >= 24)
        r = g = b = 8;
    else if (c == 16)
        r = 5, g = 6, b = 5;
    else if (c == 15)
        r = g = b = 5;
    if (r) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
    }
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, pf->alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, pf->depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pf->stencil_bits);
    if (pf->accum_bits > 0) {
        int a = pf->accum_bits / 4;
        SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, a);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, a);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, a);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, a);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Compatibility: fixed function and the ARB shader objects must work.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Makes the system window for w (video started, attributes set). 1 or 0.
static int window_create(LoamWindow *w, const LoamPixelFormat *pf)
{
    if (!loam_video_start()) {
        loam_log("Can't create window!\n");
        loam_log("%.300s\n", SDL_GetError());
        return 0;
    }
    w->video_up = 1;
    loam_log("Choosing pixel format\n");
    gl_attributes(pf);
    SDL_DisplayMode desk;  // video is up here: asked directly
    const int have_desktop = SDL_GetDesktopDisplayMode(0, &desk) == 0 && desk.w > 0 && desk.h > 0;
    const int32_t desk_w = have_desktop ? desk.w : 0, desk_h = have_desktop ? desk.h : 0;
    if (w->client_width == 0 || w->client_height == 0) {
        loam_desktop_mode(&w->client_width, &w->client_height);
    } else if (have_desktop && (w->client_width > desk_w || w->client_height > desk_h)) {
        // A size from the configuration larger than the screen would only
        // cost memory (a software renderer keeps all of it).
        loam_log("Window %dx%d is larger than the desktop: %dx%d\n", w->client_width, w->client_height,
                 std::min(w->client_width, desk_w), std::min(w->client_height, desk_h));
        w->client_width = std::min(w->client_width, desk_w);
        w->client_height = std::min(w->client_height, desk_h);
    }
    uint32_t flags = SDL_WINDOW_OPENGL;
    if (w->mode_flags & LOAM_MODE_SIZABLE)
        flags |= SDL_WINDOW_RESIZABLE;
    loam_log("Creating window\n");
    w->sdl = SDL_CreateWindow(w->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w->client_width,
                              w->client_height, flags);
    if (!w->sdl) {
        loam_log("Can't create window!\n");
        loam_log("%.300s\n", SDL_GetError());
        return 0;
    }
    w->sdl_id = SDL_GetWindowID(w->sdl);
    return 1;
}

static void window_destroy(LoamWindow *w)
{
    if (w->sdl) {
        loam_log("Destroying window\n");
        SDL_DestroyWindow(w->sdl);   // a full-screen mode goes back to the desktop's
        w->sdl = nullptr;
        loam_log("Window shutdown complete\n");
    }
    if (w->video_up)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    w->video_up = 0;
}

static void window_close(LoamWindow *w)
{
    w->close_flag = 1;
    // Devices first: joysticks belong to the subsystem the window started.
    if (w->devices) {
        loam_log("Closing input devices\n");
        loam_devices_close_all(w);
    }
    window_destroy(w);
    loam_window_record_free(w);
}

static LoamWindow *window_open(const char *title, int32_t width, int32_t height, int32_t flags,
                               const LoamPixelFormat *pf)
{
    log_options_once();
    LoamWindow *w = loam_window_record_new(title);
    if (!w)
        return nullptr;
    w->client_width = width;
    w->client_height = height;
    w->colour_bits = flags & 255;
    w->mode_flags = flags & LOAM_WINDOW_FIXED ? 0 : LOAM_MODE_SIZABLE;
    // No signal or last window closing should end the program behind the
    // game's back: both arrive as the close event.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL drops a press it reads within 10 ms of reading the focus, timed
    // when it reads them: after a slow frame the player's click is read
    // with the focus that came long before it, and would be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (!window_create(w, pf)) {
        window_destroy(w);
        loam_window_record_free(w);
        return nullptr;
    }
    if ((flags & LOAM_WINDOW_FULLSCREEN) && (w->mode_flags & LOAM_MODE_SIZABLE))
        window_fullscreen(w, w->client_width, w->client_height);
    SDL_RaiseWindow(w->sdl);
    SDL_StartTextInput();
    loam_key_names_init(1);   // the key map exists now
    loam_dinput_roll_call(w);
    loam_cursor_device_create(w);
    loam_window_axis_names_finish(w);
    loam_alias_add("cursor-left", "Mouse Left");
    loam_alias_add("cursor-middle", "Mouse Middle");
    loam_alias_add("cursor-right", "Mouse Right");
    return w;
}

LoamWindow *loam_gl_window_open(const char *title, int32_t width, int32_t height, int32_t flags, int32_t alpha_bits,
                                int32_t depth_bits, int32_t stencil_bits, int32_t accum_bits)
{
    LoamPixelFormat pf = {flags & 255, alpha_bits, depth_bits, stencil_bits, accum_bits};
    LoamWindow *w = window_open(title, width, height, flags, &pf);
    if (!w)
        return nullptr;
    LoamGlContext *gl = (LoamGlContext *)calloc(1, sizeof *gl);
    if (!gl) {
        window_close(w);
        return nullptr;
    }
    gl->asked = pf;
    gl->format_index = (int32_t)SDL_GetWindowPixelFormat(w->sdl);
    loam_log("Setting pixel format %d\n", gl->format_index);
    loam_log("Creating OpenGL context\n");
    gl->context = SDL_GL_CreateContext(w->sdl);
    if (!gl->context) {
        loam_log("Couldn't create OpenGL context\n");
        loam_log("%.300s\n", SDL_GetError());
        free(gl);
        window_close(w);
        return nullptr;
    }
    w->gl = gl;
    SDL_GL_MakeCurrent(w->sdl, gl->context);
    return w;
}

void loam_gl_window_close(LoamWindow *w)
{
    if (!w)
        return;
    if (w->gl) {
        loam_log("Deleting OpenGL context\n");
        SDL_GL_MakeCurrent(w->sdl, nullptr);
        SDL_GL_DeleteContext(w->gl->context);
        free(w->gl);
        w->gl = nullptr;
    }
    window_close(w);
}

// ---------------------------------------------------------------- frames

LoamFrame *loam_frame_begin(LoamWindow *w)
{
    if (!w || !w->gl)
        return nullptr;
    if (w->mode_pending && !w->in_frame)
        window_apply_mode(w);
    if (SDL_GetWindowFlags(w->sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
        return nullptr;
    loam_mutex_lock(w->render_mutex);
    if (w->busy) {
        loam_mutex_unlock(w->render_mutex);
        return nullptr;
    }
    // The real size, not SDL's: without a window manager the two part
    // after a full-screen request.
    int32_t dw = 0, dh = 0;
    loam_window_real_size(w, &dw, &dh);
    w->frame = {0, dw > 0 ? dw : w->client_width, dh > 0 ? dh : w->client_height, 0, 0};
    w->in_frame++;
    return &w->frame;
}

int loam_frame_end(LoamWindow *w)
{
    if (!w || !w->gl)
        return 0;
    // SDL's swap has no result: a window that is gone ends the game through
    // its close event instead.
    SDL_GL_SwapWindow(w->sdl);
    if (w->in_frame > 0) {
        w->in_frame--;
        loam_mutex_unlock(w->render_mutex);
    }
    return 1;
}

void *loam_window_handle(LoamWindow *w)
{
    return w ? w->sdl : nullptr;
}

void *loam_gl_proc_address(const char *name)
{
    return SDL_GL_GetProcAddress(name);
}
