// Image files: picture readers and writers (PPM, PGM, PNG, Q6, Q7), ".info"
// side files and mip chains; CPU only.
#pragma once
#include <cstddef>
#include <cstdint>

struct Stream;

// ================================================================ image files

// Picture readers and writers (PPM, PGM, PNG, Q6, Q7), ".info" side files and
// mip chains. CPU only: nothing here touches the graphics card.
//
// Buffers: rows top to bottom, left to right, channels interleaved, 8 bits
// each. An RGB or RGBA buffer from img_read_ppm, img_read_q, img_read_rgb,
// img_read_png and img_load_rgba holds the whole mip chain right after level
// 0 (each level half the sides of the one before, never below 1, down to and
// including 1 by 1, no gaps). img_read_pgm and img_read_png_gray16 give level 0
// only. Every buffer handed over is the caller's, freed with free().
//
// Failure: every reader returns 0, frees what it allocated and leaves its
// outputs unset on a missing file, a wrong magic, an unparsable header or
// sample, a body that ends early, a zero side, a picture over the size caps
// or a libpng error. Each of these but the first two logs one line; the
// caller reports which file failed. Running out of memory ends the program.

// A picture kept together: the readers hand its parts over separately.
struct Image {
    uint8_t *pixels;   // owned; level 0 then (for RGB/RGBA readers) the chain
    int32_t width;     // pixels, at least 1
    int32_t height;    // pixels, at least 1
    int32_t channels;  // 3 RGB, 4 RGBA
};

// Size caps for any picture read from a file; large enough for the
// per-vertex images of the largest terrain (8193 by 8193).
constexpr int32_t IMG_MAX_SIDE = 16384;
constexpr size_t IMG_MAX_PIXELS = size_t(1) << 27;   // width x height of level 0

// Option bits of img_mip_reduce and img_mip_reduce_1d.
constexpr int IMG_MIP_MAX_ALPHA = 1;  // RGBA: alpha is the maximum of the sources, not their mean

// Pixels in the mip chain of a width x height picture: the sum of w x h over
// the levels while w x h > 1, plus 1. 1 for 0 by 0.
size_t img_chain_pixels(int32_t width, int32_t height);
// Offset in pixels of level `level` (0 = the picture) inside the chain.
size_t img_chain_level_offset(int32_t width, int32_t height, int level);
// 1 with *bytes = chain (or level 0 only, when with_chain is 0) size x channels
// when both sides are 1..IMG_MAX_SIDE and the area is at most IMG_MAX_PIXELS;
// else logs "Bad image size %dx%d" and returns 0.
[[nodiscard]] int img_size_check(int32_t width, int32_t height, int channels, int with_chain, size_t *bytes);

// PPM body after its magic ("P6" raw or "P3" text): RGB with mip chain.
[[nodiscard]] int img_read_ppm(const char *magic, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height);
// Q6/Q7 body after its magic, into `channels` (3 or 4) with mip chain. Q7 into
// 3 drops the alpha; Q6 into 4 gives alpha 255.
[[nodiscard]] int img_read_q(const char *magic, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height,
                             int channels);
// PGM ("P5" raw or "P2" text), reading its own magic: one byte per pixel, no chain.
[[nodiscard]] int img_read_pgm(Stream *s, uint8_t **pixels, int32_t *width, int32_t *height);
// Reads the magic and dispatches: "P3"/"P6" as PPM, "Q6"/"Q7" as Q with 3 channels.
[[nodiscard]] int img_read_rgb(Stream *s, uint8_t **pixels, int32_t *width, int32_t *height);

// PNG of any colour type as 8-bit RGB (3) or RGBA (4, also with a tRNS chunk),
// with mip chain. *info: the text of its text chunks followed by the whole of
// the side file name + ".info" when that opens (owned, null when there is none).
// "[mip_max_alpha]" in the info text filters alpha by maximum; "[mip_custom]"
// takes the smaller levels from the bottom third of the picture (the height
// handed over is then two thirds of the file's).
[[nodiscard]] int img_read_png(const char *name, uint8_t **pixels, int32_t *width, int32_t *height, int32_t *channels,
                               char **info);
// The same for a name read from a data file: the picture and its side file
// open only through stream_open_data_ref.
[[nodiscard]] int img_read_png_data_ref(const char *name, uint8_t **pixels, int32_t *width, int32_t *height,
                                        int32_t *channels, char **info);
// Any PNG as one unsigned 16-bit grey sample per pixel in machine byte order,
// no chain; 8-bit samples v become v x 257. Used for "terrain.png".
[[nodiscard]] int img_read_png_gray16(const char *name, uint16_t **samples, int32_t *width, int32_t *height);
// RGBA with mip chain from a PNG (RGB gets alpha 255) or else a Q6/Q7 file. Font sheets.
[[nodiscard]] int img_load_rgba(const char *name, uint8_t **pixels, int32_t *width, int32_t *height);

// 16-bit grey PNG from samples in machine byte order, rows top to bottom.
// 1 when the whole file was written; 0 when it cannot be opened or a write
// fails (a full disk), after logging a line.
[[nodiscard]] int img_write_png_gray16(const char *name, const uint16_t *samples, int32_t width, int32_t height);
// The same into a stream opened for writing (the terrain saver's
// stream_open_replace stream, committed by the caller); flushes, does not close.
[[nodiscard]] int img_write_png_gray16_stream(Stream *s, const uint16_t *samples, int32_t width, int32_t height);
// 8-bit RGBA PNG, rows top to bottom (font sheets and other data made by our
// tools; no time stamp, so the same pixels give the same bytes). 1 or 0 as above.
[[nodiscard]] int img_write_png_rgba(const char *name, const uint8_t *pixels, int32_t width, int32_t height);
// 8-bit RGB PNG; the buffer's rows run bottom row first (as the frame buffer
// reads back), so its first row becomes the last row of the file. 1 or 0 as above.
[[nodiscard]] int img_write_png_rgb(const char *name, const uint8_t *pixels, int32_t width, int32_t height);
// The same into a stream opened for writing (the screenshot's
// stream_open_replace stream, committed by the caller); flushes, does not close.
[[nodiscard]] int img_write_png_rgb_stream(Stream *s, const uint8_t *pixels, int32_t width, int32_t height);

// Writes the next level of a width x height level right after it (at
// pixels + width x height x channels). Option: IMG_MIP_MAX_ALPHA.
void img_mip_reduce(uint8_t *pixels, int32_t width, int32_t height, int channels, int option);
// RGBA level one pixel wide or high: pairs of pixels; a length below 2 gives nothing.
void img_mip_reduce_1d(uint8_t *pixels, int32_t length, int option);
// Fill the whole chain in place from level 0 (plain filter).
void img_build_mips_rgb(uint8_t *pixels, int32_t width, int32_t height);
void img_build_mips_rgba(uint8_t *pixels, int32_t width, int32_t height);
// Any channel count, with an option.
void img_build_mips(uint8_t *pixels, int32_t width, int32_t height, int channels, int option);
