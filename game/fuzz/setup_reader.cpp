// Arbitrary bytes as a bike setup file: every setup record stays within
// its range, whatever order the keys came in.
#include "game/fuzz/settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup_reset_defaults();
    if (!settings_fuzz_read(data, size, 1))
        return 0;
    settings_fuzz_check(g_setup_keys, SETUP_KEY_COUNT);
    return 0;
}
