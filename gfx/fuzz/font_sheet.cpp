// The font sheet walk on damaged sheets, and text through the layout, the
// width and the digit renderer. The first two bytes give the sheet's sides
// (1..32), the next bytes one colour each per pixel from a small set (so
// separators are common), and the rest is a text. Every glyph must stay
// inside the sheet with a finite, positive advance, and nothing may read or
// write outside a buffer.
#include "gfx/text.h"

#include "gfx/image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

static void check_batch(const TextBatch *b, void *)
{
    if (b->count < 1 || b->count > TEXT_BATCH_QUADS)
        abort();
    for (int i = 0; i < b->count * 8; i++)
        if (!std::isfinite(b->positions[i]) || b->texcoords[i] < 0 || b->texcoords[i] > 1)
            abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const int32_t w = 1 + data[0] % 32, h = 1 + data[1] % 32;
    data += 2, size -= 2;
    static const uint8_t colours[4][4] = {{255, 0, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}, {9, 9, 9, 9}};
    const size_t n = size_t(w) * size_t(h);
    uint8_t *px = static_cast<uint8_t *>(calloc(img_chain_pixels(w, h), 4));
    for (size_t i = 0; i < n; i++)
        memcpy(px + i * 4, colours[i < size ? data[i] % 4 : 0], 4);
    const std::string text(reinterpret_cast<const char *>(data) + std::min(n, size), size - std::min(n, size));

    char chars[256];
    for (int i = 0; i < 255; i++)
        chars[i] = char(255 - i);  // every byte but NUL, bands wrapping many times
    chars[255] = 0;
    FontSheet &f = g_font_numbers;
    font_cut_sheet(&f, px, w, h, chars);
    for (int c = 0; c < 256; c++) {
        const FontGlyph &g = f.glyphs[c];
        if (!(g.left >= 0 && g.left <= g.right && g.right <= 1 && g.top >= 0 && g.top <= g.bottom && g.bottom <= 1))
            abort();
        if (!(std::isfinite(f.advances[c]) && f.advances[c] > 0))
            abort();
    }
    text_layout(&f, 1, 1, 1, 1, text.c_str(), TEXT_CALLER_COLOUR, check_batch, nullptr);
    if (!std::isfinite(text_width_with(&f, text.c_str())))
        abort();
    uint8_t plate[12 * 10 * 4];
    font_render_digits(plate, 12, 10, 1, 1, 1, 1, text.c_str());
    font_free(&f);
    return 0;
}
