// Run whole, this program starts every test from a fresh process's state:
// the graphics resources and the file layer as at start-up (each test has
// its own data folders).
#include "gfx/tests/reset_state.h"
#include "testsupport/rvtest.h"

static const int g_reset_editor = rvtest_register_reset(reset_graphics_state);
