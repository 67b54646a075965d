// Run whole, this program starts every test from a fresh process's state.
#include "gfx/tests/reset_state.h"
#include "riders/riders_local.h"
#include "testsupport/rvtest.h"

static const int g_reset_riders = rvtest_register_reset([] {
    shape_cache_clear();
    reset_graphics_state();
});
