// Layout with no window: where pages land in windows of several shapes, and
// the rectangles the drawing functions store for the input to test.
#include "ui/ui.h"

#include "gfx/device.h"
#include "gfx/text.h"
#include "ui/tests/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(UiLayout, PagesFitTheWindow)
{
    static const struct {
        int32_t w, h;
        float cursor_x, cursor_y, scale;  // of a 32-unit page at (0, -1.125)
        int32_t left_px, top_px;          // window pixels of the page's top-left corner
    } cases[] = {
        {640, 480, 0, -1.125f, 15, 0, 0},
        {1280, 720, 7.1111111f, -1.125f, 22.5f, 160, 0},  // 16:9: the page is centred, a margin each side
        {1280, 1024, 0, -1.125f - 1.0666667f, 30, 0, 32}, // 5:4: full width, centred in height
        {600, 600, 0, -1.125f - 5.3333333f, 14.0625f, 0, 75},  // square
    };
    for (const auto &c : cases) {
        ui_fixture_window(c.w, c.h);
        UiCursor cur;
        UiScale sc;
        ui_begin_page(32, 0, -1.125f, &cur, &sc);
        EXPECT_NEAR(cur.x, c.cursor_x, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(cur.y, c.cursor_y, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(sc.x, c.scale, 1e-4) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(sc.y, -sc.x);
        // A button at the page's left edge, one row below the top.
        ButtonControl b = {"Back", {}};
        ui_draw_button(&b, 0, &cur, &sc, UI_COLUMN_WIDTH, 0);
        // (Within a pixel: the page arithmetic is in floats and the rect truncates.)
        EXPECT_NEAR(b.rect.x0, c.left_px, 1) << c.w << "x" << c.h;
        EXPECT_NEAR(b.rect.x1, c.left_px + 15 * c.scale, 1) << c.w << "x" << c.h;
        EXPECT_NEAR(b.rect.y0, std::floor(c.top_px + 0.125f * c.scale), 1) << c.w << "x" << c.h;
        EXPECT_NEAR(b.rect.y1, std::floor(c.top_px + 1.125f * c.scale), 1) << c.w << "x" << c.h;
        ui_end();
    }
}

TEST(UiLayout, MovesAndPlacement)
{
    ui_fixture_window(640, 480);
    UiCursor cur;
    UiScale sc;
    ui_begin_page(32, 0, -1.125f, &cur, &sc);
    ui_move(&cur, &sc, 0.33f, -2);
    EXPECT_NEAR(cur.x, 0.33f, 1e-5);
    EXPECT_NEAR(cur.y, -3.125f, 1e-5);
    const ControlRect r = ui_place(&cur, &sc, 10);
    EXPECT_EQ(r.x0, 4);          // 0.33 x 15 = 4.95, truncated
    EXPECT_EQ(r.x1, 154);        // 10.33 x 15
    EXPECT_EQ(r.y0, 31);         // -2.125 x -15 = 31.875
    EXPECT_EQ(r.y1, 46);         // -3.125 x -15 = 46.875
    ui_end();

    // Rows that carry their own rectangles: each kind stores one the same way.
    const char *opts[] = {"No", "Yes"};
    ChoiceControl ch = {"Record", opts, 2, 0, {}};
    NumberControl num = {"Laps", 5, 1, 0, 100, {}, 0, 0};
    char buf[8] = "Sam";
    TextControl tx = {"Name", 7, buf, 3, 1, {}};
    ui_begin_page(32, 0, -1.125f, &cur, &sc);
    ui_draw_choice(&ch, 1, &cur, &sc, 20, 0, 0.5f);
    ui_draw_number(&num, 0, &cur, &sc, 20, 0, 0.5f);
    ui_draw_text_field(&tx, 1, &cur, &sc, 20, 0, 0.5f);
    ui_end();
    const ControlRect want = ui_place(&cur, &sc, 20);
    for (const ControlRect *got : {&ch.rect, &num.rect, &tx.rect}) {
        EXPECT_EQ(got->x0, want.x0);
        EXPECT_EQ(got->x1, want.x1);
        EXPECT_EQ(got->y0, want.y0);
        EXPECT_EQ(got->y1, want.y1);
    }
    // The slider's inner bar: from the label part plus a border to the right end.
    EXPECT_NEAR(num.bar_x0, (10 + g_ui_border) * 15, 1);
    EXPECT_EQ(num.bar_x1, num.rect.x1);

    ui_rect_clear(&num.rect);
    EXPECT_EQ(num.rect.x0, -1);
    EXPECT_EQ(num.rect.y1, -1);
}

// Drawing without a context lays out and stores rectangles but calls no GL
// (this process has no window): nothing here may crash.
TEST(UiLayout, DrawingHeadlessIsHarmless)
{
    ui_fixture_window(800, 600);
    ui_begin_overlay(30);
    text_draw_centered_shadowed(1, 1, 1, 1, 0, 40, "\033[31mheadless");
    ui_fill_rect(1, 0, 0, 1, 0, 1, 2, 0);
    ui_end();
    const char *none[] = {nullptr};
    ChoiceControl empty = {"Track", none, 0, 3, {}};
    UiCursor cur;
    UiScale sc;
    ui_begin_page(0, 0, 0, &cur, &sc);  // a page of no height gives no usable rects, but no fault
    ui_draw_choice(&empty, 0, &cur, &sc, 20, 0, 0.5f);
    ui_end();
    EXPECT_EQ(g_gfx_device, &g_gfx_null_device);
}
