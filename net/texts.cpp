// Texts that come from the server or a peer: cleaned before they reach the
// screen or the log, and the rider info text built and split.
#include "net/net.h"

#include <cstdio>
#include <cstring>

// Turns text bytes from outside into printable strings, and packs rider info into one text or
// splits it again. Cleaning keeps at most NET_TEXT_MAX bytes and then adds a zero, so out needs
// room for one more. Bytes below 0x20 and 0x7f are dropped without counting toward that limit,
// while bytes from 0x80 up pass through. The splitter finds its separators in the raw text first
// and cleans each piece afterwards, because cleaning would remove the newlines.
int32_t net_clean_text(const uint8_t *text, int32_t length, char *out)
{
    int32_t k = 0;
    for (int32_t i = 0; i < length && k < NET_TEXT_MAX; i++)
        if (text[i] >= 0x20 && text[i] != 0x7f)
            out[k++] = char(text[i]);
    out[k] = 0;
    return k;
}

void net_build_rider_info(char *out, int32_t room, const RiderInfoTexts *t)
{
    if (room <= 0)
        return;
    auto s = [](const char *p) { return p ? p : ""; };
    const size_t sum = strlen(s(t->bike)) + strlen(s(t->gear)) + strlen(s(t->bike_graphics)) +
                       strlen(s(t->wheel_graphics)) + strlen(s(t->helmet)) + strlen(s(t->number)) +
                       strlen(s(t->name));
    // The 6 counts four bars and two newlines, and the strict comparison leaves a byte for the
    // zero: with room 64, texts of 57 bytes still fit. Otherwise the short form drops the middle
    // fields, and snprintf cuts whatever is still too long.
    if (sum + 6 < size_t(room))
        snprintf(out, size_t(room), "%s|%s|%s|%s|%s\n%s\n%s", s(t->bike), s(t->gear), s(t->bike_graphics),
                 s(t->wheel_graphics), s(t->helmet), s(t->number), s(t->name));
    else
        snprintf(out, size_t(room), "%s\n%s\n%s", s(t->bike), s(t->number), s(t->name));
}

void net_parse_rider_info(const uint8_t *text, int32_t length, RiderInfoParsed *out)
{
    memset(out, 0, sizeof *out);
    const uint8_t *end = text + (length > 0 ? length : 0);
    // The text stops at a zero byte as a terminated one would.
    if (const void *z = memchr(text, 0, size_t(end - text)))
        end = static_cast<const uint8_t *>(z);
    auto line_end = [end](const uint8_t *p) {
        const void *nl = memchr(p, '\n', size_t(end - p));
        return nl ? static_cast<const uint8_t *>(nl) : end;
    };
    const uint8_t *first_end = line_end(text);
    const uint8_t *p = text;
    for (int32_t f = INFO_BIKE; f <= INFO_HELMET; f++) {
        const void *bar = memchr(p, '|', size_t(first_end - p));
        const uint8_t *q = bar ? static_cast<const uint8_t *>(bar) : first_end;
        net_clean_text(p, int32_t(q - p), out->field[f]);
        // An empty field between two bars still counts as present; fields after the last bar found
        // stay absent.
        out->present[f] = 1;
        if (!bar)
            break;
        p = q + 1;
    }
    if (first_end == end)
        return;
    const uint8_t *second = first_end + 1, *second_end = line_end(second);
    // The number is cut to three bytes before cleaning, so "1234" gives "123".
    net_clean_text(second, int32_t(second_end - second > 3 ? 3 : second_end - second), out->field[INFO_NUMBER]);
    out->present[INFO_NUMBER] = 1;
    if (second_end == end)
        return;
    const uint8_t *third = second_end + 1;
    net_clean_text(third, int32_t(line_end(third) - third), out->field[INFO_NAME]);
    out->present[INFO_NAME] = 1;
}
