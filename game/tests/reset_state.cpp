// Between the tests of a program run whole: no connection, demo or
// snapshot of an earlier test is left behind. (The file index stays: the
// race suites write their track once for the whole suite.)
#include "files/files.h"
#include "game/game.h"
#include "net/net.h"
#include "testsupport/rvtest.h"

static const int g_reset_game = rvtest_register_reset([] {
    client_reset();
    demo_close_playback();
    demo_close_recording();
    g_demo_file_name = nullptr;
    snapshot_clear_all();
});
