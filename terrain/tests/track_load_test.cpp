// A whole track folder: the order of what the load makes, the track digest
// against one worked out here over the files' bytes, the editor's saves read
// back, and a save that fails keeping the old file.
#include "terrain/tests/track_fixture.h"

#include "state/hooks.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_lighting.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <string>
#include <vector>

class TrackLoad : public TrackTest {};

static const char *const GATES = "startinggate:\n"
                                 "[ 300 0 300 ] 1.5\n"
                                 "[ 305 0 300 ] 1.5 null null @hand/b.shp\n"
                                 "checkpoints:\n"
                                 "20 [ 400 0 300 ] [ 1 0 0 ]\n"
                                 "20 [ 500 0 400 ] [ 0 0 1 ]\n"
                                 "20 [ 400 0 500 ] [ -1 0 0 ]\n"
                                 "firstlap:\n0 1 100002\nnormallap:\n2 0 1\n";
static const char *const STATUES = "[ 350 1 350 ] 0.5 null null @hand/a.shp\n"
                                   "[ 360 0 350 ] 0.5 null null @hand/a.shp\n"
                                   "[ 370 0 350 ] -7 null null @hand/missing.shp\n"
                                   "[ 380 0 350 ] 4 null null null\n";

static void write_hand_folder()
{
    write_track_folder("hand", {{"timing_gates", GATES},
                                {"statues", STATUES},
                                {"a.shp", "3\n"},
                                {"b.shp", "1.5\n"},
                                {"texturelist", "1 0.8 4 12 dirt.ppm\n"},
                                {"lighting", "ambient [ 0.3 0.3 0.3 ]\n"},
                                {"billboards", "[ 320 4 320 ] 2 1 #ff0010#@hand/sign.ppm\n"
                                               "[ 330 4 320 ] 2 1 @hand/sign.ppm\n"
                                               "[ 340 4 320 ] 2 1\n"},
                                {"sign.ppm", ppm(2, 2, 5)},
                                {"map.png", ""},
                                {"cameras", "addcamera 400 10 300\n"},
                                {"desc", "Hand Made Hollow\r\nsecond line\n"}});
}

static std::string bytes_of(const std::string &file)
{
    int ok = 0;
    std::vector<uint8_t> b = rvtest_read_file(track_path("hand") + file, &ok);
    return std::string(b.begin(), b.end());
}

TEST_F(TrackLoad, FolderLoadsInOrderAndItsDigestCoversTheRightBytes)
{
    write_hand_folder();
    ASSERT_TRUE(load_track("hand"));
    // The gate pieces come first, then the file's statues; the particle
    // sprites first, then the file's.
    EXPECT_EQ(g_start_slot_count, 2);
    EXPECT_EQ(g_file_statues_start, 2);
    ASSERT_EQ(g_statues.count, 6);
    EXPECT_EQ(g_file_billboards_start, MAX_PARTICLES);
    ASSERT_EQ(g_billboards.count, MAX_PARTICLES + 2);
    EXPECT_EQ(g_particle_pool[MAX_PARTICLES - 1].billboard, MAX_PARTICLES - 1);
    EXPECT_EQ(g_timing_gate_count, 3);
    EXPECT_EQ(g_cameras.count, 1);
    EXPECT_FLOAT_EQ(g_ambient[1], 0.3f);
    EXPECT_TRUE(msg_ring_has("Warning: missing shape file @hand/missing.shp"));
    EXPECT_TRUE(msg_ring_has("Warning: missing shape file @startgate.shp"));
    // Only statues with a shape are in the grid: the piece with b.shp and two with a.shp.
    std::set<int32_t> listed;
    for (const GrowArray &cell : g_object_grid)
        for (int32_t k = 0; k < cell.count; k++)
            listed.insert(static_cast<const int32_t *>(cell.data)[k]);
    EXPECT_EQ(listed, (std::set<int32_t>{1, 2, 3}));

    // The digest, worked out here: the files in their order (those that are
    // missing add nothing), then each statue shape file once, in statue
    // order (the gate piece's b.shp before the file's a.shp).
    std::string all;
    for (const char *f : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates",
                          "statues", "b.shp", "a.shp"})
        all += bytes_of(f);
    uint8_t want[20];
    rmd160_digest(all.data(), all.size(), want);
    EXPECT_EQ(memcmp(g_track_digest, want, 20), 0);

    // Files outside the digest change nothing; a digested one does.
    rvtest_write_file(track_path("hand") + "billboards", "");
    rvtest_write_file(track_path("hand") + "lighting", "");
    ASSERT_TRUE(load_track("hand"));
    EXPECT_EQ(memcmp(g_track_digest, want, 20), 0);
    rvtest_write_file(track_path("hand") + "a.shp", "3.5\n");
    ASSERT_TRUE(load_track("hand"));
    EXPECT_NE(memcmp(g_track_digest, want, 20), 0);

    EXPECT_STREQ(track_display_name("hand"), "Hand Made Hollow");
    EXPECT_STREQ(track_display_name("no-such-track"), "no-such-track");

    track_free();
    EXPECT_EQ(g_statues.count, 0);
    EXPECT_EQ(g_billboards.count, 0);
    EXPECT_EQ(g_timing_gate_count, 0);
    EXPECT_EQ(g_start_slot_count, 0);
    EXPECT_EQ(g_timing_gates, nullptr);
}

// The loading screen is the progress hook's: the loader opens no frame of
// its own, so the one hook sees its line with or without a window, before
// the ground is read.
TEST_F(TrackLoad, TheLoadingScreenIsTheProgressHooks)
{
    static std::vector<std::string> shown;
    static int ground_loaded_when_shown;
    shown.clear();
    ground_loaded_when_shown = -1;
    write_hand_folder();
    const GameHooks kept = g_game_hooks;
    g_game_hooks.progress = [](const char *text) {
        shown.push_back(text);
        ground_loaded_when_shown = g_terrain->heights != nullptr;
    };
    const int loaded = load_track("hand");
    g_game_hooks = kept;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(shown, std::vector<std::string>{"Loading track..."});
    EXPECT_EQ(ground_loaded_when_shown, 0);
}

TEST_F(TrackLoad, AFolderWithoutGroundFailsAndForgetsTheTrack)
{
    write_track_folder("broken", {});
    rvtest_write_file(track_path("broken") + "terrain.hf", "3 4.0 0 1\n:");
    EXPECT_EQ(load_track("broken"), 0);
    EXPECT_EQ(g_track_dir, nullptr);
    EXPECT_EQ(g_track_name, nullptr);
    g_track_dir = "../hand";
    EXPECT_EQ(track_load(), 0);
}

TEST_F(TrackLoad, SavesReadBackAsTheySaved)
{
    write_hand_folder();
    ASSERT_TRUE(load_track("hand"));
    // A white sprite with alpha 128 is written plainly; a coloured one with its tag.
    static_cast<Billboard *>(grow_array_at(&g_billboards, g_file_billboards_start + 1))->a = 128;
    ASSERT_EQ(track_timing_gates_save(), 1);
    ASSERT_EQ(trackobj_billboards_save(), 1);
    ASSERT_EQ(trackobj_statues_save(), 1);
    const std::string saved = rvtest_user_dir() + "hand/";
    const std::string gates = file_text(saved + "timing_gates");
    const std::string boards = file_text(saved + "billboards");
    const std::string statues = file_text(saved + "statues");
    EXPECT_EQ(boards, "[320.000000 4.000000 320.000000] 2.000000 1.000000 #ff0010#@hand/sign.ppm\n"
                      "[330.000000 4.000000 320.000000] 2.000000 1.000000 @hand/sign.ppm\n");
    EXPECT_NE(gates.find("startinggate:\n[300.000000 0.000000 300.000000] 1.500000 null null null\n"),
              std::string::npos);  // the piece's names were not found: the statue has none
    EXPECT_NE(gates.find("1.500000 null null @hand/b.shp\n"), std::string::npos);
    EXPECT_NE(gates.find("firstlap:\n0 1 100002 \nnormallap:\n2 0 1 \n"), std::string::npos);
    EXPECT_NE(statues.find("-7.000000 null null null\n"), std::string::npos);  // its shape did not load

    // The saved files load to the same track and save to the same bytes.
    for (const char *f : {"timing_gates", "billboards", "statues"})
        rvtest_write_file(track_path("hand") + f, file_text(saved + f));
    ASSERT_TRUE(load_track("hand"));
    EXPECT_EQ(g_timing_gate_count, 3);
    EXPECT_EQ(g_statues.count, 6);
    ASSERT_EQ(track_timing_gates_save(), 1);
    ASSERT_EQ(trackobj_billboards_save(), 1);
    ASSERT_EQ(trackobj_statues_save(), 1);
    EXPECT_EQ(file_text(saved + "timing_gates"), gates);
    EXPECT_EQ(file_text(saved + "billboards"), boards);
    EXPECT_EQ(file_text(saved + "statues"), statues);
}

TEST_F(TrackLoad, AFailedSaveKeepsTheOldFile)
{
    write_hand_folder();
    ASSERT_TRUE(load_track("hand"));
    const std::string saved = rvtest_user_dir() + "hand/";
    rvtest_write_file(saved + "statues", std::string("old statues\n"));
    rvtest_write_file(saved + "timing_gates", std::string("old gates\n"));
    // A disk that fills part way through the write.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit, limit = {16, 16};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    limit.rlim_max = old_limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int statues_ok = trackobj_statues_save();
    const int gates_ok = track_timing_gates_save();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(statues_ok, 0);
    EXPECT_EQ(gates_ok, 0);
    EXPECT_EQ(file_text(saved + "statues"), "old statues\n");
    EXPECT_EQ(file_text(saved + "timing_gates"), "old gates\n");

    // A track name that would write outside the data folders is refused.
    g_track_dir = "../elsewhere";
    msg_clear();
    EXPECT_EQ(trackobj_billboards_save(), 0);
    EXPECT_TRUE(msg_ring_has("Can't open 'billboards'"));
}

// Damaged "billboards" and "statues" files: what comes before the first
// record that does not scan whole stays, the rest is ignored, and names
// from outside the data folders load nothing.
TEST_F(TrackLoad, DamagedSpriteAndStatueFilesKeepWhatCameFirst)
{
    const std::string long_name = "@damaged/" + std::string(2000, 'a') + ".ppm";
    struct Case {
        const char *file;
        std::string text;
        int32_t count;  // sprites or statues from the file
        const char *message;
    } cases[] = {
        {"billboards", "[ 1 2 3 ] 1 1 @damaged/a.ppm\n[ 4 5 6 ] 1\n[ 7 8 9 ] 1 1 @damaged/a.ppm\n", 1, nullptr},
        {"billboards", "[ 1 inf 3 ] 1 1 @damaged/a.ppm\n", 0, nullptr},
        {"billboards", "[ 1 2 3 ] 1 1 " + long_name + "\n[ 4 5 6 ] 1 1 @damaged/a.ppm\n", 1, nullptr},
        {"billboards", "", 0, nullptr},
        {"statues", "[ 1 0 1 ] 0 null null null\n[ 2 0 2 ] 0 null null\n", 1, nullptr},
        {"statues", "[ 1 0 1 ] 1e39 null null null\n", 0, nullptr},
        {"statues", "[ 1 0 1 ] 0 ../../x.qm /etc/passwd @nope.shp\n", 1, "Warning: missing shape file @nope.shp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text.substr(0, 60));
        write_track_folder("damaged", {{c.file, c.text}, {"a.ppm", ppm(2, 2, 3)}});
        msg_clear();
        ASSERT_TRUE(load_track("damaged"));
        const int sprites = std::string(c.file) == "billboards";
        EXPECT_EQ(sprites ? g_billboards.count - g_file_billboards_start : g_statues.count - g_file_statues_start,
                  c.count);
        EXPECT_TRUE(!c.message || msg_ring_has(c.message));
        for (int32_t i = g_file_statues_start; i < g_statues.count; i++) {
            EXPECT_EQ(statue_at(i)->model, nullptr);
            EXPECT_EQ(statue_at(i)->shape, nullptr);
        }
        rvtest_write_file(track_path("damaged") + c.file, std::string());
    }
}
