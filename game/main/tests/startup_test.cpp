// The game program as a player starts it: with no game data it says so and
// fails; command-line errors end it before any window; under a display it
// races a track, writes its frames to standard output with
// "--record-video", and SIGTERM ends it through the normal shutdown.
#include "files/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string program() { return rvtest_bin_dir() + "../bin/rutvane"; }

// An environment with empty search folders; no display, so a message box
// can never wait for a click.
static std::vector<std::pair<std::string, const char *>> empty_folders(const std::string &rv_home)
{
    static std::string xdg, home;
    xdg = rvtest_dir() + "empty_xdg";
    home = rvtest_dir() + "empty_home";
    mkdir(xdg.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    return {{"XDG_DATA_HOME", xdg.c_str()}, {"HOME", home.c_str()}, {"RV_HOME", rv_home.c_str()},
            {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"LOAM_NO_ERROR_BOX", "1"},
            {"LOAM_LOGFILE", nullptr}};
}

// The built data archive in a data folder of its own.
static std::string built_data()
{
    std::string rv_home = rvtest_dir() + "data";
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rvtest_write_file(rv_home + "/zzzz.saf", archive.data(), archive.size()));
    return rv_home;
}

TEST(Startup, NoGameDataFailsWithStatusOne)
{
    std::string rv_home = rvtest_dir() + "empty_rv_home";
    mkdir(rv_home.c_str(), 0700);
    std::string err = rvtest_dir() + "stderr.txt";
    EXPECT_EQ(fixture_run({program()}, empty_folders(rv_home), "/dev/null", err), 1);
    std::string text = fixture_text_of(err);
    EXPECT_NE(text.find("Problem starting Rutvane"), std::string::npos) << text;
    EXPECT_NE(text.find("Can't find game data"), std::string::npos) << text;
    EXPECT_NE(text.find("Game data: '" + rv_home + "/zzzz.saf': no archive"), std::string::npos) << text;

    // A log file that cannot be opened is said once, with its name.
    auto env = empty_folders(rv_home);
    const std::string log = rvtest_dir() + "no/such/folder/log.txt";
    env.push_back({"LOAM_LOGFILE", log.c_str()});
    EXPECT_EQ(fixture_run({program()}, env, "/dev/null", err), 1);
    text = fixture_text_of(err);
    EXPECT_NE(text.find("Can't open the log file '" + log + "': No such file or directory"), std::string::npos)
        << text;
    // The log went to the per-user folder.
    EXPECT_TRUE(fixture_exists(rvtest_dir() + "empty_xdg/Rutvane/lastlog.txt"));
}

// Command-line errors: one line on standard error, exit code 1, no window
// (there is no display here to open one on).
TEST(Startup, CommandLineErrors)
{
    const std::string rv_home = built_data();
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--fugly=1"}, "bad option '--fugly=1'"},
        {{"one.rvdemo", "two.rvdemo"}, "Too many files!"},
        {{"--lock-fps", "fast"}, "Bad arg for --lock-fps"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv = {program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string err = rvtest_dir() + "stderr.txt";
        EXPECT_EQ(fixture_run(argv, empty_folders(rv_home), "/dev/null", err), 1) << c.message;
        EXPECT_NE(fixture_text_of(err).find(c.message), std::string::npos) << fixture_text_of(err);
    }
}

namespace {

// A running program with its standard output on a pipe.
struct Child {
    pid_t pid;
    int out;
};

Child spawn_with_pipe(const std::vector<std::string> &argv, const std::string &xdg, const std::string &rv_home)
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
int read_exact(int fd, void *buffer, size_t n)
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
int read_frame(int fd, int *w, int *h, std::vector<uint8_t> *pixels)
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

}  // namespace

// A race on a track with its frames on standard output; the picture moves
// with the race clock; SIGTERM ends it with code 0 and "@config" written.
TEST(Startup, RecordedRaceEndsOnSigterm)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "race_xdg";
    mkdir(xdg.c_str(), 0700);
    // A window of the configured size, not the full screen a first start opens.
    ASSERT_TRUE(rvtest_write_file(xdg + "/Rutvane/config", std::string("video_mode=Windowed\nxres=640\nyres=480\n")));
    Child c = spawn_with_pipe({program(), "--track", "cedarcreek", "--lock-fps", "32", "--record-video", "--nosound"},
                              xdg, rv_home);
    int w = 0, h = 0;
    std::vector<uint8_t> first, frame;
    ASSERT_TRUE(read_frame(c.out, &w, &h, &first));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(read_frame(c.out, &w, &h, &frame)) << i;
    EXPECT_NE(first, frame);  // 20 frames at 1/32 s apart: the race clock moved
    kill(c.pid, SIGTERM);
    while (read_frame(c.out, &w, &h, &frame))
        ;  // every frame until the end is whole
    close(c.out);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string config = fixture_text_of(xdg + "/Rutvane/config");
    EXPECT_NE(config.find("track=cedarcreek"), std::string::npos) << config;
    EXPECT_NE(config.find("video_mode=Windowed\n"), std::string::npos) << config;
    EXPECT_NE(config.find("xres=640\n"), std::string::npos) << config;
}

// A reader that goes away ends the recording, not the game.
TEST(Startup, ClosedVideoPipeKeepsTheGame)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "pipe_xdg";
    mkdir(xdg.c_str(), 0700);
    Child c = spawn_with_pipe({program(), "--track", "starter_valley", "--record-video", "--nosound"}, xdg, rv_home);
    int w = 0, h = 0;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(read_frame(c.out, &w, &h, &frame));
    close(c.out);
    usleep(500000);
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, WNOHANG), 0);  // still running
    kill(c.pid, SIGTERM);
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fixture_exists(xdg + "/Rutvane/config"));
}

// "--record-audio": the mixed sound of every tick, 690 stereo pairs of 8-bit
// samples (1380 bytes), appended to the file.
TEST(Startup, AudioRecording)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "audio_xdg", raw = rvtest_dir() + "race.raw";
    mkdir(xdg.c_str(), 0700);
    Child c = spawn_with_pipe({program(), "--track", "starter_valley", "--lock-fps", "32", "--record-audio", raw}, xdg,
                              rv_home);
    struct stat st = {};
    for (int i = 0; i < 1200 && (stat(raw.c_str(), &st) != 0 || st.st_size < 1380 * 64); i++)
        usleep(50000);
    kill(c.pid, SIGTERM);
    close(c.out);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(stat(raw.c_str(), &st), 0);
    EXPECT_GE(st.st_size, 1380 * 64);
    EXPECT_EQ(st.st_size % 1380, 0);
}

namespace {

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
        if (!open_display || !close_display || !flush || !keycode || !fake_key || !fake_motion)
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

constexpr unsigned long KEY_RETURN = 0xff0d, KEY_DOWN = 0xff54, KEY_ESCAPE = 0xff1b, KEY_LEFT = 0xff51;

// One "--print-orientation" line: game time, eye position, the body's z
// axis (the bike faces minus it).
struct Pose {
    double t, x, z, yaw;  // yaw grows as the bike turns left
};

// Reads the program's orientation lines as they come, until it ends.
struct PoseReader {
    std::mutex lock;
    std::vector<Pose> poses;
    std::thread thread;
    explicit PoseReader(int fd)
    {
        thread = std::thread([this, fd] {
            std::string line;
            char ch;
            while (read_exact(fd, &ch, 1)) {
                if (ch != '\n') {
                    line += ch;
                    continue;
                }
                double t, p[3], x[3], z[3];
                if (sscanf(line.c_str(), "t=%lf p0=%lf p1=%lf p2=%lf x0=%lf x1=%lf x2=%lf z0=%lf z1=%lf z2=%lf", &t, &p[0],
                           &p[1], &p[2], &x[0], &x[1], &x[2], &z[0], &z[1], &z[2]) == 10) {
                    std::lock_guard<std::mutex> g(lock);
                    poses.push_back({t, p[0], p[2], std::atan2(z[0], z[2])});
                }
                line.clear();
            }
        });
    }
    ~PoseReader() { join(); }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    std::vector<Pose> copy()
    {
        std::lock_guard<std::mutex> g(lock);
        return poses;
    }
};

}  // namespace

// As a player: the program with no options opens at the title with the main
// menu; New Race, Start; the player rides the line-up's gate a few seconds
// on the throttle; Esc, Quit, a key: exit code 0 and "@config" written.
TEST(Startup, PlayerStartsARaceFromTheMenusAndQuits)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    input.move(630, 470);  // over no menu item
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "play_xdg";
    mkdir(xdg.c_str(), 0700);
    Child c = spawn_with_pipe({program()}, xdg, rv_home);
    sleep(4);  // the window up and the main menu drawn
    input.press(KEY_RETURN);  // "New Race"
    input.press(KEY_DOWN);    // "Start"
    input.press(KEY_RETURN);
    sleep(3);  // the track loads and the gate drops
    input.press(0x78, 3000);  // "x": throttle
    input.press(KEY_ESCAPE);    // the main menu over the race
    for (int i = 0; i < 8; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Quit": the quit screen
    input.press('x');         // any key ends the game
    int status = 0;
    for (int i = 0; i < 200 && waitpid(c.pid, &status, WNOHANG) == 0; i++)
        usleep(100 * 1000);
    if (waitpid(c.pid, &status, WNOHANG) == 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
        FAIL() << "the game did not end from the quit screen";
    }
    close(c.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string config = fixture_text_of(xdg + "/Rutvane/config");
    EXPECT_NE(config.find("track="), std::string::npos) << config;
}

// As a player: New Race by key presses, the throttle held through the gate
// drop: the bike leaves the gate with it (30 ft within 3 s of the drop,
// which comes 13 to 15 s after the reset); then Left held at speed turns
// the heading left, as "--print-orientation" tells it.
TEST(Startup, PlayerLaunchesThroughTheDropAndTurnsLeft)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    input.move(630, 470);
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "launch_xdg";
    mkdir(xdg.c_str(), 0700);
    Child c = spawn_with_pipe({program(), "--print-orientation", "--nosound"}, xdg, rv_home);
    PoseReader reader(c.out);
    sleep(4);
    input.press(KEY_RETURN);  // "New Race"
    input.press(KEY_DOWN);    // "Start"
    input.press(KEY_RETURN);
    auto hold = [&](unsigned long keysym, int down) {
        input.fake_key(input.display, input.keycode(input.display, keysym), down, 0);
        input.flush(input.display);
    };
    hold('x', 1);  // wide open from before the drop
    // Ride until 60 ft from where the first pose stood (or 40 s).
    std::vector<Pose> seen;
    auto from_start = [](const std::vector<Pose> &p) {
        return p.empty() ? 0.0 : std::hypot(p.back().x - p.front().x, p.back().z - p.front().z);
    };
    for (int i = 0; i < 400 && from_start(seen = reader.copy()) < 60; i++)
        usleep(100 * 1000);
    const size_t at_left = seen.size();
    hold(KEY_LEFT, 1);
    usleep(1500 * 1000);
    hold(KEY_LEFT, 0);
    hold('x', 0);
    input.press(KEY_ESCAPE);
    for (int i = 0; i < 8; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Quit"
    input.press('x');
    int status = 0;
    for (int i = 0; i < 200 && waitpid(c.pid, &status, WNOHANG) == 0; i++)
        usleep(100 * 1000);
    if (waitpid(c.pid, &status, WNOHANG) == 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
    }
    reader.join();  // the pipe closed with the program
    close(c.out);
    const std::vector<Pose> poses = reader.copy();
    ASSERT_GT(at_left, 10u) << "orientation lines";
    const Pose &first = poses.front();
    ASSERT_GE(from_start(seen), 60.0) << "the bike never left the gate";
    // Held by the gate piece until the drop (13 to 15 s after the reset),
    // the bike is 3 ft out of its slot only then (in under 1 s: the tyre
    // spins up first), and 30 ft out 2.25 s later: within 3 s of the drop.
    double t3 = -1, t30 = -1;
    for (const Pose &p : poses) {
        const double d = std::hypot(p.x - first.x, p.z - first.z);
        if (t3 < 0 && d >= 3)
            t3 = p.t;
        if (t30 < 0 && d >= 30)
            t30 = p.t;
    }
    EXPECT_GE(t3, 13.0) << "not before the drop";
    EXPECT_LE(t3, 16.0) << "away with the drop";
    EXPECT_LE(t30 - t3, 2.25);
    // The lines reach us in the pipe's blocks, late: the press fell some
    // time after the pose at_left. Within 5 s of it the heading swings
    // left by 0.3 rad over one second of game time at least.
    double turned = -10;
    std::string trace;
    for (size_t i = at_left; i < poses.size() && poses[i].t < poses[at_left].t + 5; i++) {
        size_t j = i;
        while (j < poses.size() && poses[j].t < poses[i].t + 1)
            j++;
        if (j < poses.size())
            turned = std::max(turned, std::remainder(poses[j].yaw - poses[i].yaw, 2 * M_PI));
        if ((i - at_left) % 8 == 0)
            trace += " " + std::to_string(poses[i].t) + ":" + std::to_string(poses[i].yaw);
    }
    EXPECT_GT(turned, 0.3) << "Left turns the heading left (counterclockwise from above):" << trace;
}
