// Run whole, this program starts every test from a fresh process's state.
#include "loam/loam.h"
#include "testsupport/rvtest.h"

static const int g_reset_loam = rvtest_register_reset(loam_reset);
