// The widget kit on a real driver (Mesa under a virtual display; these tests
// fail without one): a test panel with every control kind, drawn in a 3D
// projection with back-face culling on as the game runs, read back at
// pixels found from the rectangles the kit stored, and saved as
// ui_panel.png beside the test program for a person to look at.
#include "ui/ui.h"

#include "gfx/gl_local.h"
#include "gfx/tests/font_fixtures.h"
#include "gfx/tests/tex_gl_fixture.h"
#include "ui/tests/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

static constexpr int32_t W = 640, H = 480;

namespace {  // kept unnamed: another file defines a type of the same name

struct Rgb {
    int r, g, b;
};

}  // namespace

// The colour at window pixel (x, y), y down from the top as the rects are.
static Rgb at(int32_t x, int32_t y)
{
    uint8_t p[4];
    texgl_pixel(x, H - 1 - y, p);
    return {p[0], p[1], p[2]};
}

// Darkest and brightest grey level along the middle row of a rect, from
// fraction f0 to f1 of its width.
static std::pair<int, int> span(const ControlRect &r, float f0, float f1)
{
    int lo = 255, hi = 0;
    const int32_t y = (r.y0 + r.y1) / 2;
    for (int32_t x = r.x0 + int32_t(float(r.x1 - r.x0) * f0); x < r.x0 + int32_t(float(r.x1 - r.x0) * f1); x++) {
        const Rgb c = at(x, y);
        lo = std::min(lo, std::min({c.r, c.g, c.b}));
        hi = std::max(hi, std::max({c.r, c.g, c.b}));
    }
    return {lo, hi};
}

struct Panel {
    ButtonControl title = {"Widget Kit", {}};
    ButtonControl back = {"Back", {}};
    ButtonControl start = {"Start Race", {}};
    ButtonControl on = {"Sound On", {}};
    ButtonControl off = {"Sound Off", {}};
    const char *skills[3] = {"Novice", "Amateur", "Expert"};
    ChoiceControl skill = {"Robot Skill", skills, 3, 1, {}};
    ChoiceControl none = {"Track", nullptr, 0, 0, {}};
    NumberControl laps = {"Laps", 5, 1, 0, 10, {}, 0, 0};
    NumberControl volume = {"Volume", 75, 5, 0, 100, {}, 0, 0};
    char name[16] = "Sam Sprockets";
    TextControl rider = {"Name", 15, name, 3, 1, {}};
    char number[4] = "999";
    TextControl plate = {"Number", 3, number, 0, 0, {}};
    ButtonControl green = {"Green", {}};
    ControlRect escapes = {};  // where the line of colour escapes went
};

static void draw(Panel *p)
{
    const float step = 1 + 3 * g_ui_border;
    UiCursor cur;
    UiScale sc;
    ui_begin_page(32, 0.33f, -1 - g_ui_border, &cur, &sc);
    ui_draw_label(&p->title, 0, &cur, &sc, 15, 0, g_ui_theme.label.text, g_ui_theme.label.box);
    ui_move(&cur, &sc, 0, -2);
    ui_draw_button(&p->back, 0, &cur, &sc, 15, 0);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_button(&p->start, 1, &cur, &sc, 15, 0.5f);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_toggle(&p->on, 0, &cur, &sc, 15, 0, 1);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_toggle(&p->off, 0, &cur, &sc, 15, 0, 0);
    ui_move(&cur, &sc, 0, -2);
    ui_draw_choice(&p->skill, 1, &cur, &sc, 30, 0, 0.5f);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_choice(&p->none, 0, &cur, &sc, 30, 0, 0.5f);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_number(&p->laps, 0, &cur, &sc, 30, 0, 0.5f);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_number(&p->volume, 1, &cur, &sc, 30, 0, 0.5f);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_text_field(&p->rider, 1, &cur, &sc, 30, 0, 0.5f);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_text_field(&p->plate, 0, &cur, &sc, 30, 0, 0.5f);
    ui_move(&cur, &sc, 0, -2);
    p->escapes = ui_place(&cur, &sc, 30);
    ui_draw_box_text("\033[31mred \033[32mgreen \033[1;34mbright blue\033[0m plain", g_ui_theme.label.text,
                     g_ui_theme.label.box, 30, 0);
    ui_move(&cur, &sc, 0, -step);
    ui_draw_label(&p->green, 0, &cur, &sc, 15, 1, g_ui_theme.green_highlighted.text,
                  g_ui_theme.green_highlighted.box);
    ui_move(&cur, &sc, 16, 0);
    text_draw_shadowed(1, 1, 0.5f, 1, "Shadowed text");
    ui_end();

    ui_begin_overlay(30);
    ui_move(&cur, &sc, 0, -28);
    text_draw_centered_shadowed(1, 1, 1, 1, 0, 30 * g_view_extent_x / g_view_extent_y, "Centred on the overlay");
    ui_end();
}

TEST(UiGl, TestPanelDrawsEveryControl)
{
    ASSERT_TRUE(texgl_open()) << "no GL window: these tests need a display (xvfb-run)";
    ASSERT_TRUE(font_fixture_load_starter_sheets());
    ui_fixture_window(W, H);
    ui_fixture_keys();
    texgl_begin(W, H);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-g_view_extent_x, g_view_extent_x, -g_view_extent_y, g_view_extent_y, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_CULL_FACE);
    Panel p;
    draw(&p);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const std::string saved = texgl_save("ui_panel.png");
    EXPECT_FALSE(saved.empty());

    // A normal button: a dim grey box (0.5 at alpha 0.25 over black) holding
    // light text on its left; empty on its right.
    const auto back_text = span(p.back.rect, 0.02f, 0.3f), back_box = span(p.back.rect, 0.6f, 0.95f);
    EXPECT_NEAR(back_box.first, 32, 6);
    EXPECT_NEAR(back_box.second, 32, 6);
    EXPECT_GT(back_text.second, 120);
    // The highlighted one: a light box (0.9 at 0.8) with black text in its middle.
    const auto start_box = span(p.start.rect, 0.02f, 0.1f), start_text = span(p.start.rect, 0.3f, 0.7f);
    EXPECT_NEAR(start_box.first, 184, 8);
    EXPECT_LT(start_text.first, 60);
    // Toggles: on is darker than off.
    EXPECT_LT(span(p.on.rect, 0.8f, 0.95f).second, span(p.off.rect, 0.8f, 0.95f).first);
    // The rect's frame (two layers of the box colour) is denser than its inside.
    const Rgb frame = at(p.back.rect.x1 + 1, (p.back.rect.y0 + p.back.rect.y1) / 2);
    EXPECT_GT(frame.r, back_box.second + 10);

    // The number slider: Volume at 75 of 100 fills three quarters of its bar
    // in the highlighted text colour (black), the rest shows the light frame.
    const ControlRect bar = {p.volume.bar_x0, p.volume.rect.y0, p.volume.bar_x1, p.volume.rect.y1};
    EXPECT_LT(span(bar, 0.1f, 0.6f).second, 40);
    EXPECT_GT(span(bar, 0.85f, 0.95f).first, 150);
    const ControlRect laps_bar = {p.laps.bar_x0, p.laps.rect.y0, p.laps.bar_x1, p.laps.rect.y1};
    EXPECT_GT(span(laps_bar, 0.1f, 0.4f).first, 150);   // filled half in the light text colour
    EXPECT_LT(span(laps_bar, 0.6f, 0.9f).second, 60);

    // The focused text field's caret: an opaque grey (0.5) block on the space
    // after "Sam", where the field's text part begins at half the width.
    const float unit = float(p.rider.rect.x1 - p.rider.rect.x0) / 30;
    const float caret_x = float(p.rider.rect.x0) + (15 + g_ui_border) * unit +
                          float(text_width("Sam") + text_width(" ") / 2) * unit;
    const Rgb caret = at(int32_t(caret_x), (p.rider.rect.y0 + p.rider.rect.y1) / 2);
    EXPECT_NEAR(caret.r, 128, 3);
    EXPECT_NEAR(caret.g, 128, 3);

    // The colour escapes inside a box: red, then green, then bright blue.
    int32_t red = 0, green = 0, blue = 0;
    for (int32_t y = p.escapes.y0; y < p.escapes.y1; y++)
        for (int32_t x = p.escapes.x0; x < p.escapes.x1; x++) {
            const Rgb c = at(x, y);
            red += c.r > 90 && c.r > 2 * std::max(c.g, c.b) + 20;
            green += c.g > 90 && c.g > 2 * std::max(c.r, c.b) + 20;
            blue += c.b > 90 && c.b > 2 * std::max(c.r, c.g) + 20;
        }
    EXPECT_GT(red, 20) << red;
    EXPECT_GT(green, 20) << green;
    EXPECT_GT(blue, 20) << blue;
    texgl_end();
}

// Laid out only, with the context current: the same rects as drawn, and not
// one pixel touched.
TEST(UiGl, LayoutOnlyWritesRectsAndDrawsNothing)
{
    ASSERT_TRUE(texgl_open()) << "no GL window: these tests need a display (xvfb-run)";
    ASSERT_TRUE(font_fixture_load_starter_sheets());
    ui_fixture_window(W, H);
    ui_fixture_keys();
    texgl_begin(W, H);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-g_view_extent_x, g_view_extent_x, -g_view_extent_y, g_view_extent_y, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    Panel drawn, laid;
    draw(&drawn);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ui_layout_only(), 0);
    ui_set_layout_only(1);
    draw(&laid);
    ui_set_layout_only(0);
    for (auto [a, b] : {std::pair{&drawn.back.rect, &laid.back.rect}, {&drawn.skill.rect, &laid.skill.rect},
                        {&drawn.volume.rect, &laid.volume.rect}, {&drawn.rider.rect, &laid.rider.rect}}) {
        EXPECT_EQ(a->x0, b->x0);
        EXPECT_EQ(a->y0, b->y0);
        EXPECT_EQ(a->x1, b->x1);
        EXPECT_EQ(a->y1, b->y1);
        EXPECT_GE(b->x0, 0);
    }
    EXPECT_EQ(laid.volume.bar_x0, drawn.volume.bar_x0);
    int lit = 0;
    for (int32_t y = 0; y < H; y += 3)
        for (int32_t x = 0; x < W; x += 3) {
            const Rgb c = at(x, y);
            lit += c.r + c.g + c.b > 0;
        }
    EXPECT_EQ(lit, 0);
    texgl_end();
}
