// A new start within one process: the platform library's state as at
// start-up (for a program that starts again, and for tests run whole).
#include "loam/loam.h"

#include "loam/window_local.h"

void loam_reset()
{
    loam_log_reset();
    loam_options_reset();
    loam_input_names_reset();
    loam_video_reset();
}
