// The window as the X server has it.
//
// SDL takes a full-screen request as done at once and reports the display's
// size; it is the window manager that gives the X window that size. With no
// window manager (a bare virtual display) the window keeps its old size, so
// the size SDL reports, and the drawable size from it, are not the window's:
// the picture was drawn for the display and clipped to the old window, and
// clicks were read against the wrong layout. Here the real size is asked of
// the server, and a full-screen window no one placed is put over the display.
//
// Xlib is SDL's own (its X11 driver has it loaded); it is looked up at run
// time so that builds without X need nothing.
#include "loam/window_local.h"

#include "loam/loam_local.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Calls {
    int tried;
    decltype(&XGetGeometry) get_geometry;
    decltype(&XMoveResizeWindow) move_resize;
    decltype(&XSync) sync;
};
static X11Calls g_x11;

static const X11Calls *x11_calls()
{
    if (!g_x11.tried) {
        g_x11.tried = 1;
        void *lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            lib = dlopen("libX11.so.6", RTLD_LAZY);
        if (lib) {
            g_x11.get_geometry = (decltype(&XGetGeometry))dlsym(lib, "XGetGeometry");
            g_x11.move_resize = (decltype(&XMoveResizeWindow))dlsym(lib, "XMoveResizeWindow");
            g_x11.sync = (decltype(&XSync))dlsym(lib, "XSync");
        }
    }
    return g_x11.get_geometry && g_x11.move_resize && g_x11.sync ? &g_x11 : nullptr;
}

// The X display and window of w; 0 when w is no X11 window.
static int x11_window(LoamWindow *w, Display **display, Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w->sdl || !SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return 1;
}

// The X window's position (in its parent) and size; 0 when unknown.
static int x11_geometry(LoamWindow *w, int *x, int *y, int *width, int *height)
{
    const X11Calls *x11 = x11_calls();
    Display *display;
    Window window, root;
    if (!x11 || !x11_window(w, &display, &window))
        return 0;
    unsigned int gw = 0, gh = 0, border, depth;
    if (!x11->get_geometry(display, window, &root, x, y, &gw, &gh, &border, &depth) || gw == 0 || gh == 0)
        return 0;
    *width = int(gw), *height = int(gh);
    return 1;
}

int loam_window_real_size(LoamWindow *w, int32_t *width, int32_t *height)
{
    int x, y, gw, gh;
    if (x11_geometry(w, &x, &y, &gw, &gh)) {
        *width = gw, *height = gh;
        return 1;
    }
    int dw = 0, dh = 0;
    if (w->sdl)
        SDL_GL_GetDrawableSize(w->sdl, &dw, &dh);
    *width = dw, *height = dh;
    return dw > 0 && dh > 0;
}

void loam_window_cover_display(LoamWindow *w)
{
    SDL_Rect bounds;
    int x, y, gw, gh;
    const X11Calls *x11 = x11_calls();
    Display *display;
    Window window;
    if (!x11 || !x11_window(w, &display, &window) || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w->sdl), &bounds) ||
        !x11_geometry(w, &x, &y, &gw, &gh) || (gw == bounds.w && gh == bounds.h))
        return;
    loam_log("Full screen left the window at %dx%d; placing it over the display\n", gw, gh);
    if (!w->covered) {  // where leaving full screen puts it back
        w->windowed_x = x;
        w->windowed_y = y;
    }
    x11->move_resize(display, window, bounds.x, bounds.y, unsigned(bounds.w), unsigned(bounds.h));
    x11->sync(display, False);
    w->covered = 1;
}

#else

int loam_window_real_size(LoamWindow *w, int32_t *width, int32_t *height)
{
    int dw = 0, dh = 0;
    if (w->sdl)
        SDL_GL_GetDrawableSize(w->sdl, &dw, &dh);
    *width = dw, *height = dh;
    return dw > 0 && dh > 0;
}

void loam_window_cover_display(LoamWindow *) {}

#endif

void loam_window_uncover(LoamWindow *w)
{
    if (!w->covered)
        return;
    w->covered = 0;
    SDL_SetWindowPosition(w->sdl, w->windowed_x, w->windowed_y);
}
