// A GL context for the texture and shader tests: one window per test
// process (kept open), the capabilities, the GL device, and an offscreen
// colour target to draw into, read back and save as a PNG for a person to
// look at.
#pragma once
#include <cstdint>
#include <string>

// 1 with the context current, the GL device installed and pack and unpack
// alignment 1; 0 when no window opens (no display).
int texgl_open();
// Binds an offscreen RGBA target of width x height (made once per size),
// sets the viewport to it, identity matrices, clears to black.
void texgl_begin(int32_t width, int32_t height);
// The RGBA pixel at (x, y), y up from the bottom row.
void texgl_pixel(int32_t x, int32_t y, uint8_t out[4]);
// Saves the target as an RGB PNG beside the test program; its path, or empty.
std::string texgl_save(const char *file_name);
// Back to the window's own frame buffer.
void texgl_end();
