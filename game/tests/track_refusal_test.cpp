// A track or demo that can't be loaded: the message lines name the track
// and the loader's reason, a refused track leaves the race on screen as it
// was, and a demo that can't be read starts no race of its own.
#include "race_fixture.h"

#include "state/track.h"
#include "terrain/terrain.h"

#include <string>
#include <vector>

class TrackRefusal : public RaceTest {
  protected:
    void SetUp() override
    {
        RaceTest::SetUp();
        // A whole track whose height field is then cut short.
        const std::string dir = rvtest_home_dir() + "broken";
        ASSERT_EQ(terrain_generate_track(dir.c_str(), "broken", "Broken"), 1);
        int ok = 0;
        std::vector<uint8_t> hf = rvtest_read_file(dir + "/terrain.hf", &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(rvtest_write_file(dir + "/terrain.hf", hf.data(), hf.size() / 2));
        track_list_free();
        static const char *names[] = {"broken/terrain.hf", "starter_valley/terrain.hf", nullptr};
        ASSERT_EQ(track_list_build(names, track_desc_from_data), 2);
        g_track_choice_index = track_list_find("starter_valley");
        msg_clear();
    }
    void TearDown() override
    {
        demo_close_playback();
        RaceTest::TearDown();
    }
    static std::string newest_message() { return g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]; }
    static void write_demo(const char *name, const char *text)
    {
        Stream *s = stream_open_replace(name);
        ASSERT_NE(s, nullptr);
        stream_printf(s, "%s", text);
        ASSERT_EQ(stream_commit_replace(s), 1);
    }
};

// The check a New Race makes before it lets go of the race: a track that
// can't be loaded is named with the loader's reason, and the race, its
// riders and its track stay; the loaded track itself always passes.
TEST_F(TrackRefusal, RefusedTrackKeepsTheRaceOnScreen)
{
    reset({LINEUP_ROBOT, LINEUP_LOCAL});
    ASSERT_TRUE(race_track_loaded());
    Rider *const riders[2] = {g_riders[0], g_riders[1]};
    const float *const heights = g_terrain->heights;
    EXPECT_EQ(race_track_check("starter_valley"), 1);
    static const struct {
        const char *folder, *message;
    } cases[] = {
        {"broken", "Can't load track 'broken': Error reading heights\n"},
        {"nowhere", "Can't load track 'nowhere': Can't open '@nowhere/terrain.hf'\n"},
        {"../starter_valley", "Can't load track '../starter_valley': the folder name is not allowed\n"},
    };
    for (const auto &c : cases) {
        msg_clear();
        EXPECT_EQ(race_track_check(c.folder), 0) << c.folder;
        EXPECT_EQ(newest_message(), c.message);
        EXPECT_GE(g_msg_visible, 1) << "shown";
        EXPECT_STREQ(g_track_dir, "starter_valley");
        EXPECT_EQ(g_terrain->heights, heights);
        EXPECT_EQ(g_riders[0], riders[0]);
        EXPECT_EQ(g_riders[1], riders[1]);
    }
    race_tick();  // and it rides on
    EXPECT_EQ(g_tick, 1);

    // A reset that loads it anyway (a server's track, "--track") says the same.
    msg_clear();
    g_track_choice_index = track_list_find("broken");
    reset({LINEUP_ROBOT});
    EXPECT_FALSE(race_track_loaded());
    EXPECT_EQ(newest_message(), "Can't load track 'broken': Error reading heights\n");
}

// A demo that can't be read starts no race (no robot on the chosen track
// in its place) and says why; one whose track can't be loaded plays nothing.
TEST_F(TrackRefusal, UnreadableDemoStartsNoRace)
{
    write_demo("@demos/bad.rvdemo", "PNG\n");
    write_demo("@demos/brokentrack.rvdemo", "RV05 0 0 3 1792\nbroken\n");
    static const struct {
        const char *name, *refusal;
    } cases[] = {
        {"@demos/missing.rvdemo", "the file can't be opened"},
        {"@demos/bad.rvdemo", "not a demo"},
        {"@demos/brokentrack.rvdemo", "its track can't be loaded"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(demo_play(c.name), 0) << c.name;
        EXPECT_STREQ(g_demo_refusal, c.refusal) << c.name;
        EXPECT_EQ(g_demo_in, nullptr);
        EXPECT_FALSE(race_track_loaded()) << c.name;
        for (int32_t k = 0; k < MAX_RIDERS; k++)
            ASSERT_EQ(g_riders[k], nullptr) << c.name << " slot " << k;
    }
    EXPECT_EQ(newest_message(), "Can't load track 'broken': Error reading heights\n");
}
