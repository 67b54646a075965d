// Shared by the tests that run the built program as a player would: the
// program and its built data, a child with its standard output on a pipe,
// the frames it writes, and input sent to a display of the test's own.
#pragma once
#include "files/tests/files_fixture.h"
#include "testsupport/fake_input.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>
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

// Every program a test started, so that one a failed assertion left
// running is ended with its test instead of running on for hours.
inline std::vector<pid_t> &spawned_children()
{
    static std::vector<pid_t> pids;
    return pids;
}

struct ChildReaper : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override
    {
        for (pid_t pid : spawned_children())
            if (waitpid(pid, nullptr, WNOHANG) == 0) {  // ours and still running
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        spawned_children().clear();
    }
};

inline const bool g_child_reaper_installed =
    (testing::UnitTest::GetInstance()->listeners().Append(new ChildReaper), true);

// Ends the program as a window manager or Ctrl-C does: SIGTERM, and its
// normal shutdown ends it with code 0.
inline void end_with_sigterm(Child &c)
{
    kill(c.pid, SIGTERM);
    close(c.out);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// This process's environment with the test's own per-user and data
// folders and software rendering, and no log file named elsewhere.
inline std::vector<std::string> program_environment(const std::string &xdg, const std::string &rv_home)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "XDG_DATA_HOME=", 14) && strncmp(*e, "RV_HOME=", 8) && strncmp(*e, "LOAM_LOGFILE=", 13))
            env.push_back(*e);
    env.push_back("XDG_DATA_HOME=" + xdg);
    env.push_back("RV_HOME=" + rv_home);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    return env;
}

// The null-ended list exec takes, pointing into strings (which must outlive it).
inline std::vector<char *> c_string_list(std::vector<std::string> &strings)
{
    std::vector<char *> list;
    for (std::string &s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

inline Child spawn_with_pipe(const std::vector<std::string> &argv, const std::string &xdg, const std::string &rv_home)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env = program_environment(xdg, rv_home), copy = argv;
    std::vector<char *> envp = c_string_list(env), args = c_string_list(copy);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0)
        spawned_children().push_back(pid);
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

// The editor's panel in a 640 x 480 window in the middle of the 1280 x 1024
// screen: its page is 64 units of 7.5 pixels, row k of the column centred
// 11.25 k + 7.5 pixels down, its buttons from 3.75 to 153.75 across. Rows
// 0..15 are the tool buttons in their order, 17 Save, 24 the first row of
// the current tool's own.
constexpr int EDITOR_WX = 320, EDITOR_WY = 272;
constexpr int EDITOR_ROW_X = EDITOR_WX + 140;  // right of any button's text
inline int editor_row_y(int k) { return EDITOR_WY + int(11.25 * k + 7.5); }

// Over the row until it shows highlighted (drawn, and the mouse on it), then
// a click. Each input waits for the game's frames after it (FakeInput), so
// the press lands where the mouse now is.
inline int editor_click_row(FakeInput &input, int k)
{
    input.move(EDITOR_ROW_X, editor_row_y(k));
    if (!input.wait_bright(EDITOR_ROW_X, editor_row_y(k), 150))
        return 0;
    input.click(1);
    return 1;
}

// Waits until the test holds (polled), at most FRAME_DEADLINE_S; 1 when it did.
template <typename Test> int wait_until(Test test)
{
    for (int i = 0; i < FRAME_DEADLINE_S * 10; i++) {
        if (test())
            return 1;
        usleep(100 * 1000);
    }
    return test();
}

// Waits until the test holds while the game goes on toward it: progress()
// gives a new value at least every FRAME_DEADLINE_S (a loaded machine runs
// the race slower than the wall clock, so no fixed deadline fits a wait of
// race seconds, and a game that stopped is still caught). 1 when it held.
template <typename Test, typename Progress> int wait_progressing(Test test, Progress progress)
{
    auto last = progress();
    for (int idle = 0; idle < FRAME_DEADLINE_S * 10; idle++) {
        if (test())
            return 1;
        usleep(100 * 1000);
        const auto now = progress();
        if (now != last) {
            last = now;
            idle = 0;
        }
    }
    return test();
}

// Waits for a file to appear; 1 when it did.
inline int wait_for_file(const std::string &path)
{
    return wait_until([&] { return fixture_exists(path); });
}

// "s" in the editor, and the save's end: "edinfo", its last file, is
// written anew. 1 when it came.
inline int editor_save(FakeInput &input, const std::string &track_dir)
{
    unlink((track_dir + "edinfo").c_str());
    input.press('s');
    return wait_for_file(track_dir + "edinfo");
}

// The program started as a player starts it (argv), then "New Race" and
// "Start" pressed at the main menu: 1 when the menu showed.
inline int start_new_race(FakeInput &input, Child *c, const std::vector<std::string> &argv, const std::string &xdg,
                          const std::string &rv_home)
{
    input.move(630, 470);  // over no menu item
    mkdir(xdg.c_str(), 0700);
    *c = spawn_with_pipe(argv, xdg, rv_home);
    if (!input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120))
        return 0;
    input.press(KEY_RETURN);  // "New Race"
    input.press(KEY_DOWN);    // "Start"
    input.press(KEY_RETURN);
    return 1;
}

// At the main menu: down to "Quit", Enter, and any key ends the game.
// 1 when the program ended by itself (*status set); else it is killed, 0.
inline int quit_from_main_menu(FakeInput &input, const Child &c, int *status)
{
    for (int i = 0; i < 8; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Quit"
    input.press('x');
    // A loaded machine draws slowly: the queued presses may take a while.
    const int ended = wait_until([&] { return waitpid(c.pid, status, WNOHANG) == c.pid; });
    if (!ended) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, status, 0);
    }
    return ended;
}

// From a race: Esc opens the main menu, then as quit_from_main_menu.
inline int quit_from_race(FakeInput &input, const Child &c, int *status)
{
    input.press(KEY_ESCAPE);
    return quit_from_main_menu(input, c, status);
}

// The editor as a track maker opens it: "--editor --track cedarcreek" in a
// 640 x 480 window in the middle of the screen, the main menu closed, Tab
// into the editor, '-' zoom_outs times, and "s" saving the track as loaded
// into the per-user folder (xdg + "/Rutvane/cedarcreek/"). 1 when the menu
// showed and the save's last file, "edinfo", came (a failed test says which
// did not); the program runs on in *c either way.
inline int editor_open(FakeInput &input, Child *c, const std::string &xdg, const std::string &rv_home,
                       int zoom_outs = 0)
{
    if (!rvtest_write_file(xdg + "/Rutvane/config", std::string("video_mode=Windowed\nxres=640\nyres=480\n")))
        return 0;
    input.move(640, 512);  // the middle of the screen, where the window opens
    *c = spawn_with_pipe({program(), "--editor", "--track", "cedarcreek", "--nosound"}, xdg, rv_home);
    // The track loaded and the main menu drawn: its first row, highlighted.
    if (!input.wait_bright(EDITOR_WX + 100, EDITOR_WY + 60, 150, 120)) {
        ADD_FAILURE() << "the main menu never showed";
        return 0;
    }
    input.press(KEY_ESCAPE);  // the menu closes over the first-person view
    input.press(KEY_TAB);     // the editor
    for (int i = 0; i < zoom_outs; i++)
        input.press('-');
    return editor_save(input, xdg + "/Rutvane/cedarcreek/");
}

// One "--print-orientation" line as printed: game time, the eye's position
// and the body's x and z axes. 1 when the line is one.
struct Orientation {
    double t, p[3], x[3], z[3];
};
inline int orientation_parse(const std::string &line, Orientation *o)
{
    return sscanf(line.c_str(), "t=%lf p0=%lf p1=%lf p2=%lf x0=%lf x1=%lf x2=%lf z0=%lf z1=%lf z2=%lf", &o->t, &o->p[0],
                  &o->p[1], &o->p[2], &o->x[0], &o->x[1], &o->x[2], &o->z[0], &o->z[1], &o->z[2]) == 10;
}

// A pose from it: game time, eye position, the body's z axis as a heading
// (the bike faces minus it).
struct Pose {
    double t, x, z, yaw;  // yaw grows as the bike turns left
    double y;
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
                Orientation o;
                if (orientation_parse(line, &o)) {
                    std::lock_guard<std::mutex> g(lock);
                    poses.push_back({o.t, o.p[0], o.p[2], std::atan2(o.z[0], o.z[2]), o.p[1]});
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
    // How many have come: the game's progress, without a copy of them all.
    size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return poses.size();
    }
};
