// The one number reader of the track's keyword files: the grammar the
// files use (sign, digits, point, exponent) and nothing else, so "inf",
// "nan", hex floats and the process locale never change what a track means.
#include "terrain/terrain_local.h"

#include <charconv>
#include <cmath>
#include <cstring>

static int is_digit(char c) { return c >= '0' && c <= '9'; }

int terrain_parse_number(const char *text, double *value, const char **end)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '+' || *p == '-')
        p++;
    int digits = 0;
    while (is_digit(*p))
        p++, digits++;
    if (*p == '.') {
        p++;
        while (is_digit(*p))
            p++, digits++;
    }
    if (!digits)
        return 0;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        if (*q == '+' || *q == '-')
            q++;
        if (is_digit(*q)) {
            while (is_digit(*q))
                q++;
            p = q;
        }
    }
    const char *from = *start == '+' ? start + 1 : start;
    double v = 0;
    auto [ptr, ec] = std::from_chars(from, p, v, std::chars_format::general);
    if (ec != std::errc() || ptr != p || !std::isfinite(v))
        return 0;
    *value = v;
    if (end)
        *end = p;
    return 1;
}
