// Shared by the editor's tests: a level-7 terrain of 1 ft spacing (257
// vertices a side, 256 ft) in a 512 x 512 window at Zoom 0, so the window
// shows the whole terrain at 0.5 ft per pixel and map point (x, z) lies
// under pixel (2x, 2z). The menu keys are resolved as start-up does, and
// the panel's settings go back to their defaults before every test.
#pragma once
#include "editor/editor_local.h"

#include "loam/loam.h"
#include "state/menu_keys.h"
#include "state/track.h"
#include "terrain/tests/terrain_fixture.h"
#include "ui/tests/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

inline void editor_fixture_panel_defaults()
{
    g_ed_zoom.value = 0;  // the tests' view: the whole terrain (the editor starts at 1)
    g_ed_strength.value = 3;
    g_ed_focus.value = 0.5;
    g_ed_radius.value = 64;
    g_ed_submode.current = 0;
    g_ed_tile.value = 0;
    g_ed_segment_type.current = 0;
    g_ed_granularity.value = 0;
    for (ControlRect *r : g_editor_panel_rects)
        if (r)
            *r = {-1, -1, -1, -1};
    g_editor_hover = -1;
    g_editor_last_mouse_x = g_editor_last_mouse_y = -12345;
}

class EditorTest : public ::testing::Test {
protected:
    TestTerrain t;

    void SetUp() override
    {
        ui_fixture_window(512, 512);
        ui_fixture_keys();
        g_menu_key_up = ui_fixture_key("up");
        g_menu_key_down = ui_fixture_key("down");
        g_menu_key_click_right = LOAM_MOUSE_RIGHT;
        editor_fixture_panel_defaults();
        ASSERT_EQ(terrain_make_grid(t, 7, 1.0f), 1);
        g_track_dir = "edtrack";
        msg_clear();
        mouse_at(128, 128);
    }
    void TearDown() override
    {
        editor_free();
        g_track_dir = nullptr;
    }

    void load() { editor_load(nullptr, t); }
    float &h(int32_t ix, int32_t iz) { return height(t, ix, iz); }
    std::vector<float> heights() const { return std::vector<float>(t.t->heights, t.t->heights + 257 * 257); }
    // The mouse over map point (x, z) while the view is centred.
    void mouse_at(float x, float z) { ui_fixture_mouse(int32_t(std::lround(256 + (x - 128) * 2)), int32_t(std::lround(256 + (z - 128) * 2))); }
    int left(int down) { return editor_handle_key(LOAM_MOUSE_LEFT, down); }
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            editor_tick();
    }
    // A whole stroke held still at (x, z): press, ticks, release.
    void stroke(float x, float z, int n = 1280)
    {
        mouse_at(x, z);
        left(1);
        ticks(n);
        left(0);
    }
    // The events of one keystroke as the platform sends them; the result of the last.
    int key(const std::string &name)
    {
        int used = 0;
        for (int32_t code : ui_fixture_press(name))
            used = editor_handle_key(code, 1);
        for (int32_t code : ui_fixture_press(name))
            if (code > 255)
                editor_handle_key(code, 0);
        return used;
    }
    void random_heights(uint32_t seed, float scale)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-scale, scale);
        fill_heights(t, [&](int32_t, int32_t) { return d(rng); });
    }
};

inline std::string user_track_dir(const std::string &name) { return rvtest_user_dir() + name + "/"; }
