// Run whole, this program starts every test from a fresh process's state:
// the graphics resources and file layer as at start-up, and no engine
// sound table or wave read yet.
#include "gfx/tests/reset_state.h"
#include "present/present.h"
#include "testsupport/rvtest.h"

static const int g_reset_present = rvtest_register_reset([] {
    sound_free_all();
    reset_graphics_state();
});
