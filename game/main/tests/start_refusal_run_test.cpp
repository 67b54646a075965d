// A demo or track on the command line that can't be played or loaded, and
// a damaged track started from New Race, as a player meets them: the game
// stays at the title (or on New Race) with the menus answering keys, no
// race runs, and the log and message lines say what was refused and why.
#include "game/main/tests/program_fixture.h"

// A track folder in the data whose height field breaks off.
static void write_broken_track(const std::string &rv_home)
{
    ASSERT_TRUE(rvtest_write_file(rv_home + "/broken/terrain.hf", std::string("10 2.0 0 100\n:") + std::string(999, 'x')));
}

TEST(StartRefusal, BadDemoOrTrackArgumentLeavesTheTitle)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), bad_demo = rvtest_dir() + "bad.rvdemo";
    write_broken_track(rv_home);
    ASSERT_TRUE(rvtest_write_file(bad_demo, std::string("PNG\nnot a demo at all\n")));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"missing.rvdemo"}, "Can't play 'missing.rvdemo': the file can't be opened"},
        {{bad_demo}, "Can't play '" + bad_demo + "': not a demo"},
        {{"--track", "nosuchtrack"}, "Can't load track 'nosuchtrack': there is no such track"},
        {{"--track", "broken"}, "Can't load track 'broken': Error reading heights"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const std::string xdg = rvtest_dir() + "refusal_xdg" + std::to_string(n++);
        mkdir(xdg.c_str(), 0700);
        std::vector<std::string> argv = {program(), "--print-orientation", "--nosound"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        input.move(630, 470);  // over no menu item
        Child child = spawn_with_pipe(argv, xdg, rv_home);
        PoseReader poses(child.out);  // a race's first-person view prints one a frame
        EXPECT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120)) << "the main menu never showed";
        input.wait_frames(30);
        int status = 0;
        EXPECT_TRUE(quit_from_main_menu(input, child, &status)) << "the main menu did not answer";
        poses.join();
        close(child.out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(poses.copy().empty()) << "a race ran";
        const std::string log = fixture_text_of(xdg + "/Rutvane/lastlog.txt");
        EXPECT_NE(log.find(c.message + "\n"), std::string::npos) << log;
    }
}

// New Race on a track that can't be loaded: the menus stay on New Race
// (Back leads to the main menu, and Quit from there ends the game), no race
// starts, and the message names the track and the reason.
TEST(StartRefusal, DamagedTrackFromNewRaceKeepsTheMenus)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "newrace_xdg";
    write_broken_track(rv_home);
    ASSERT_TRUE(rvtest_write_file(xdg + "/Rutvane/config", std::string("track=broken\n")));  // the Track choice
    Child c;
    ASSERT_TRUE(start_new_race(input, &c, {program(), "--print-orientation", "--nosound"}, xdg, rv_home))
        << "the main menu never showed";
    PoseReader poses(c.out);
    input.wait_frames(30);
    input.press(KEY_UP);  // from Start to "Back to Main Menu"
    input.press(KEY_RETURN);
    int status = 0;
    EXPECT_TRUE(quit_from_main_menu(input, c, &status)) << "the menus closed";
    poses.join();
    close(c.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(poses.copy().empty()) << "a race ran";
    const std::string log = fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    EXPECT_NE(log.find("Can't load track 'broken': Error reading heights\n"), std::string::npos) << log;
}
