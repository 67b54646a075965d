#include "testsupport/fake_input.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// The X calls, looked up at run time so that test programs need no X
// libraries to link.
static struct XCalls {
    Display *(*open_display)(const char *);
    int (*close_display)(Display *);
    int (*flush)(Display *);
    KeyCode (*keycode)(Display *, KeySym);
    int (*fake_key)(Display *, unsigned, Bool, unsigned long);
    int (*fake_button)(Display *, unsigned, Bool, unsigned long);
    int (*fake_motion)(Display *, int, int, int, unsigned long);
    XImage *(*get_image)(Display *, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    int (*destroy_image)(XImage *);
    int (*select_input)(Display *, Window, long);
    int (*pending)(Display *);
    int (*next_event)(Display *, XEvent *);
    int (*sync)(Display *, Bool);
    int (*auto_repeat_off)(Display *);
    // The damage extension: the server reports every drawing on the screen.
    Status (*query_tree)(Display *, Window, Window *, Window *, Window **, unsigned *);
    Status (*window_attributes)(Display *, Window, XWindowAttributes *);
    int (*free)(void *);
    Bool (*damage_query)(Display *, int *, int *);
    XID (*damage_create)(Display *, Drawable, int);
} g_x;

// The extension's report of one drawn rectangle, as its library lays it out.
struct DamageNotify {
    int type;
    unsigned long serial;
    Bool send_event;
    Display *display;
    Drawable drawable;
    XID damage;
    int level;
    Bool more;  // more rectangles of the same drawing follow
    Time timestamp;
    XRectangle area, geometry;
};
static constexpr int DAMAGE_RAW_RECTANGLES = 0;

static timespec now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

static double seconds_since(const timespec &start)
{
    const timespec t = now();
    return double(t.tv_sec - start.tv_sec) + double(t.tv_nsec - start.tv_nsec) * 1e-9;
}

// 1 when a window stands on the screen: before the game opens its window
// (or after it closed) no frame is coming.
static int window_shown(Display *d)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!g_x.query_tree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    int shown = 0;
    for (unsigned i = 0; i < count && !shown; i++) {
        XWindowAttributes a;
        shown = g_x.window_attributes(d, children[i], &a) && a.map_state == IsViewable;
    }
    if (children)
        g_x.free(children);
    return shown;
}

template <typename F> static int look_up(void *lib, const char *name, F *slot)
{
    *slot = reinterpret_cast<F>(dlsym(lib, name));
    return *slot != nullptr;
}

// The display number Xvfb chose, read from its -displayfd pipe (a minute at
// most: a loaded machine starts it slowly).
static std::string read_display_number(int fd)
{
    std::string number;
    char ch;
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, FRAME_DEADLINE_S * 1000) <= 0 || read(fd, &ch, 1) != 1 || ch == '\n')
            break;
        number += ch;
    }
    return number;
}

int FakeInput::open()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&server, "Xvfb", nullptr, nullptr, args.data(), environ) == 0;
    close(fds[1]);
    const std::string number = spawned ? read_display_number(fds[0]) : "";
    close(fds[0]);
    if (number.empty())
        return 0;
    old_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", (":" + number).c_str(), 1);

    x11 = dlopen("libX11.so.6", RTLD_NOW);
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    xdamage = dlopen("libXdamage.so.1", RTLD_NOW);
    if (!x11 || !xtst || !xdamage)
        return 0;
    if (!look_up(x11, "XOpenDisplay", &g_x.open_display) || !look_up(x11, "XCloseDisplay", &g_x.close_display) ||
        !look_up(x11, "XFlush", &g_x.flush) || !look_up(x11, "XKeysymToKeycode", &g_x.keycode) ||
        !look_up(x11, "XGetImage", &g_x.get_image) || !look_up(x11, "XDestroyImage", &g_x.destroy_image) ||
        !look_up(xtst, "XTestFakeKeyEvent", &g_x.fake_key) ||
        !look_up(xtst, "XTestFakeButtonEvent", &g_x.fake_button) ||
        !look_up(xtst, "XTestFakeMotionEvent", &g_x.fake_motion) ||
        !look_up(x11, "XSelectInput", &g_x.select_input) || !look_up(x11, "XPending", &g_x.pending) ||
        !look_up(x11, "XNextEvent", &g_x.next_event) || !look_up(x11, "XSync", &g_x.sync) ||
        !look_up(x11, "XAutoRepeatOff", &g_x.auto_repeat_off) ||
        !look_up(x11, "XQueryTree", &g_x.query_tree) || !look_up(x11, "XFree", &g_x.free) ||
        !look_up(x11, "XGetWindowAttributes", &g_x.window_attributes) ||
        !look_up(xdamage, "XDamageQueryExtension", &g_x.damage_query) ||
        !look_up(xdamage, "XDamageCreate", &g_x.damage_create))
        return 0;
    Display *d = g_x.open_display(nullptr);
    display = d;
    int damage_error = 0;
    if (!d || !g_x.damage_query(d, &damage_event, &damage_error))
        return 0;
    // A key held while the game draws a slow frame must stay one press: the
    // server would otherwise repeat it (a second Tab, a menu row further).
    g_x.auto_repeat_off(d);
    // Raw rectangles need no acknowledging: each drawing is reported as it happens.
    damage = g_x.damage_create(d, DefaultRootWindow(d), DAMAGE_RAW_RECTANGLES);
    g_x.select_input(d, DefaultRootWindow(d), SubstructureNotifyMask);
    g_x.sync(d, False);
    return damage != 0;
}

int FakeInput::wait_frames(int n, int seconds)
{
    Display *d = static_cast<Display *>(display);
    XEvent event;
    // What the server reported before this call speaks of earlier frames.
    g_x.sync(d, False);
    while (g_x.pending(d))
        g_x.next_event(d, &event);
    if (!window_shown(d))
        return 0;
    const timespec start = now();
    int drawn = 0;
    while (drawn < n) {
        const double left = seconds - seconds_since(start);
        if (left <= 0)
            return 0;
        if (!g_x.pending(d)) {
            pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
            poll(&pfd, 1, int(std::min(left, 0.5) * 1000) + 1);
            if (!g_x.pending(d))
                continue;
        }
        g_x.next_event(d, &event);
        if (event.type == DestroyNotify || event.type == UnmapNotify)
            return 0;  // the game's window closed: no frame is coming
        if (event.type == damage_event && !reinterpret_cast<const DamageNotify &>(event).more)
            drawn++;
    }
    return 1;
}

// The server loses a SIGTERM that comes while it starts a generation (at
// start-up, and at the reset the last client leaving makes: our own
// connection closes just before the signal), and then serves on for good.
// So it runs with -noreset, and the signal is sent again until it has
// gone; killed at last, should it never go.
static void end_server(pid_t server)
{
    for (int i = 0; i < 100; i++) {
        kill(server, SIGTERM);
        for (int j = 0; j < 10; j++) {
            if (waitpid(server, nullptr, WNOHANG) == server)
                return;
            usleep(10 * 1000);
        }
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

FakeInput::~FakeInput()
{
    if (display)
        g_x.close_display(static_cast<Display *>(display));
    if (server > 0) {
        end_server(server);
        setenv("DISPLAY", old_display.c_str(), 1);
    }
}

void FakeInput::move(int x, int y)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_motion(d, -1, x, y, 0);
    g_x.flush(d);
    wait_frames(frames_after_input);
}

// The event alone: a press must not wait for frames while down, or the
// game's own repeat of a held key (a menu's Left) steps twice.
static void send_key(Display *d, unsigned long keysym, int down)
{
    g_x.fake_key(d, g_x.keycode(d, keysym), down ? True : False, 0);
    g_x.flush(d);
}

void FakeInput::key(unsigned long keysym, int down)
{
    send_key(static_cast<Display *>(display), keysym, down);
    wait_frames(frames_after_input);
}

void FakeInput::press(unsigned long keysym, int hold_ms)
{
    send_key(static_cast<Display *>(display), keysym, 1);
    usleep(useconds_t(hold_ms) * 1000);
    key(keysym, 0);
}

void FakeInput::press_shifted(unsigned long keysym)
{
    Display *d = static_cast<Display *>(display);
    const unsigned shift = g_x.keycode(d, 0xffe1);  // Shift_L
    g_x.fake_key(d, shift, True, 0);
    g_x.flush(d);
    press(keysym);
    g_x.fake_key(d, shift, False, 0);
    g_x.flush(d);
}

void FakeInput::click(unsigned b)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_button(d, b, True, 0);
    g_x.flush(d);
    usleep(60 * 1000);
    button(b, 0);
}

void FakeInput::click_at(int x, int y, unsigned b)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_motion(d, -1, x, y, 0);
    g_x.fake_button(d, b, True, 0);
    g_x.flush(d);
    usleep(60 * 1000);
    button(b, 0);
}

void FakeInput::button(unsigned button, int down)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_button(d, button, down ? True : False, 0);
    g_x.flush(d);
    wait_frames(frames_after_input);
}

long FakeInput::pixel(int x, int y)
{
    Display *d = static_cast<Display *>(display);
    XImage *image = g_x.get_image(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const long value = long(image->f.get_pixel(image, 0, 0) & 0xffffff);
    g_x.destroy_image(image);
    return value;
}

int FakeInput::wait_bright(int x, int y, int brightness, int seconds)
{
    for (int i = 0; i < seconds * 10; i++) {
        const long p = pixel(x, y);
        if (p >= 0 && ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3 >= brightness)
            return 1;
        usleep(100 * 1000);
    }
    return 0;
}
