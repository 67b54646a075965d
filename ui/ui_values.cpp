// The theme and the value parsers the configuration reader uses.
#include "ui/ui_local.h"

#include "loam/rv_assert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

const UiTheme g_ui_theme = {
    .toggle_on = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    .toggle_off = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    .normal = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    .highlighted = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}},
    .green = {{0, 1, 0, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    .green_highlighted = {{0, 1, 0, 0.8f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    .label = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1.0f}},
};

int ui_choice_set_by_name(ChoiceControl *choice, const char *text)
{
    RV_ASSERT(choice);  // the text may come from a file: it is checked below
    if (!choice->options || !text)
        return 0;
    for (int32_t i = 0; i < choice->count; i++)
        if (choice->options[i] && strcmp(choice->options[i], text) == 0) {
            choice->current = i;
            return 1;
        }
    return 0;
}

// The value clamped to the control's range, all in single precision. A
// reversed range gives min, as comparing with max first and min last does.
double ui_number_clamp(const NumberControl *n, double v)
{
    float f = float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
    const float lo = float(n->min), hi = float(n->max);
    if (f > hi)
        f = hi;
    if (f < lo)
        f = lo;
    return double(f);
}

int ui_number_parse(NumberControl *number, const char *text)
{
    RV_ASSERT(number);
    if (!text)
        return 0;
    char *end;
    const double v = strtod(text, &end);
    // A number that is not finite would pass every comparison of the clamp
    // and be written back to the configuration.
    if (end == text || !std::isfinite(v))
        return 0;
    number->value = ui_number_clamp(number, v);
    return 1;
}

int ui_text_set(TextControl *text, const char *value)
{
    RV_ASSERT(text);
    if (!text->buffer || text->max_len < 0)
        return 1;
    const size_t room = size_t(text->max_len);
    const size_t n = value ? strnlen(value, room) : 0;
    memcpy(text->buffer, value ? value : "", n);
    memset(text->buffer + n, 0, room + 1 - n);
    text->cursor = std::clamp(text->cursor, 0, int32_t(n));
    return 1;
}
