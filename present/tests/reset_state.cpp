// Run whole, this program starts every test with the file layer formed
// again from the new test's folders, no sound tables and the camera at
// rest. The scene tests' window, GL device and loaded track stay: their
// suite loads everything it uses before its first test.
#include "files/files.h"
#include "gfx/tests/reset_state.h"
#include "present/globals/present_globals.h"
#include "present/present.h"
#include "testsupport/rvtest.h"

#include <cstring>

static const int g_reset_present = rvtest_register_reset([] {
    file_index_reset();
    msg_clear();
    sound_tables_free();
    reset_graphics_state();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(g_camera_matrix, identity, sizeof identity);
    memset(g_camera_position, 0, sizeof g_camera_position);
    memset(g_camera_velocity, 0, sizeof g_camera_velocity);
});
