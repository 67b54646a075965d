// Cutting font sheets into glyph cells, without a GL context: hand-drawn
// sheets whose cells are known, a missing file, and the sheets rvfont makes
// for the starter data.
#include "gfx/image.h"

#include "gfx/tests/font_fixtures.h"
#include "gfx/tests/image_fixtures.h"
#include "gfx/text.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>

static const uint8_t INK[4] = {10, 20, 30, 255};
static const uint8_t CLEAR[4] = {255, 255, 255, 0};

static bool pixel_is(const FontSheet *f, int32_t x, int32_t y, const uint8_t c[4])
{
    return memcmp(f->pixels + (size_t(y) * size_t(f->width) + size_t(x)) * 4, c, 4) == 0;
}

// Three bands; band 0 and 1 end without a separator after their last cell,
// so that cell is never used, and the walk wraps from band 2 to band 0.
TEST(FontSheet, CellsBandsAndWrap)
{
    FontFixture pic(20, 12, INK);
    pic.band(0, {5, 9, 15});
    pic.band(4, {7, 19});
    pic.band(8, {10});
    pic.put(3, 2, FONT_SEP);  // the separator colour off the top rows is ink
    FontSheet f;
    font_cut_sheet(&f, pic.chain(), pic.width, pic.height, "ABCDEFGHI-");

    static const struct {
        char c;
        PixelBox box;
    } cells[] = {
        {'A', {0, 0, 5, 4}},   {'B', {5, 0, 9, 4}},  {'C', {9, 0, 15, 4}},   // [15, 20) reaches the edge: skipped
        {'D', {0, 4, 7, 8}},   {'E', {7, 4, 19, 8}},                          // [19, 20) skipped
        {'F', {0, 8, 10, 12}},                                                // [10, 20) skipped, back to band 0
        {'G', {0, 0, 5, 4}},   {'H', {5, 0, 9, 4}},  {'I', {9, 0, 15, 4}},   {'-', {0, 4, 7, 8}},
    };
    for (const auto &c : cells) {
        EXPECT_EQ(font_fixture_box(&f, c.c), c.box) << c.c;
        EXPECT_FLOAT_EQ(f.advances[(unsigned char)c.c], float(c.box.x1 - c.box.x0) / float(c.box.y1 - c.box.y0))
            << c.c;
    }
    EXPECT_FLOAT_EQ(f.advances[' '], f.advances['-']);
    EXPECT_FLOAT_EQ(f.advances['Z'], FONT_MISSING_ADVANCE);
    EXPECT_EQ(font_fixture_box(&f, 'Z'), (PixelBox{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(f.advances[200], FONT_MISSING_ADVANCE);

    // Separators of the top rows are transparent white, (0, 0) too; ink and
    // the stray separator colour stay.
    for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {15, 0}, {0, 4}, {7, 4}, {19, 4}, {0, 8}, {10, 8}})
        EXPECT_TRUE(pixel_is(&f, x, y, CLEAR)) << x << "," << y;
    EXPECT_TRUE(pixel_is(&f, 1, 1, INK));
    EXPECT_TRUE(pixel_is(&f, 3, 2, FONT_SEP));
    EXPECT_EQ(f.texture, 0u);
    font_free(&f);
    EXPECT_EQ(f.pixels, nullptr);
}

// A sheet whose separator colour appears only at (0, 0) gives every
// character one cell covering the whole picture.
TEST(FontSheet, OneSeparatorGivesTheWholePicture)
{
    FontFixture pic(6, 3, INK);
    pic.put(0, 0, FONT_SEP);
    FontSheet f;
    font_cut_sheet(&f, pic.chain(), pic.width, pic.height, "abc");
    for (char c : std::string("abc")) {
        EXPECT_EQ(font_fixture_box(&f, c), (PixelBox{0, 0, 6, 3})) << c;
        EXPECT_FLOAT_EQ(f.advances[(unsigned char)c], 2.0f);
    }
    font_free(&f);
}

TEST(FontSheet, MissingFileLeavesTheSheetEmpty)
{
    FontSheet f;
    const size_t mark = fixture_log_mark();
    EXPECT_EQ(font_load(&f, "@fonts/nope.png", "0123"), 0);
    EXPECT_NE(fixture_log_since(mark).find("Can't open font '@fonts/nope.png'"), std::string::npos);
    EXPECT_EQ(f.pixels, nullptr);
    EXPECT_EQ(f.width, 0);
    for (int c = 0; c < 256; c++) {
        EXPECT_FLOAT_EQ(f.advances[c], FONT_MISSING_ADVANCE);
        EXPECT_EQ(f.glyphs[c].right, 0.0f);
    }
}

#ifdef RV_BUILT_FONTS_DIR
static std::string built(const char *name)
{
    return std::string(RV_BUILT_FONTS_DIR) + "/" + name;
}

// The starter sheets: every printable character has a cell of its own in a
// 64-row band with a sensible advance; the digits fit the plates as meant.
TEST(FontSheet, StarterSheetsCutAsMeant)
{
    char printable[95];
    for (int i = 0; i < 94; i++)
        printable[i] = char('!' + i);
    printable[94] = 0;
    FontSheet f;
    ASSERT_EQ(font_load(&f, built("font.png").c_str(), printable), 1);
    for (int c = '!'; c <= '~'; c++) {
        const PixelBox b = font_fixture_box(&f, (unsigned char)c);
        EXPECT_EQ(b.y1 - b.y0, 64) << char(c);
        EXPECT_EQ(b.y0 % 64, 0) << char(c);
        EXPECT_GT(f.advances[c], 0.1f) << char(c);
        EXPECT_LT(f.advances[c], 1.2f) << char(c);
        if (c > '!') {
            const PixelBox prev = font_fixture_box(&f, (unsigned char)(c - 1));
            EXPECT_TRUE(b.y0 > prev.y0 || b.x0 == prev.x1) << char(c);  // in order, no cell skipped
        }
    }
    EXPECT_GT(f.advances['W'], f.advances['i']);
    EXPECT_FLOAT_EQ(f.advances[' '], f.advances['-']);
    font_free(&f);

    FontSheet n, nc;
    ASSERT_EQ(font_load(&n, built("numbers.png").c_str(), "0123456789"), 1);
    ASSERT_EQ(font_load(&nc, built("numbers-condensed.png").c_str(), "0123456789"), 1);
    int32_t widest = 0, widest_condensed = 0;
    for (char c : std::string("0123456789")) {
        const PixelBox a = font_fixture_box(&n, c), b = font_fixture_box(&nc, c);
        widest = std::max(widest, a.x1 - a.x0);
        widest_condensed = std::max(widest_condensed, b.x1 - b.x0);
        EXPECT_LE(a.y1 - a.y0, 128);
    }
    EXPECT_LE(2 * widest, 128 * 9 / 8);      // two digits fit a plate
    EXPECT_GT(3 * widest, 128 * 9 / 8);      // three switch to the condensed digits
    EXPECT_LE(3 * widest_condensed, 128);    // which fit
    font_free(&n);
    font_free(&nc);
}

// The same tool and fonts give the same bytes.
TEST(FontSheet, RvfontIsDeterministic)
{
    const std::string out = rvtest_dir() + "rvfont_again";
    const std::string cmd = "mkdir -p '" + out + "' && '" + rvtest_bin_dir() + "../tools/rvfont' '" + out + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (const char *name : {"font.png", "numbers.png", "numbers-condensed.png"}) {
        int ok1 = 0, ok2 = 0;
        const auto a = rvtest_read_file(built(name), &ok1), b = rvtest_read_file(out + "/" + name, &ok2);
        ASSERT_TRUE(ok1 && ok2) << name;
        EXPECT_TRUE(a == b) << name;
    }
}
#endif

#ifdef RV_BUILT_FONTS_DIR
// Plates from the starter digits: two digits in the normal sheet, three in
// the condensed one, all inside the plate; saved side by side as
// number_plates.png beside the test program for a person to look at.
TEST(FontSheet, StarterNumberPlates)
{
    ASSERT_EQ(font_load(&g_font_numbers, built("numbers.png").c_str(), "0123456789"), 1);
    ASSERT_EQ(font_load(&g_font_numbers_condensed, built("numbers-condensed.png").c_str(), "0123456789"), 1);
    const uint8_t bg[3] = {250, 250, 240}, fg[3] = {200, 20, 20};
    const char *numbers[] = {"7", "42", "999", "1234"};
    std::vector<uint8_t> strip(size_t(4 * 128) * 128 * 4);
    for (int i = 0; i < 4; i++) {
        uint8_t *px = tex_number_plate_pixels(numbers[i], 128, 128, bg, fg);
        ASSERT_NE(px, nullptr);
        int32_t left = 128, right = -1, top = 128, bottom = -1;
        for (int32_t y = 0; y < 128; y++) {
            memcpy(&strip[(size_t(y) * 512 + size_t(i) * 128) * 4], px + size_t(y) * 128 * 4, 128 * 4);
            for (int32_t x = 0; x < 128; x++)
                if (px[(size_t(y) * 128 + size_t(x)) * 4 + 3] > 128)  // ink
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        }
        free(px);
        ASSERT_GE(right, 0) << numbers[i];
        if (i < 3) {  // fits: not clipped, roughly centred
            EXPECT_GT(left, 1) << numbers[i];
            EXPECT_LT(right, 126) << numbers[i];
            EXPECT_NEAR(left, 127 - right, 8) << numbers[i];
        }
        EXPECT_NEAR(top, 127 - bottom, 8) << numbers[i];
    }
    EXPECT_EQ(img_write_png_rgba((rvtest_bin_dir() + "number_plates.png").c_str(), strip.data(), 512, 128), 1);
    font_free(&g_font_numbers);
    font_free(&g_font_numbers_condensed);
}
#endif
