// Hit tests and the input of each control kind: one input code at a time,
// against the rectangles stored by the last drawing.
#include "ui/ui_local.h"

#include "loam/rv_assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static int inside(const ControlRect *r, const UiInputs *in)
{
    return r->x0 < in->mouse_x && in->mouse_x < r->x1 && r->y0 < in->mouse_y && in->mouse_y < r->y1;
}

int ui_mouse_in_rect(const ControlRect *rect)
{
    const UiInputs in = ui_inputs();
    return inside(rect, &in);
}

int ui_rect_under_mouse(ControlRect *const *rects)
{
    const UiInputs in = ui_inputs();
    for (int i = 0; rects && rects[i]; i++)
        if (inside(rects[i], &in))
            return i;
    return -1;
}

static int is_enter(int32_t key, const UiInputs *in)
{
    return key == in->key_enter || key == in->key_keypad_enter;
}

int ui_button_activated(const ButtonControl *button, int32_t key)
{
    const UiInputs in = ui_inputs();
    if (key == UI_KEY_DRAG)
        return 0;
    if (is_enter(key, &in) || key == ' ')
        return 1;
    return key == in.key_click && inside(&button->rect, &in);
}

void ui_choice_input(ChoiceControl *choice, int32_t key)
{
    RV_ASSERT(choice);
    if (choice->count < 1)
        return;  // nothing to choose; the index is not touched
    const UiInputs in = ui_inputs();
    if (is_enter(key, &in) || key == ' ' || key == in.key_right || (key == in.key_click && inside(&choice->rect, &in)))
        choice->current++;
    else if (key == in.key_left)
        choice->current--;
    if (choice->current < 0)
        choice->current = choice->count - 1;
    else if (choice->current >= choice->count)
        choice->current = 0;
}

// The value under the mouse on the slider's bar, snapped to whole steps;
// 0 when the bar has no width or the step is 0 (no change then).
static int slider_value(const NumberControl *n, int32_t x, double *out)
{
    const double span = double(n->bar_x1) - double(n->bar_x0);
    if (span == 0 || n->step == 0 || !std::isfinite(n->step))
        return 0;
    const double v = n->min + n->step * std::floor((x - n->bar_x0) / span * (n->max - n->min) / n->step + 0.5);
    if (!std::isfinite(v))
        return 0;
    *out = v;
    return 1;
}

void ui_number_input(NumberControl *number, int32_t key)
{
    RV_ASSERT(number);
    const UiInputs in = ui_inputs();
    double v;
    if (key == in.key_left) {
        v = number->value - number->step;
    } else if (key == in.key_right) {
        v = number->value + number->step;
    } else if ((key == in.key_click || key == UI_KEY_DRAG) && inside(&number->rect, &in) &&
               number->bar_x0 - UI_SLIDER_REACH <= in.mouse_x && in.mouse_x <= number->bar_x1 + UI_SLIDER_REACH) {
        if (!slider_value(number, in.mouse_x, &v))
            return;
    } else {
        return;
    }
    if (std::isfinite(v))
        number->value = ui_number_clamp(number, v);
}

static int is_typed_text(int32_t key)
{
    return (key >= 32 && key < 127) || key == '\t';
}

void ui_text_input(TextControl *text, int32_t key)
{
    RV_ASSERT(text);
    if (!text->buffer || text->max_len < 0)
        return;
    const UiInputs in = ui_inputs();
    char *buf = text->buffer;
    const int32_t len = int32_t(strnlen(buf, size_t(text->max_len)));
    // A caret left beyond the text would write past its end, behind a NUL.
    text->cursor = std::clamp(text->cursor, 0, len);
    int32_t &at = text->cursor;
    if (key == in.key_left) {
        at = std::max(at - 1, 0);
    } else if (key == in.key_right) {
        at = std::min(at + 1, len);
    } else if (key == 8) {
        if (at > 0) {
            at--;
            memmove(buf + at, buf + at + 1, size_t(len - at));  // the terminator moves too
        }
    } else if (key == 127 || key == ui_key_delete()) {
        if (at < len)
            memmove(buf + at, buf + at + 1, size_t(len - at));
    } else if (is_typed_text(key) && at < text->max_len) {
        if (text->insert == 1)  // shift right; when full the last character falls off
            memmove(buf + at + 1, buf + at, size_t(text->max_len - 1 - at));
        buf[at] = char(key);
        at++;
    }
}

float ui_binding_axis_value(const ControlBinding *b, int32_t raw)
{
    const float span = b->axis_end - b->axis_start;
    if (span == 0 || !std::isfinite(span))
        return 0;
    const float v = (float(raw) / 32768 - b->axis_start) / span;
    return std::clamp(v, 0.0f, 1.0f);
}
