// The object, tile and export tools on the built starter track as the
// editor loads it with the track: a statue duplicated, a billboard placed,
// tiles painted and a gate moved are saved, and the track loaded again
// holds them; "p" writes the scene beside them.
#include "editor/tests/editor_fixture.h"

#include "state/hooks.h"
#include "state/program.h"
#include "state/track.h"
#include "state/window.h"
#include "terrain/terrain.h"
#include "terrain/tests/track_fixture.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <array>
#include <cmath>

// Loads the built cedarcreek track with the editor hooked in, edits it through key and mouse
// input, saves, and loads it again to compare. Each edit sets a tool, moves the mouse with
// mouse_near() and then sends keys or ticks; the map point mouse_near() returns is kept as the
// position expected after the reload. Window, hooks, track and editor are global state, so SetUp
// must install them before load_track() and TearDown clears them.
class EditorTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rvtest_install_built_archive());
        // mouse_near() relies on this size: its 512 and 256 are the window's height and centre.
        ui_fixture_window(512, 512);
        ui_fixture_keys();
        editor_fixture_panel_defaults();
        g_game_hooks = GameHooks{};
        g_game_hooks.shape_create = fake_shape_create;
        g_game_hooks.shape_free = fake_shape_free;
        g_game_hooks.shape_name = fake_shape_name;
        g_game_hooks.shape_radius = fake_shape_radius;
        g_game_hooks.editor_load = editor_load;
        g_game_hooks.editor_free = editor_free;
        g_editor_enabled = 1;
        gfx_device_install(&g_recording_device);
    }
    void TearDown() override
    {
        // Freed while the hooks are still set, so that the release functions among them can still
        // be reached.
        track_free();
        g_editor_enabled = 0;
        g_game_hooks = GameHooks{};
        gfx_device_install(nullptr);
        g_track_dir = nullptr;
    }
    // The mouse over the pixel nearest map point (x, z); the point it gives.
    std::array<float, 2> mouse_near(float x, float z)
    {
        // Feet per pixel. With a view of 1024 feet this is 2, so a point 100 feet right of the
        // centre falls on pixel 256 + 50 = 306.
        const float k = editor_view_extent() / 512;
        ui_fixture_mouse(int32_t(std::lround(256 + (x - g_editor.center_x) / k)),
                         int32_t(std::lround(256 + (z - g_editor.center_z) / k)));
        // Rounding to a whole pixel can shift the point by up to half a pixel, so the pixel is
        // converted back and tests compare with this result, not with the point they asked for.
        const float window[2] = {float(g_mouse_x), float(g_mouse_y)};
        std::array<float, 2> p;
        editor_mouse_to_map(p.data(), window);
        return p;
    }
    int key(const std::string &name)
    {
        int used = 0;
        // A key name may give several codes; the result is that of the last one.
        for (int32_t code : ui_fixture_press(name))
            used = editor_handle_key(code, 1);
        return used;
    }
    static int32_t tile_at(float x, float z) { return terrain_tile_at(g_terrain, x, z); }
};

TEST_F(EditorTrackTest, PlacedObjectsAndTilesSaveAndReload)
{
    ASSERT_EQ(load_track("cedarcreek"), 1);
    // Holds only if load_track() reached editor_load through the hook.
    ASSERT_EQ(g_editor.terrain, g_terrain);
    const float side = g_terrain->side;
    const int32_t statues = g_statues.count, billboards = g_billboards.count;
    ASSERT_GT(statues, g_file_statues_start);
    ASSERT_GT(billboards, g_file_billboards_start);
    ASSERT_GT(g_timing_gate_count, 0);
    ASSERT_GT(g_ed_tile.max, 0) << "a second plain tile to paint";

    // What the panel's tool buttons choose, with the selections as loaded:
    // the track's own first statue and billboard, not a start-gate statue
    // or a particle sprite (whose copies would not be saved).
    EXPECT_EQ(g_editor.statue, g_file_statues_start);
    EXPECT_EQ(g_editor.billboard, g_file_billboards_start);
    g_editor.tool = TOOL_STATUES;
    // Fractions of the side keep the point on the terrain whatever its size.
    const std::array<float, 2> ps = mouse_near(side * 0.31f, side * 0.37f);
    EXPECT_EQ(key("d"), 1);
    ASSERT_EQ(g_statues.count, statues + 1);

    g_editor.tool = TOOL_BILLBOARDS;
    const std::array<float, 2> pb = mouse_near(side * 0.63f, side * 0.29f);
    editor_handle_key(LOAM_MOUSE_LEFT, 1);
    editor_handle_key(LOAM_MOUSE_LEFT, 0);
    ASSERT_EQ(g_billboards.count, billboards + 1);

    g_editor.tool = TOOL_TILEMAP_EDIT;
    // Picks a plain tile that differs from the one already there, so the later check cannot pass
    // without painting. This needs a second plain tile, hence the check of g_ed_tile.max above.
    const int32_t tile = tile_at(side * 0.45f, side * 0.55f) == 1 ? 0 : 1;
    g_ed_tile.value = tile;
    const std::array<float, 2> pt = mouse_near(side * 0.45f, side * 0.55f);
    editor_handle_key(LOAM_MOUSE_LEFT, 1);
    // Painting happens in the tick while the button is held, so the tick must stand between press
    // and release.
    editor_tick();
    editor_handle_key(LOAM_MOUSE_LEFT, 0);
    EXPECT_EQ(tile_at(pt[0], pt[1]), tile);

    key("9");
    // A copy, because the drag changes the array element while its old position is still needed.
    const TimingGate g0 = g_timing_gates[0];
    mouse_near(g0.x, g0.z);
    editor_handle_key(LOAM_MOUSE_LEFT, 1);
    ASSERT_EQ(g_editor.gate, 0);
    // The press has picked the gate under the mouse; the tick after this move carries it along,
    // and the release ends the drag.
    const std::array<float, 2> pg = mouse_near(g0.x + 40, g0.z + 20);
    editor_tick();
    editor_handle_key(LOAM_MOUSE_LEFT, 0);

    key("s");
    ASSERT_STREQ(g_editor.status, "Saved!");
    key("p");
    EXPECT_STREQ(g_editor.status, "Pov!");
    const std::string pov = file_text(user_track_dir("cedarcreek") + "track.pov");
    EXPECT_NE(pov.find("#declare statues = union {\n"), std::string::npos);
    EXPECT_NE(pov.find("#declare ground = height_field {\n\tpng \"terrain.png\"\n"), std::string::npos);

    track_free();
    ASSERT_EQ(load_track("cedarcreek"), 1);
    ASSERT_EQ(g_statues.count, statues + 1);
    // The duplicate was added last, so after the reload it is expected at the old count, the last
    // index.
    const Statue *s = static_cast<const Statue *>(grow_array_at(&g_statues, statues));
    const Statue *src = static_cast<const Statue *>(grow_array_at(&g_statues, g_file_statues_start));
    EXPECT_NEAR(s->x, ps[0], 1e-3);
    EXPECT_NEAR(s->z, ps[1], 1e-3);
    // Equal pointers show that the copy and its source share one loaded model.
    EXPECT_EQ(s->model, src->model);
    EXPECT_EQ(s->texture, src->texture);
    ASSERT_EQ(g_billboards.count, billboards + 1);
    const Billboard *b = static_cast<const Billboard *>(grow_array_at(&g_billboards, billboards));
    EXPECT_NEAR(b->x, pb[0], 1e-3);
    EXPECT_NEAR(b->z, pb[1], 1e-3);
    // tile_at() reads g_terrain afresh, so this looks at the reloaded tile map, not the edited
    // one.
    EXPECT_EQ(tile_at(pt[0], pt[1]), tile);
    EXPECT_NEAR(g_timing_gates[0].x, pg[0], 1e-3);
    EXPECT_NEAR(g_timing_gates[0].z, pg[1], 1e-3);
}
