// rvfont: rasterises the font sheets of the starter data from the DejaVu
// fonts through FreeType.
//
//   rvfont OUT_DIR [FONT_DIR]   font.png, numbers.png and numbers-condensed.png
//                               into OUT_DIR; the fonts are read from FONT_DIR
//                               (default /usr/share/fonts/truetype/dejavu)
//
// Sheet rules the game's cutting walk needs: pixel (0, 0) holds the separator
// colour (opaque magenta, which no glyph pixel has); every band's top row
// starts with it in column 0, and separators in that row start the cells;
// bands tile the sheet's height exactly (the last band runs to the bottom);
// every band's last cell is closed by a separator (a cell ending at the right
// edge would be skipped); glyph ink stays off each band's top row and off
// the separator columns.
//
// The main sheet holds "!" to "~" as white glyphs whose alpha is the
// coverage (the text colour tints them). The digit sheets hold "0" to "9" as
// black glyphs with coverage alpha, sized in plate pixels: they are copied
// one to one into 128 x 128 number plates, two normal digits fit a plate, and
// three condensed ones do.
//
// Output is deterministic: the same FreeType and font files give the same
// bytes (no time stamps in the PNG files).
#include "gfx/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static const uint8_t SEPARATOR[4] = {255, 0, 255, 255};

struct Sheet {
    int32_t width, height, band;  // pixels; rows per band
    std::vector<uint8_t> rgba;
};

struct Face {
    FT_Face face;
    int32_t baseline;   // rows below the band's top row
    float x_scale;      // horizontal squeeze (1 = none)
};

static void put(Sheet *s, int32_t x, int32_t y, const uint8_t c[4])
{
    memcpy(&s->rgba[(size_t(y) * size_t(s->width) + size_t(x)) * 4], c, 4);
}

// A glyph's cell width: one separator column, then the ink and advance.
struct GlyphFit {
    int32_t cell, ink_x;  // cell width; column of the bitmap's left edge from the separator
};

static GlyphFit fit(FT_GlyphSlot g)
{
    const int32_t advance = int32_t((g->advance.x + 32) >> 6);
    const int32_t left = std::min<int32_t>(g->bitmap_left, 0);
    const int32_t right = std::max<int32_t>(advance, g->bitmap_left + int32_t(g->bitmap.width));
    return {1 + (right - left), 1 + g->bitmap_left - left};
}

// Draws the glyph's coverage as alpha in the given colour into the cell at
// (x, top), clipped to the band below its top row.
static void draw_glyph(Sheet *s, const Face *f, FT_GlyphSlot g, int32_t x, int32_t top, GlyphFit gf, const uint8_t rgb[3])
{
    const FT_Bitmap &bm = g->bitmap;
    const int32_t y0 = top + f->baseline - g->bitmap_top;
    for (int32_t r = 0; r < int32_t(bm.rows); r++) {
        const int32_t y = y0 + r;
        if (y <= top || y >= top + s->band)
            continue;
        for (int32_t c = 0; c < int32_t(bm.width); c++) {
            const int32_t px = x + gf.ink_x + c;
            const uint8_t a = bm.buffer[r * bm.pitch + c];
            if (a && px > x && px < x + gf.cell) {
                const uint8_t colour[4] = {rgb[0], rgb[1], rgb[2], a};
                put(s, px, y, colour);
            }
        }
    }
}

static int load_glyph(const Face *f, char ch)
{
    FT_Matrix m = {FT_Fixed(f->x_scale * 65536.0f + 0.5f), 0, 0, 0x10000};
    FT_Set_Transform(f->face, &m, nullptr);
    return FT_Load_Char(f->face, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) == 0;
}

// Lays the characters out in bands left to right; 0 when they do not fit.
static int fill_sheet(Sheet *s, const Face *f, const char *chars, const uint8_t rgb[3])
{
    for (int32_t top = 0; top < s->height; top += s->band)
        put(s, 0, top, SEPARATOR);
    int32_t top = 0, x = 0;
    for (const char *p = chars; *p; p++) {
        if (!load_glyph(f, *p)) {
            fprintf(stderr, "rvfont: no glyph for '%c'\n", *p);
            return 0;
        }
        const GlyphFit gf = fit(f->face->glyph);
        if (x + gf.cell >= s->width) {  // the closing separator must fit inside
            top += s->band;
            x = 0;
            if (top >= s->height) {
                fprintf(stderr, "rvfont: the characters do not fit a %dx%d sheet\n", s->width, s->height);
                return 0;
            }
        }
        put(s, x, top, SEPARATOR);
        draw_glyph(s, f, f->face->glyph, x, top, gf, rgb);
        x += gf.cell;
        put(s, x, top, SEPARATOR);  // closes the band's last cell
    }
    return 1;
}

static int open_face(FT_Library lib, const std::string &path, int32_t pixels, float x_scale, int32_t band, Face *out)
{
    if (FT_New_Face(lib, path.c_str(), 0, &out->face) != 0) {
        fprintf(stderr, "rvfont: cannot read the font %s\n", path.c_str());
        return 0;
    }
    FT_Set_Pixel_Sizes(out->face, 0, FT_UInt(pixels));
    const FT_Size_Metrics &m = out->face->size->metrics;
    const int32_t ascent = int32_t((m.ascender + 63) >> 6), descent = int32_t((-m.descender + 63) >> 6);
    // The ink sits between ascender and descender, centred in the rows below
    // the top row.
    out->baseline = 1 + std::max(0, (band - 1 - ascent - descent) / 2) + ascent;
    out->x_scale = x_scale;
    return 1;
}

static int write_sheet(const std::string &path, const Sheet &s)
{
    if (!img_write_png_rgba(path.c_str(), s.rgba.data(), s.width, s.height)) {
        fprintf(stderr, "rvfont: cannot write %s\n", path.c_str());
        return 0;
    }
    return 1;
}

struct SheetSpec {
    const char *file, *font, *chars;
    int32_t width, height, band, pixels;
    float x_scale;
    uint8_t rgb[3];
};

static int make_sheet(FT_Library lib, const std::string &out_dir, const std::string &font_dir, const SheetSpec &spec)
{
    Face f;
    if (!open_face(lib, font_dir + "/" + spec.font, spec.pixels, spec.x_scale, spec.band, &f))
        return 0;
    Sheet s = {spec.width, spec.height, spec.band, {}};
    s.rgba.assign(size_t(s.width) * size_t(s.height) * 4, 0);
    int ok = fill_sheet(&s, &f, spec.chars, spec.rgb) && write_sheet(out_dir + "/" + spec.file, s);
    FT_Done_Face(f.face);
    return ok;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        fprintf(stderr, "usage: rvfont <out folder> [<font folder>]\n");
        return 2;
    }
    const std::string out_dir = argv[1];
    const std::string font_dir = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
    char printable[95];
    for (int i = 0; i < 94; i++)
        printable[i] = char('!' + i);
    printable[94] = 0;
    static const SheetSpec sheets[] = {
        // 4 bands of 64 rows; glyphs at 50 pixels per em.
        {"font.png", "DejaVuSans.ttf", printable, 1024, 256, 64, 50, 1.0f, {255, 255, 255}},
        // Plate digits: cells about 56 pixels wide, 104 rows high.
        {"numbers.png", "DejaVuSans-Bold.ttf", "0123456789", 640, 104, 104, 78, 1.0f, {0, 0, 0}},
        // The same height, squeezed to cells of at most 42 pixels.
        {"numbers-condensed.png", "DejaVuSansCondensed-Bold.ttf", "0123456789", 512, 104, 104, 78, 0.84f,
         {0, 0, 0}},
    };
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        fprintf(stderr, "rvfont: FreeType does not start\n");
        return 1;
    }
    int ok = 1;
    for (const SheetSpec &spec : sheets)
        ok = ok && make_sheet(lib, out_dir, font_dir, spec);
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
