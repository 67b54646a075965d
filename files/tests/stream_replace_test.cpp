// Rewriting files through a temporary: the target changes only on a
// successful commit, and no temporary is ever left behind.
#include "files/tests/stream_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>

static std::string read_text(const std::string &path)
{
    std::vector<uint8_t> v = rvtest_read_file(path);
    return std::string(v.begin(), v.end());
}

// The names in folder, sorted.
static std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

static std::string fresh_folder()
{
    std::string dir = fixture_path("replace") + "/";
    rvtest_write_file(dir + "target", std::string("old contents\n"));
    return dir;
}

TEST(StreamReplace, CommitReplacesTheFile)
{
    std::string dir = fresh_folder();
    Stream *s = stream_open_replace((dir + "target").c_str());
    ASSERT_TRUE(s);
    stream_printf(s, "new %d\n", 2);
    EXPECT_EQ(read_text(dir + "target"), "old contents\n");  // untouched until the commit
    EXPECT_EQ(stream_commit_replace(s), 1);
    EXPECT_EQ(read_text(dir + "target"), "new 2\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>({"target"}));
}

TEST(StreamReplace, AbandonAndPlainCloseKeepTheOldFile)
{
    std::string dir = fresh_folder();
    Stream *s = stream_open_replace((dir + "target").c_str());
    ASSERT_TRUE(s);
    stream_puts(s, "half a fi");
    stream_abandon_replace(s);
    EXPECT_EQ(read_text(dir + "target"), "old contents\n");

    s = stream_open_replace((dir + "target").c_str());
    ASSERT_TRUE(s);
    stream_puts(s, "half a fi");
    EXPECT_EQ(stream_close(s), 0);  // not committed
    EXPECT_EQ(read_text(dir + "target"), "old contents\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>({"target"}));
}

// A write that fails part way (here the file size limit, as a full disk
// would) fails the commit: the old file stays whole.
TEST(StreamReplace, FailedWriteKeepsTheOldFile)
{
    std::string dir = fresh_folder();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit, limit = {65536, 65536};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    limit.rlim_max = old_limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Stream *s = stream_open_replace((dir + "target").c_str());
    ASSERT_TRUE(s);
    std::vector<uint8_t> big(1 << 20, 'n');
    stream_write(s, big.data(), big.size());
    EXPECT_EQ(stream_commit_replace(s), 0);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(read_text(dir + "target"), "old contents\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>({"target"}));
}

TEST(StreamReplace, FolderThatCannotTakeTheTemporary)
{
    std::string dir = fresh_folder();
    // A path through a file: the temporary cannot be made.
    EXPECT_EQ(stream_open_replace((dir + "target/inner").c_str()), nullptr);
    EXPECT_EQ(read_text(dir + "target"), "old contents\n");
}

TEST(StreamReplace, DataNameLandsInTheUserFolder)
{
    Stream *s = stream_open_replace("@sub/dir/settings");
    ASSERT_TRUE(s);
    stream_puts(s, "key=value\n");
    ASSERT_EQ(stream_commit_replace(s), 1);
    EXPECT_EQ(read_text(rvtest_user_dir() + "sub/dir/settings"), "key=value\n");
    EXPECT_EQ(folder_names(rvtest_user_dir() + "sub/dir"), std::vector<std::string>({"settings"}));

    EXPECT_EQ(stream_open_replace("@../outside"), nullptr);
    EXPECT_EQ(stream_open_replace("@/etc/passwd"), nullptr);
}
