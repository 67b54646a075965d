// Input of the widget kit with no window: each control takes the presses
// the platform makes (a key's code, then its typed character), mouse clicks
// and drags against the rectangles the layout stored.
#include "ui/ui.h"

#include "ui/tests/ui_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

struct UiInput : testing::Test {
    void SetUp() override
    {
        ui_fixture_window(640, 480);
        ui_fixture_keys();
        ui_fixture_mouse(0, 0);
    }
};

template <class F>
static int feed(const std::vector<int32_t> &presses, F &&f)
{
    int fired = 0;
    for (int32_t key : presses)
        fired += f(key);
    return fired;
}

TEST_F(UiInput, ButtonsFireOncePerPressWhereTheyShould)
{
    ButtonControl b = {"Start", {100, 50, 200, 70}};
    auto presses = [&](const std::vector<int32_t> &p) {
        return feed(p, [&](int32_t k) { return ui_button_activated(&b, k); });
    };
    EXPECT_EQ(presses(ui_fixture_press("enter")), 1);         // the key fires, its typed 13 does not
    EXPECT_EQ(presses(ui_fixture_press("keypad enter")), 1);
    EXPECT_EQ(presses(ui_fixture_press("space")), 1);         // the typed space fires, its key does not
    EXPECT_EQ(presses(ui_fixture_press("x")), 0);
    EXPECT_EQ(presses({g_menu_key_click}), 0);                // the mouse is elsewhere
    static const struct {
        int32_t x, y, fires;
    } clicks[] = {{150, 60, 1}, {101, 51, 1}, {100, 60, 0}, {200, 60, 0}, {150, 50, 0}, {150, 70, 0}, {199, 69, 1}};
    for (const auto &c : clicks) {
        ui_fixture_mouse(c.x, c.y);
        EXPECT_EQ(ui_button_activated(&b, g_menu_key_click), c.fires) << c.x << "," << c.y;
        EXPECT_EQ(ui_button_activated(&b, UI_KEY_DRAG), 0);  // a drag never fires
    }
    ui_fixture_mouse(150, 60);
    EXPECT_EQ(ui_button_activated(&b, g_menu_key_enter), 1);  // Enter fires wherever the mouse is
}

TEST_F(UiInput, RectUnderMouseIsStrict)
{
    ControlRect a = {0, 0, 10, 10}, b = {5, 5, 20, 20}, off;
    ui_rect_clear(&off);
    ControlRect *list[] = {&off, &a, &b, nullptr};
    static const struct {
        int32_t x, y, index;
    } cases[] = {{3, 3, 1}, {7, 7, 1}, {10, 7, 2}, {5, 12, -1}, {0, 5, -1}, {20, 10, -1}, {-1, -1, -1}};
    for (const auto &c : cases) {
        ui_fixture_mouse(c.x, c.y);
        EXPECT_EQ(ui_rect_under_mouse(list), c.index) << c.x << "," << c.y;
    }
    ControlRect *none[] = {nullptr};
    EXPECT_EQ(ui_rect_under_mouse(none), -1);
    ui_fixture_mouse(3, 3);
    EXPECT_EQ(ui_mouse_in_rect(&a), 1);
    EXPECT_EQ(ui_mouse_in_rect(&off), 0);
}

TEST_F(UiInput, ChoicesStepAndWrap)
{
    const char *opts[] = {"Novice", "Amateur", "Expert"};
    ChoiceControl c = {"Robot Skill", opts, 3, 2, {100, 50, 300, 70}};
    ui_choice_input(&c, g_menu_key_right);
    EXPECT_EQ(c.current, 0);
    ui_choice_input(&c, g_menu_key_left);
    EXPECT_EQ(c.current, 2);
    for (int32_t k : ui_fixture_press("enter"))  // one step per Enter press
        ui_choice_input(&c, k);
    EXPECT_EQ(c.current, 0);
    for (int32_t k : ui_fixture_press("space"))
        ui_choice_input(&c, k);
    EXPECT_EQ(c.current, 1);
    ui_choice_input(&c, g_menu_key_click);  // the mouse is outside
    EXPECT_EQ(c.current, 1);
    ui_fixture_mouse(200, 60);
    ui_choice_input(&c, g_menu_key_click);
    EXPECT_EQ(c.current, 2);
    ui_choice_input(&c, UI_KEY_DRAG);
    EXPECT_EQ(c.current, 2);
    c.current = 7;  // out of range: any key repairs it
    ui_choice_input(&c, ui_fixture_key("x"));
    EXPECT_EQ(c.current, 0);

    EXPECT_EQ(ui_choice_set_by_name(&c, "Amateur"), 1);
    EXPECT_EQ(c.current, 1);
    EXPECT_EQ(ui_choice_set_by_name(&c, "amateur"), 0);  // exact match only
    EXPECT_EQ(c.current, 1);

    // No options: nothing to step to and nothing read.
    ChoiceControl empty = {"Track", nullptr, 0, 0, {100, 50, 300, 70}};
    for (int32_t k : {g_menu_key_right, g_menu_key_left, g_menu_key_click, int32_t(' ')})
        ui_choice_input(&empty, k);
    EXPECT_EQ(empty.current, 0);
    EXPECT_EQ(ui_choice_set_by_name(&empty, "x"), 0);
}

TEST_F(UiInput, NumberKeysStepWithoutWrap)
{
    NumberControl n = {"Laps", 9.5, 0.5, 0, 10, {}, 0, 0};
    ui_number_input(&n, g_menu_key_right);
    EXPECT_EQ(n.value, 10);
    ui_number_input(&n, g_menu_key_right);
    EXPECT_EQ(n.value, 10);  // no wrap
    n.value = 0.25;
    ui_number_input(&n, g_menu_key_left);
    EXPECT_EQ(n.value, 0);
    ui_number_input(&n, ' ');
    EXPECT_EQ(n.value, 0);
    n.value = 1;
    n.step = 0.1;
    ui_number_input(&n, g_menu_key_right);
    EXPECT_EQ(n.value, double(float(1.1)));  // kept in single precision
}

// A number from 0 to 10, step 0.5, whose inner bar runs 100 pixels from x 200.
TEST_F(UiInput, SliderClicksAndDrags)
{
    NumberControl n = {"Volume", 5, 0.5, 0, 10, {100, 50, 300, 70}, 200, 300};
    static const struct {
        int32_t x;
        double value;  // -1: no change
    } clicks[] = {{237, 3.5}, {190, 0}, {180, -1}, {185, 0}, {299, 10}, {300, -1}, {252, 5}, {253, 5.5}};
    // (The rect ends where the bar ends, so a click right of the bar is outside.)
    for (const auto &c : clicks) {
        n.value = 7;
        ui_fixture_mouse(c.x, 60);
        ui_number_input(&n, g_menu_key_click);
        EXPECT_EQ(n.value, c.value < 0 ? 7 : c.value) << c.x;
    }
    // A held button sends drags while the mouse moves: the value follows.
    std::vector<double> seen;
    for (int32_t x : {200, 225, 250, 275, 299}) {
        ui_fixture_mouse(x, 60);
        ui_number_input(&n, UI_KEY_DRAG);
        seen.push_back(n.value);
    }
    EXPECT_EQ(seen, (std::vector<double>{0, 2.5, 5, 7.5, 10}));
    ui_fixture_mouse(250, 90);  // below the control
    ui_number_input(&n, UI_KEY_DRAG);
    EXPECT_EQ(n.value, 10);

    // A bar of no width, or a step of 0, leaves the value alone.
    NumberControl flat = {"Flat", 3, 0.5, 0, 10, {100, 50, 300, 70}, 250, 250};
    ui_fixture_mouse(250, 60);
    ui_number_input(&flat, g_menu_key_click);
    EXPECT_EQ(flat.value, 3);
    NumberControl still = {"Still", 3, 0, 0, 10, {100, 50, 300, 70}, 200, 300};
    ui_number_input(&still, g_menu_key_click);
    EXPECT_EQ(still.value, 3);
}

TEST_F(UiInput, NumberParsing)
{
    static const struct {
        const char *text;
        int result;
        double value;
    } cases[] = {
        {"3.5", 1, 3.5},   {" 7xyz", 1, 7},  {"12", 1, 10},      {"-4", 1, 0},       {"0.1", 1, double(0.1f)},
        {"1e99", 1, 10},   {"abc", 0, 5},    {"", 0, 5},         {"nan", 0, 5},      {"NAN", 0, 5},
        {"inf", 0, 5},     {"-infinity", 0, 5}, {"1e999", 0, 5}, {"-1e999", 0, 5},
    };
    for (const auto &c : cases) {
        NumberControl n = {"x", 5, 1, 0, 10, {}, 0, 0};
        EXPECT_EQ(ui_number_parse(&n, c.text), c.result) << c.text;
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_TRUE(std::isfinite(n.value));
    }
}

namespace {  // kept unnamed: another file defines a type of the same name

struct Field {
    char buf[5];
    TextControl t;
    Field(const char *text, int insert, int cursor)
    {
        memset(buf, 0, sizeof buf);
        t = {"Number", 4, buf, 0, insert, {}};
        (void)ui_text_set(&t, text);
        t.cursor = cursor;
    }
    void press(const std::string &key)
    {
        for (int32_t k : ui_fixture_press(key))
            ui_text_input(&t, k);
    }
    void type(const std::string &text)
    {
        for (int32_t k : ui_fixture_typing(text))
            ui_text_input(&t, k);
    }
};

}  // namespace

TEST_F(UiInput, TextFieldsEdit)
{
    static const struct {
        const char *start;
        int insert, cursor;
        std::vector<std::string> keys;  // "type:..." types a text
        const char *text;
        int32_t cursor_after;
    } cases[] = {
        {"", 1, 0, {"type:ab 1"}, "ab 1", 4},
        {"abcd", 1, 4, {"type:e"}, "abcd", 4},                 // full at its end: no more
        {"abcd", 1, 0, {"type:x"}, "xabc", 1},                 // insert at 0: the fourth falls off
        {"abcd", 0, 1, {"type:xy"}, "axyd", 3},                // overwrite
        {"ab", 0, 2, {"type:cd"}, "abcd", 4},                  // overwriting past the end lengthens
        {"abcd", 1, 2, {"backspace"}, "acd", 1},
        {"abcd", 1, 0, {"backspace"}, "abcd", 0},              // nothing before the caret
        {"abcd", 1, 1, {"delete"}, "acd", 1},                  // the Delete key
        {"abcd", 1, 1, {"ctrl+backspace"}, "acd", 1},          // the typed 127
        {"abcd", 1, 4, {"delete"}, "abcd", 4},                 // nothing after the caret
        {"abc", 1, 3, {"left", "left", "type:X"}, "aXbc", 2},
        {"abc", 1, 0, {"left", "right", "right", "right", "right"}, "abc", 3},
        {"ab", 1, 2, {"enter", "keypad enter"}, "ab", 2},      // Enter types nothing here
        {"ab", 1, 9, {"type:c"}, "abc", 3},                    // a caret beyond the text is pulled back
    };
    for (const auto &c : cases) {
        Field f(c.start, c.insert, c.cursor);
        for (const std::string &k : c.keys) {
            if (k.rfind("type:", 0) == 0)
                f.type(k.substr(5));
            else
                f.press(k);
        }
        EXPECT_STREQ(f.buf, c.text) << c.start << " " << c.keys.front();
        EXPECT_EQ(f.t.cursor, c.cursor_after) << c.start << " " << c.keys.front();
        EXPECT_EQ(f.buf[4], 0);
    }
}

TEST_F(UiInput, TextSetCutsAndTerminates)
{
    char buf[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    TextControl t = {"Name", 5, buf, 5, 1, {}};
    EXPECT_EQ(ui_text_set(&t, "Sam Sprockets"), 1);
    EXPECT_EQ(std::string(buf, 6), std::string("Sam S\0", 6));
    EXPECT_EQ(ui_text_set(&t, "ab"), 1);
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0\0\0", 6));
    EXPECT_EQ(t.cursor, 2);
}

// Random presses keep the buffer's promise: the caret within the text, every
// byte after the text zero, nothing written past byte max_len.
TEST_F(UiInput, RandomTypingKeepsTheBufferSound)
{
    std::mt19937 rng(13);
    const int32_t pool[] = {'a', 'Z', '5', ' ', '\t', 8, 127, 13, 27, 200, 1, ui_fixture_key("left"),
                            ui_fixture_key("right"), ui_fixture_key("delete"), ui_fixture_key("a")};
    for (int32_t max_len : {0, 1, 3, 4}) {
        for (int insert : {0, 1}) {
            std::vector<char> mem(size_t(max_len) + 1 + 8, 0);
            memset(mem.data() + max_len + 1, 0x5A, 8);  // guard bytes
            TextControl t = {"x", max_len, mem.data(), 0, insert, {}};
            for (int i = 0; i < 2000; i++) {
                ui_text_input(&t, pool[rng() % (sizeof pool / sizeof pool[0])]);
                const int32_t len = int32_t(strlen(mem.data()));
                ASSERT_LE(len, max_len);
                ASSERT_GE(t.cursor, 0);
                ASSERT_LE(t.cursor, len);
                for (int32_t k = len; k <= max_len; k++)
                    ASSERT_EQ(mem[size_t(k)], 0) << k;
                for (int g = 0; g < 8; g++)
                    ASSERT_EQ(mem[size_t(max_len) + 1 + size_t(g)], 0x5A);
            }
        }
    }
}

TEST(UiBinding, AxisValues)
{
    static const struct {
        float start, end;
        int32_t raw;
        float value;
    } cases[] = {
        {0.0625f, 0.9375f, 16384, (0.5f - 0.0625f) / 0.875f},
        {0.0625f, 0.9375f, 32767, 1},
        {0.0625f, 0.9375f, -32768, 0},
        {-0.0625f, -0.9375f, -16384, (-0.5f + 0.0625f) / -0.875f},  // a negative range
        {0.5f, 0.5f, 16384, 0},                                     // equal ends: no division by zero
        {0.5f, 0.5f, 0, 0},
        {0, INFINITY, 100, 0},
    };
    for (const auto &c : cases) {
        ControlBinding b = {"Throttle", nullptr, 0, "pad axis 1", nullptr, c.start, c.end, {}};
        const float v = ui_binding_axis_value(&b, c.raw);
        EXPECT_NEAR(v, c.value, 1e-6) << c.start << " " << c.end << " " << c.raw;
        EXPECT_TRUE(std::isfinite(v));
    }
}

// What a number control shows: a whole-number setting as a whole number
// ("Laps" 5, not 5.00), a fractional step or value with two decimals.
TEST(UiNumberText, WholeNumbersShowAsWholeNumbers)
{
    const struct {
        double value, step;
        const char *want;
    } cases[] = {{5, 1, "5"}, {0, 1, "0"}, {250, 10, "250"}, {0.03125, 0.03125, "0.03"}, {1, 0.5, "1.00"},
                 {2.5, 1, "2.50"}};
    for (const auto &c : cases) {
        NumberControl n = {"Laps", c.value, c.step, 0, 1000, {}, 0, 0};
        char text[64];
        ui_number_text(&n, text, sizeof text);
        EXPECT_STREQ(text, c.want) << c.value << " step " << c.step;
    }
}
