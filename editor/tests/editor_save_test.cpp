// Saving the track: every file lands in the per-user folder; a save that
// fails on any file replaces none and says which and why; a folder name
// that could lead outside the data folders is refused.
#include "editor/tests/editor_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

static const char *const k_files[] = {"billboards", "timing_gates", "terrain.png", "terrain.hf", "shading.ppm",
                                      "shadingx2.ppm", "tilemap", "statues", "edinfo"};

static std::string temp_of(const std::string &path)
{
    char temp[1024];
    return file_replace_temp_path(path.c_str(), temp, sizeof temp) ? temp : "";
}

// "s" saves the whole track, a flat one too (its height range is empty).
TEST_F(EditorTest, SaveKeyWritesTheTrack)
{
    fill_heights(t, [](int32_t, int32_t) { return 2.5f; });
    load();
    editor_gradient_add();
    EXPECT_EQ(key("s"), 1);
    EXPECT_STREQ(g_editor.status, "Saved!");
    const std::string dir = user_track_dir("edtrack");
    for (const char *f : k_files)
        EXPECT_EQ(access((dir + f).c_str(), F_OK), 0) << f;
    EXPECT_EQ(file_text(dir + "terrain.hf"), "7 1.000000 2.500000 2.500000\n");
    EXPECT_EQ(file_text(dir + "edinfo").substr(0, 13), "add_gradient ");
}

// Whichever file cannot be written, the old track stays byte for byte, no
// temporary is left, and the status names the file and the reason.
TEST_F(EditorTest, FailedSaveKeepsTheOldTrack)
{
    load();
    ASSERT_EQ(editor_save(), 1);
    const std::string dir = user_track_dir("edtrack");
    std::vector<std::vector<uint8_t>> before;
    for (const char *f : k_files)
        before.push_back(rvtest_read_file(dir + f));
    stroke(128, 128);
    editor_gradient_add();
    for (const char *blocked : {"billboards", "terrain.png", "tilemap", "statues", "edinfo"}) {
        SCOPED_TRACE(blocked);
        const std::string blocker = temp_of(dir + blocked);
        ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
        EXPECT_EQ(key("s"), 1);
        EXPECT_EQ(std::string(g_editor.status), std::string("Save failed: ") + blocked + ": Is a directory");
        for (size_t i = 0; i < std::size(k_files); i++) {
            EXPECT_EQ(rvtest_read_file(dir + k_files[i]), before[i]) << k_files[i];
            if (temp_of(dir + k_files[i]) != blocker) {
                EXPECT_NE(access(temp_of(dir + k_files[i]).c_str(), F_OK), 0) << k_files[i];
            }
        }
        rmdir(blocker.c_str());
    }
    EXPECT_EQ(editor_save(), 1);
    EXPECT_NE(rvtest_read_file(dir + "terrain.png"), before[2]);
}

// A track folder name that is empty, absolute or leads elsewhere saves
// nothing anywhere.
TEST_F(EditorTest, BadTrackFolderNamesAreRefused)
{
    load();
    for (const char *dir : {"", "/tmp/x", "../x", "a/../../b", "a/b", "a\\b", "..", "x.."}) {
        SCOPED_TRACE(dir);
        g_track_dir = dir;
        EXPECT_EQ(editor_track_dir_ok(dir), 0);
        key("s");
        EXPECT_STREQ(g_editor.status, "Save failed: track folder: bad folder name");
    }
    EXPECT_EQ(editor_track_dir_ok("cedarcreek"), 1);
    EXPECT_EQ(editor_track_dir_ok(nullptr), 0);
    struct stat st;
    EXPECT_NE(stat((rvtest_user_dir() + "b").c_str(), &st), 0);
    EXPECT_NE(stat((rvtest_user_dir() + "a").c_str(), &st), 0);
}
