// The main loop's side of the menus: Esc opens and closes them, an open
// menu takes the presses, the Chat key opens the console, and the mouse
// moves the highlight or drags a slider.
#include "game/main/main_local.h"

#include "present/console.h"
#include "present/menu.h"
#include "game/client.h"
#include "state/menu_keys.h"
#include "state/window.h"

int main_menu_rider_info_held() { return g_menu_screen == MENU_BIKE_SETUP || g_menu_screen == MENU_LIST_CHOOSER; }

int main_menu_event(MainState *m, int32_t code)
{
    if (g_menu_key_esc && code == g_menu_key_esc) {
        if (g_menu_screen == MENU_NONE) {
            menu_set_screen(MENU_MAIN);
            menu_handle_key(code);  // the main menu ignores it
        } else {
            menu_set_screen(MENU_NONE);
        }
        return 1;
    }
    if (g_menu_screen == MENU_NONE) {
        if (g_bind_chat.key_code && code == g_bind_chat.key_code && m->view != VIEW_EDITOR) {
            console_open(g_bind_chat.key_name);
            return 1;
        }
        return 0;
    }
    const int32_t before = g_menu_screen;
    menu_handle_key(code);
    if (g_menu_screen != before)
        g_menu_screen_changed = 1;  // one press never acts on two screens
    if (g_menu_quit)
        g_quit = 1;
    return 1;
}

void main_menu_mouse(MainState *m)
{
    if (g_menu_screen == MENU_NONE)
        return;
    const int moved = g_mouse_x != m->menu_mouse_x || g_mouse_y != m->menu_mouse_y;
    if (m->mouse_held) {
        if (moved)
            menu_handle_key(MENU_KEY_DRAG);
    } else if (!g_axis_watch) {
        menu_hover();
    }
    m->menu_mouse_x = g_mouse_x, m->menu_mouse_y = g_mouse_y;
    if (g_menu_quit)
        g_quit = 1;
}
