// Reading and writing one setting record by its kind, shared by the
// configuration and the setup files.
#include "game/settings_local.h"

#include "files/files.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// Always six decimals and a point, whatever the locale: 0.03125 becomes "0.031250". One byte is
// held back for the terminating zero, so size must be at least 1; a value that does not fit gives
// an empty string.
void setting_format_number(char *out, size_t size, double value)
{
    auto r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
    *(r.ec == std::errc() ? r.ptr : out) = 0;
}

// The shortest text that reads back as the same float ("0.0625", "-1").
static void format_axis_end(char *out, size_t size, float value)
{
    // The float overload matters: 0.1f gives "0.1", while the same value widened to double would
    // give "0.10000000149011612".
    auto r = std::to_chars(out, out + size - 1, value);
    *(r.ec == std::errc() ? r.ptr : out) = 0;
}

// Returns 0 and leaves *out alone when no finite number is found. Text after the number is
// ignored, so "12 abc" reads as 12.
int setting_read_number(const char *text, double *out)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first.
    while (*text == ' ' || *text == '\t')
        text++;
    if (*text == '+')
        text++;
    double v;
    auto r = std::from_chars(text, text + strlen(text), v);
    // std::from_chars also reads "inf" and "nan", which would get past a range check or spoil it;
    // they are refused here.
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0;
    *out = v;
    return 1;
}

// Unreadable text keeps the old value; a number outside the range moves to the nearer end. For
// "Field Of View" (10 to 170), "200" stores 170. The first clamp, to FLT_MAX, is there because
// converting a larger double such as 1e300 to float is undefined.
void setting_number_set(NumberControl *n, const char *text)
{
    double v;
    if (!setting_read_number(text, &v))
        return;
    // Kept within the range in single precision, as the menus keep it.
    float f = float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
    f = std::min(f, float(n->max));
    f = std::max(f, float(n->min));
    n->value = double(f);
}

// The control pointer is cast by kind alone, so a row's kind has to name the real type of its
// record. Kinds without a case, such as SETTING_GATES, are passed over.
void setting_parse(const SettingKey *k, const char *value)
{
    switch (k->kind) {
    case SETTING_INT: {
        int32_t v;  // a number too large for the type is refused, not wrapped
        if (str_scan_int32(value, &v, nullptr) == 1)
            *static_cast<int32_t *>(k->control) = v;
        break;
    }
    case SETTING_NUMBER: setting_number_set(static_cast<NumberControl *>(k->control), value); break;
    case SETTING_CHOICE: ui_choice_set_by_name(static_cast<ChoiceControl *>(k->control), value); break;
    case SETTING_TEXT: ui_text_set(static_cast<TextControl *>(k->control), value); break;
    case SETTING_BINDING: config_parse_binding(static_cast<ControlBinding *>(k->control), value); break;
    default: break;
    }
}

// Writes one "key=value" line in the form setting_parse takes back; a kind without a case writes
// nothing.
void setting_write(Stream *s, const SettingKey *k)
{
    switch (k->kind) {
    case SETTING_INT: stream_printf(s, "%s=%d\n", k->key, int(*static_cast<int32_t *>(k->control))); break;
    case SETTING_NUMBER: {
        char text[64];
        setting_format_number(text, sizeof text, static_cast<NumberControl *>(k->control)->value);
        stream_printf(s, "%s=%s\n", k->key, text);
        break;
    }
    case SETTING_CHOICE: {
        const ChoiceControl *c = static_cast<ChoiceControl *>(k->control);
        // An index outside the options gives an empty value instead of a read past the table.
        const char *text = c->options && c->current >= 0 && c->current < c->count ? c->options[c->current] : "";
        stream_printf(s, "%s=%s\n", k->key, text ? text : "");
        break;
    }
    case SETTING_TEXT: {
        const TextControl *t = static_cast<TextControl *>(k->control);
        stream_printf(s, "%s=%s\n", k->key, t->buffer ? t->buffer : "");
        break;
    }
    case SETTING_BINDING: {
        const ControlBinding *b = static_cast<ControlBinding *>(k->control);
        // A key name wins over an axis name. With neither, no line is written at all. An axis from
        // -1 to 0.5 is written as "(-1,0.5)" followed by its name.
        if (b->key_name) {
            stream_printf(s, "%s=(k)%s\n", k->key, b->key_name);
        } else if (b->axis_name) {
            char lo[64], hi[64];
            format_axis_end(lo, sizeof lo, b->axis_start);
            format_axis_end(hi, sizeof hi, b->axis_end);
            stream_printf(s, "%s=(%s,%s)%s\n", k->key, lo, hi, b->axis_name);
        }
        break;
    }
    default: break;
    }
}

// out needs room for count entries, and out[i] belongs to keys[i], so setting_restore has to be
// given the same table in the same order. Entries of kinds without a case are left as they were.
void setting_snapshot(const SettingKey *keys, int32_t count, SettingValue *out)
{
    for (int32_t i = 0; i < count; i++) {
        const SettingKey *k = &keys[i];
        SettingValue *v = &out[i];
        switch (k->kind) {
        case SETTING_INT: v->whole = *static_cast<int32_t *>(k->control); break;
        case SETTING_NUMBER: v->number = static_cast<NumberControl *>(k->control)->value; break;
        case SETTING_CHOICE: v->whole = static_cast<ChoiceControl *>(k->control)->current; break;
        case SETTING_TEXT: snprintf(v->text, sizeof v->text, "%s", static_cast<TextControl *>(k->control)->buffer); break;
        case SETTING_BINDING: {
            const ControlBinding *b = static_cast<ControlBinding *>(k->control);
            // The name is copied, not pointed at, so the snapshot stays good when the binding
            // changes.
            snprintf(v->text, sizeof v->text, "%s", b->key_name ? b->key_name : "");
            v->axis_start = b->axis_start;
            v->axis_end = b->axis_end;
            break;
        }
        default: break;
        }
    }
}

// Puts the values back into the records only; the caller still has to apply them to reach the
// runtime values.
void setting_restore(const SettingKey *keys, int32_t count, const SettingValue *values)
{
    for (int32_t i = 0; i < count; i++) {
        const SettingKey *k = &keys[i];
        const SettingValue *v = &values[i];
        switch (k->kind) {
        case SETTING_INT: *static_cast<int32_t *>(k->control) = v->whole; break;
        case SETTING_NUMBER: static_cast<NumberControl *>(k->control)->value = v->number; break;
        case SETTING_CHOICE: static_cast<ChoiceControl *>(k->control)->current = v->whole; break;
        case SETTING_TEXT: ui_text_set(static_cast<TextControl *>(k->control), v->text); break;
        case SETTING_BINDING: {
            ControlBinding *b = static_cast<ControlBinding *>(k->control);
            // Bindings come back as key bindings. The name goes through the string pool because
            // key_name is only a pointer, and the code is cleared so that the key has to be
            // resolved from its name again.
            b->key_name = str_pool_intern(v->text);
            b->key_code = 0;
            b->axis_name = nullptr;
            b->axis = nullptr;
            b->axis_start = v->axis_start;
            b->axis_end = v->axis_end;
            break;
        }
        default: break;
        }
    }
}
