// The stream scanner: scanf over a Stream with the program's own rules, used
// by every text data file of the game.
//
// Input comes one byte at a time through the stream's byte rule. To peek,
// the scanner reads a byte into the stream's pushed-back slot; to consume,
// it clears the slot. So the byte that ended a conversion is still pending
// for the next read of any kind, and nothing is allocated.
//
// Safety rules of this scanner (files.h repeats them for callers):
// - "%s" and "%[" store at most their width plus a terminator. Without a
//   width (and not suppressed) they refuse: the scan ends there, returning
//   the count, with nothing stored or consumed. Destinations carry no size,
//   so only a width bounds them; the program's formats always give one.
// - An integer outside its destination's range is a failed field (the scan
//   ends with the count, nothing stored): beyond int32 for "%d" (decimal
//   "%i"), beyond 32 bits for "%x", "%o" and prefixed "%i", and the 16-bit
//   equivalents with 'h'. The digits are consumed.
// - A float whose value is not finite in its destination type is a failed
//   field the same way. A zero mantissa is zero whatever its exponent.
// - Every destination is written as the type the format names to the
//   compiler (stream_scanf is checked like scanf): integers with 'l' or "ll"
//   are stored as long or long long (their value still has 32 bits), and
//   "hh", which would name one byte, is refused.
// Widths count against float conversions as for integers: every sign,
// digit, point and exponent character takes one.
#include "files/files_local.h"

#include <cmath>

constexpr int SCAN_WIDTH_MAX = 1000000;  // "no width" for numbers, and the cap of any width
constexpr int SCAN_EXPONENT_MAX = 100000;  // beyond every finite long double; stops int overflow

static int scan_peek(Stream *s)
{
    if (s->pushed < 0) {
        int c = stream_getc(s);
        if (c < 0)
            return -1;
        s->pushed = c;
    }
    return s->pushed;
}

static void scan_consume(Stream *s) { s->pushed = -1; }

static int scan_is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static void scan_skip_space(Stream *s)
{
    while (scan_is_space(scan_peek(s)))
        scan_consume(s);
}

// Bytes consumed so far: every byte read, less one still pending.
static int32_t scan_consumed(const Stream *s)
{
    return s->position - (s->pushed >= 0 ? 1 : 0);
}

static int scan_digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// The start of a number: a width of 0 or less means none, and a sign takes
// one of it. 0 with *negative set, or -1 when the input has ended.
static int scan_sign(Stream *s, int *width, int *negative)
{
    if (*width <= 0)
        *width = SCAN_WIDTH_MAX;
    *negative = 0;
    int c = scan_peek(s);
    if (c == '-' || c == '+') {
        *negative = c == '-';
        scan_consume(s);
        (*width)--;
    } else if (c < 0) {
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- integers

// Stores a converted integer in the destination the size flags name. The
// value has 32 bits (16 with 'h'); 'l' and "ll" only widen the store, so that
// the destination is the type the compiler checked the format against
// (long, long long) and no part of it is left stale.
static void scan_store_int(va_list *ap, int flags, int32_t value)
{
    if (flags & SCAN_SHORT)
        *va_arg(*ap, int16_t *) = static_cast<int16_t>(value);
    else if (flags & SCAN_EXTENDED)
        *va_arg(*ap, long long *) = value;
    else if (flags & SCAN_LONG)
        *va_arg(*ap, long *) = value;
    else
        *va_arg(*ap, int32_t *) = value;
}

int stream_scan_int(Stream *s, va_list *ap, int base, int width, int flags)
{
    int negative;
    if (scan_sign(s, &width, &negative) < 0)
        return -1;

    int digits = 0;
    uint32_t value = 0;
    if (base == 0 && width > 0) {
        int c = scan_peek(s);
        base = 10;
        if (c == '0') {
            base = 8;
            digits = 1;  // the '0' is a number by itself
            scan_consume(s);
            width--;
            c = scan_peek(s);
            if (width > 0 && (c == 'x' || c == 'X')) {
                base = 16;
                digits = 0;
                scan_consume(s);
                width--;
            }
        }
    }

    // Magnitude allowed: signed range for decimal, all bits otherwise.
    int is_short = flags & SCAN_SHORT;
    uint32_t limit = base == 10 ? (is_short ? 32767u : 2147483647u) + (negative ? 1u : 0u)
                                : (is_short ? 0xFFFFu : 0xFFFFFFFFu);
    int overflow = 0;
    while (width > 0) {
        int d = scan_digit_value(scan_peek(s));
        if (d >= base)
            break;
        scan_consume(s);
        width--;
        digits++;
        if (value > (limit - static_cast<uint32_t>(d)) / static_cast<uint32_t>(base))
            overflow = 1;
        else
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    if (!digits || overflow)
        return 0;
    if (negative)
        value = 0u - value;
    if (is_short)
        value = static_cast<uint16_t>(value);
    if (!(flags & SCAN_SUPPRESS))
        scan_store_int(ap, flags, is_short ? static_cast<int16_t>(value) : static_cast<int32_t>(value));
    return 1;
}

// ---------------------------------------------------------------- floats

// 10^(2^bit) for bits 11..0, in the precision each factor is kept at.
static const long double SCAN_POW10[12] = {
    10.0f, 1e2f, 1e4f, 1e8f,                    // float constants
    1e16, 1e32, 1e64, 1e128,                    // double constants
    1e256L, 1e512L, 1e1024L, 1e2048L,           // extended constants
};

// m × 10^e in extended arithmetic, scaled by factors as the file formats'
// writers expect (not strtod: the rounding differs in the last bit).
static long double scan_scale(long double m, int e)
{
    if (m == 0)
        return m;
    int mag = e < 0 ? -e : e;
    long double p = 1;
    while (mag > 4095) {
        p *= 1e4096L;
        mag -= 4096;
    }
    for (int bit = 11; bit >= 0; bit--)
        if (mag & (1 << bit))
            p *= SCAN_POW10[bit];
    return e >= 0 ? m * p : m * (1 / p);
}

int stream_scan_float(Stream *s, va_list *ap, int width, int flags)
{
    int negative;
    if (scan_sign(s, &width, &negative) < 0)
        return -1;

    long double m = 0;
    int c, e = 0, seen = 0, point = 0;
    while (width > 0) {
        c = scan_peek(s);
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            if (point)
                e--;
        } else if (c == '.' && !point) {
            point = 1;
        } else {
            break;
        }
        seen = 1;
        scan_consume(s);
        width--;
    }

    c = scan_peek(s);
    if (width > 0 && (c == 'e' || c == 'E')) {
        scan_consume(s);
        width--;
        int exp_negative = 0;
        c = scan_peek(s);
        if (width > 0 && (c == '-' || c == '+')) {
            exp_negative = c == '-';
            scan_consume(s);
            width--;
        }
        int x = 0;
        while (width > 0 && (c = scan_peek(s)) >= '0' && c <= '9') {
            if (x < SCAN_EXPONENT_MAX)
                x = x * 10 + (c - '0');
            scan_consume(s);
            width--;
        }
        e += exp_negative ? -x : x;
    }
    if (!seen)
        return 0;

    long double v = scan_scale(m, e);
    if (negative)
        v = -v;
    int suppress = flags & SCAN_SUPPRESS;
    if (flags & SCAN_EXTENDED) {
        if (!std::isfinite(v))
            return 0;
        if (!suppress)
            *va_arg(*ap, long double *) = v;
    } else if (flags & SCAN_LONG) {
        double d = static_cast<double>(v);
        if (!std::isfinite(d))
            return 0;
        if (!suppress)
            *va_arg(*ap, double *) = d;
    } else {
        float f = static_cast<float>(v);
        if (!std::isfinite(f))
            return 0;
        if (!suppress)
            *va_arg(*ap, float *) = f;
    }
    return 1;
}

// ---------------------------------------------------------------- text

// "%s": at most width bytes up to white space or the end.
static void scan_word(Stream *s, char *dst, int width)
{
    int n = 0;
    int c;
    while (n < width && (c = scan_peek(s)) >= 0 && !scan_is_space(c)) {
        if (dst)
            dst[n] = static_cast<char>(c);
        n++;
        scan_consume(s);
    }
    if (dst)
        dst[n] = 0;
}

// Parses the set after '[' into member[256]; the format after its ']', or
// null when the format ends inside the set.
static const char *scan_parse_set(const char *f, uint8_t member[256])
{
    int negate = 0;
    if (*f == '^') {
        negate = 1;
        f++;
    }
    for (int i = 0; i < 256; i++)
        member[i] = 0;
    const char *start = f;
    while (*f && (*f != ']' || f == start)) {
        uint8_t lo = static_cast<uint8_t>(*f);
        if (f[1] == '-' && f[2] && f[2] != ']') {
            uint8_t hi = static_cast<uint8_t>(f[2]);
            if (lo > hi) {
                uint8_t t = lo;
                lo = hi;
                hi = t;
            }
            for (int b = lo; b <= hi; b++)
                member[b] = 1;
            f += 3;
        } else {
            member[lo] = 1;
            f++;
        }
    }
    if (!*f)
        return nullptr;
    if (negate)
        for (int i = 0; i < 256; i++)
            member[i] = !member[i];
    return f + 1;
}

// ---------------------------------------------------------------- the walk

// One scanf call in progress.
struct ScanCall {
    Stream *s;
    va_list *ap;
    int count;      // assignments made
    int32_t start;  // bytes consumed before the call
};

constexpr int SCAN_GO_ON = -2;  // a conversion's result: go on with the format

// The input ended before a conversion: the count, or -1 before the first.
static int scan_ended(const ScanCall *k) { return k->count > 0 ? k->count : -1; }

static int scan_number(ScanCall *k, char conv, int width, int flags)
{
    int base = conv == 'd' ? 10 : conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
    scan_skip_space(k->s);
    if (scan_peek(k->s) < 0)
        return scan_ended(k);
    int r = conv == 'f' ? stream_scan_float(k->s, k->ap, width, flags)
                        : stream_scan_int(k->s, k->ap, base, width, flags);
    if (r < 0)
        return scan_ended(k);
    if (r == 0)
        return k->count;
    k->count += !(flags & SCAN_SUPPRESS);
    return SCAN_GO_ON;
}

static int scan_string(ScanCall *k, int width, int flags)
{
    int suppress = flags & SCAN_SUPPRESS;
    if (!width && !suppress)  // an unbounded destination: refused
        return k->count;
    scan_skip_space(k->s);
    if (scan_peek(k->s) < 0)
        return scan_ended(k);
    scan_word(k->s, suppress ? nullptr : va_arg(*k->ap, char *), width ? width : SCAN_WIDTH_MAX);
    k->count += !suppress;
    return SCAN_GO_ON;
}

static int scan_chars(ScanCall *k, int width, int flags)
{
    char *dst = flags & SCAN_SUPPRESS ? nullptr : va_arg(*k->ap, char *);
    int n = width ? width : 1;
    for (int i = 0; i < n; i++) {
        int c = scan_peek(k->s);
        if (c < 0)
            return scan_ended(k);
        if (dst)
            dst[i] = static_cast<char>(c);
        scan_consume(k->s);
    }
    k->count += !(flags & SCAN_SUPPRESS);
    return SCAN_GO_ON;
}

// *f points past '[' and is moved past the closing ']'.
static int scan_set(ScanCall *k, const char **f, int width, int flags)
{
    uint8_t member[256];
    int suppress = flags & SCAN_SUPPRESS;
    *f = scan_parse_set(*f, member);
    if (!*f || (!width && !suppress))  // the format ends in the set, or an unbounded destination
        return k->count;
    if (scan_peek(k->s) < 0)
        return scan_ended(k);
    char *dst = suppress ? nullptr : va_arg(*k->ap, char *);
    int n = 0, c, limit = width ? width : SCAN_WIDTH_MAX;
    while (n < limit && (c = scan_peek(k->s)) >= 0 && member[c]) {
        if (dst)
            dst[n] = static_cast<char>(c);
        n++;
        scan_consume(k->s);
    }
    if (dst)
        dst[n] = 0;
    if (!n)
        return k->count;
    k->count += !suppress;
    return SCAN_GO_ON;
}

static void scan_store_consumed(ScanCall *k, int flags)
{
    int32_t consumed = scan_consumed(k->s) - k->start;
    if (!(flags & SCAN_SUPPRESS))
        scan_store_int(k->ap, flags, consumed);
}

// One conversion; *f points past its '%' and is moved past it.
static int scan_conversion(ScanCall *k, const char **f)
{
    int width = 0, flags = 0, longs = 0, shorts = 0;
    for (;; (*f)++) {
        char c = **f;
        if (c >= '0' && c <= '9') {
            width = width * 10 + (c - '0');
            if (width > SCAN_WIDTH_MAX)
                width = SCAN_WIDTH_MAX;
        } else if (c == '*') {
            flags |= SCAN_SUPPRESS;
        } else if (c == 'h') {
            flags |= SCAN_SHORT;
            shorts++;
        } else if (c == 'l') {
            flags |= ++longs >= 2 ? SCAN_EXTENDED : SCAN_LONG;
        } else if (c == 'L' || c == 'q') {
            flags |= SCAN_EXTENDED;
        } else {
            break;
        }
    }
    char conv = **f;
    if (!conv || shorts > 1)  // "hh" would name a one-byte destination: refused
        return k->count;
    (*f)++;
    switch (conv) {
    case '%':
        if (scan_peek(k->s) != '%')
            return -1;
        scan_consume(k->s);
        return SCAN_GO_ON;
    case 'd':
    case 'i':
    case 'o':
    case 'x':
    case 'X':
    case 'f': return scan_number(k, conv, width, flags);
    case 's': return scan_string(k, width, flags);
    case 'c': return scan_chars(k, width, flags);
    case '[': return scan_set(k, f, width, flags);
    case 'n': scan_store_consumed(k, flags); return SCAN_GO_ON;
    default: return k->count;
    }
}

int stream_scanf(Stream *s, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    ScanCall k = {s, &ap, 0, scan_consumed(s)};
    const char *f = format;
    int result = SCAN_GO_ON;
    while (result == SCAN_GO_ON) {
        char fc = *f;
        if (!fc) {
            result = k.count;
        } else if (scan_is_space(static_cast<uint8_t>(fc))) {
            scan_skip_space(s);
            f++;
        } else if (fc != '%') {  // a literal: it must match, whatever the count
            if (scan_peek(s) != static_cast<uint8_t>(fc)) {
                result = -1;
            } else {
                scan_consume(s);
                f++;
            }
        } else {
            f++;
            result = scan_conversion(&k, &f);
        }
    }
    va_end(ap);
    return result;
}
