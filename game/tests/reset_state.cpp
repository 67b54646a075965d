// Run whole, this program starts every test from a fresh process's state:
// the file layer's folders, the texture and model caches (each race
// fixture opens and closes the physics and the shape cache itself), and
// every setting and binding at its default.
#include "files/tests/reset_state.h"
#include "game/game.h"
#include "gfx/tests/reset_state.h"
#include "testsupport/rvtest.h"

static const int g_reset_game = rvtest_register_reset([] {
    reset_files_state();
    reset_graphics_state();
    settings_reset_defaults();
});
