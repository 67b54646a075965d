// Everything written under an '@' name lands in the per-user folder or
// nowhere: never in the data folder, which every player of the
// installation reads. Reads still search both.
#include "files/tests/files_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

static std::string user_dir() { return rvtest_user_dir(); }
static std::string data_dir() { return rvtest_home_dir(); }

static int msg_ring_has(const char *text)
{
    for (int i = 0; i < MSG_LOG_LINES; i++)
        if (strstr(g_msg_lines[i], text))
            return 1;
    return 0;
}

// The line a refused save says: the path it would have written, and why.
static std::string refused(const std::string &file, const char *reason)
{
    return "Can't write '" + user_dir() + file + "': " + reason;
}

static std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs check in a child that gives up root first. The child's exit status:
// 0 when every check in it held, else the number of the first that failed.
static int run_unprivileged(int (*check)())
{
    fixture_open_test_folders();
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!fixture_give_up_root())
            _exit(100);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 200;
    return WEXITSTATUS(status);
}

static int write_into_read_only_user_folder()
{
    msg_clear();
    if (stream_open_replace("@config"))
        return 1;
    if (!msg_ring_has(refused("config", "Permission denied").c_str()))
        return 2;
    if (stream_open("@standings", "wb"))
        return 3;
    if (stream_open_replace("@setups/mine") || !msg_ring_has(refused("setups/mine", "Permission denied").c_str()))
        return 4;
    char path[FILE_PATH_MAX];
    if (file_resolve_write_path("@screenshot001.png", path, sizeof path))
        return 5;
    return fixture_read_name("@shared.txt") == "shared" ? 0 : 6;  // reads keep their search order
}

// A per-user folder that cannot be written: every write fails, naming the
// file and the reason; the data folder, writable as it is, gets nothing.
TEST(WriteFolder, AReadOnlyUserFolderFailsTheWrite)
{
    ASSERT_TRUE(rvtest_write_file(data_dir() + "shared.txt", std::string("shared")));
    ASSERT_EQ(mkdir(user_dir().c_str(), 0700), 0);
    ASSERT_EQ(chmod(user_dir().c_str(), 0555), 0);
    chmod((data_dir() + "shared.txt").c_str(), 0644);
    if (geteuid() == 0) {
        // The data folder takes the child's files.
        ASSERT_EQ(chown(data_dir().c_str(), FIXTURE_NOBODY, FIXTURE_NOBODY), 0);
    }
    EXPECT_EQ(run_unprivileged(write_into_read_only_user_folder), 0);
    EXPECT_EQ(names_in(data_dir()), std::vector<std::string>({"shared.txt"}));
    EXPECT_EQ(names_in(user_dir()), std::vector<std::string>());
}

// A file where a folder of the per-user folder should be ("setups"): the
// write fails with the reason instead of going to the data folder.
TEST(WriteFolder, AFileInTheWayFailsTheWrite)
{
    ASSERT_TRUE(rvtest_write_file(user_dir() + "setups", std::string("not a folder")));
    msg_clear();
    EXPECT_EQ(stream_open_replace("@setups/mine"), nullptr);
    EXPECT_TRUE(msg_ring_has(refused("setups/mine", "Not a directory").c_str()));
    EXPECT_EQ(stream_open("@setups/other", "wb"), nullptr);
    EXPECT_EQ(names_in(data_dir()), std::vector<std::string>());
    EXPECT_EQ(fixture_text_of(user_dir() + "setups"), "not a folder");

    Stream *s = stream_open_replace("@config");  // the folder itself still takes files
    ASSERT_TRUE(s);
    stream_puts(s, "x=1\n");
    EXPECT_EQ(stream_commit_replace(s), 1);
    EXPECT_EQ(fixture_text_of(user_dir() + "config"), "x=1\n");
}

// With no per-user folder (neither XDG_DATA_HOME nor HOME names one) the
// data folder is the only search folder: reads find it, writes fail.
TEST(WriteFolder, NoUserFolderMeansNoWrite)
{
    ASSERT_TRUE(rvtest_write_file(data_dir() + "shared.txt", std::string("shared")));
    const std::string data = data_dir();
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    file_index_reset();
    EXPECT_EQ(file_user_folder(), nullptr);
    msg_clear();
    EXPECT_EQ(stream_open_replace("@config"), nullptr);
    EXPECT_TRUE(msg_ring_has("Can't write '@config': no per-user folder"));
    EXPECT_EQ(stream_open("@screenshot001.png", "wb"), nullptr);
    EXPECT_EQ(file_rename("@shared.txt", "@moved.txt"), 0);
    EXPECT_EQ(fixture_read_name("@shared.txt"), "shared");
    EXPECT_EQ(names_in(data), std::vector<std::string>({"shared.txt"}));
}

static std::string g_locked_folder;  // a plain folder the child cannot write

// One save refused by the write path, one whose temporary cannot be made:
// each says once, on standard error as well, which file and why.
static int say_why_saves_fail()
{
    msg_clear();
    testing::internal::CaptureStderr();
    const int opened = stream_open_replace("@config") || stream_open_replace((g_locked_folder + "target").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    if (opened)
        return 1;
    const std::string want =
        refused("config", "Permission denied") + "\nCan't write '" + g_locked_folder + "target': Permission denied\n";
    if (err != want) {
        fprintf(stderr, "said: %s", err.c_str());
        return 2;
    }
    return g_msg_head == 2 && msg_ring_has(refused("config", "Permission denied").c_str()) ? 0 : 3;
}

// Read-only folders: saves fail out loud (the log may be just as stuck)
// and the old files stay.
TEST(WriteFolder, AReadOnlyFolderIsSaidOnStandardError)
{
    g_locked_folder = rvtest_dir() + "locked/";
    ASSERT_TRUE(rvtest_write_file(user_dir() + "config", std::string("old\n")));
    ASSERT_TRUE(rvtest_write_file(g_locked_folder + "target", std::string("old\n")));
    ASSERT_EQ(chmod(user_dir().c_str(), 0555), 0);
    ASSERT_EQ(chmod(g_locked_folder.c_str(), 0555), 0);
    EXPECT_EQ(run_unprivileged(say_why_saves_fail), 0);
    EXPECT_EQ(fixture_text_of(user_dir() + "config"), "old\n");
    EXPECT_EQ(names_in(user_dir()), std::vector<std::string>({"config"}));
    EXPECT_EQ(names_in(g_locked_folder), std::vector<std::string>({"target"}));
}
