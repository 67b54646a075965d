// Run whole, this program starts every test from a fresh process's state:
// the graphics resources and file layer as at start-up, no engine sound
// table or wave read yet, and the camera at rest. While the scene tests'
// suite is open its window, GL device and loaded track stay: the suite
// loads everything it uses before its first test.
#include "game/settings.h"
#include "gfx/tests/reset_state.h"
#include "present/camera.h"
#include "present/console.h"
#include "present/menu.h"
#include "present/sound.h"
#include "state/camera.h"
#include "testsupport/rvtest.h"

#include <cstring>

int g_scene_suite_open;

// Before any test can change a record: the settings' defaults.
static const int g_settings_defaults_kept = (settings_init(), 1);

static const int g_reset_present = rvtest_register_reset([] {
    sound_free_all();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(g_camera_matrix, identity, sizeof identity);
    memset(g_camera_position, 0, sizeof g_camera_position);
    memset(g_camera_velocity, 0, sizeof g_camera_velocity);
    console_reset();
    keyframe_clear();
    g_server_history_pos = -1;
    g_server_address_text[0] = 0;
    if (!g_scene_suite_open)
        reset_graphics_state();
});
