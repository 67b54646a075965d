// Digits rendered into memory and the rider number plates made from them.
//
// The digit sheets are copied pixel for pixel (no scaling) into the middle
// of the buffer, so their pixel sizes are plate sizes; a text too wide for
// the buffer switches to the condensed sheet, and what is still too wide is
// clipped at the buffer's edges.
#include "gfx/text.h"

#include "files/files.h"
#include "gfx/image.h"
#include "gfx/texture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct GlyphBox {
    int32_t x0, y0, x1, y1;  // sheet pixels, truncated
};

static GlyphBox glyph_box(const FontSheet *f, unsigned c)
{
    const FontGlyph &g = f->glyphs[c];
    return {int32_t(g.left * float(f->width)), int32_t(g.top * float(f->height)), int32_t(g.right * float(f->width)),
            int32_t(g.bottom * float(f->height))};
}

// Width (sum of glyph widths) and height (tallest glyph) of the text.
static void measure(const FontSheet *f, const char *text, int64_t *width, int32_t *height)
{
    *width = 0;
    *height = 0;
    int32_t flags = 0;
    const char *p = text;
    while (const unsigned c = text_next_char(&p, &flags)) {
        const GlyphBox b = glyph_box(f, c);
        *width += b.x1 - b.x0;
        *height = std::max(*height, b.y1 - b.y0);
    }
}

static void blend_pixel(uint8_t *d, const uint8_t *s, const float colour[4])
{
    const float a = float(s[3]) / 255 * colour[3];
    for (int c = 0; c < 3; c++)
        d[c] = uint8_t((float(d[c]) / 255 * (1 - a) + float(s[c]) / 255 * colour[c] * a) * 255);
    d[3] = uint8_t((a * a + float(d[3]) / 255 * (1 - a)) * 255);
}

// One glyph with its top-left corner at (x, y) of the buffer, clipped.
static void copy_glyph(const FontSheet *f, GlyphBox b, uint8_t *rgba, int32_t width, int32_t height, int64_t x, int64_t y,
                       const float colour[4])
{
    int64_t sx = b.x0, sy = b.y0, w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (x < 0)
        sx -= x, w += x, x = 0;
    if (y < 0)
        sy -= y, h += y, y = 0;
    w = std::min({w, int64_t(width) - x, int64_t(f->width) - sx});
    h = std::min({h, int64_t(height) - y, int64_t(f->height) - sy});
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0)
        return;
    for (int64_t row = 0; row < h; row++) {
        const uint8_t *src = f->pixels + (size_t(sy + row) * size_t(f->width) + size_t(sx)) * 4;
        uint8_t *dst = rgba + (size_t(y + row) * size_t(width) + size_t(x)) * 4;
        for (int64_t col = 0; col < w; col++)
            blend_pixel(dst + col * 4, src + col * 4, colour);
    }
}

void font_render_digits(uint8_t *rgba, int32_t width, int32_t height, float r, float g, float b, float a,
                        const char *text)
{
    const FontSheet *f = &g_font_numbers;
    if (!f->pixels || !rgba || !text || width < 1 || height < 1)
        return;
    int64_t text_w;
    int32_t text_h;
    measure(f, text, &text_w, &text_h);
    if (text_w > int64_t(width) * 9 / 8 && g_font_numbers_condensed.pixels) {
        f = &g_font_numbers_condensed;
        measure(f, text, &text_w, &text_h);
    }
    const float colour[4] = {r, g, b, a};
    int64_t x = width / 2 - text_w / 2;
    const int64_t y = height / 2 - text_h / 2;
    int32_t flags = 0;
    const char *p = text;
    while (const unsigned c = text_next_char(&p, &flags)) {
        const GlyphBox box = glyph_box(f, c);
        copy_glyph(f, box, rgba, width, height, x, y, colour);
        x += box.x1 - box.x0;
    }
}

// Transparent white along the four edges of one level.
static void clear_border(uint8_t *level, int32_t w, int32_t h)
{
    static const uint8_t CLEAR[4] = {255, 255, 255, 0};
    for (int32_t x = 0; x < w; x++) {
        memcpy(level + size_t(x) * 4, CLEAR, 4);
        memcpy(level + (size_t(h - 1) * size_t(w) + size_t(x)) * 4, CLEAR, 4);
    }
    for (int32_t y = 0; y < h; y++) {
        memcpy(level + size_t(y) * size_t(w) * 4, CLEAR, 4);
        memcpy(level + (size_t(y) * size_t(w) + size_t(w - 1)) * 4, CLEAR, 4);
    }
}

uint8_t *tex_number_plate_pixels(const char *digits, int32_t width, int32_t height, const uint8_t background[3],
                                 const uint8_t foreground[3])
{
    size_t bytes;
    if (!img_size_check(width, height, 4, 1, &bytes))
        return nullptr;
    uint8_t *px = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; i++)
        px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255, px[i * 4 + 3] = 0;
    font_render_digits(px, width, height, 1, 1, 1, 1, digits ? digits : "");
    // Black takes the foreground colour, white the background.
    for (size_t i = 0; i < n; i++)
        for (int c = 0; c < 3; c++) {
            const float t = float(px[i * 4 + c]) / 255;
            px[i * 4 + c] = uint8_t(t * float(background[c] - foreground[c]) + float(foreground[c]));
        }
    img_build_mips(px, width, height, 4, 0);
    int32_t w = width, h = height;
    for (int level = 0; w > 0 && h > 0; level++, w /= 2, h /= 2)
        clear_border(px + img_chain_level_offset(width, height, level) * 4, w, h);
    return px;
}

uint32_t tex_make_number_plate(const char *digits, int32_t width, int32_t height, const uint8_t background[3],
                               const uint8_t foreground[3])
{
    uint8_t *px = tex_number_plate_pixels(digits, width, height, background, foreground);
    if (!px)
        return 0;
    const uint32_t texture = tex_create(px, width, height, 4, 0);
    free(px);
    return texture;
}
