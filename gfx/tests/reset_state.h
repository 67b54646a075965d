// The graphics resources as at start-up (no texture, picture, model or
// font sheet, the null device), then the file layer's state.
#pragma once
#include "files/tests/reset_state.h"
#include "gfx/device.h"
#include "gfx/model.h"
#include "gfx/text.h"
#include "gfx/texture.h"

inline void reset_graphics_state()
{
    tex_reset();
    model_cache_reset();
    font_free(&g_font_main);
    font_free(&g_font_numbers);
    font_free(&g_font_numbers_condensed);
    gfx_device_install(nullptr);
    reset_files_state();
}
