// Shared by the image readers and writers of gfx/ (image_*.cpp) and the
// texture manager's picture cache.
#pragma once
#include <cstddef>
#include <cstdint>
#include <png.h>

struct Stream;

// The libpng data callbacks over our own streams: png_get_io_ptr gives the
// Stream. A short read or a failed write raises a libpng error, which ends
// in the png_error longjmp; they hold no object with a destructor.
void img_png_read_cb(png_structp png, png_bytep data, size_t length);
void img_png_write_cb(png_structp png, png_bytep data, size_t length);
void img_png_flush_cb(png_structp png);
// libpng's error and warning handlers: errors go to the log, then back to
// the setjmp of the reading or writing function.
void img_png_error_cb(png_structp png, png_const_charp message);
void img_png_warning_cb(png_structp png, png_const_charp message);

// Header numbers of PNM and Q files: any "#" comment lines, then a decimal
// number. 1 with *value, 0 when no number parses.
int img_scan_header_number(Stream *s, int32_t *value);
// Reads exactly n bytes; 0 (after logging) when the stream ends first.
int img_read_exact(Stream *s, void *buffer, size_t n);

// A new RGBA chain from an RGB one of the same sides (alpha 255); frees the
// RGB one.
uint8_t *img_rgb_chain_to_rgba(uint8_t *rgb, int32_t width, int32_t height);
