// Rewriting files through a temporary: the target changes only on a
// successful commit, and no temporary is ever left behind.
#include "files/tests/stream_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Files that belong together are replaced as one; a set spread over two
// folders is refused whole.
TEST(StreamReplace, GroupCommitReplacesEveryFileOrNone)
{
    std::string dir = fresh_folder(), other = fresh_folder();
    Stream *set[2] = {stream_open_replace((dir + "target").c_str()), stream_open_replace((dir + "second").c_str())};
    ASSERT_TRUE(set[0] && set[1]);
    stream_puts(set[0], "one\n");
    stream_puts(set[1], "two\n");
    int32_t failed = 7;
    EXPECT_EQ(stream_commit_replace_group(set, 2, &failed), 1);
    EXPECT_EQ(read_text(dir + "target"), "one\n");
    EXPECT_EQ(read_text(dir + "second"), "two\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>({"second", "target"}));  // no journal left

    Stream *apart[2] = {stream_open_replace((dir + "target").c_str()), stream_open_replace((other + "target").c_str())};
    ASSERT_TRUE(apart[0] && apart[1]);
    stream_puts(apart[0], "three\n");
    stream_puts(apart[1], "four\n");
    EXPECT_EQ(stream_commit_replace_group(apart, 2, &failed), 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(read_text(dir + "target"), "one\n");
    EXPECT_EQ(read_text(other + "target"), "old contents\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>({"second", "target"}));
    EXPECT_EQ(folder_names(other), std::vector<std::string>({"target"}));
}

// What a load finds of a killed group commit: a whole journal of a game
// that ended is rolled forward for the names it lists, in its own folder
// only; any other temporary of an ended game goes; a running game's
// journal and temporaries are left to it.
TEST(StreamReplace, RecoveryFinishesOnlyWhatAJournalNames)
{
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    // A process that runs and is not this one (this one's own ids are an
    // earlier game's: it never loads a folder while it saves).
    const std::string dead = std::to_string(gone), alive = std::to_string(getppid()),
                      self = std::to_string(getpid());
    static const struct {
        const char *journal;  // "$" stands for the writer's id
        int running;          // the writer still runs
        const char *target, *second;
        int journal_stays;
    } cases[] = {
        {"rutvane journal 1\npid $\ntarget\nsecond\nend\n", 0, "new\n", "new\n", 0},
        {"rutvane journal 1\npid $\ntarget\nend\n", 0, "new\n", "old\n", 0},
        {nullptr, 0, "old\n", "old\n", 0},
        {"rutvane journal 1\npid $\ntarget\nsecond\n", 0, "old\n", "old\n", 1},       // cut short
        {"rutvane journal 1\npid $\ntarget\n../second\nend\n", 0, "old\n", "old\n", 1},  // leaves its folder
        {"rutvane journal 1\npid $\ntarget\nsecond\nend\n", 1, "old\n", "old\n", 1},    // still running
        {"rutvane journal 1\npid $\ntarget\nsecond\nend\n", 2, "new\n", "new\n", 0},    // an earlier game of our id
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.journal ? c.journal : "no journal");
        const std::string dir = fixture_path("recover") + "/", pid = c.running == 1 ? alive : c.running == 2 ? self : dead;
        ASSERT_TRUE(rvtest_write_file(dir + "target", std::string("old\n")));
        ASSERT_TRUE(rvtest_write_file(dir + "second", std::string("old\n")));
        ASSERT_TRUE(rvtest_write_file(rvtest_dir() + "second", std::string("outside\n")));
        for (const char *name : {"target", "second"})
            ASSERT_TRUE(rvtest_write_file(dir + ".rutvane-" + pid + "-" + name + ".partial", std::string("new\n")));
        if (c.journal) {
            std::string text = c.journal;
            text.replace(text.find('$'), 1, pid);
            ASSERT_TRUE(rvtest_write_file(dir + ".rutvane-journal", text));
        }
        EXPECT_EQ(file_replace_recover(dir.c_str()), 1);
        EXPECT_EQ(read_text(dir + "target"), c.target);
        EXPECT_EQ(read_text(dir + "second"), c.second);
        EXPECT_EQ(read_text(rvtest_dir() + "second"), "outside\n");
        std::vector<std::string> left = {"second", "target"};
        if (c.journal_stays)
            left.push_back(".rutvane-journal");
        if (c.running == 1)
            left = {".rutvane-" + alive + "-second.partial", ".rutvane-" + alive + "-target.partial",
                    ".rutvane-journal", "second", "target"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(folder_names(dir), left);
    }
}

// What a save said: on standard error, and the lines it added to the
// message log (which the screen shows).
struct Said {
    std::string err;
    std::vector<std::string> lines;
};

template <typename Save> static Said said_by(Save save)
{
    msg_clear();
    testing::internal::CaptureStderr();
    save();
    Said said;
    said.err = testing::internal::GetCapturedStderr();
    for (int32_t i = 0; i < g_msg_head; i++)
        said.lines.push_back(g_msg_lines[i]);
    return said;
}

// Every way a save fails is said once, on standard error and in the
// message lines alike, naming the file the player knows (never the
// temporary) and the reason; the old file stays and no temporary is left.
TEST(StreamReplace, AFailedSaveSaysOnceWhichFileAndWhy)
{
    signal(SIGXFSZ, SIG_IGN);
    static const struct {
        const char *what;
        const char *target;    // in a fresh folder holding "target" ("old contents\n")
        const char *message;   // "$" stands for the folder
    } cases[] = {
        {"the temporary cannot be made", "target/inner", "Can't write '$target/inner': Not a directory\n"},
        {"every write past the size limit", "target", "Error writing '$target': File too large\n"},
        {"the rename", "folder", "Error writing '$folder': Is a directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = fresh_folder();
        ASSERT_TRUE(rvtest_write_file(dir + "folder/inside", std::string("kept\n")));  // rename can't replace it
        std::string message = c.message;
        message.replace(message.find('$'), 1, dir);
        const Said said = said_by([&] {
            rlimit old_limit, limit = {4096, 4096};
            getrlimit(RLIMIT_FSIZE, &old_limit);
            limit.rlim_max = old_limit.rlim_max;
            if (strcmp(c.target, "target") == 0)
                setrlimit(RLIMIT_FSIZE, &limit);
            Stream *s = stream_open_replace((dir + c.target).c_str());
            for (int i = 0; s && i < 64; i++)  // many failed write calls, one save
                stream_printf(s, "%01000d\n", i);
            EXPECT_EQ(s && stream_commit_replace(s), 0);
            setrlimit(RLIMIT_FSIZE, &old_limit);
        });
        EXPECT_EQ(said.err, message);
        EXPECT_EQ(said.lines, std::vector<std::string>({message}));
        EXPECT_EQ(read_text(dir + "target"), "old contents\n");
        EXPECT_EQ(read_text(dir + "folder/inside"), "kept\n");
        EXPECT_EQ(folder_names(dir), std::vector<std::string>({"folder", "target"}));
    }
}

// A group whose journal cannot be written says so once, in its own words,
// and replaces nothing.
TEST(StreamReplace, AFailedGroupSaysOnce)
{
    const std::string dir = fresh_folder();
    ASSERT_TRUE(rvtest_write_file(dir + ".rutvane-journal/inside", std::string("x")));  // the journal's rename fails
    Stream *set[2] = {stream_open_replace((dir + "target").c_str()), stream_open_replace((dir + "second").c_str())};
    ASSERT_TRUE(set[0] && set[1]);
    stream_puts(set[0], "one\n");
    stream_puts(set[1], "two\n");
    int32_t failed = 7;
    const Said said = said_by([&] { EXPECT_EQ(stream_commit_replace_group(set, 2, &failed), 0); });
    const std::string message = "Error writing the journal in '" + dir + "': Is a directory\n";
    EXPECT_EQ(said.err, message);
    EXPECT_EQ(said.lines, std::vector<std::string>({message}));
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(read_text(dir + "target"), "old contents\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>({".rutvane-journal", "target"}));
}
