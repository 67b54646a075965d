// What a fresh process starts with, for test programs run whole: the
// platform library, the search folders and file index, the message ring and
// the random numbers as at start-up.
#pragma once
#include "files/files.h"
#include "loam/loam.h"

inline void reset_files_state()
{
    loam_reset();
    file_index_reset();
    msg_clear();
    g_mt = MtState{};
    rand15_seed(RAND15_DEFAULT_SEED);
}
