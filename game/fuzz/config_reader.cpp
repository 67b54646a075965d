// Arbitrary bytes as "@config": the settings it leaves must be within their
// ranges (window size and message lines within their safe bounds too).
#include "game/fuzz/settings_fuzz.h"

#include "state/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    settings_reset_defaults();
    if (!settings_fuzz_read(data, size, 0))
        return 0;
    if (g_xres < WINDOW_SIZE_MIN || g_xres > WINDOW_SIZE_MAX || g_yres < WINDOW_SIZE_MIN || g_yres > WINDOW_SIZE_MAX)
        abort();
    if (g_message_lines < 0 || g_message_lines > 1000)
        abort();
    for (const char *h : g_server_history)
        if (strnlen(h, sizeof g_server_history[0]) > size_t(SERVER_HISTORY_TEXT_MAX))
            abort();
    settings_fuzz_check(g_config_keys, g_config_key_count);
    settings_fuzz_check(g_setup_keys, SETUP_KEY_COUNT);
    return 0;
}
