// The menu key codes, resolved once at start-up from their key names.
#include "game/globals/game_globals.h"

#include "loam/loam.h"

namespace {

// Pairs each menu key's global with its key name, so one loop can ask the window for every code
// and store it.
struct MenuKeyName {
    int32_t *code;
    const char *name;
};
// The table is const but the integers it points to are not, so resolving can write through it.
const MenuKeyName MENU_KEY_NAMES[] = {
    {&g_menu_key_up, "up"},
    {&g_menu_key_down, "down"},
    {&g_menu_key_left, "left"},
    {&g_menu_key_right, "right"},
    {&g_menu_key_enter, "enter"},
    {&g_menu_key_keypad_enter, "keypad enter"},
    {&g_menu_key_esc, "esc"},
    {&g_menu_key_pause, "pause"},
    {&g_menu_key_click, "cursor-left"},
    {&g_menu_key_click_right, "cursor-right"},
    {&g_menu_key_page_up, "page up"},
    {&g_menu_key_page_down, "page down"},
};

}  // namespace

void menu_keys_resolve(LoamWindow *window)
{
    // Each code is cleared before its lookup, so a lookup that writes nothing leaves 0.
    for (const MenuKeyName &k : MENU_KEY_NAMES) {
        *k.code = 0;
        loam_input_code_from_name(window, k.code, k.name);
    }
}
