// Files that grow while the game runs (demos being recorded): put in place
// once their start is written, they keep every flushed byte through a
// kill, and what a killed game left of one as a temporary is kept under a
// free name, never removed.
#include "files/tests/stream_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

static std::string read_text(const std::string &path)
{
    std::vector<uint8_t> v = rvtest_read_file(path);
    return std::string(v.begin(), v.end());
}

// Every file in folder with its contents.
static std::map<std::string, std::string> folder_files(const std::string &folder)
{
    std::map<std::string, std::string> files;
    DIR *d = opendir(folder.c_str());
    if (!d)
        return files;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.' || strncmp(e->d_name, ".rutvane-", 9) == 0)
            files[e->d_name] = read_text(folder + e->d_name);
    closedir(d);
    return files;
}

// The id of a process that has ended.
static std::string dead_pid()
{
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    return std::to_string(gone);
}

// A writer killed after publishing leaves the file itself, with every
// block it flushed, and nothing for a sweep to take.
TEST(GrowingFile, KilledWriterLeavesEveryFlushedBlock)
{
    ASSERT_TRUE(rvtest_write_file(rvtest_user_dir() + "demos/default.rvdemo", std::string("older demo\n")));
    pid_t child = fork();
    if (child == 0) {
        Stream *s = stream_open_replace("@demos/default.rvdemo");
        if (!s)
            _exit(2);
        stream_puts(s, "head\n");
        if (!stream_publish_replace(s))
            _exit(3);
        for (int block = 0; block < 5; block++) {
            stream_printf(s, "block %d\n", block);
            stream_flush(s);
        }
        stream_puts(s, "never flushed");
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    const std::string demos = rvtest_user_dir() + "demos/";
    const std::string whole = "head\nblock 0\nblock 1\nblock 2\nblock 3\nblock 4\n";
    EXPECT_EQ(folder_files(demos), (std::map<std::string, std::string>{{"default.rvdemo", whole}}));
    file_remove_stale_temporaries();
    EXPECT_EQ(folder_files(demos), (std::map<std::string, std::string>{{"default.rvdemo", whole}}));
}

// Publishing, then closing: the target is the file written, the stream an
// ordinary one; a reader opened on the old file keeps reading it.
TEST(GrowingFile, PublishedStreamWritesTheTargetWhileAReaderKeepsTheOld)
{
    const std::string dir = fixture_path("publish") + "/";
    ASSERT_TRUE(rvtest_write_file(dir + "a.rvdemo", std::string("old contents\n")));
    Stream *reader = stream_open((dir + "a.rvdemo").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    Stream *s = stream_open_replace((dir + "a.rvdemo").c_str());
    ASSERT_NE(s, nullptr);
    stream_puts(s, "new\n");
    EXPECT_EQ(read_text(dir + "a.rvdemo"), "old contents\n");
    ASSERT_EQ(stream_publish_replace(s), 1);
    EXPECT_EQ(read_text(dir + "a.rvdemo"), "new\n");
    stream_puts(s, "more\n");
    EXPECT_EQ(stream_start_write_back(s), 1);  // flushes on the way
    EXPECT_EQ(read_text(dir + "a.rvdemo"), "new\nmore\n");
    EXPECT_EQ(stream_publish_replace(s), 0);  // once only
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(folder_files(dir), (std::map<std::string, std::string>{{"a.rvdemo", "new\nmore\n"}}));
    char old[32] = {};
    stream_read(reader, old, sizeof old - 1);
    EXPECT_STREQ(old, "old contents\n");
    stream_close(reader);
}

// What the start-up sweep and a folder's recovery make of temporaries that
// ended games left: a demo's goes to its own name when free, else to the
// next free numbered one; an empty one and any other file's go; a running
// game's stay.
TEST(GrowingFile, DemoTemporariesOfEndedGamesAreKeptUnderAFreeName)
{
    const std::string dead = dead_pid(), self = std::to_string(getpid()), alive = std::to_string(getppid());
    auto temp = [](const std::string &pid, const char *target) { return ".rutvane-" + pid + "-" + target + ".partial"; };
    const std::map<std::string, std::string> left = {
        {"default.rvdemo", "older demo\n"},
        {"default-1.rvdemo", "taken too\n"},
        {temp(dead, "default.rvdemo"), "RV05 first\n"},
        {temp(self, "default.rvdemo"), "RV05 second\n"},  // an earlier game of this id
        {temp(dead, "race.rvdemo"), "RV05 race\n"},
        {temp(dead, "empty.rvdemo"), ""},
        {temp(dead, "config"), "half a config\n"},
        {temp(alive, "live.rvdemo"), "RV05 still recording\n"},
    };
    const std::map<std::string, std::string> kept = {
        {"default.rvdemo", "older demo\n"},
        {"default-1.rvdemo", "taken too\n"},
        {"race.rvdemo", "RV05 race\n"},
        {temp(alive, "live.rvdemo"), "RV05 still recording\n"},
    };
    // The start-up sweep of the per-user folder's "demos/", and the
    // recovery a track folder gets before it loads.
    for (const std::string &dir : {rvtest_user_dir() + "demos/", fixture_path("track") + "/"}) {
        SCOPED_TRACE(dir);
        for (const auto &[name, text] : left)
            ASSERT_TRUE(rvtest_write_file(dir + name, text));
        if (dir.find("demos/") != std::string::npos)
            file_remove_stale_temporaries();
        else
            EXPECT_EQ(file_replace_recover(dir.c_str()), 1);
        std::map<std::string, std::string> files = folder_files(dir);
        // Which of the two default temporaries took which number is the
        // folder's order.
        ASSERT_EQ(files.count("default-2.rvdemo"), 1u);
        ASSERT_EQ(files.count("default-3.rvdemo"), 1u);
        std::vector<std::string> numbered = {files["default-2.rvdemo"], files["default-3.rvdemo"]};
        std::sort(numbered.begin(), numbered.end());
        EXPECT_EQ(numbered, (std::vector<std::string>{"RV05 first\n", "RV05 second\n"}));
        files.erase("default-2.rvdemo");
        files.erase("default-3.rvdemo");
        EXPECT_EQ(files, kept);
        const std::string line = g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES];
        EXPECT_EQ(line.rfind("Kept the demo a game ending early was recording as '" + dir, 0), 0u) << line;
    }
}
