// The game's saves when the per-user folder refuses the new file (here a
// folder stands where the file goes, so the final rename fails whoever runs
// the test): each says once, on standard error and in the message lines,
// which file and why, and the old one stays.
#include "game/race.h"
#include "game/series.h"
#include "game/settings.h"

#include "files/files.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

TEST(SaveFailure, EachSaveSaysOnceWhichFileAndWhy)
{
    static Series series = {};
    series.standings_path = "@a.series_standings";
    static const struct {
        const char *file;  // below the per-user folder
        int (*save)();
    } cases[] = {
        {"config", [] { return config_write(); }},
        {"a.series_standings", [] { return series_write_standings(&series); }},
        {"results.txt", [] { return results_write_file("@results.txt"); }},
        {"setups/mine", [] { return setup_save_file("mine"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = rvtest_user_dir() + c.file;
        ASSERT_TRUE(rvtest_write_file(path + "/old", std::string("old\n")));
        msg_clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.save(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "Error writing '" + path + "': Is a directory\n";
        EXPECT_EQ(err, line);
        ASSERT_EQ(g_msg_head, 1) << g_msg_lines[0] << g_msg_lines[1];
        EXPECT_EQ(g_msg_lines[0], line.substr(0, MSG_LINE_SIZE - 1));
        int ok = 0;
        EXPECT_EQ(rvtest_read_file(path + "/old", &ok), std::vector<uint8_t>({'o', 'l', 'd', '\n'}));
    }
}

// The time trial's copy of the last lap over the fast lap, stopped by a
// file size limit part way: one loud line, the old fast lap kept.
TEST(SaveFailure, ALapCopyCutShortSaysSoAndKeepsTheFastLap)
{
    const std::string dir = rvtest_user_dir() + "lap/";
    ASSERT_TRUE(rvtest_write_file(dir + "lastlap.rvdemo", std::string(16384, 'l')));
    ASSERT_TRUE(rvtest_write_file(dir + "fastlap.rvdemo", std::string("fast\n")));
    signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit, limit = {4096, 4096};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    limit.rlim_max = old_limit.rlim_max;
    msg_clear();
    testing::internal::CaptureStderr();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int copied = race_copy_lap_demo("@lap/lastlap.rvdemo", "@lap/fastlap.rvdemo");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(err, "Error writing '" + dir + "fastlap.rvdemo': File too large\n");
    EXPECT_EQ(g_msg_head, 1);
    int ok = 0;
    EXPECT_EQ(rvtest_read_file(dir + "fastlap.rvdemo", &ok), std::vector<uint8_t>({'f', 'a', 's', 't', '\n'}));
}
