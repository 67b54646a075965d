// What the widget kit's tests set up: the game's window size, view extents,
// mouse position and menu keys (resolved by name, as start-up does), and the
// presses the platform makes for keys and typed text.
#pragma once
#include "loam/loam.h"
#include "state/camera.h"
#include "state/menu_keys.h"
#include "state/window.h"
#include "ui/ui.h"

#include <cctype>
#include <string>
#include <vector>

// A window of width x height pixels seen with a vertical half extent of 0.7
// at distance 1.
inline void ui_fixture_window(int32_t width, int32_t height)
{
    g_window_width = width;
    g_window_height = height;
    g_view_extent_y = 0.7f;
    g_view_extent_x = 0.7f * float(width) / float(height);
}

inline int32_t ui_fixture_key(const char *name)
{
    int32_t code = 0;
    loam_key_code_from_name(&code, name);
    return code;
}

inline void ui_fixture_keys()
{
    g_menu_key_left = ui_fixture_key("left");
    g_menu_key_right = ui_fixture_key("right");
    g_menu_key_enter = ui_fixture_key("enter");
    g_menu_key_keypad_enter = ui_fixture_key("keypad enter");
    g_menu_key_click = LOAM_MOUSE_LEFT;
}

inline void ui_fixture_mouse(int32_t x, int32_t y)
{
    g_mouse_x = x;
    g_mouse_y = y;
}

// The presses (in order) the platform gives for one key, as it makes them
// from the keyboard: the key's code, then the typed character where the key
// types one (8 for Backspace, 127 for Ctrl+Backspace, 13 for Enter, the
// character for a letter, digit or space; Shift gives upper case).
inline std::vector<int32_t> ui_fixture_press(const std::string &key)
{
    if (key == "backspace")
        return {ui_fixture_key("backspace"), 8};
    if (key == "ctrl+backspace")
        return {ui_fixture_key("backspace"), 127};
    if (key == "enter")
        return {ui_fixture_key("enter"), 13};
    if (key == "keypad enter")
        return {ui_fixture_key("keypad enter"), 13};
    if (key == "space")
        return {ui_fixture_key("space"), ' '};
    if (key.size() == 1) {
        const char name[2] = {char(toupper(static_cast<unsigned char>(key[0]))), 0};
        return {ui_fixture_key(name), key[0]};
    }
    return {ui_fixture_key(key.c_str())};  // "left", "right", "delete", ...: no character
}

// The presses for typing a text of letters, digits and spaces.
inline std::vector<int32_t> ui_fixture_typing(const std::string &text)
{
    std::vector<int32_t> out;
    for (char c : text) {
        const auto p = ui_fixture_press(c == ' ' ? "space" : std::string(1, c));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
