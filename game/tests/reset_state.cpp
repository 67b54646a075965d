// Run whole, this program starts every test from a fresh process's state:
// the file layer's folders, the texture and model caches (each race
// fixture opens and closes the physics and the shape cache itself), every
// setting and binding at its default, and no connection, demo or snapshot
// of an earlier test.
#include "files/tests/reset_state.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "gfx/tests/reset_state.h"
#include "net/net.h"
#include "state/hooks.h"
#include "state/physics.h"
#include "testsupport/rvtest.h"

// Before any test can change a record: the settings' defaults.
static const int g_settings_defaults_kept = (settings_init(), 1);

static const int g_reset_game = rvtest_register_reset([] {
    reset_files_state();
    reset_graphics_state();
    client_reset();
    demo_close_playback();
    demo_close_recording();
    g_demo_file_name = nullptr;
    g_time_trial = g_time_trial_last_lap = g_time_trial_best_lap = 0;
    g_game_hooks.rider_info_held = nullptr;
    snapshot_clear_all();
    settings_reset_defaults();
    g_physics_threads = 1;
    g_ground_parallel_min = 64;
    g_dynamics_parallel_min = 64;
});
