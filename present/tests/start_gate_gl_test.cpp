// The start gate on both starter tracks, seen from behind the grid on a
// real driver: a row of upright panels across the pad before the drop, and
// nothing of them above the ground a second after it. The two views are
// saved beside the test program as start_gate_<track>_up.png and _down.png.
#include "present/scene_local.h"
#include "present/tests/bike_gl_fixture.h"

#include "files/files.h"
#include "game/race.h"
#include "game/tests/track_choice.h"
#include "gfx/gl_local.h"
#include "gfx/tests/reset_state.h"
#include "loam/loam.h"
#include "present/scene.h"
#include "present/tests/gl_frame.h"
#include "riders/physics.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>


using namespace gl_frame;

class StartGateGl : public ::testing::Test {
  protected:
    static inline LoamWindow *window;
    static void SetUpTestSuite()
    {
        window = gl_suite_open("start gate", reset_graphics_state);  // what a suite before left loaded
        ASSERT_NE(window, nullptr) << "no display (run under xvfb-run), GL device or game data";
        g_window_width = W, g_window_height = H;
        game_hooks_install();
        riders_init();
        physics_world_open();
        ASSERT_GT(track_list_build(file_list_names(), track_desc_from_data), 0);
    }
    static void TearDownTestSuite()
    {
        bike_gl_release_textures();
        race_free_riders();
        race_free_track();
        physics_world_close();
        riders_shutdown();
        track_list_free();
        reset_graphics_state();  // freed while the context lives
        loam_gl_window_close(window);
        window = nullptr;
        g_scene_suite_open = 0;
    }
    // From 30 ft behind the middle of the grid, 7 ft up, looking along the
    // start a little down.
    static std::vector<uint8_t> behind_the_grid()
    {
        const int32_t n = g_start_slot_count;
        const float a = g_start_angles[n / 2];
        float x = 0.5f * (g_start_positions[0][0] + g_start_positions[n - 1][0]) + 30 * std::sin(a);
        float z = 0.5f * (g_start_positions[0][2] + g_start_positions[n - 1][2]) + 30 * std::cos(a);
        const float eye[3] = {x, terrain_height_at(g_terrain, x, z) + 7, z};
        float m[9];
        camera_basis_from_angles(m, -0.2f, a + float(M_PI));
        render_scene(eye, m, 90, -1);
        return read_frame();
    }
    // The gate pieces sunk by dy.
    static void sink_the_gate(float dy)
    {
        for (int32_t j = 0; j < g_start_slot_count; j++)
            static_cast<Statue *>(grow_array_at(&g_statues, g_start_statues[j]))->y -= dy;
    }
    // The view drawn with the gate pieces as they are (into *seen) and with
    // them sunk out of sight, twice over: the pixels where the two differ
    // while each stays the same from one draw to the next (the dust and the
    // ground textures catching up change from draw to draw), and the
    // columns of the view holding any of them.
    static int columns_showing_the_gate(std::vector<uint8_t> *seen, int *pixels)
    {
        for (int i = 0; i < 8; i++)
            behind_the_grid();  // ground textures brought up to date
        std::vector<uint8_t> with[2], without[2];
        for (int k = 0; k < 2; k++) {
            with[k] = behind_the_grid();
            sink_the_gate(20);
            without[k] = behind_the_grid();
            sink_the_gate(-20);
        }
        auto differ = [](const std::vector<uint8_t> &f, const std::vector<uint8_t> &g, int x, int y) {
            const Rgb p = pixel(f, x, y), q = pixel(g, x, y);
            return abs(p.r - q.r) + abs(p.g - q.g) + abs(p.b - q.b) > 12;
        };
        int columns = 0;
        *pixels = 0;
        for (int x = 0; x < W; x++) {
            int shown = 0;
            for (int y = 0; y < H; y++)
                shown += differ(with[0], without[0], x, y) && !differ(with[0], with[1], x, y) &&
                         !differ(without[0], without[1], x, y);
            columns += shown > 0;
            *pixels += shown;
        }
        *seen = with[0];
        return columns;
    }
};

TEST_F(StartGateGl, RowOfPanelsThatDropsOutOfSight)
{
    for (const char *track : {"cedarcreek", "sandhollow"}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(race_test_choose_track(track));
        memset(g_lineup, 0, sizeof g_lineup);
        for (int32_t k = 0; k < 8; k++)
            g_lineup[k] = LINEUP_ROBOT;
        g_tick = 0;
        race_reset(g_lineup, 0, 0, 0, 3, 1);
        ASSERT_TRUE(race_track_loaded());
        ASSERT_EQ(g_start_slot_count, 40);
        while (g_tick < g_start_tick)
            race_tick();
        std::vector<uint8_t> up, down;
        int pixels = 0;
        EXPECT_GT(columns_showing_the_gate(&up, &pixels), W * 9 / 10) << "a row of panels right across the view";
        save((std::string("start_gate_") + track + "_up.png").c_str(), up);
        EXPECT_GT(pixels, W * 10);
        while (g_tick < g_start_tick + 128)
            race_tick();
        ASSERT_EQ(g_start_gate_lift[0], 0.0f);
        EXPECT_EQ(columns_showing_the_gate(&down, &pixels), 0) << "dropped under the ground";
        save((std::string("start_gate_") + track + "_down.png").c_str(), down);
        EXPECT_EQ(pixels, 0);
    }
}
