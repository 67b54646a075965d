#include "testsupport/fake_input.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The X calls, looked up at run time so that test programs need no X
// libraries to link.
struct XCalls {
    Display *(*open_display)(const char *);
    int (*close_display)(Display *);
    int (*flush)(Display *);
    KeyCode (*keycode)(Display *, KeySym);
    int (*fake_key)(Display *, unsigned, Bool, unsigned long);
    int (*fake_button)(Display *, unsigned, Bool, unsigned long);
    int (*fake_motion)(Display *, int, int, int, unsigned long);
    XImage *(*get_image)(Display *, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    int (*destroy_image)(XImage *);
} g_x;

template <typename F> int look_up(void *lib, const char *name, F *slot)
{
    *slot = reinterpret_cast<F>(dlsym(lib, name));
    return *slot != nullptr;
}

// The display number Xvfb chose, read from its -displayfd pipe (10 s at most).
std::string read_display_number(int fd)
{
    std::string number;
    char ch;
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 10000) <= 0 || read(fd, &ch, 1) != 1 || ch == '\n')
            break;
        number += ch;
    }
    return number;
}

}  // namespace

int FakeInput::open()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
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
    if (!x11 || !xtst)
        return 0;
    if (!look_up(x11, "XOpenDisplay", &g_x.open_display) || !look_up(x11, "XCloseDisplay", &g_x.close_display) ||
        !look_up(x11, "XFlush", &g_x.flush) || !look_up(x11, "XKeysymToKeycode", &g_x.keycode) ||
        !look_up(x11, "XGetImage", &g_x.get_image) || !look_up(x11, "XDestroyImage", &g_x.destroy_image) ||
        !look_up(xtst, "XTestFakeKeyEvent", &g_x.fake_key) ||
        !look_up(xtst, "XTestFakeButtonEvent", &g_x.fake_button) ||
        !look_up(xtst, "XTestFakeMotionEvent", &g_x.fake_motion))
        return 0;
    display = g_x.open_display(nullptr);
    return display != nullptr;
}

FakeInput::~FakeInput()
{
    if (display)
        g_x.close_display(static_cast<Display *>(display));
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        setenv("DISPLAY", old_display.c_str(), 1);
    }
}

void FakeInput::move(int x, int y)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_motion(d, -1, x, y, 0);
    g_x.flush(d);
}

void FakeInput::key(unsigned long keysym, int down)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_key(d, g_x.keycode(d, keysym), down ? True : False, 0);
    g_x.flush(d);
}

void FakeInput::press(unsigned long keysym, int hold_ms)
{
    key(keysym, 1);
    usleep(useconds_t(hold_ms) * 1000);
    key(keysym, 0);
    usleep(250 * 1000);  // a frame or more between presses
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
    button(b, 1);
    usleep(60 * 1000);
    button(b, 0);
    usleep(250 * 1000);
}

void FakeInput::button(unsigned button, int down)
{
    Display *d = static_cast<Display *>(display);
    g_x.fake_button(d, button, down ? True : False, 0);
    g_x.flush(d);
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
