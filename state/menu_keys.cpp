// The menu key codes, resolved once at start-up from their key names.
#include "state/menu_keys.h"

#include "loam/loam.h"

// Each menu key global is filled through a table that pairs its address with a key name, so the
// lookup writes straight into the variable. All codes are 0 until menu_keys_resolve runs.
int32_t g_menu_key_up, g_menu_key_down, g_menu_key_left, g_menu_key_right, g_menu_key_enter;
int32_t g_menu_key_keypad_enter, g_menu_key_esc, g_menu_key_pause, g_menu_key_click;
int32_t g_menu_key_click_right, g_menu_key_page_up, g_menu_key_page_down;

struct MenuKeyName {
    int32_t *code;
    const char *name;
};
static const MenuKeyName MENU_KEY_NAMES[] = {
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

void menu_keys_resolve(LoamWindow *window)
{
    // Clearing first means a lookup that writes nothing leaves 0, not the code of an earlier call.
    for (const MenuKeyName &k : MENU_KEY_NAMES) {
        *k.code = 0;
        loam_input_code_from_name(window, k.code, k.name);
    }
}
