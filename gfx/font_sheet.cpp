// Font sheets: reading a sheet picture and cutting it into glyph cells.
//
// The walk keeps a current band (its top row and the top of the band after
// it) and a current cell (its left column and right edge, the next
// separator in the band's top row). A character takes the current cell; a
// band is used up once its cell ends at the right edge, and the walk then
// moves to the next band, wrapping to the first after the last. So a sheet
// whose separator colour occurs nowhere but at (0, 0) gives every character
// the whole picture, and a band's last cell needs a separator after it to be
// used. Every edge the walk finds lies inside the picture and every band is
// at least one row high, so a damaged sheet still gives glyph fractions in
// 0..1 and finite, positive advances.
#include "gfx/text.h"

#include "files/files.h"
#include "gfx/device.h"
#include "gfx/image.h"
#include "gfx/texture.h"

#include <cstdlib>
#include <cstring>

FontSheet g_font_main;
FontSheet g_font_numbers;
FontSheet g_font_numbers_condensed;

struct SheetWalk {
    const uint8_t *pixels;
    int32_t width, height;
    uint8_t sep[4];
};

static int is_separator(const SheetWalk *w, int32_t x, int32_t y)
{
    return memcmp(w->pixels + (size_t(y) * size_t(w->width) + size_t(x)) * 4, w->sep, 4) == 0;
}

// The first separator of row y at or after column x, else the width.
static int32_t next_in_row(const SheetWalk *w, int32_t y, int32_t x)
{
    for (; x < w->width; x++)
        if (is_separator(w, x, y))
            return x;
    return w->width;
}

// The first separator of column 0 at or below row y, else the height.
static int32_t next_in_column(const SheetWalk *w, int32_t y)
{
    for (; y < w->height; y++)
        if (is_separator(w, 0, y))
            return y;
    return w->height;
}

static void sheet_clear(FontSheet *f)
{
    memset(f, 0, sizeof *f);
    for (float &a : f->advances)
        a = FONT_MISSING_ADVANCE;
}

// Separators of every band's top row to transparent white, pixel (0, 0) last
// (it holds the colour being compared).
static void clear_separators(const SheetWalk *w, uint8_t *pixels)
{
    static const uint8_t CLEAR[4] = {255, 255, 255, 0};
    for (int32_t y = 0; y < w->height; y++) {
        if (y > 0 && !is_separator(w, 0, y))
            continue;
        for (int32_t x = y == 0 ? 1 : 0; x < w->width; x++)
            if (is_separator(w, x, y))
                memcpy(pixels + (size_t(y) * size_t(w->width) + size_t(x)) * 4, CLEAR, 4);
    }
    memcpy(pixels, CLEAR, 4);
}

void font_cut_sheet(FontSheet *f, uint8_t *pixels, int32_t width, int32_t height, const char *chars)
{
    sheet_clear(f);
    SheetWalk w = {pixels, width, height, {}};
    memcpy(w.sep, pixels, 4);

    int32_t top = 0, left = 0;
    int32_t right = next_in_row(&w, 0, 1);
    int32_t next_top = next_in_column(&w, 1);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(chars); *p; p++) {
        if (right == width) {  // band used up
            top = next_top == height ? 0 : next_top;
            left = 0;
            right = next_in_row(&w, top, 1);
            next_top = next_in_column(&w, top + 1);
        }
        f->glyphs[*p] = {float(left) / float(width), float(top) / float(height), float(right) / float(width),
                         float(next_top) / float(height)};
        f->advances[*p] = float(right - left) / float(next_top - top);
        left = right;
        right = next_in_row(&w, top, left + 1);
    }
    f->advances[int(' ')] = f->advances[int('-')];

    clear_separators(&w, pixels);
    img_build_mips_rgba(pixels, width, height);
    f->pixels = pixels;
    f->width = width;
    f->height = height;
}

int font_load(FontSheet *f, const char *name, const char *chars)
{
    sheet_clear(f);
    uint8_t *pixels;
    int32_t width, height;
    if (!img_load_rgba(name, &pixels, &width, &height)) {
        msg_printf("Can't open font '%.512s'\n", name);
        return 0;
    }
    font_cut_sheet(f, pixels, width, height, chars);
    return 1;
}

void font_free(FontSheet *f)
{
    if (f->texture)
        g_gfx_device->texture_delete(f->texture);
    free(f->pixels);
    sheet_clear(f);
}

void font_load_all()
{
    char printable[95];
    for (int i = 0; i < 94; i++)
        printable[i] = char('!' + i);
    printable[94] = 0;
    if (font_load(&g_font_main, "@font.png", printable)) {
        g_font_main.texture = tex_upload(g_font_main.pixels, g_font_main.width, g_font_main.height, 4);
        free(g_font_main.pixels);
        g_font_main.pixels = nullptr;
    }
    (void)font_load(&g_font_numbers, "@numbers.png", "0123456789");
    (void)font_load(&g_font_numbers_condensed, "@numbers-condensed.png", "0123456789");
}
