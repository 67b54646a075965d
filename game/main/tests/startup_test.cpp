// The game program as a player starts it: with no game data it says so and
// fails; with the built data beside it, it starts.
#include "files/tests/files_fixture.h"

#include <gtest/gtest.h>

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
}

TEST(Startup, BuiltDataStartsTheProgram)
{
    std::string rv_home = rvtest_dir() + "data";
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(rvtest_write_file(rv_home + "/zzzz.saf", archive.data(), archive.size()));
    std::string out = rvtest_dir() + "stdout.txt";
    EXPECT_EQ(fixture_run({program()}, empty_folders(rv_home), out), 0);
    EXPECT_NE(fixture_text_of(out).find("nothing is playable yet"), std::string::npos);
    // The log went to the per-user folder.
    EXPECT_TRUE(fixture_exists(rvtest_dir() + "empty_xdg/Rutvane/lastlog.txt"));
}
