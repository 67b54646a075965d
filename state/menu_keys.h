// The menu key codes, resolved once at start-up (menu_keys_resolve) from the
// key names "up", "down", "left", "right", "enter", "keypad enter", "esc",
// "pause", "cursor-left", "cursor-right", "page up" and "page down"; 0 for
// a name the window does not know.
#pragma once
#include <cstdint>

struct LoamWindow;

extern int32_t g_menu_key_up, g_menu_key_down, g_menu_key_left, g_menu_key_right, g_menu_key_enter;
extern int32_t g_menu_key_keypad_enter, g_menu_key_esc, g_menu_key_pause, g_menu_key_click;
extern int32_t g_menu_key_click_right, g_menu_key_page_up, g_menu_key_page_down;
void menu_keys_resolve(LoamWindow *window);
// The key code the main loop hands to an open menu while a mouse button is
// held and the mouse has moved since the last frame.
constexpr int32_t MENU_KEY_DRAG = 16;
