// Font sheet pictures for the text tests, drawn in memory: bands and
// separator columns where a test puts them, ink elsewhere.
#pragma once
#include "gfx/image.h"

#include "gfx/text.h"
#include "testsupport/rvtest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

inline const uint8_t FONT_SEP[4] = {255, 0, 255, 255};

// A sheet picture being drawn: level 0 only; font_fixture_chain copies it
// into a buffer with room for the mip chain, as the readers hand over.
struct FontFixture {
    int32_t width, height;
    std::vector<uint8_t> rgba;

    FontFixture(int32_t w, int32_t h, const uint8_t ink[4]) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4)
    {
        for (size_t i = 0; i < size_t(w) * size_t(h); i++)
            memcpy(&rgba[i * 4], ink, 4);
    }
    uint8_t *at(int32_t x, int32_t y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    void put(int32_t x, int32_t y, const uint8_t c[4]) { memcpy(at(x, y), c, 4); }
    // A band starting at row top, with separators at the given columns of
    // its top row (column 0 always).
    void band(int32_t top, std::initializer_list<int32_t> columns)
    {
        put(0, top, FONT_SEP);
        for (int32_t x : columns)
            put(x, top, FONT_SEP);
    }
    // The picture as a fresh malloc'd chain buffer (font_cut_sheet takes it).
    uint8_t *chain() const
    {
        size_t bytes = img_chain_pixels(width, height) * 4;
        uint8_t *p = static_cast<uint8_t *>(malloc(bytes));
        memset(p, 0, bytes);
        memcpy(p, rgba.data(), rgba.size());
        return p;
    }
};

// The glyph rectangle of c in sheet pixels (rounded).
struct PixelBox {
    int32_t x0, y0, x1, y1;
    bool operator==(const PixelBox &o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
inline PixelBox font_fixture_box(const FontSheet *f, unsigned char c)
{
    const FontGlyph &g = f->glyphs[c];
    auto r = [](float v, int32_t n) { return int32_t(v * float(n) + 0.5f); };
    return {r(g.left, f->width), r(g.top, f->height), r(g.right, f->width), r(g.bottom, f->height)};
}

#ifdef RV_BUILT_FONTS_DIR
// Copies the starter font sheets rvfont made into this test's data folder
// and loads them as start-up does (the main sheet goes to the device); 1
// when all three loaded.
inline int font_fixture_load_starter_sheets()
{
    for (const char *name : {"font.png", "numbers.png", "numbers-condensed.png"}) {
        int ok = 0;
        const std::vector<uint8_t> bytes = rvtest_read_file(std::string(RV_BUILT_FONTS_DIR) + "/" + name, &ok);
        if (!ok || !rvtest_write_file(rvtest_home_dir() + name, bytes.data(), bytes.size()))
            return 0;
    }
    font_load_all();
    return g_font_main.texture && g_font_numbers.pixels && g_font_numbers_condensed.pixels;
}
#endif
