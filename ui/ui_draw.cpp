// Drawing the controls: framed boxes with text, and each control kind laid
// out from boxes. Every function places its control (its rect) first; the
// drawing after it goes through the GL choke point and the text drawing.
#include "ui/ui_local.h"

#include "gfx/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Builds each control from framed boxes and text in page units, a row filling y 0 to 1. The
// control functions store the window rectangle from the cursor and scale alone, then draw at the
// modelview origin, so shifts made for a control's parts never affect its rect. Every shift sits
// between a push and a pop, leaving the origin where the caller had it; moving to the next row is
// the caller's job. Quads stop at the layout-only switch inside ui_gl_quad, while text drawing
// tests that switch here.
void ui_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    const float colour[4] = {r, g, b, a};
    ui_gl_quad(colour, x0, y0, x1, y1, 1);
}

// The five rectangles of a box around [x0, x1] x [0, 1]: four frame bars
// and the whole, so the frame shows twice as dense as the inside.
static void draw_frame(const float colour[4], float x0, float x1)
{
    // The top and bottom bars take the corners and the side bars stop at y 0 and 1, so no bar
    // overlaps another. With alpha 0.5 the inside is covered 0.5 and the frame 0.75. The frame
    // lies outside [x0, x1], so neighbouring boxes need a gap of 2b for their frames to meet
    // without overlapping.
    const float b = g_ui_border;
    ui_gl_quad(colour, x0 - b, 1 + b, x1 + b, 1, 1);
    ui_gl_quad(colour, x0 - b, 0, x1 + b, -b, 1);
    ui_gl_quad(colour, x0 - b, 1, x0, 0, 1);
    ui_gl_quad(colour, x1, 1, x1 + b, 0, 1);
    ui_gl_quad(colour, x0 - b, 1 + b, x1 + b, -b, 1);
}

static void draw_text_at(const char *text, const float colour[4], float dx)
{
    // The switch in the GL layer covers only the ui_gl calls, so text needs its own test.
    if (ui_layout_only())
        return;
    ui_gl_push();
    ui_gl_translate(dx, 0, 0);
    text_draw(colour[0], colour[1], colour[2], colour[3], text);
    ui_gl_pop();
}

void ui_draw_box_text(const char *text, const float text_colour[4], const float box_colour[4], float width,
                      float align)
{
    if (!text)
        text = "";
    const float tw = float(text_width(text));
    // Text wider than the box stretches it, leaving no slack for align to share out. Otherwise a
    // text 4 wide in a box of 15 with align 0.5 starts at 5.5. Only the drawing stretches: rects
    // use the width the caller passed.
    const float w = std::max(width, tw);
    draw_frame(box_colour, 0, w);
    draw_text_at(text, text_colour, (w - tw) * align);
}

// The same box moved right by dx.
static void box_at(float dx, const char *text, const UiColours *c, float width, float align)
{
    ui_gl_push();
    ui_gl_translate(dx, 0, 0);
    ui_draw_box_text(text, c->text, c->box, width, align);
    ui_gl_pop();
}

static const UiColours *pair(int highlighted)
{
    return highlighted ? &g_ui_theme.highlighted : &g_ui_theme.normal;
}

void ui_draw_label(ButtonControl *label, int, const UiCursor *cursor, const UiScale *scale, float width, float align,
                   const float text_colour[4], const float box_colour[4])
{
    label->rect = ui_place(cursor, scale, width);
    ui_draw_box_text(label->label, text_colour, box_colour, width, align);
}

void ui_draw_button(ButtonControl *button, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align)
{
    const UiColours *c = pair(highlighted);
    ui_draw_label(button, highlighted, cursor, scale, width, align, c->text, c->box);
}

void ui_draw_toggle(ButtonControl *toggle, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align, int32_t state)
{
    // Highlighting wins over the state, so a highlighted toggle looks the same on or off. Only bit
    // 0 counts: 3 is on, 2 is off.
    const UiColours *c = highlighted ? &g_ui_theme.highlighted
                         : (state & 1) ? &g_ui_theme.toggle_on
                                       : &g_ui_theme.toggle_off;
    ui_draw_label(toggle, highlighted, cursor, scale, width, align, c->text, c->box);
}

// The current option's text; empty for a choice with no options or an
// index out of range (input repairs the index).
static const char *option_text(const ChoiceControl *c)
{
    if (!c->options || c->current < 0 || c->current >= c->count)
        return "";
    return c->options[c->current] ? c->options[c->current] : "";
}

void ui_draw_choice(ChoiceControl *choice, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align, float label_fraction)
{
    const float b = g_ui_border, f = label_fraction, w = width;
    choice->rect = ui_place(cursor, scale, w);
    // The two frames meet exactly at w * f. For width 20 and fraction 0.5 the label spans 0 to
    // 9.875 and the value 10.125 to 20.
    box_at(0, choice->label, &g_ui_theme.label, w * f - b, align);
    box_at(w * f + b, option_text(choice), pair(highlighted), (1 - f) * w - b, align);
}

// The slider's fill fraction; 0 for an empty or reversed range.
static float slider_fraction(const NumberControl *n)
{
    // Written as a negated comparison so that a NaN bound also gives 0.
    if (!(n->max > n->min))
        return 0;
    const double t = (n->value - n->min) / (n->max - n->min);
    return t > 0 ? float(std::min(t, 1.0)) : 0.0f;
}

void ui_number_text(const NumberControl *number, char *out, int32_t size)
{
    const double v = number->value, step = number->step;
    // With step 1 the value 5 shows as "5", with step 0.5 as "5.00". Whole values from 1e9 up also
    // get two decimals.
    const bool whole = std::isfinite(v) && std::fabs(v) < 1e9 && v == std::floor(v) && step == std::floor(step);
    snprintf(out, size_t(size), whole ? "%.0f" : "%.2f", v);
}

void ui_draw_number(NumberControl *number, int highlighted, const UiCursor *cursor, const UiScale *scale,
                    float width, float align, float label_fraction)
{
    const float b = g_ui_border, w = width, l = w * label_fraction;
    number->rect = ui_place(cursor, scale, w);
    // The x1 of a control l + b wide is the pixel of the bar's left end: at cursor x 0, 10.125
    // units at 15 pixels each give 151.
    number->bar_x0 = ui_place(cursor, scale, l + b).x1;
    number->bar_x1 = number->rect.x1;

    char text[400];  // "%.2f" of any finite double fits
    // The value column is sized from the range, not the current value, so the label box keeps its
    // width while the value changes. Any max up to 1000 reserves the room of "1000.00".
    snprintf(text, sizeof text, "%.2f", std::max(number->max, 1000.0));
    const float m = float(text_width(text));
    box_at(0, number->label, &g_ui_theme.label, l - m - 3 * b, align);
    ui_number_text(number, text, sizeof text);
    // From left to right come label, value and bar, each 2b from the next. With l = 10 and m = 7
    // they span 0 to 2.625, 2.875 to 9.875, and 10.125 to w.
    box_at(l - m - b, text, &g_ui_theme.label, m, 1);

    const UiColours *c = pair(highlighted);
    draw_frame(c->box, l + b, w);
    // Drawn over the frame's inside. A value of 5 in 0..100 fills 0.05 of the bar's length.
    ui_gl_quad(c->text, l + b, 1, l + b + (w - l - b) * slider_fraction(number), 0, 1);
}

void ui_draw_text_field(TextControl *text, int focused, const UiCursor *cursor, const UiScale *scale, float width,
                        float align, float label_fraction)
{
    const float b = g_ui_border, f = label_fraction, w = width;
    text->rect = ui_place(cursor, scale, w);
    box_at(0, text->label, &g_ui_theme.label, w * f - b, align);
    const UiColours *c = pair(focused);
    ui_gl_push();
    ui_gl_translate(w * f + b, 0, 0);
    draw_frame(c->box, 0, (1 - f) * w - b);
    // The caret is an opaque block, so it must come before the text or it would hide the character
    // it marks.
    if (focused)
        ui_draw_caret(text, 0.5f, 0.5f, 0.5f, text->cursor);
    if (text->buffer && !ui_layout_only())
        text_draw(c->text[0], c->text[1], c->text[2], c->text[3], text->buffer);
    ui_gl_pop();
}

void ui_draw_caret(const TextControl *text, float r, float g, float b, int32_t position)
{
    if (!text->buffer || position < 0)
        return;
    // The search stops at max_len, so a buffer with no terminator is not read past that, and a
    // negative max_len counts as 0.
    const size_t len = strnlen(text->buffer, size_t(std::max(text->max_len, 0)));
    if (size_t(position) > len)
        return;
    const std::string before(text->buffer, size_t(position));
    // In "Sam", position 1 puts the block after "S" and as wide as "a"; position 3, the end, is
    // still valid and uses the width of a space.
    const char at[2] = {position < int32_t(len) ? text->buffer[position] : ' ', 0};
    const float x = float(text_width(before.c_str())), cw = float(text_width(at));
    const float colour[4] = {r, g, b, 1};
    ui_gl_quad(colour, x, 0, x + cw, 1, 0);
}
