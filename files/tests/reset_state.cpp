// Run whole, this program starts every test from a fresh process's state.
#include "files/tests/reset_state.h"
#include "testsupport/rvtest.h"

static const int g_reset_files = rvtest_register_reset(reset_files_state);
