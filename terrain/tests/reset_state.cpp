// Run whole, this program starts every test from a fresh process's state.
#include "gfx/tests/reset_state.h"
#include "testsupport/rvtest.h"

static const int g_reset_terrain = rvtest_register_reset(reset_graphics_state);
