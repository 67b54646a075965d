// Digits rendered into memory and number plates, on digit sheets drawn here:
// cells 4 pixels wide (a separator column, then 3 of ink) and 6 rows high
// (the top row is the band's separator row).
#include "gfx/image.h"

#include "gfx/tests/font_fixtures.h"
#include "gfx/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

static const uint8_t BLACK[4] = {0, 0, 0, 255};
static const uint8_t RED[4] = {255, 0, 0, 255};
static const uint8_t CLEAR[4] = {255, 255, 255, 0};

// Ten digit cells of cell_w pixels in one band, with a closing separator;
// the first column of each cell is clear, the rest ink below the top row.
static void make_digits(FontSheet *f, int32_t cell_w, const uint8_t ink[4])
{
    FontFixture pic(10 * cell_w + 2, 6, ink);
    for (int32_t x = 0; x < pic.width; x++) {
        pic.put(x, 0, CLEAR);  // the separator row and each cell's first column hold no ink
        for (int32_t y = 0; y < pic.height; y++)
            if (x % cell_w == 0)
                pic.put(x, y, CLEAR);
    }
    for (int i = 0; i <= 10; i++)
        pic.put(i * cell_w, 0, FONT_SEP);
    font_cut_sheet(f, pic.chain(), pic.width, pic.height, "0123456789");
}

struct Digits : testing::Test {
    void SetUp() override { make_digits(&g_font_numbers, 4, BLACK); }
    void TearDown() override
    {
        font_free(&g_font_numbers);
        font_free(&g_font_numbers_condensed);
    }
    // A buffer of transparent white, as the plates start.
    static std::vector<uint8_t> blank(int32_t w, int32_t h)
    {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < px.size(); i += 4)
            memcpy(&px[i], CLEAR, 4);
        return px;
    }
    static const uint8_t *at(const std::vector<uint8_t> &px, int32_t w, int32_t x, int32_t y)
    {
        return &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    }
    // Which columns of row y hold the given colour, as a string of '#' and '.'.
    static std::string row(const std::vector<uint8_t> &px, int32_t w, int32_t y, const uint8_t c[4])
    {
        std::string s;
        for (int32_t x = 0; x < w; x++)
            s += memcmp(at(px, w, x, y), c, 4) == 0 ? '#' : '.';
        return s;
    }
};

TEST_F(Digits, CentredPixelForPixel)
{
    auto px = blank(16, 16);
    font_render_digits(px.data(), 16, 16, 1, 1, 1, 1, "7");
    // 4 x 6 glyph at (8 - 2, 8 - 3): its separator column and row stay clear.
    EXPECT_EQ(row(px, 16, 5, CLEAR), "################");
    EXPECT_EQ(row(px, 16, 6, BLACK), ".......###......");
    EXPECT_EQ(row(px, 16, 10, BLACK), ".......###......");
    EXPECT_EQ(row(px, 16, 11, BLACK), "................");
    // Escape sequences take no room; letters are not on the sheet and draw nothing.
    auto px2 = blank(16, 16);
    font_render_digits(px2.data(), 16, 16, 1, 1, 1, 1, "\033[31m7x");
    EXPECT_EQ(px, px2);
}

TEST_F(Digits, BlendsInTheGivenColour)
{
    const uint8_t ink[4] = {60, 120, 180, 204};
    font_free(&g_font_numbers);
    make_digits(&g_font_numbers, 4, ink);
    std::vector<uint8_t> px(4 * 8 * 8);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = 200, px[i + 1] = 100, px[i + 2] = 50, px[i + 3] = 128;
    font_render_digits(px.data(), 8, 8, 1, 0.5f, 1, 0.5f, "1");
    // a = 0.8 x 0.5; channel = (dest (1 - a) + src colour a); alpha = a a + dest (1 - a).
    const uint8_t *p = at(px, 8, 3, 3);
    EXPECT_NEAR(p[0], 144, 1);
    EXPECT_NEAR(p[1], 84, 1);
    EXPECT_NEAR(p[2], 102, 1);
    EXPECT_NEAR(p[3], 117, 1);
}

TEST_F(Digits, WideTextsCondenseThenClip)
{
    // "123" is 12 pixels: more than 9/8 of 8. Without condensed digits it is
    // clipped on both sides: x starts at 4 - 6 = -2.
    auto px = blank(8, 8);
    font_render_digits(px.data(), 8, 8, 1, 1, 1, 1, "123");
    EXPECT_EQ(row(px, 8, 3, BLACK), "##.###.#");
    EXPECT_EQ(row(px, 8, 1, CLEAR), "########");

    make_digits(&g_font_numbers_condensed, 2, RED);  // 6 pixels: fits
    px = blank(8, 8);
    font_render_digits(px.data(), 8, 8, 1, 1, 1, 1, "123");
    EXPECT_EQ(row(px, 8, 3, RED), "..#.#.#.");
    // Two digits (8 pixels) stay with the normal sheet.
    px = blank(8, 8);
    font_render_digits(px.data(), 8, 8, 1, 1, 1, 1, "12");
    EXPECT_EQ(row(px, 8, 3, BLACK), ".###.###");
}

TEST_F(Digits, NumberPlate)
{
    const uint8_t bg[3] = {20, 200, 40}, fg[3] = {250, 10, 90};
    uint8_t *px = tex_number_plate_pixels("7", 16, 16, bg, fg);
    ASSERT_NE(px, nullptr);
    const uint8_t ink[4] = {fg[0], fg[1], fg[2], 255}, ground[4] = {bg[0], bg[1], bg[2], 0};
    std::vector<uint8_t> level0(px, px + 16 * 16 * 4);
    EXPECT_EQ(row(level0, 16, 7, ink), ".......###......");
    EXPECT_EQ(row(level0, 16, 7, ground), ".######...#####.");  // the edges are transparent white
    EXPECT_EQ(row(level0, 16, 0, CLEAR), "################");
    EXPECT_EQ(row(level0, 16, 15, CLEAR), "################");
    // Every smaller level has its edges cleared too, down to 1 x 1.
    for (int level = 1; level <= 4; level++) {
        const int32_t side = 16 >> level;
        const uint8_t *l = px + img_chain_level_offset(16, 16, level) * 4;
        EXPECT_EQ(memcmp(l, CLEAR, 4), 0) << level;
        EXPECT_EQ(memcmp(l + (size_t(side) * size_t(side) - 1) * 4, CLEAR, 4), 0) << level;
    }
    free(px);
    EXPECT_NE(tex_make_number_plate("42", 128, 128, bg, fg), 0u);
    EXPECT_EQ(tex_make_number_plate("42", 0, 128, bg, fg), 0u);
}

TEST(DigitsEmpty, NoSheetDrawsNothing)
{
    std::vector<uint8_t> px(4 * 4 * 4, 7);
    font_render_digits(px.data(), 4, 4, 1, 1, 1, 1, "12");
    EXPECT_EQ(px, std::vector<uint8_t>(4 * 4 * 4, 7));
}
