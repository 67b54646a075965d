// PPM (P6, P3) and PGM (P5, P2) readers, and the header scanning shared with
// the Q reader. Samples wider than one byte are not supported: raw files are
// read one byte per sample and scaled by the header's maximum.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/image_local.h"
#include "loam/loam.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int img_scan_header_number(Stream *s, int32_t *value)
{
    char hash[2];
    while (stream_scanf(s, " %1[#]%*[^\n]", hash) == 1) {
    }
    int v = 0;
    if (stream_scanf(s, "%d", &v) != 1)
        return 0;
    *value = v;
    return 1;
}

int img_read_exact(Stream *s, void *buffer, size_t n)
{
    uint8_t *p = static_cast<uint8_t *>(buffer);
    while (n > 0) {
        int32_t want = int32_t(std::min<size_t>(n, size_t(1) << 30));
        int32_t got = stream_read(s, p, want);
        if (got <= 0) {
            loam_log("Image data ends early\n");
            return 0;
        }
        p += got;
        n -= size_t(got);
    }
    return 1;
}

// Width, height and maximum, each after comments; all must parse, the sides
// pass the size caps and the maximum be at least 1.
static int read_pnm_header(Stream *s, int channels, int with_chain, int32_t *w, int32_t *h, int32_t *max,
                           size_t *bytes)
{
    if (!img_scan_header_number(s, w) || !img_scan_header_number(s, h) || !img_scan_header_number(s, max)) {
        loam_log("Bad image header\n");
        return 0;
    }
    if (*max < 1) {
        loam_log("Bad image maximum %d\n", *max);
        return 0;
    }
    return img_size_check(*w, *h, channels, with_chain, bytes);
}

static uint8_t scale_sample(int32_t v, int32_t max)
{
    v = std::min(v, max);  // a sample above the maximum counts as the maximum
    return uint8_t(int64_t(v) * 255 / max);
}

// Raw body: one skipped byte, then count samples of one byte each.
static int read_raw_samples(Stream *s, uint8_t *out, size_t count, int32_t max)
{
    if (stream_getc(s) < 0) {
        loam_log("Image data ends early\n");
        return 0;
    }
    if (!img_read_exact(s, out, count))
        return 0;
    if (max != 255)
        for (size_t i = 0; i < count; i++) out[i] = scale_sample(out[i], max);
    return 1;
}

// Text body: count decimal samples, comments allowed before each.
static int read_text_samples(Stream *s, uint8_t *out, size_t count, int32_t max)
{
    for (size_t i = 0; i < count; i++) {
        int32_t v;
        if (!img_scan_header_number(s, &v) || v < 0) {
            loam_log("Bad image sample\n");
            return 0;
        }
        out[i] = scale_sample(v, max);
    }
    return 1;
}

int img_read_ppm(const char *magic, Stream *s, uint8_t **pixels, int32_t *width, int32_t *height)
{
    const int raw = strcmp(magic, "P6") == 0;
    if (!raw && strcmp(magic, "P3") != 0)
        return 0;
    int32_t w, h, max;
    size_t bytes;
    if (!read_pnm_header(s, 3, 1, &w, &h, &max, &bytes))
        return 0;
    uint8_t *buf = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    const size_t count = size_t(w) * size_t(h) * 3;
    if (!(raw ? read_raw_samples(s, buf, count, max) : read_text_samples(s, buf, count, max))) {
        free(buf);
        return 0;
    }
    img_build_mips_rgb(buf, w, h);
    *pixels = buf;
    *width = w;
    *height = h;
    return 1;
}

int img_read_pgm(Stream *s, uint8_t **pixels, int32_t *width, int32_t *height)
{
    char magic[16];
    if (stream_scanf(s, "%15s", magic) != 1)
        return 0;
    const int raw = strcmp(magic, "P5") == 0;
    if (!raw && strcmp(magic, "P2") != 0)
        return 0;
    int32_t w, h, max;
    size_t bytes;
    if (!read_pnm_header(s, 1, 0, &w, &h, &max, &bytes))
        return 0;
    uint8_t *buf = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    if (!(raw ? read_raw_samples(s, buf, bytes, max) : read_text_samples(s, buf, bytes, max))) {
        free(buf);
        return 0;
    }
    *pixels = buf;
    *width = w;
    *height = h;
    return 1;
}
