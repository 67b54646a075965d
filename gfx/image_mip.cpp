// Mip chains: sizes and offsets, the size caps every reader applies before
// it allocates, and the box filter that builds each level from the one above.
#include "gfx/image.h"

#include "loam/loam.h"

#include <algorithm>

// Lays out a mip chain as one gapless buffer and fills it by averaging. The size, the offset and
// the builder each halve the sides with the same rounding down and the same floor of 1, so a
// change to one must be made in all three. img_build_mips walks the levels, img_mip_reduce chooses
// blocks of four or, for a line, pairs, and the two per-pixel helpers do the arithmetic. Nothing
// here allocates: the caller's buffer must already have room for the whole chain.
static size_t side_or_zero(int32_t v) { return v > 0 ? size_t(v) : 0; }

size_t img_chain_pixels(int32_t width, int32_t height)
{
    // total starts at 1 for the last 1 by 1 level, which the loop never adds: 4 by 2 gives 8 + 2 +
    // 1 = 11.
    size_t w = side_or_zero(width), h = side_or_zero(height), total = 1;
    while (w * h > 1) {
        total += w * h;
        w = std::max<size_t>(w / 2, 1);
        h = std::max<size_t>(h / 2, 1);
    }
    return total;
}

size_t img_chain_level_offset(int32_t width, int32_t height, int level)
{
    size_t w = side_or_zero(width), h = side_or_zero(height), offset = 0;
    // A level past the end stays at the 1 by 1 one: for 4 by 2, levels 2 and 5 both give 10.
    for (int i = 0; i < level && w * h > 1; i++) {
        offset += w * h;
        w = std::max<size_t>(w / 2, 1);
        h = std::max<size_t>(h / 2, 1);
    }
    return offset;
}

int img_size_check(int32_t width, int32_t height, int channels, int with_chain, size_t *bytes)
{
    // The sides are bounded before the area is formed, so the product is at most 2^28 and cannot
    // wrap even a 32-bit size_t.
    if (width < 1 || height < 1 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE ||
        size_t(width) * size_t(height) > IMG_MAX_PIXELS || channels < 1 || channels > 4) {
        loam_log("Bad image size %dx%d\n", width, height);
        return 0;
    }
    size_t pixels = with_chain ? img_chain_pixels(width, height) : size_t(width) * size_t(height);
    *bytes = pixels * size_t(channels);
    return 1;
}

// One RGBA output pixel from n (2 or 4) sources; `full` is n x 255.
static void reduce_rgba(const uint8_t *const *src, int n, int option, uint8_t *out)
{
    int sum = 0, max_alpha = 0;
    for (int i = 0; i < n; i++) {
        sum += src[i][3];
        max_alpha = std::max<int>(max_alpha, src[i][3]);
    }
    const int full = n * 255;
    for (int c = 0; c < 3; c++) {
        int acc = 0;
        // A sum of 0 would divide by zero, and at full the weights are all equal, so both take the
        // plain mean. In between, red 200 at alpha 255 beside red 0 at alpha 0 gives 51000 / 255 =
        // 200, not 100.
        if (sum > 0 && sum < full) {
            // Alpha-weighted, so transparent pixels lend no colour.
            for (int i = 0; i < n; i++) acc += src[i][c] * src[i][3];
            out[c] = uint8_t(acc / sum);
        } else {
            for (int i = 0; i < n; i++) acc += src[i][c];
            out[c] = uint8_t(acc / n);
        }
    }
    out[3] = uint8_t((option & IMG_MIP_MAX_ALPHA) ? max_alpha : sum / n);
}

static void reduce_plain(const uint8_t *const *src, int n, int channels, uint8_t *out)
{
    for (int c = 0; c < channels; c++) {
        int acc = 0;
        for (int i = 0; i < n; i++) acc += src[i][c];
        out[c] = uint8_t(acc / n);
    }
}

void img_mip_reduce_1d(uint8_t *pixels, int32_t length, int option)
{
    uint8_t *out = pixels + size_t(std::max(length, 0)) * 4;
    // An odd last pixel is dropped: length 5 gives 2 pixels, from sources 0 to 3.
    for (int32_t i = 0; i < length / 2; i++) {
        const uint8_t *src[2] = { pixels + size_t(2 * i) * 4, pixels + size_t(2 * i + 1) * 4 };
        reduce_rgba(src, 2, option, out + size_t(i) * 4);
    }
}

// A level one pixel wide or high, any channel count but 4: pairs, plain mean.
static void reduce_line_plain(uint8_t *pixels, int32_t length, int channels)
{
    uint8_t *out = pixels + size_t(length) * size_t(channels);
    for (int32_t i = 0; i < length / 2; i++) {
        const uint8_t *src[2] = { pixels + size_t(2 * i) * channels, pixels + size_t(2 * i + 1) * channels };
        reduce_plain(src, 2, channels, out + size_t(i) * channels);
    }
}

void img_mip_reduce(uint8_t *pixels, int32_t width, int32_t height, int channels, int option)
{
    if (width < 1 || height < 1 || channels < 1)
        return;
    if (width == 1 || height == 1) {
        int32_t length = width == 1 ? height : width;
        if (channels == 4)
            img_mip_reduce_1d(pixels, length, option);
        else
            reduce_line_plain(pixels, length, channels);
        return;
    }
    const size_t ch = size_t(channels), row = size_t(width) * ch;
    uint8_t *out = pixels + size_t(width) * size_t(height) * ch;
    // With odd sides the last row or column feeds nothing: 5 by 3 becomes 2 by 1, from the top
    // left 4 by 2.
    for (int32_t y = 0; y < height / 2; y++) {
        for (int32_t x = 0; x < width / 2; x++) {
            const uint8_t *p = pixels + size_t(2 * y) * row + size_t(2 * x) * ch;
            const uint8_t *src[4] = { p, p + ch, p + row, p + row + ch };
            if (channels == 4)
                reduce_rgba(src, 4, option, out);
            else
                reduce_plain(src, 4, channels, out);
            out += ch;
        }
    }
}

void img_build_mips(uint8_t *pixels, int32_t width, int32_t height, int channels, int option)
{
    while (width > 0 && height > 0 && size_t(width) * size_t(height) > 1) {
        img_mip_reduce(pixels, width, height, channels, option);
        // Steps over the level just read, so this must use its sides before they are halved.
        pixels += size_t(width) * size_t(height) * size_t(channels);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
}

void img_build_mips_rgb(uint8_t *pixels, int32_t width, int32_t height) { img_build_mips(pixels, width, height, 3, 0); }

void img_build_mips_rgba(uint8_t *pixels, int32_t width, int32_t height)
{
    img_build_mips(pixels, width, height, 4, 0);
}
