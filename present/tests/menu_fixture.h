// What the menu tests share: the window and keys of the kit's fixture, the
// up and down keys, and presses handed over as the main loop hands them (a
// press that changes the screen makes the rest of that frame's presses
// ignored; a new frame clears that).
#pragma once
#include "present/menu.h"
#include "ui/tests/ui_fixture.h"

#include <string>
#include <vector>

inline void menu_fixture_start()
{
    ui_fixture_window(640, 480);
    ui_fixture_keys();
    g_menu_key_up = ui_fixture_key("up");
    g_menu_key_down = ui_fixture_key("down");
    g_menu_screen = MENU_MAIN;
    g_menu_cursor = 0;
    g_menu_screen_changed = 0;
    g_menu_quit = 0;
}

inline void menu_fixture_codes(const std::vector<int32_t> &codes)
{
    for (int32_t code : codes) {
        const int32_t before = g_menu_screen;
        menu_handle_key(code);
        if (g_menu_screen != before)
            g_menu_screen_changed = 1;
    }
}

// One key in a frame of its own.
inline void menu_fixture_key(const std::string &key, int times = 1)
{
    for (int i = 0; i < times; i++) {
        g_menu_screen_changed = 0;
        menu_fixture_codes(ui_fixture_press(key));
    }
}
