// Run whole, this program starts every test from a fresh process's state,
// with the image tests' log in the new test's folder.
#include "gfx/tests/reset_state.h"
#include "gfx/tests/image_fixtures.h"
#include "testsupport/rvtest.h"

static const int g_reset_graphics = rvtest_register_reset([] {
    reset_graphics_state();
    fixture_log_restart();
});
