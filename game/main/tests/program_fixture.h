// Shared by the tests that run the built program as a player would: the
// program and its built data, a child with its standard output on a pipe,
// the frames it writes, and input sent to a display of the test's own.
#pragma once
#include "files/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

inline std::string program() { return rvtest_bin_dir() + "../bin/rutvane"; }

// The built data archive in a data folder of its own.
inline std::string built_data()
{
    std::string rv_home = rvtest_dir() + "data";
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rvtest_write_file(rv_home + "/zzzz.saf", archive.data(), archive.size()));
    return rv_home;
}


// A running program with its standard output on a pipe.
struct Child {
    pid_t pid;
    int out;
};

inline Child spawn_with_pipe(const std::vector<std::string> &argv, const std::string &xdg, const std::string &rv_home)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "XDG_DATA_HOME=", 14) && strncmp(*e, "RV_HOME=", 8) && strncmp(*e, "LOAM_LOGFILE=", 13))
            env.push_back(*e);
    env.push_back("XDG_DATA_HOME=" + xdg);
    env.push_back("RV_HOME=" + rv_home);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char *> envp, args;
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (std::string &a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    return {pid, fds[0]};
}

// Reads exactly n bytes (1), or 0 at the end of the stream or after 120 s.
inline int read_exact(int fd, void *buffer, size_t n)
{
    uint8_t *p = static_cast<uint8_t *>(buffer);
    while (n > 0) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 120000) <= 0)
            return 0;
        ssize_t k = read(fd, p, n);
        if (k <= 0)
            return 0;
        p += k;
        n -= size_t(k);
    }
    return 1;
}

// One binary PPM frame: its header checked, its pixels returned.
inline int read_frame(int fd, int *w, int *h, std::vector<uint8_t> *pixels)
{
    std::string header;
    int newlines = 0;
    while (newlines < 3) {
        char c;
        if (!read_exact(fd, &c, 1))
            return 0;
        header += c;
        newlines += c == '\n';
        if (header.size() > 64)
            return 0;
    }
    if (sscanf(header.c_str(), "P6\n%d %d\n255\n", w, h) != 2 || header.compare(0, 3, "P6\n") != 0)
        return 0;
    pixels->resize(size_t(*w) * size_t(*h) * 3);
    return read_exact(fd, pixels->data(), pixels->size());
}


// Key presses and pointer moves sent to the display through the X test
// extension, loaded at run time (the system has the libraries, not their
// headers). Every call is checked: a missing library fails the test.
struct FakeInput {
    void *x11 = nullptr, *xtst = nullptr, *display = nullptr;
    void *(*open_display)(const char *) = nullptr;
    int (*close_display)(void *) = nullptr;
    int (*flush)(void *) = nullptr;
    unsigned char (*keycode)(void *, unsigned long) = nullptr;
    int (*fake_key)(void *, unsigned, int, unsigned long) = nullptr;
    int (*fake_motion)(void *, int, int, int, unsigned long) = nullptr;
    int (*fake_button)(void *, unsigned, int, unsigned long) = nullptr;

    pid_t server = -1;
    std::string old_display;

    // A display of its own, so windows of tests running beside this one
    // never take its key presses: Xvfb picks a free number and tells it.
    int start_server()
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
        if (posix_spawnp(&server, "Xvfb", nullptr, nullptr, args.data(), environ) != 0)
            return 0;
        close(fds[1]);
        std::string number;
        char ch;
        while (read_exact(fds[0], &ch, 1) && ch != '\n')
            number += ch;
        close(fds[0]);
        if (number.empty())
            return 0;
        old_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return 1;
    }

    int open()
    {
        if (!start_server())
            return 0;
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return 0;
        open_display = reinterpret_cast<decltype(open_display)>(dlsym(x11, "XOpenDisplay"));
        close_display = reinterpret_cast<decltype(close_display)>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        keycode = reinterpret_cast<decltype(keycode)>(dlsym(x11, "XKeysymToKeycode"));
        fake_key = reinterpret_cast<decltype(fake_key)>(dlsym(xtst, "XTestFakeKeyEvent"));
        fake_motion = reinterpret_cast<decltype(fake_motion)>(dlsym(xtst, "XTestFakeMotionEvent"));
        fake_button = reinterpret_cast<decltype(fake_button)>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (!open_display || !close_display || !flush || !keycode || !fake_key || !fake_motion || !fake_button)
            return 0;
        display = open_display(nullptr);
        return display != nullptr;
    }
    ~FakeInput()
    {
        if (display)
            close_display(display);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
            setenv("DISPLAY", old_display.c_str(), 1);
        }
    }
    void move(int x, int y)
    {
        fake_motion(display, -1, x, y, 0);
        flush(display);
    }
    // button 1 left, 3 right.
    void button(unsigned b, int down)
    {
        fake_button(display, b, down, 0);
        flush(display);
    }
    // keysym: XK_Return 0xff0d, XK_Down 0xff54, XK_Escape 0xff1b, 'x' 0x78.
    void press(unsigned long keysym, int hold_ms = 60)
    {
        const unsigned code = keycode(display, keysym);
        fake_key(display, code, 1, 0);
        flush(display);
        usleep(useconds_t(hold_ms) * 1000);
        fake_key(display, code, 0, 0);
        flush(display);
        usleep(250 * 1000);  // a frame or more between presses
    }
};

constexpr unsigned long KEY_RETURN = 0xff0d, KEY_DOWN = 0xff54, KEY_ESCAPE = 0xff1b;
