// Run whole, this program starts every test from a fresh process's state:
// the graphics resources and file layer as at start-up, the image tests'
// log in the new test's folder, and the game's window, mouse and menu keys
// as the game's globals start.
#include "gfx/tests/image_fixtures.h"
#include "gfx/tests/reset_state.h"
#include "testsupport/rvtest.h"
#include "ui/tests/ui_fixture.h"

static const int g_reset_ui = rvtest_register_reset([] {
    reset_graphics_state();
    fixture_log_restart();
    g_window_width = g_window_height = 0;
    g_view_extent_x = g_view_extent_y = 0;
    g_mouse_x = g_mouse_y = 0;
    g_menu_key_left = g_menu_key_right = g_menu_key_enter = g_menu_key_keypad_enter = g_menu_key_click = 0;
});
