// Customize Controls as a player uses it: Throttle rebound to "k" from the
// menus, back to the main menu, Quit; the next start's "@config" holds the
// new binding, and in a race the bike rides on "k". Pause rebound to "o"
// pauses the race started after it, with no restart between.
#include "game/main/tests/program_fixture.h"

#include <chrono>
#include <cmath>
#include <vector>

// The eye of the first-person view, printed each frame by
// "--print-orientation": time and position of the newest line read.
struct Eye {
    double t = -1, p[3] = {0, 0, 0}, up = 1;  // up: the body's y axis, upward part
};

// Every eye line read in this test, for the message of a failed check.
static std::vector<Eye> g_path;

// The eye's path from race time from on, a line a quarter second.
static std::string path_text(double from)
{
    std::string text;
    double next = from;
    for (const Eye &e : g_path) {
        if (e.t < next)
            continue;
        char line[160];
        snprintf(line, sizeof line, "t=%.2f p=(%.1f %.1f %.1f) up=%.2f\n", e.t, e.p[0], e.p[1], e.p[2], e.up);
        text += line;
        next = e.t + 0.25;
    }
    return text;
}

// Reads what the game has printed so far (waiting at most wait_ms for the
// first bytes); each complete eye line goes to eyes.
static void read_eyes(int fd, std::string *pending, std::vector<Eye> *eyes, int wait_ms)
{
    for (int timeout = wait_ms;; timeout = 0) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, timeout) <= 0)
            break;
        char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending->append(buffer, size_t(n));
    }
    size_t end;
    while ((end = pending->find('\n')) != std::string::npos) {
        const std::string line = pending->substr(0, end);
        pending->erase(0, end + 1);
        Orientation o;
        if (!orientation_parse(line, &o))
            continue;
        const Eye e = {o.t, {o.p[0], o.p[1], o.p[2]}, o.z[2] * o.x[0] - o.z[0] * o.x[2]};  // up: y of z cross x
        eyes->push_back(e);
        g_path.push_back(e);
    }
}

// The same, keeping the last eye line in *eye; 1 when there was one.
static int read_eye(int fd, std::string *pending, Eye *eye, int wait_ms)
{
    std::vector<Eye> eyes;
    read_eyes(fd, pending, &eyes, wait_ms);
    if (!eyes.empty())
        *eye = eyes.back();
    return !eyes.empty();
}

// Within 90 s the race clock of the eye lines either stands still over
// frames drawn lines in a row (stopped 1) or gets a second past the clock of
// the first line read (stopped 0): 1 when that came.
static int clock_watch(int fd, std::string *pending, int stopped, int frames)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    double first = -1, last = -1;
    int same = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<Eye> eyes;
        read_eyes(fd, pending, &eyes, 1000);
        for (const Eye &e : eyes) {
            first = first < 0 ? e.t : first;
            same = e.t == last ? same + 1 : 0;
            last = e.t;
            if (stopped ? same >= frames : e.t > first + 1)
                return 1;
        }
    }
    return 0;
}

// Holds the key for seconds of race time (a loaded machine runs the race
// slower than the wall clock), then lets it go and reads on for a second
// of race time; *eye is the last line read. 1 when the race got that far.
static int hold_for(FakeInput &input, unsigned long keysym, double seconds, int fd, std::string *pending, Eye *eye)
{
    input.key(keysym, 1);
    const double down = eye->t;
    while (eye->t < down + seconds && read_eye(fd, pending, eye, 60000)) {
    }
    input.key(keysym, 0);
    const double up = eye->t;
    while (eye->t < up + 1 && read_eye(fd, pending, eye, 60000)) {
    }
    return eye->t >= up + 1;
}

// Waits for the race's first eye line, Tabbing round to the first-person
// view if the race opens with another. A loaded machine takes long over the
// track load and the first frames, and a Tab pressed before the race shows
// would turn the view away from first person once it does: each press
// waits a minute for its effect. 1 when a line came.
static int first_person(FakeInput &input, int fd, std::string *pending, Eye *eye)
{
    for (int i = 0; i < 4; i++) {
        if (read_eye(fd, pending, eye, 60000))
            return 1;
        input.press(KEY_TAB);
    }
    return 0;
}

static double distance(const Eye &a, const Eye &b)
{
    return std::sqrt((a.p[0] - b.p[0]) * (a.p[0] - b.p[0]) + (a.p[1] - b.p[1]) * (a.p[1] - b.p[1]) +
                     (a.p[2] - b.p[2]) * (a.p[2] - b.p[2]));
}

// The eye's speed (ft/s) over the next quarter second of race time; *eye is
// the last line read.
static double speed(int fd, std::string *pending, Eye *eye)
{
    const Eye from = *eye;
    while (eye->t < from.t + 0.25 && read_eye(fd, pending, eye, 60000)) {
    }
    return eye->t > from.t ? distance(from, *eye) / (eye->t - from.t) : 0;
}

static void wait_exit(Child c, const std::string &xdg)
{
    int status = 0;
    for (int i = 0; i < 900 && waitpid(c.pid, &status, WNOHANG) == 0; i++)
        usleep(100 * 1000);
    if (waitpid(c.pid, &status, WNOHANG) == 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
        FAIL() << "the game did not end from the quit screen; its log:\n"
               << fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    }
    close(c.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ControlsRun, ThrottleReboundFromTheMenusIsKeptAndRidden)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    input.move(630, 470);  // over no menu item
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "controls_xdg";
    mkdir(xdg.c_str(), 0700);

    Child c = spawn_with_pipe({program(), "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120)) << "the main menu never showed";
    for (int i = 0; i < 7; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Customize Controls"
    input.press(KEY_DOWN);    // "Throttle"
    input.press(KEY_RETURN);  // "<<PRESS A KEY>>"
    input.press('k');
    input.press(KEY_UP);      // "Back to Main Menu"
    input.press(KEY_RETURN);
    for (int i = 0; i < 8; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Quit"
    input.press('x');
    wait_exit(c, xdg);
    if (HasFatalFailure())
        return;
    const std::string config = fixture_text_of(xdg + "/Rutvane/config");
    EXPECT_NE(config.find("\nthrottle_key=(k)k\n"), std::string::npos) << config;  // as the defaults are written

    // The next start: New Race, Start, and the first-person eye followed
    // while "k" is held.
    Child race = spawn_with_pipe({program(), "--nosound", "--print-orientation"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120)) << "the main menu never showed";
    input.press(KEY_RETURN);  // "New Race"
    input.press(KEY_DOWN);    // "Start"
    input.press(KEY_RETURN);
    std::string pending;
    Eye eye;
    ASSERT_TRUE(first_person(input, race.out, &pending, &eye)) << "no first-person view";
    // Past the gate drop (13 to 15 s after the reset), standing still.
    while (eye.t < 16 && read_eye(race.out, &pending, &eye, 60000)) {
    }
    ASSERT_GE(eye.t, 16) << "the race stopped before the gate dropped";
    // "k" rides away from the gate; then, rolling, the old key "x" gives
    // no throttle: the bike gains no speed while it is held. (Standing
    // still, a bike left without throttle falls over in a while, and a
    // loaded machine reaches the first press at a later race time.)
    const Eye still = eye;
    ASSERT_TRUE(hold_for(input, 'k', 3, race.out, &pending, &eye));
    EXPECT_GT(distance(still, eye), 3.0) << "the bike did not ride on k; the eye from the gate:\n"
                                          << path_text(still.t - 4) << "the game's log:\n"
                                          << fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    const double rolling = speed(race.out, &pending, &eye);
    ASSERT_TRUE(hold_for(input, 'x', 1.5, race.out, &pending, &eye));
    EXPECT_LT(speed(race.out, &pending, &eye), rolling + 1.0) << "the old throttle key still rides";
    kill(race.pid, SIGTERM);
    while (read_eye(race.out, &pending, &eye, 2000)) {
    }
    close(race.out);
    int status = 0;
    ASSERT_EQ(waitpid(race.pid, &status, 0), race.pid);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST(ControlsRun, PauseReboundTakesEffectAtOnce)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    input.move(630, 470);  // over no menu item
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "controls_pause_xdg";
    mkdir(xdg.c_str(), 0700);

    Child c = spawn_with_pipe({program(), "--nosound", "--print-orientation"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 90)) << "the main menu never showed";
    for (int i = 0; i < 7; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Customize Controls"
    for (int i = 0; i < 13; i++)
        input.press(KEY_DOWN);  // "Pause"
    input.press(KEY_RETURN);    // "<<PRESS A KEY>>"
    input.press('o');
    for (int i = 0; i < 13; i++)
        input.press(KEY_UP);  // "Back to Main Menu"
    input.press(KEY_RETURN);
    input.press(KEY_RETURN);  // "New Race"
    input.press(KEY_DOWN);    // "Start"
    input.press(KEY_RETURN);
    std::string pending;
    Eye eye;
    ASSERT_TRUE(first_person(input, c.out, &pending, &eye)) << "no first-person view";
    constexpr unsigned long KEY_PAUSE = 0xff13;
    input.press(KEY_PAUSE);  // the old Pause key pauses nothing now
    EXPECT_TRUE(clock_watch(c.out, &pending, 0, 0)) << "the race did not run on after the old Pause key";
    input.press('o');
    EXPECT_TRUE(clock_watch(c.out, &pending, 1, 20)) << "the race did not pause on o";
    input.press('o');
    EXPECT_TRUE(clock_watch(c.out, &pending, 0, 0)) << "the race did not go on after o again";
    kill(c.pid, SIGTERM);
    while (read_eye(c.out, &pending, &eye, 2000)) {
    }
    close(c.out);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    EXPECT_TRUE(WIFEXITED(status));
    const std::string config = fixture_text_of(xdg + "/Rutvane/config");
    EXPECT_NE(config.find("\npause_key=(k)o\n"), std::string::npos) << config;
}
