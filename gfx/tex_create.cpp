// Pictures into textures: the one choke point where the texture manager
// hands pixels to the device (the card, or the null device headless), and
// the stretching and detail drop in front of it.
#include "gfx/tex_local.h"

#include "gfx/device.h"
#include "gfx/image.h"
#include "gfx/texture.h"

#include <cstdlib>
#include <cstring>

uint32_t tex_create(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, int32_t flags)
{
    // A side below 1 has no level 0 to upload, and its chain of one pixel
    // would be over-read by the level walk.
    if (!pixels || width < 1 || height < 1 || (channels != 3 && channels != 4))
        return 0;
    float border[4];
    tex_border_colour(pixels, width, height, channels, border);
    uint32_t bytes = 0;
    uint32_t texture = g_gfx_device->texture_create(pixels, width, height, channels, flags, border, &bytes);
    if (texture)
        g_tex_memory += bytes;
    return texture;
}

uint32_t tex_upload(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels)
{
    return tex_create(pixels, width, height, channels, 0);
}

uint32_t tex_upload_nomip(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels)
{
    return tex_create(pixels, width, height, channels, TEX_NO_MIPMAP);
}

static int32_t next_power_of_two(int32_t n)
{
    int32_t p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// A new chain of the next power-of-two sides, level 0 by nearest sampling,
// the rest by the plain filter; null (after img_size_check's line) when
// those sides are over the caps.
static uint8_t *stretch(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, int32_t *new_width,
                        int32_t *new_height)
{
    const int32_t nw = next_power_of_two(width), nh = next_power_of_two(height);
    size_t bytes;
    if (!img_size_check(nw, nh, channels, 1, &bytes))
        return nullptr;
    uint8_t *out = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    for (int32_t y = 0; y < nh; y++) {
        const size_t sy = size_t(y) * size_t(height) / size_t(nh);
        for (int32_t x = 0; x < nw; x++) {
            const size_t sx = size_t(x) * size_t(width) / size_t(nw);
            memcpy(out + (size_t(y) * size_t(nw) + size_t(x)) * size_t(channels),
                   pixels + (sy * size_t(width) + sx) * size_t(channels), size_t(channels));
        }
    }
    img_build_mips(out, nw, nh, channels, 0);
    *new_width = nw;
    *new_height = nh;
    return out;
}

// Steps into the chain of a power-of-two picture: at most levels_to_drop
// levels, and only while both sides are 129 or more. The offset in pixels.
static size_t drop_levels(int32_t *width, int32_t *height, int32_t levels_to_drop)
{
    size_t offset = 0;
    for (int32_t i = 0; i < levels_to_drop && *width >= 129 && *height >= 129; i++) {
        offset += size_t(*width) * size_t(*height);
        *width /= 2;
        *height /= 2;
    }
    return offset;
}

uint32_t tex_create_scaled(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels,
                           int32_t levels_to_drop, int32_t flags)
{
    if (!pixels || width < 1 || height < 1)
        return 0;
    if (!tex_is_power_of_two(width) || !tex_is_power_of_two(height)) {
        int32_t nw, nh;
        uint8_t *square = stretch(pixels, width, height, channels, &nw, &nh);
        if (!square)
            return 0;
        uint32_t texture = tex_create_scaled(square, nw, nh, channels, levels_to_drop, flags);
        free(square);
        return texture;
    }
    const size_t offset = drop_levels(&width, &height, levels_to_drop);
    return tex_create(pixels + offset * size_t(channels), width, height, channels, flags);
}

uint8_t *tex_reduce_image(uint8_t *pixels, int32_t *width, int32_t *height, int32_t channels, int32_t levels_to_drop)
{
    if (!pixels || *width < 1 || *height < 1)
        return nullptr;
    if (!tex_is_power_of_two(*width) || !tex_is_power_of_two(*height)) {
        int32_t nw, nh;
        uint8_t *square = stretch(pixels, *width, *height, channels, &nw, &nh);
        if (!square)
            return nullptr;
        free(pixels);
        pixels = square;
        *width = nw;
        *height = nh;
    }
    int32_t w = *width, h = *height;
    const size_t offset = drop_levels(&w, &h, levels_to_drop);
    if (offset == 0)
        return pixels;
    const size_t bytes = img_chain_pixels(w, h) * size_t(channels);
    uint8_t *out = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    memcpy(out, pixels + offset * size_t(channels), bytes);
    free(pixels);
    *width = w;
    *height = h;
    return out;
}
