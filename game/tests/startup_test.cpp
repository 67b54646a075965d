// The start-up pieces that need no window: the track list, the main loop's clock and the derived settings.
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "state/graphics.h"
#include "state/race.h"
#include "state/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

static std::map<std::string, std::string> g_descs;
static int fake_desc(const char *folder, char *buffer, int32_t size)
{
    auto it = g_descs.find(folder);
    if (it == g_descs.end())
        return 0;
    snprintf(buffer, size_t(size), "%s", it->second.c_str());
    return 1;
}

// Every variant of the height field names its folder once; a folder
// without "desc" is listed by its name; names equal but for case keep the
// file list's order, also among three or more.
TEST(TrackList, FoldersNamesAndOrder)
{
    g_descs = {{"b1", "Bravo"}, {"b2", "bravo"}, {"b3", "BRAVO"}, {"c", "Charlie"}, {"a", "alpha"}};
    const char *names[] = {"a/terrain.hf.gz",     "a/terrain.hf",    "a/desc",          "b1/terrain.hf",
                           "b2/terrain.hf.scram", "b3/terrain.hf.gz.scram", "c/terrain.hf", "d/terrain.hf",
                           "e/terrain.hfx",       "terrain.hf",      nullptr};
    ASSERT_EQ(track_list_build(names, fake_desc), 6);
    const char *dirs[] = {"a", "b1", "b2", "b3", "c", "d"};
    const char *shown[] = {"alpha", "Bravo", "bravo", "BRAVO", "Charlie", "d"};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(g_track_dirs[i], dirs[i]) << i;
        EXPECT_STREQ(g_track_names[i], shown[i]) << i;
    }
    EXPECT_EQ(track_list_find("c"), 4);
    EXPECT_EQ(track_list_find("C"), -1);
    // The sort is stable whatever the list's order: Charlie first here.
    const char *again[] = {"c/terrain.hf", "b3/terrain.hf", "b2/terrain.hf", "b1/terrain.hf", nullptr};
    ASSERT_EQ(track_list_build(again, fake_desc), 4);
    EXPECT_STREQ(g_track_dirs[0], "b3");
    EXPECT_STREQ(g_track_dirs[1], "b2");
    EXPECT_STREQ(g_track_dirs[2], "b1");
    EXPECT_STREQ(g_track_dirs[3], "c");
    track_list_free();
    EXPECT_EQ(g_track_count, 0);
}

// The pass clock: a stall runs at most 16 ticks, "--lock-fps" and "--warp"
// fix the pass offline, and online the game follows the server.
TEST(PassClock, Cases)
{
    const struct {
        double elapsed;
        int online;
        float lock;
        int warp;
        int64_t server;
        int32_t tick, start;
        double want;
    } cases[] = {
        {0.5, 0, 0, 0, 0, 0, 0, 0.125},
        {0.01, 0, 0, 0, 0, 0, 0, 0.01},
        {0.5, 0, 30, 0, 0, 0, 0, 1.0 / 30},
        {0.001, 0, 32, 0, 0, 0, 0, 1.0 / 32},
        {0.02, 0, 0, 1, 0, 0, 0, 100.0 / 128},
        {0.1, 1, 30, 1, 1, 0, 0, 0.1},              // online the options do nothing; lag 0
        {0.1, 1, 0, 0, 65, 0, 1000, 0.1 * 2.5},     // 0.5 s behind before the start
        {0.1, 1, 0, 0, 1000, 0, 2000, 0.1 * 4},     // 1 s or more behind
        {0.1, 1, 0, 0, 2000 + 9, 2000, 0, 0.1 * 1.0625},  // 1/16 s behind after the start
        {0.1, 1, 0, 0, 2000 + 17, 2000, 0, 0.1 * 1.125},  // 1/8 s or more
        {0.1, 1, 0, 0, 1000, 2000, 0, 0.1 * 0.5},   // far ahead
    };
    for (const auto &c : cases)
        EXPECT_NEAR(game_pass_elapsed(c.elapsed, c.online, c.lock, c.warp, c.server, c.tick, c.start), c.want, 1e-6)
            << c.elapsed << " " << c.online << " " << c.server;
    // 1/32 s is exact in binary: every locked pass is exactly four ticks.
    double t = 0, s = 0;
    for (int pass = 0; pass < 1000; pass++) {
        t += game_pass_elapsed(0.0, 0, 32, 0, 0, 0, 0);
        int ticks = 0;
        while (s < t)
            s += TICK_DT, ticks++;
        ASSERT_EQ(ticks, 4) << pass;
    }
}

// The frame-time counts: bucket k for a pass shorter than 2^k ticks; the
// extremes the HUD shows come from the pass's own time, before the stretch
// that follows the server (1 s behind before the start runs 4 times).
TEST(PassClock, FrameTimesBeforeTheServersStretch)
{
    const struct {
        double elapsed;
        int32_t bucket;
    } buckets[] = {{0.0, 0}, {TICK_DT * 0.99, 0}, {TICK_DT, 1}, {TICK_DT * 3, 2}, {TICK_DT * 63, 6},
                   {TICK_DT * 64, 7}, {10.0, 7}};
    for (const auto &b : buckets)
        EXPECT_EQ(game_frame_time_bucket(b.elapsed), b.bucket) << b.elapsed;
    EXPECT_DOUBLE_EQ(game_pass_measured(0.1, 1, 0, 0), 0.1);
    EXPECT_DOUBLE_EQ(game_pass_measured(0.5, 1, 0, 0), 0.125);
    EXPECT_NEAR(game_clock_follow(0.1, 1, 1000, 0, 2000), 0.4, 1e-6);
}

// Where a tick's channels go: with a menu open or on the title nowhere
// (neither the rider nor the spectator's cameras move under a menu).
TEST(Views, TickControls)
{
    const struct {
        int32_t view;
        int menu;
        int32_t kind;
        int32_t want;
    } cases[] = {
        {VIEW_FIRST_PERSON, 0, SLOT_LOCAL, TICK_CONTROLS_RIDER},
        {VIEW_CHASE, 1, SLOT_LOCAL, TICK_CONTROLS_NONE},
        {VIEW_EDITOR, 0, SLOT_LOCAL, TICK_CONTROLS_NONE},
        {VIEW_CHASE, 0, SLOT_ROBOT, TICK_CONTROLS_CAMERAS},
        {VIEW_TRACKSIDE, 0, SLOT_REMOTE, TICK_CONTROLS_CAMERAS},
        {VIEW_CHASE, 1, SLOT_ROBOT, TICK_CONTROLS_NONE},
        {VIEW_TRACKSIDE, 1, SLOT_REMOTE, TICK_CONTROLS_NONE},
        {VIEW_FIRST_PERSON, 0, SLOT_ROBOT, TICK_CONTROLS_NONE},
        {VIEW_TITLE, 0, SLOT_ROBOT, TICK_CONTROLS_NONE},
        {VIEW_TRACKSIDE, 0, -1, TICK_CONTROLS_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(game_tick_controls(c.view, c.menu, c.kind), c.want) << c.view << " " << c.menu << " " << c.kind;
}

// The runtime values of the settings; a ground detail of 0 divides nothing
// by zero.
TEST(DerivedSettings, Compatibility)
{
    startup_derive_settings(&GRAPHICS_COMPATIBILITY);
    EXPECT_FLOAT_EQ(g_terrain_detail, 0.125f / 70);
    EXPECT_EQ(g_ground_texture_detail, 1);
    EXPECT_EQ(g_ground_block_resolution, 64);
    EXPECT_FLOAT_EQ(g_lod_scale, 1.0f);
    EXPECT_FLOAT_EQ(g_lod_bias, 0.0f);
    EXPECT_EQ(g_texture_detail, 1);
    GraphicsSettings s = GRAPHICS_COMPATIBILITY;
    s.model_detail = 0;
    s.ground_detail = 0;
    startup_derive_settings(&s);
    EXPECT_FLOAT_EQ(g_lod_scale, 8.0f);  // 2 cubed
    EXPECT_FLOAT_EQ(g_lod_bias, 50.0f);
    EXPECT_TRUE(std::isfinite(g_terrain_detail));
    startup_derive_settings(&GRAPHICS_COMPATIBILITY);
}

// The views: the fix-ups of a pass in their order, Tab's cycle, the digits.
TEST(Views, FixupsTabAndDigits)
{
    const struct {
        int32_t view;
        int track;
        int32_t kind;
        int32_t want;
    } fixups[] = {
        {VIEW_TITLE, 1, SLOT_ROBOT, VIEW_FIRST_PERSON},
        {VIEW_TRACKSIDE, 1, SLOT_LOCAL, VIEW_FIRST_PERSON},
        {VIEW_CHASE, 1, SLOT_LOCAL, VIEW_CHASE},
        {VIEW_EDITOR, 1, SLOT_LOCAL, VIEW_EDITOR},
        {VIEW_TRACKSIDE, 1, SLOT_ROBOT, VIEW_TRACKSIDE},
        {VIEW_FIRST_PERSON, 1, -1, VIEW_TRACKSIDE},
        {VIEW_CHASE, 0, -1, VIEW_TITLE},
    };
    for (const auto &f : fixups)
        EXPECT_EQ(game_view_fixup(f.view, f.track, f.kind), f.want) << f.view << " " << f.kind;
    int32_t v = VIEW_FIRST_PERSON;
    const int32_t cycle[] = {VIEW_CHASE, VIEW_TRACKSIDE, VIEW_FIRST_PERSON};
    for (int32_t want : cycle)
        EXPECT_EQ(v = game_view_next(v, 0), want);
    EXPECT_EQ(game_view_next(VIEW_FIRST_PERSON, 1), VIEW_EDITOR);
    EXPECT_EQ(game_view_next(VIEW_EDITOR, 1), VIEW_CHASE);
    EXPECT_EQ(game_view_next(VIEW_TITLE, 1), VIEW_TITLE);
    EXPECT_EQ(game_trackside_camera_of_digit(3, 2), 1);  // '3' with two cameras: camera 1
    EXPECT_EQ(game_trackside_camera_of_digit(0, 2), -1); // '0': the free camera
    EXPECT_EQ(game_trackside_camera_of_digit(1, 2), 0);
}
