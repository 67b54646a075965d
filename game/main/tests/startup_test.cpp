// The game program as a player starts it: with no game data it says so and
// fails; command-line errors end it before any window; under a display it
// races a track, writes its frames to standard output with
// "--record-video", and SIGTERM ends it through the normal shutdown.
#include "game/main/tests/program_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <thread>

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

// "--help" answers even where no game data is found: the options on
// standard output, a line each, and exit code 0. An unknown option names
// itself and points at "--help".
TEST(Startup, HelpListsTheOptions)
{
    const std::string rv_home = rvtest_dir() + "empty_rv_home";
    mkdir(rv_home.c_str(), 0700);
    const std::string out = rvtest_dir() + "stdout.txt", err = rvtest_dir() + "stderr.txt";
    EXPECT_EQ(fixture_run({program(), "--nosound", "--help"}, empty_folders(rv_home), out, err), 0);
    const std::string text = fixture_text_of(out);
    for (const char *line : {"\n  --nosound ", "\n  --width N ", "\n  --connect ADDRESS ", "\n  --help "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(fixture_text_of(err).find("game data"), std::string::npos) << fixture_text_of(err);

    EXPECT_EQ(fixture_run({program(), "--nosuch"}, empty_folders(built_data()), out, err), 1);
    const std::string said = fixture_text_of(err);
    EXPECT_NE(said.find("bad option '--nosuch'"), std::string::npos) << said;
    EXPECT_NE(said.find("--help' lists the options"), std::string::npos) << said;
}

// Before anything is written, start-up removes the temporaries a killed
// game left (its process gone) in the folders the game writes, never a
// running one's, one a save's journal names, or a player's own file that
// merely looks like a temporary; a killed recording's demo is kept under
// its name; and it tests the processor for MMX, so "--nommx" has something
// to ignore.
TEST(Startup, StaleTemporariesGoAndMmxIsDetected)
{
    const std::string rv_home = built_data();
    auto env = empty_folders(rv_home);
    const std::string user = rvtest_dir() + "empty_xdg/Rutvane/";
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    auto temp = [](const std::string &folder, const std::string &pid, const std::string &name) {
        return folder + ".rutvane-" + pid + "-" + name + ".partial";
    };
    const std::vector<std::string> stale = {temp("", dead, "config"), temp("demos/", dead, "default.rvdemo"),
                                            temp("cedarcreek/", dead, "lines_expert")};
    // Written as "half" below: the demo a game killed while recording left.
    const std::string recovered = user + "demos/default.rvdemo";
    const std::vector<std::string> kept = {temp("", alive, "config"), temp("cedarcreek/", dead, "terrain.hf"),
                                           temp("a/b/", dead, "deep"), "notes.tmp" + dead,
                                           "setups/mine.tmp" + dead, "demos/mine.tmp", "notes.txt"};
    for (const std::string &name : stale)
        ASSERT_TRUE(rvtest_write_file(user + name, std::string("half")));
    for (const std::string &name : kept)
        ASSERT_TRUE(rvtest_write_file(user + name, std::string("keep")));
    ASSERT_TRUE(rvtest_write_file(user + "cedarcreek/.rutvane-journal",
                                  "rutvane journal 1\npid " + dead + "\nterrain.hf\nend\n"));
    std::string err = rvtest_dir() + "stderr.txt";
    EXPECT_EQ(fixture_run({program(), "--nommx"}, env, "/dev/null", err), 1);  // no display: no window
    for (const std::string &name : stale)
        EXPECT_FALSE(fixture_exists(user + name)) << name;
    for (const std::string &name : kept)
        EXPECT_TRUE(fixture_exists(user + name)) << name;
    const std::string log = fixture_text_of(user + "lastlog.txt");
    EXPECT_NE(log.find("Ignoring MMX"), std::string::npos) << log;
    EXPECT_NE(log.find(temp("", dead, "config") + "', left by a game that ended early"), std::string::npos) << log;
    EXPECT_EQ(fixture_text_of(recovered), "half");
    EXPECT_NE(log.find("Kept the demo a game ending early was recording as '" + recovered + "'"), std::string::npos)
        << log;
}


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
    FakeInput screen;  // counts the frames drawn after the pipe closes
    ASSERT_TRUE(screen.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "pipe_xdg";
    mkdir(xdg.c_str(), 0700);
    Child c = spawn_with_pipe({program(), "--track", "starter_valley", "--record-video", "--nosound"}, xdg, rv_home);
    int w = 0, h = 0;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(read_frame(c.out, &w, &h, &frame));
    close(c.out);
    // The next frame finds the pipe closed; the game plays on.
    EXPECT_TRUE(screen.wait_frames(5)) << "no frames drawn after the pipe closed";
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, WNOHANG), 0);  // still running
    kill(c.pid, SIGTERM);
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fixture_exists(xdg + "/Rutvane/config"));
    EXPECT_NE(fixture_text_of(xdg + "/Rutvane/lastlog.txt").find("video recording stopped"), std::string::npos);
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
    end_with_sigterm(c);
    ASSERT_EQ(stat(raw.c_str(), &st), 0);
    EXPECT_GE(st.st_size, 1380 * 64);
    EXPECT_EQ(st.st_size % 1380, 0);
}

// As a player: the program with no options opens at the title with the main
// menu; New Race, Start; the player rides the line-up's gate a few seconds
// on the throttle; Esc, Quit, a key: exit code 0 and "@config" written.
TEST(Startup, PlayerStartsARaceFromTheMenusAndQuits)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "play_xdg";
    Child c;
    ASSERT_TRUE(start_new_race(input, &c, {program()}, xdg, rv_home)) << "the main menu never showed";
    input.wait_frames(90);  // the track loads and the race runs
    input.press(0x78, 3000);  // "x": throttle
    int status = 0;
    if (!quit_from_race(input, c, &status))
        FAIL() << "the game did not end from the quit screen; its log:\n"
               << fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    close(c.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string config = fixture_text_of(xdg + "/Rutvane/config");
    EXPECT_NE(config.find("track="), std::string::npos) << config;
}

// Under a file size limit ("ulimit -f 8") the log and "@config" stop at it:
// their writes fail, the game runs on and ends normally, and no temporary
// is left beside the configuration.
TEST(Startup, FileSizeLimitFailsWritesInsteadOfEndingTheGame)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "limit_xdg";
    mkdir(xdg.c_str(), 0700);
    ASSERT_TRUE(rvtest_write_file(xdg + "/Rutvane/config", std::string("video_mode=Windowed\nxres=640\nyres=480\n")));
    // The shell sets the limit for the game alone; the signal keeps its
    // default there, so only the game's own handling can survive it.
    Child c = spawn_with_pipe({"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"", program(), "--track",
                               "cedarcreek", "--lock-fps", "32", "--record-video", "--nosound"},
                              xdg, rv_home);
    int w = 0, h = 0;
    std::vector<uint8_t> frame;
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(read_frame(c.out, &w, &h, &frame)) << i;
    kill(c.pid, SIGTERM);
    while (read_frame(c.out, &w, &h, &frame))
        ;
    close(c.out);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    ASSERT_EQ(stat((xdg + "/Rutvane/lastlog.txt").c_str(), &st), 0);
    EXPECT_LE(st.st_size, 8192);
    DIR *d = opendir((xdg + "/Rutvane").c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d))
        EXPECT_EQ(strstr(e->d_name, ".partial"), nullptr) << e->d_name;
    closedir(d);
    EXPECT_NE(fixture_text_of(xdg + "/Rutvane/config").find("xres=640\n"), std::string::npos);
}

// The points series as a player meets it: main menu, Points Series, the
// starter series, Enter Next Event; with "--warp" the race runs to its
// finish and the next reset records it: the standings file holds one line
// of N + 1 places, the robots 1..N in some order and the player, who never
// rode, last.
TEST(Startup, PlayerEntersTheStarterSeriesAndTheEventIsRecorded)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    input.move(630, 470);  // over no menu item
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "series_xdg";
    mkdir(xdg.c_str(), 0700);
    Child c = spawn_with_pipe({program(), "--warp", "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120)) << "the main menu never showed";
    input.press(KEY_DOWN, 60);
    input.press(KEY_DOWN, 60);
    input.press(KEY_RETURN);  // "Points Series"
    input.press(KEY_DOWN);    // past the hidden "Prev Page" to the first series
    input.press(KEY_RETURN);
    input.press(KEY_DOWN);    // "Enter Next Event"
    input.press(KEY_RETURN);
    const std::string standings = xdg + "/Rutvane/starter.series_standings";
    int status = 0;
    for (int i = 0; i < 3000 && !fixture_exists(standings) && waitpid(c.pid, &status, WNOHANG) == 0; i++)
        usleep(100 * 1000);
    const int recorded = fixture_exists(standings);
    kill(c.pid, SIGTERM);
    waitpid(c.pid, &status, 0);
    close(c.out);
    ASSERT_TRUE(recorded) << "no event recorded; the game's log:\n" << fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = fixture_text_of(standings);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    std::vector<int> places;
    for (size_t at = 0; at < text.size();) {
        char *end = nullptr;
        const long v = strtol(text.c_str() + at, &end, 10);
        if (end == text.c_str() + at)
            break;
        places.push_back(int(v));
        at = size_t(end - text.c_str());
    }
    const int entrants = 10;  // the starter series' nine robots and the player
    ASSERT_EQ(int(places.size()), entrants) << text;
    EXPECT_EQ(places.back(), entrants) << "the player never rode: last";
    std::vector<int> robots(places.begin(), places.end() - 1);
    std::sort(robots.begin(), robots.end());
    for (int k = 0; k < entrants - 1; k++)
        EXPECT_EQ(robots[size_t(k)], k + 1) << text;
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
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "launch_xdg";
    Child c;
    ASSERT_TRUE(start_new_race(input, &c, {program(), "--print-orientation", "--nosound"}, xdg, rv_home))
        << "the main menu never showed";
    PoseReader reader(c.out);
    auto hold = [&](unsigned long keysym, int down) { input.key(keysym, down); };
    hold('x', 1);  // wide open from before the drop
    // Ride until 60 ft from where the first pose stood, while poses come.
    std::vector<Pose> seen;
    auto from_start = [](const std::vector<Pose> &p) {
        return p.empty() ? 0.0 : std::hypot(p.back().x - p.front().x, p.back().z - p.front().z);
    };
    const auto poses_read = [&] { return reader.count(); };
    wait_progressing([&] { return from_start(seen = reader.copy()) >= 60; }, poses_read);
    const size_t at_left = seen.size();
    hold(KEY_LEFT, 1);
    // Held for a second and a half of game time (a loaded machine runs the
    // game slower than the clock on the wall).
    const double left_from = seen.empty() ? 0 : seen.back().t;
    wait_progressing(
        [&] {
            const std::vector<Pose> now = reader.copy();
            return !now.empty() && now.back().t >= left_from + 1.5;
        },
        poses_read);
    hold(KEY_LEFT, 0);
    hold('x', 0);
    int status = 0;
    quit_from_race(input, c, &status);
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
