// Playback Race: a race recorded with "Record Demo", chosen in the demo
// list of the same run, plays back as it was ridden; the list holds the
// demos of the data folders as they are when the screen opens.
#include "present/menu_local.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "files/tests/files_fixture.h"
#include "game/race.h"
#include "game/settings.h"
#include "riders/physics.h"
#include "riders/riders.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

class Playback : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(rvtest_install_built_archive());
        ASSERT_TRUE(file_find_game_data());
        game_hooks_install();
        riders_init();
        physics_world_open();
        settings_reset_defaults();
        menu_fixture_start();
        list_tracks();
    }
    void TearDown() override
    {
        g_menu_screen = MENU_NONE;
        menu_free_demo_list();
        race_free_riders();
        race_free_track();
        demo_close_playback();
        physics_world_close();
        riders_shutdown();
        track_list_free();
    }
    // The lists start-up makes from the data folders.
    static void list_tracks()
    {
        ASSERT_GT(track_list_build(file_list_names(), track_desc_from_data), 0);
        g_track_choice_index = track_list_find("cedarcreek");
        ASSERT_GE(g_track_choice_index, 0);
        menu_track_list_changed();
        menu_build_demo_list();
    }
};

using Position = std::array<double, 3>;

static Position frame_position(int32_t slot)
{
    const dReal *p = dBodyGetPosition(rider_get_frame_body(g_riders[slot]));
    return {p[0], p[1], p[2]};
}

// On the Playback screen: the row of the demo called name, chosen.
static void choose_listed(const char *name)
{
    int32_t d = 0;
    while (d < g_demo_list_count && strcmp(g_demo_list_names[d], name) != 0)
        d++;
    ASSERT_LT(d, g_demo_list_count);
    ASSERT_LT(d, MENU_ROWS_PER_PAGE);
    menu_fixture_key("down", 3 + d);  // past the mode and "Prev Page" to its row
    menu_fixture_key("enter");
}

TEST_F(Playback, ARecordedRaceChosenInTheListPlaysAsRidden)
{
    // One robot, recorded from the reset to a second and a half after the start.
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 1, 0, 1, 0);
    ASSERT_NE(g_demo_out, nullptr);
    const int32_t end = g_start_tick + 192;
    std::map<int32_t, Position> ridden;
    while (g_tick < end) {
        race_tick();
        if (g_tick > g_start_tick)
            ridden[g_tick] = frame_position(0);
    }
    demo_close_recording();
    const Position start = ridden.begin()->second, last = ridden.rbegin()->second;
    ASSERT_GT(std::hypot(last[0] - start[0], last[2] - start[2]), 5.0) << "the robot rode off";

    // In the same run, Playback Race from the main menu lists it.
    menu_set_screen(MENU_MAIN);
    menu_fixture_key("down");
    menu_fixture_key("enter");
    ASSERT_EQ(g_menu_screen, MENU_PLAYBACK);
    ASSERT_NO_FATAL_FAILURE(choose_listed("default"));
    EXPECT_EQ(g_menu_screen, MENU_NONE);
    ASSERT_NE(g_demo_in, nullptr);
    EXPECT_EQ(g_demo_out, nullptr);  // "Playback Only" never records
    ASSERT_NE(g_riders[0], nullptr);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_REMOTE);
    for (int32_t k = 1; k < MAX_RIDERS; k++)
        EXPECT_EQ(g_riders[k], nullptr) << k;
    int32_t compared = 0;
    while (g_tick < end && g_demo_in) {
        race_tick();
        const auto it = ridden.find(g_tick);
        if (it == ridden.end())
            continue;
        const Position p = frame_position(0);
        for (int i = 0; i < 3; i++)
            ASSERT_NEAR(p[i], it->second[i], 0.05) << "tick " << g_tick;
        compared++;
    }
    EXPECT_GT(compared, 150);
}

// The list holds the demos of "demos/" only: no temporary a killed
// recording left, no other file.
TEST_F(Playback, TheListHoldsOnlyDemos)
{
    for (const char *name : {"demos/b.rvdemo", "demos/a.rvdemo", "demos/default.rvdemo.tmp4242", "demos/notes.txt",
                             "demos/sub/c.rvdemo"})
        ASSERT_TRUE(rvtest_write_file(rvtest_user_dir() + name, std::string("RV05 0 0 1 1792\nx\n")));
    file_index_reset();
    ASSERT_TRUE(file_find_game_data());
    list_tracks();
    std::vector<std::string> shown(g_demo_list_names, g_demo_list_names + g_demo_list_count);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, std::vector<std::string>({"a", "b", "c"}));
}

// Each opening of the screen reads the folders again: a demo written since
// is listed, one removed since is gone (the index start-up built knows
// neither), and a name is listed once though both know it.
TEST_F(Playback, OpeningTheScreenReadsTheDemosAgain)
{
    const std::string kept = rvtest_user_dir() + "demos/kept.rvdemo";
    ASSERT_TRUE(rvtest_write_file(kept, std::string("RV05 0 0 1 1792\nx\n")));
    file_index_reset();
    ASSERT_TRUE(file_find_game_data());
    list_tracks();
    menu_set_screen(MENU_PLAYBACK);
    ASSERT_EQ(g_demo_list_count, 1);
    const std::string fresh = rvtest_user_dir() + "demos/fresh.rvdemo";
    ASSERT_TRUE(rvtest_write_file(fresh, std::string("RV05 0 0 1 1792\nx\n")));
    menu_set_screen(MENU_MAIN);
    menu_set_screen(MENU_PLAYBACK);
    std::vector<std::string> shown(g_demo_list_names, g_demo_list_names + g_demo_list_count);
    EXPECT_EQ(shown, std::vector<std::string>({"fresh", "kept"}));
    EXPECT_STREQ(g_demo_list_files[0], "demos/fresh.rvdemo");
    remove(kept.c_str());
    menu_set_screen(MENU_PLAYBACK);
    shown.assign(g_demo_list_names, g_demo_list_names + g_demo_list_count);
    EXPECT_EQ(shown, std::vector<std::string>({"fresh"}));
}

// A damaged demo chosen in the list is refused with its reason in the
// message line, as at start-up.
TEST_F(Playback, ARefusedDemoSaysWhy)
{
    ASSERT_TRUE(rvtest_write_file(rvtest_user_dir() + "demos/bad.rvdemo", std::string("RV09 1 0 1 1792\nx\n")));
    file_index_reset();
    ASSERT_TRUE(file_find_game_data());
    list_tracks();
    ASSERT_EQ(g_demo_list_count, 1);
    menu_set_screen(MENU_PLAYBACK);
    menu_fixture_key("down", 3);  // past the mode and "Prev Page" to its row
    menu_fixture_key("enter");
    EXPECT_EQ(g_demo_in, nullptr);
    const std::string line = g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES];
    EXPECT_EQ(line.rfind("Can't play 'demos/bad.rvdemo': version", 0), 0u) << line;
}

// A race recorded with "Record Demo" is listed once its results are final,
// while it still records (no other race started, no restart), and plays
// to those results.
TEST_F(Playback, ARaceStillRecordingIsListedOnceItsResultsAreFinal)
{
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 1, 0, 1, 0);
    ASSERT_NE(g_demo_out, nullptr);
    for (int32_t i = 0; i < 128 * 60 * 4 && !g_results_final; i++)
        race_tick();
    ASSERT_EQ(g_results_final, 1);
    const int32_t final_tick = g_tick;
    for (int32_t i = 0; i < 128; i++)  // a moment before the menu opens
        race_tick();

    menu_set_screen(MENU_PLAYBACK);
    ASSERT_NE(g_demo_out, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose_listed("default"));
    ASSERT_NE(g_demo_in, nullptr);
    for (int32_t i = 0; i < final_tick + 128 && !g_results_final; i++)
        race_tick();
    EXPECT_EQ(g_results_final, 1);
    EXPECT_NEAR(g_tick, final_tick, 1);
}
