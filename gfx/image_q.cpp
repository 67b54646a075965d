// Q6 and Q7, our predicted picture formats (read only). After the magic: the
// width and the height as decimal text (comments allowed before each), one
// skipped byte, then the rows top first. Each byte is the difference modulo
// 256 between a channel's value and its prediction from the decoded
// neighbours of the same channel (left, above, above-left):
//   first pixel 0; first column above; first row left;
//   elsewhere left + above - above-left, clamped to 0..255.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/image_local.h"
#include "loam/loam.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

static void decode_row(const uint8_t *in, const uint8_t *above, uint8_t *row, int32_t width, int stored, int first_row)
{
    for (int32_t x = 0; x < width; x++) {
        for (int c = 0; c < stored; c++) {
            const size_t i = size_t(x) * stored + c;
            int pred;
            if (x == 0)
                pred = first_row ? 0 : above[i];
            else if (first_row)
                pred = row[i - stored];
            else
                pred = std::clamp(row[i - stored] + above[i] - above[i - stored], 0, 255);
            row[i] = uint8_t(in[i] + pred);
        }
    }
}

int img_read_q(const char *magic, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height, int channels)
{
    int stored;
    if (strcmp(magic, "Q6") == 0)
        stored = 3;
    else if (strcmp(magic, "Q7") == 0)
        stored = 4;
    else
        return 0;
    if (channels != 3 && channels != 4)
        return 0;
    int32_t w, h;
    size_t bytes;
    if (!img_scan_header_number(s, &w) || !img_scan_header_number(s, &h)) {
        loam_log("Bad image header\n");
        return 0;
    }
    if (!img_size_check(w, h, channels, 1, &bytes))
        return 0;
    if (stream_getc(s) < 0) {
        loam_log("Image data ends early\n");
        return 0;
    }
    const size_t row_bytes = size_t(w) * size_t(stored);
    std::vector<uint8_t> in(row_bytes), above(row_bytes), row(row_bytes);
    uint8_t *buf = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    uint8_t *out = buf;
    for (int32_t y = 0; y < h; y++) {
        if (!img_read_exact(s, in.data(), row_bytes)) {
            free(buf);
            return 0;
        }
        decode_row(in.data(), above.data(), row.data(), w, stored, y == 0);
        for (int32_t x = 0; x < w; x++)
            for (int c = 0; c < channels; c++)
                *out++ = c < stored ? row[size_t(x) * stored + c] : 255;
        row.swap(above);
    }
    img_build_mips(buf, w, h, channels, 0);
    *pixels = buf;
    *width = w;
    *height = h;
    return 1;
}

int img_read_rgb(Stream *s, uint8_t **pixels, int32_t *width, int32_t *height)
{
    char magic[16];
    if (stream_scanf(s, "%15s", magic) != 1)
        return 0;
    if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0)
        return img_read_ppm(magic, s, pixels, width, height);
    if (strcmp(magic, "Q6") == 0 || strcmp(magic, "Q7") == 0)
        return img_read_q(magic, s, pixels, width, height, 3);
    return 0;
}
