// The RGBA loader of font sheets: a PNG (RGB gets alpha 255), else Q6/Q7.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/image_local.h"

#include <cstdlib>
#include <cstring>

// Tries a file as PNG and then as Q6 or Q7, handing over a four-channel mip chain either way; a
// three-channel PNG is widened over its whole chain in one pass, so its smaller levels are not
// filtered again.
uint8_t *img_rgb_chain_to_rgba(uint8_t *rgb, int32_t width, int32_t height)
{
    const size_t n = img_chain_pixels(width, height);
    uint8_t *rgba = static_cast<uint8_t *>(mem_alloc_or_die(n * 4));
    for (size_t i = 0; i < n; i++) {
        memcpy(rgba + i * 4, rgb + i * 3, 3);
        rgba[i * 4 + 3] = 255;
    }
    free(rgb);
    return rgba;
}

int img_load_rgba(const char *name, uint8_t **pixels, int32_t *width, int32_t *height)
{
    uint8_t *buf;
    int32_t w, h, channels;
    char *info;
    if (img_read_png(name, &buf, &w, &h, &channels, &info)) {
        free(info);
        if (channels == 3)
            buf = img_rgb_chain_to_rgba(buf, w, h);
        if (channels == 3 || channels == 4) {
            *pixels = buf;
            *width = w;
            *height = h;
            return 1;
        }
        free(buf);
    }
    Stream *s = stream_open(name, "rb");
    if (!s)
        return 0;
    char magic[16];
    int ok = 0;
    // The limit of 15 leaves room in magic for the terminating zero. img_read_q sets the caller's
    // outputs itself, so they hold a picture only when ok ends up 1.
    if (stream_scanf(s, "%15s", magic) == 1 && (strcmp(magic, "Q6") == 0 || strcmp(magic, "Q7") == 0))
        ok = img_read_q(magic, s, pixels, width, height, 4);
    stream_close(s);
    return ok;
}
