// Text on a real driver (Mesa under a virtual display; these tests fail
// without one), with the starter font sheet and back-face culling on as the
// game runs: glyph cells are inked, escape sequences change the colour, the
// shadow falls below right, and centring uses the measured width. The
// picture is saved as gfx_text.png beside the test program.
#include "gfx/gl_local.h"

#include "gfx/tests/font_fixtures.h"
#include "gfx/tests/tex_gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

static constexpr int32_t W = 512, H = 128;
static constexpr float LINE = 32;  // pixels per text line

// The brightest pixel of a box (x0 <= x < x1, y0 <= y < y1, y up) by channel.
struct Peak {
    int r, g, b;
};
static Peak peak(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<uint8_t> px(size_t(x1 - x0) * size_t(y1 - y0) * 4);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Peak p = {0, 0, 0};
    for (size_t i = 0; i < px.size(); i += 4)
        p = {std::max<int>(p.r, px[i]), std::max<int>(p.g, px[i + 1]), std::max<int>(p.b, px[i + 2])};
    return p;
}

static void begin()
{
    texgl_begin(W, H);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_CULL_FACE);  // as the game runs: clockwise quads would vanish
}

// Draws at pixel (x, y) of the target (y up), one line LINE pixels high.
template <class F>
static void at(float x, float y, F &&draw)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(LINE, LINE, 1);
    draw();
    glPopMatrix();
}

TEST(TextGl, GlyphsColoursShadowsAndCentring)
{
    ASSERT_TRUE(texgl_open()) << "no GL window: these tests need a display (xvfb-run)";
    ASSERT_TRUE(font_fixture_load_starter_sheets());
    EXPECT_EQ(g_font_main.pixels, nullptr);  // uploaded and freed
    begin();

    const int32_t adv = int32_t(g_font_main.advances['H'] * LINE);
    at(8, 80, [] { text_draw_white("\033[31mH\033[32mH\033[0mH  H"); });
    const Peak red = peak(8, 80, 8 + adv, 112), green = peak(8 + adv, 80, 8 + 2 * adv, 112);
    const Peak white = peak(8 + 2 * adv, 80, 8 + 3 * adv, 112);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 40);
    EXPECT_GT(green.g, 150);
    EXPECT_LT(green.r, 40);
    EXPECT_GT(std::min({white.r, white.g, white.b}), 200);
    // The two spaces leave their cells empty.
    const int32_t space = int32_t(g_font_main.advances[' '] * LINE);
    const Peak gap = peak(8 + 3 * adv + 2, 80, 8 + 3 * adv + 2 * space - 2, 112);
    EXPECT_EQ(gap.r + gap.g + gap.b, 0);

    // Bold red is the bright red; the shadow pass colours only by 40-47.
    at(8, 40, [] { text_draw_ex(1, 1, 1, 1, "\033[1;31mM", 0); });
    EXPECT_GT(peak(8, 40, 40, 72).r, 230);
    at(300, 40, [] { text_draw_shadowed(0, 0, 1, 1, "\033[41mW"); });
    const Peak shadowed = peak(300, 36, 340, 72);
    EXPECT_GT(shadowed.b, 150);  // the text in the caller's blue: 41 does nothing to it
    EXPECT_GT(shadowed.r, 40);   // its shadow in red, below right

    // Centred between 0 and W / LINE lines: as much room left as right.
    at(0, 4, [] { text_draw_centered(1, 1, 1, 1, 0, float(W) / LINE, "IIII"); });
    std::vector<uint8_t> row(size_t(W) * 4);
    glReadPixels(0, 20, W, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < W; x++)
        if (row[size_t(x) * 4] > 100)
            last = x, first = first < 0 ? x : first;
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, W - 1 - last, LINE / 4);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_FALSE(texgl_save("gfx_text.png").empty());
    texgl_end();
}
