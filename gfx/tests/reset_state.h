// The graphics resources as at start-up (no texture, picture or model
// cached, the null device), then the file layer's state.
#pragma once
#include "files/tests/reset_state.h"
#include "gfx/gfx.h"

inline void reset_graphics_state()
{
    tex_reset();
    model_cache_reset();
    gfx_device_install(nullptr);
    reset_files_state();
}
