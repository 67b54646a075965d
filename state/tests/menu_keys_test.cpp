// The menu key codes start-up resolves from their names.
#include "state/menu_keys.h"

#include <gtest/gtest.h>

#include <iterator>

// The keyboard's menu keys resolve without a window: each name must be one
// the key table knows, and no two keys may share a code.
TEST(MenuKeys, KeyboardNamesResolveToDistinctCodes)
{
    menu_keys_resolve(nullptr);
    const int32_t codes[] = {g_menu_key_up,  g_menu_key_down,          g_menu_key_left, g_menu_key_right,
                             g_menu_key_enter, g_menu_key_keypad_enter, g_menu_key_esc,  g_menu_key_pause,
                             g_menu_key_page_up, g_menu_key_page_down};
    for (size_t i = 0; i < std::size(codes); i++) {
        EXPECT_NE(codes[i], 0) << i;
        for (size_t j = 0; j < i; j++)
            EXPECT_NE(codes[i], codes[j]) << i << " " << j;
    }
}
