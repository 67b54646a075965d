// Text layout without GL: the quads, colours and batches the drawing would
// send, the escape sequences, and text widths, on a sheet whose advances
// are round numbers.
#include "gfx/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct Quad {
    float x0, y0, x1, y1;
    float colour[4];
    float s0, t0, s1, t1;  // lower-left and upper-right texture corners
};

struct Seen {
    std::vector<Quad> quads;
    std::vector<int> batches;
};

static void collect(const TextBatch *b, void *context)
{
    Seen *seen = static_cast<Seen *>(context);
    seen->batches.push_back(b->count);
    for (int i = 0; i < b->count; i++) {
        const float *p = b->positions + i * 8, *t = b->texcoords + i * 8, *c = b->colours + i * 16;
        Quad q = {p[0], p[1], p[4], p[5], {c[0], c[1], c[2], c[3]}, t[0], t[1], t[4], t[5]};
        for (int v = 1; v < 4; v++)  // one colour at all four corners
            EXPECT_EQ(memcmp(c, c + v * 4, 16), 0);
        seen->quads.push_back(q);
    }
}

// 'A' 0.5 wide, 'B' 0.75, '-' and so the space 0.25; everything else missing.
static const FontSheet *sheet()
{
    static FontSheet f = [] {
        FontSheet s = {};
        for (float &a : s.advances)
            a = FONT_MISSING_ADVANCE;
        s.advances['A'] = 0.5f;
        s.advances['B'] = 0.75f;
        s.advances['-'] = s.advances[' '] = 0.25f;
        s.glyphs['A'] = {0.1f, 0.2f, 0.3f, 0.4f};
        s.glyphs['B'] = {0.5f, 0.2f, 0.7f, 0.4f};
        return s;
    }();
    return &f;
}

static Seen lay_out(const std::string &text, int32_t flags, float alpha = 0.5f)
{
    Seen seen;
    text_layout(sheet(), 0.2f, 0.4f, 0.6f, alpha, text.c_str(), flags, collect, &seen);
    return seen;
}

TEST(TextLayout, QuadCornersAndTextureCoordinates)
{
    const Seen s = lay_out("AB", TEXT_CALLER_COLOUR);
    ASSERT_EQ(s.quads.size(), 2u);
    const Quad &a = s.quads[0], &b = s.quads[1];
    EXPECT_FLOAT_EQ(a.x0, 0);
    EXPECT_FLOAT_EQ(a.y0, 0);
    EXPECT_FLOAT_EQ(a.x1, 0.5f);
    EXPECT_FLOAT_EQ(a.y1, 1);
    // Lower corners take the glyph's bottom, upper corners its top.
    EXPECT_FLOAT_EQ(a.s0, 0.1f);
    EXPECT_FLOAT_EQ(a.t0, 0.4f);
    EXPECT_FLOAT_EQ(a.s1, 0.3f);
    EXPECT_FLOAT_EQ(a.t1, 0.2f);
    EXPECT_FLOAT_EQ(b.x0, 0.5f);
    EXPECT_FLOAT_EQ(b.x1, 1.25f);
    EXPECT_EQ(s.batches, std::vector<int>{2});
    // The triangles of each quad are counter-clockwise: 0,1,2 and 0,2,3.
    EXPECT_EQ(g_text_quad_indices[0], 0u);
    EXPECT_EQ(g_text_quad_indices[5], 3u);
    EXPECT_EQ(g_text_quad_indices[6 * 255 + 4], 4u * 255 + 2);
}

TEST(TextLayout, PenMoves)
{
    static const struct {
        const char *text;
        std::vector<std::pair<float, float>> at;  // lower-left corner of each quad
    } cases[] = {
        {"  \n\tA", {{0, 0}}},                    // leading white space is skipped, even a line feed
        {"A B", {{0, 0}, {0.75f, 0}}},
        {"A\nB", {{0, 0}, {0, -1}}},
        {"A\rB", {{0, 0}, {0, 0}}},
        {"A A\tB", {{0, 0}, {0.75f, 0}, {2, 0}}},  // 1.25 wide (5 spaces): the tab goes to 8 spaces
        {"A A\t\tB", {{0, 0}, {0.75f, 0}, {4, 0}}},  // and a second one to 16
        {"\xc8" "A", {{0, 0}, {FONT_MISSING_ADVANCE, 0}}},  // a byte above 127 takes its own (empty) slot
    };
    for (const auto &c : cases) {
        const Seen s = lay_out(c.text, TEXT_CALLER_COLOUR);
        ASSERT_EQ(s.quads.size(), c.at.size()) << c.text;
        for (size_t i = 0; i < c.at.size(); i++) {
            EXPECT_FLOAT_EQ(s.quads[i].x0, c.at[i].first) << c.text << " quad " << i;
            EXPECT_FLOAT_EQ(s.quads[i].y0, c.at[i].second) << c.text << " quad " << i;
        }
    }
    EXPECT_TRUE(lay_out("", 16).quads.empty());
    EXPECT_TRUE(lay_out(" \t\r\n", 16).quads.empty());
}

TEST(TextLayout, EscapeSequencesSetTheColour)
{
    const std::vector<float> caller = {0.2f, 0.4f, 0.6f, 0.5f}, caller_bold = {0.45f, 0.65f, 0.85f, 0.5f};
    const std::vector<float> red = {0.75f, 0, 0, 0.5f}, bright_red = {1, 0, 0, 0.5f};
    std::string many;  // 64 parameters of 31, then a 65th (32) that is dropped
    for (int i = 0; i < 64; i++)
        many += "31;";
    static const struct {
        std::string text;
        int32_t flags;
        std::vector<std::vector<float>> colours;  // per quad
    } cases[] = {
        {"A", 16, {caller}},
        {"\033[1;31mA\033[22mA\033[0mA", 16, {bright_red, red, caller}},
        {"\033[1mA", 16, {caller_bold}},
        {"\033[31mA", 0, {red}},
        {"A", 1, {red}},                                  // palette flags without the caller's colour
        {"A", 9, {bright_red}},
        {"\033[31mA\033[41mA\033[32mA", 48, {caller, red, red}},  // shadow pass: only 40-47 colour it
        {"\033[1m\033[;1mA", 16, {caller}},               // a parameter without digits ends the list: a reset
        {"\033[1;mA", 16, {caller_bold}},
        {"\033[" + many + "32mA", 16, {red}},
        {"\033[99999999999999999999mA", 16, {caller}},    // saturates, changes nothing
        {"\033[31HA", 16, {caller}},                      // another final byte: skipped, no change
        {"\033(AB", 16, {caller}},                        // ESC ( A is one sequence; B is drawn
        {"\033mA", 16, {caller}},                         // no "[": no change
        {"\033[1\x7f" "1mA", 16, {caller_bold}},          // 127 is a parameter byte
        {"A\033", 16, {caller}},                          // the string ends inside a sequence
        {"A\033[31", 16, {caller}},
        {"\033[31m\033[1mA", 16, {bright_red}},           // several sequences in a row
    };
    for (const auto &c : cases) {
        const Seen s = lay_out(c.text, c.flags);
        ASSERT_EQ(s.quads.size(), c.colours.size()) << c.text;
        for (size_t i = 0; i < s.quads.size(); i++)
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(s.quads[i].colour[k], c.colours[i][k], 1e-6) << c.text << " quad " << i << " " << k;
    }
}

TEST(TextLayout, EscapeEndsWhereItShould)
{
    int32_t flags = 16;
    const char *t = "\033[31mX";
    EXPECT_EQ(text_escape(t, &flags), t + 5);
    EXPECT_EQ(flags, 1);
    const char *cut = "\033[3";
    EXPECT_EQ(text_escape(cut, &flags), cut + 3);  // at the NUL
    EXPECT_EQ(flags, 1);
}

TEST(TextLayout, LongTextsGoInBatches)
{
    const Seen s = lay_out(std::string(300, 'A'), 16);
    EXPECT_EQ(s.batches, (std::vector<int>{256, 44}));
    EXPECT_FLOAT_EQ(s.quads.back().x0, 299 * 0.5f);
    EXPECT_EQ(lay_out(std::string(256, 'B'), 16).batches, std::vector<int>{256});
}

TEST(TextLayout, Widths)
{
    static const struct {
        const char *text;
        double width;
    } cases[] = {
        {"", 0},
        {"AB", 1.25},
        {"  A", 1.0},               // leading spaces count
        {"A\nB", 0.75},             // only the last line
        {"AB\r", 0},
        {"\033[1;31mA\033[0m", 0.5},  // escapes count nothing
        {"A A\tB", 2.75},
        {"A\033", 0.5},
        {"\xff", FONT_MISSING_ADVANCE},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(text_width_with(sheet(), c.text), c.width, 1e-6) << c.text;
    EXPECT_EQ(text_width_with(sheet(), nullptr), 0);
}
