// Shared by the race tests: the stock shapes and a generated track in the
// test's own data folders, the physics world, and the track list naming
// that track; every event's riders and the track freed afterwards.
#pragma once
#include "game/race.h"

#include "files/files.h"
#include "riders/physics.h"
#include "riders/riders.h"
#include "terrain/track_gen.h"
#include "testsupport/rvtest.h"
#include "tools/common/stock_shapes.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstring>
#include <string>

// The game's hooks, the physics library and its world, for a test suite.
inline void race_world_open()
{
    game_hooks_install();
    riders_init();
    physics_world_open();
}
// Every rider, the track, the world and the track list released.
inline void race_world_close()
{
    race_free_riders();
    race_free_track();
    physics_world_close();
    riders_shutdown();
    track_list_free();
}

// The program's own data (the built archive) as the game finds it, the
// world open and the Track choice on cedarcreek.
class StarterDataRace : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(rvtest_install_built_archive());
        ASSERT_TRUE(file_find_game_data());
        race_world_open();
        ASSERT_GT(track_list_build(file_list_names(), track_desc_from_data), 0);
        g_track_choice_index = track_list_find("cedarcreek");
        ASSERT_GE(g_track_choice_index, 0);
    }
    void TearDown() override { race_world_close(); }
};

class RaceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(stock_shapes_write(rvtest_user_dir().c_str()), 1);
        ASSERT_EQ(terrain_generate_track((rvtest_home_dir() + "starter_valley").c_str(), "starter_valley",
                                         "Starter Valley"),
                  1);
        race_world_open();
        static const char *names[] = {"starter_valley/terrain.hf", nullptr};
        ASSERT_EQ(track_list_build(names, track_desc_from_data), 1);
        g_track_choice_index = 0;
        g_tick = 0;
        g_net_online = 0;
        g_false_start_hold = 0;
        memset(g_lineup, 0, sizeof g_lineup);
    }
    void TearDown() override
    {
        g_net_online = 0;
        race_world_close();
    }
    // An event of the line-up at g_tick = tick, a laps race.
    static void reset(std::initializer_list<int32_t> entries, int32_t tick = 0, int32_t laps = 3)
    {
        memset(g_lineup, 0, sizeof g_lineup);
        int32_t k = 0;
        for (int32_t e : entries)
            g_lineup[k++] = e;
        g_tick = tick;
        race_reset(g_lineup, 0, 0, 0, laps, 1);
    }
    static const double *frame_pos(int32_t slot) { return dBodyGetPosition(rider_get_frame_body(g_riders[slot])); }
};
