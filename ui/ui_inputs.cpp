// The one place where the widget kit reads the game: the view extents set by
// the projection, the window's client size, the mouse position and the menu
// key codes resolved at start-up. Tests set those globals to drive the kit.
#include "ui/ui_local.h"

#include "loam/loam.h"
#include "state/camera.h"
#include "state/menu_keys.h"
#include "state/window.h"

UiInputs ui_inputs()
{
    UiInputs in;
    in.view_extent_x = g_view_extent_x;
    in.view_extent_y = g_view_extent_y;
    in.window_width = g_window_width;
    in.window_height = g_window_height;
    in.mouse_x = g_mouse_x;
    in.mouse_y = g_mouse_y;
    in.key_left = g_menu_key_left;
    in.key_right = g_menu_key_right;
    in.key_enter = g_menu_key_enter;
    in.key_keypad_enter = g_menu_key_keypad_enter;
    in.key_click = g_menu_key_click;
    return in;
}

int32_t ui_key_delete()
{
    return LOAM_KEY_BASE + 0x153;  // set-1 scan code of Delete (extended)
}

static_assert(UI_KEY_DRAG == MENU_KEY_DRAG, "the kit's drag code is the one the main loop sends");
