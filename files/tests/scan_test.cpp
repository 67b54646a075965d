// The stream scanner: the program's rules case by case, what stays pending
// after a scan, buffer bounds, and numbers that do not fit.
#include "files/tests/stream_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>

constexpr int32_t UNSET = 0x5A5A5A5A;

// The formats are data here, so the compiler does not check them.
static int scan3(Stream *s, const char *format, void *a, void *b, void *c)
{
    return stream_scanf(s, format, a, b, c);
}

TEST(Scan, Integers)
{
    static const struct {
        const char *input, *format;
        int result;
        int32_t v0, v1;  // UNSET: not stored
        int next;        // the byte left pending, -1 for the end
    } CASES[] = {
        {"  -12x", "%d", 1, -12, UNSET, 'x'},
        {"abc", "%d", 0, UNSET, UNSET, 'a'},
        {"", "%d", -1, UNSET, UNSET, -1},
        {"   ", "%d", -1, UNSET, UNSET, -1},
        {"7", "%d %d", 1, 7, UNSET, -1},
        {"3 -", "%d %d", 1, 3, UNSET, -1},
        {"0x1f", "%i", 1, 31, UNSET, -1},
        {"017", "%i", 1, 15, UNSET, -1},
        {"0", "%i", 1, 0, UNSET, -1},
        {"-0x10", "%i", 1, -16, UNSET, -1},
        {"ff", "%x", 1, 255, UNSET, -1},
        {"0x1A", "%x", 1, 0, UNSET, 'x'},
        {"778", "%o", 1, 63, UNSET, '8'},
        {"12345", "%3d%d", 2, 123, 45, -1},
        {"+5", "%1d", 0, UNSET, UNSET, '5'},  // the sign takes the whole width
        {"12 x", "%d %n", 1, 12, 3, 'x'},
        {"ct03 9 ", "ct03 %d ", 1, 9, UNSET, -1},
        {"ct04 9", "ct03 %d", -1, UNSET, UNSET, '4'},
        {"QM7", "QM%d", 1, 7, UNSET, -1},
        {"SOUNDTABLE 4", "SOUNDTABLE %d %d", 1, 4, UNSET, -1},
        {"5 7", "%d x%d", -1, 5, UNSET, '7'},  // a literal mismatch is -1 whatever the count
        {"%5", "%%%d", 1, 5, UNSET, -1},
        {"x", "%%", -1, UNSET, UNSET, 'x'},
        {"5 6", "%d %*d %d", 1, 5, UNSET, -1},
        {"5", "%d%y", 1, 5, UNSET, -1},  // an unknown conversion ends the scan
        // Out of range: a failed field, the digits consumed, nothing stored.
        {"2147483647", "%d", 1, INT_MAX, UNSET, -1},
        {"-2147483648", "%d", 1, INT_MIN, UNSET, -1},
        {"2147483648 1", "%d", 0, UNSET, UNSET, ' '},
        {"4294967297", "%d", 0, UNSET, UNSET, -1},
        {"-99999999999999999999999999", "%d", 0, UNSET, UNSET, -1},
        {"1 99999999999", "%d %d", 1, 1, UNSET, -1},
        {"ffffffff", "%x", 1, -1, UNSET, -1},
        {"100000000", "%x", 0, UNSET, UNSET, -1},
    };
    for (const auto &c : CASES) {
        Stream *s = fixture_text(c.input);
        ASSERT_TRUE(s);
        int32_t v[3] = {UNSET, UNSET, UNSET};
        EXPECT_EQ(scan3(s, c.format, &v[0], &v[1], &v[2]), c.result) << c.input << " / " << c.format;
        EXPECT_EQ(v[0], c.v0) << c.input << " / " << c.format;
        EXPECT_EQ(v[1], c.v1) << c.input << " / " << c.format;
        EXPECT_EQ(v[2], UNSET) << c.input << " / " << c.format;
        EXPECT_EQ(stream_getc(s), c.next) << c.input << " / " << c.format;
        stream_close(s);
    }
}

// Each destination is written whole, as the type the format names.
TEST(Scan, IntegerSizes)
{
    Stream *s = fixture_text("-32768 32768 7");
    int16_t a = 1, b = 1;
    EXPECT_EQ(stream_scanf(s, "%hd %hd", &a, &b), 1);
    EXPECT_EQ(a, -32768);
    EXPECT_EQ(b, 1);
    stream_close(s);

    s = fixture_text("-5 ffffffff 9 4294967296");
    long l = 0x7777777777777777L;
    long long ll = 0x7777777777777777LL;
    int32_t n = 0;
    EXPECT_EQ(stream_scanf(s, "%ld %llx%n", &l, &ll, &n), 2);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(ll, -1);  // 32 bits, as the plain conversion has
    EXPECT_EQ(n, 11);
    signed char c = 1;
    EXPECT_EQ(scan3(s, "%hhd", &c, nullptr, nullptr), 0);  // a one-byte destination: refused
    EXPECT_EQ(c, 1);
    EXPECT_EQ(stream_scanf(s, "%ld", &l), 1);
    EXPECT_EQ(stream_scanf(s, "%ld", &l), 0);  // beyond 32 bits
    EXPECT_EQ(l, 9);
    stream_close(s);
}

TEST(Scan, Floats)
{
    const float UNSET_F = -777.0f;
    static const std::string MANY_DIGITS(5000, '7');
    static const std::string TINY = "0." + std::string(4999, '0') + "1";
    static const struct {
        std::string input;
        const char *format;
        int result;
        float v0, v1;
        int next;
    } CASES[] = {
        {"1.5e2", "%f", 1, 150.0f, UNSET_F, -1},
        {".", "%f", 1, 0.0f, UNSET_F, -1},
        {"-.5", "%f", 1, -0.5f, UNSET_F, -1},
        {"e5", "%f", 0, UNSET_F, UNSET_F, -1},  // the exponent part stays consumed
        {"2.5E-1x", "%f", 1, 0.25f, UNSET_F, 'x'},
        {"3e", "%f", 1, 3.0f, UNSET_F, -1},
        {"1.2.3", "%f", 1, 1.2f, UNSET_F, '.'},
        {"[ 1 ]", " [ %f ]", 1, 1.0f, UNSET_F, -1},
        {"( 1 )", " [ %f ]", -1, UNSET_F, UNSET_F, '('},
        {"[ 1 2", " [ %f %f ]", -1, 1.0f, 2.0f, -1},  // the end before a literal
        {"12.5 x", "%f %f", 1, 12.5f, UNSET_F, 'x'},
        {"1e-50", "%f", 1, 0.0f, UNSET_F, -1},  // underflow is zero, not a failure
        {"0e99999999999", "%f", 1, 0.0f, UNSET_F, -1},
        {TINY, "%f", 1, 0.0f, UNSET_F, -1},
        // Not finite as a float: a failed field, never infinity or NaN.
        {"1e39", "%f", 0, UNSET_F, UNSET_F, -1},
        {"-1e39", "%f", 0, UNSET_F, UNSET_F, -1},
        {"1e99999999999", "%f", 0, UNSET_F, UNSET_F, -1},
        {MANY_DIGITS, "%f", 0, UNSET_F, UNSET_F, -1},
        {MANY_DIGITS + "e-4990", "%f", 0, UNSET_F, UNSET_F, -1},
        {"5 1e40 6", "%f %f %f", 1, 5.0f, UNSET_F, ' '},
    };
    for (const auto &c : CASES) {
        Stream *s = fixture_text(c.input);
        ASSERT_TRUE(s);
        float v[3] = {UNSET_F, UNSET_F, UNSET_F};
        std::string what = c.input.substr(0, 40) + " / " + c.format;
        EXPECT_EQ(scan3(s, c.format, &v[0], &v[1], &v[2]), c.result) << what;
        EXPECT_EQ(v[0], c.v0) << what;
        EXPECT_EQ(v[1], c.v1) << what;
        EXPECT_EQ(v[2], UNSET_F) << what;
        EXPECT_EQ(stream_getc(s), c.next) << what;
        stream_close(s);
    }
}

TEST(Scan, FloatSizes)
{
    Stream *s = fixture_text("0.1 0.1 1e300 1e4000");
    double d = 0, big = 0;
    long double e = 0, huge = 0;
    EXPECT_EQ(scan3(s, "%lf %Lf %lf", &d, &e, &big), 3);
    EXPECT_DOUBLE_EQ(d, 0.1);
    EXPECT_NEAR(static_cast<double>(e), 0.1, 1e-18);
    EXPECT_DOUBLE_EQ(big, 1e300);
    EXPECT_EQ(stream_scanf(s, "%Lf", &huge), 1);  // beyond double, not beyond extended
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GT(huge, 1e3999L);
    stream_close(s);
}

// The scaling by the table of powers of ten lands within one unit in the
// last place of the correctly rounded float (a wrong power would not).
TEST(Scan, FloatsAgreeWithStrtof)
{
    std::mt19937 rng(12345);
    std::string text;
    std::vector<std::string> words;
    for (int i = 0; i < 10000; i++) {
        char w[64];
        int digits = 1 + static_cast<int>(rng() % 9);
        int point = static_cast<int>(rng() % (digits + 1));
        std::string mant;
        for (int d = 0; d < digits; d++)
            mant += static_cast<char>('0' + rng() % 10);
        mant.insert(static_cast<size_t>(point), ".");
        int exp = static_cast<int>(rng() % 77) - 38;
        snprintf(w, sizeof w, "%s%se%d", rng() % 2 ? "-" : "", mant.c_str(), exp);
        words.push_back(w);
        text += w;
        text += '\n';
    }
    Stream *s = fixture_text(text);
    ASSERT_TRUE(s);
    for (const std::string &w : words) {
        float got = 0;
        int r = stream_scanf(s, "%f", &got);
        float want = strtof(w.c_str(), nullptr);
        if (std::isinf(want)) {  // too large for a float: a failed field
            EXPECT_EQ(r, 0) << w;
            continue;
        }
        ASSERT_EQ(r, 1) << w;
        if (!std::isnormal(want))
            continue;  // denormals keep fewer bits; zero is checked elsewhere
        EXPECT_LE(std::fabs(got - want), std::fabs(std::nextafter(want, 0.0f) - want)) << w;
    }
    stream_close(s);
}

TEST(Scan, TextConversions)
{
    static const std::string LONG_WORD(2000, 'w');
    static const struct {
        std::string input;
        const char *format;
        int result;
        const char *stored;  // null: nothing stored
        int next;
    } CASES[] = {
        {"  word rest", "%80s", 1, "word", ' '},
        {"abcd", "%2s", 1, "ab", 'c'},
        {"   ", "%5s", -1, nullptr, -1},
        {"x y\nz", "%10[^\n]", 1, "x y", '\n'},
        {"]a]b", "%5[]a]", 1, "]a]", 'b'},
        {"a-a-b", "%5[a-]", 1, "a-a-", 'b'},
        {"abcd", "%5[a-c]", 1, "abc", 'd'},
        {"zzz", "%5[a-c]", 0, "", 'z'},  // no match: an empty text, not counted
        {"^x", "%5[^^]", 0, "", '^'},
        {"abc", "%5[abc", 0, nullptr, 'a'},  // the format ends inside the set
        {" \"hello world\"", " \"%15[^\"]\"", 1, "hello world", -1},
        {"# a comment\nnext", " %1[#]%*[^\n]", 1, "#", '\n'},
        // No width: refused, nothing stored or consumed.
        {"word", "%s", 0, nullptr, 'w'},
        {"word", "%[a-z]", 0, nullptr, 'w'},
        {"word", "%*s", 0, nullptr, -1},  // suppressed: skipped, not counted
    };
    for (const auto &c : CASES) {
        Stream *s = fixture_text(c.input);
        ASSERT_TRUE(s);
        char buf[32];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(scan3(s, c.format, buf, nullptr, nullptr), c.result) << c.input << " / " << c.format;
        if (c.stored)
            EXPECT_STREQ(buf, c.stored) << c.input << " / " << c.format;
        else
            EXPECT_EQ(buf[0], '#') << c.input << " / " << c.format;
        EXPECT_EQ(stream_getc(s), c.next) << c.input << " / " << c.format;
        stream_close(s);
    }
}

// The width bounds the destination exactly: width bytes and a terminator.
TEST(Scan, WidthBoundsTheBuffer)
{
    const std::string word(2000, 'w');
    Stream *s = fixture_text(word + " 5");
    std::vector<char> buf(1100, '#');
    int32_t n = 0;
    EXPECT_EQ(stream_scanf(s, "%1023s", buf.data()), 1);
    EXPECT_EQ(strlen(buf.data()), 1023u);
    EXPECT_EQ(buf[1024], '#');
    EXPECT_EQ(stream_getc(s), 'w');  // the rest of the word is pending
    EXPECT_EQ(stream_scanf(s, "%*s %d", &n), 1);
    EXPECT_EQ(n, 5);
    stream_close(s);

    s = fixture_text("ab cd");
    char three[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(stream_scanf(s, "%3c", three), 1);
    EXPECT_EQ(std::string(three, 4), "ab #");  // blanks included, no terminator
    char one = 0;
    EXPECT_EQ(stream_scanf(s, "%c", &one), 1);
    EXPECT_EQ(one, 'c');
    EXPECT_EQ(stream_scanf(s, "%3c", three), -1);  // the input ends before all three
    stream_close(s);
}

// The program's track-file line, and a scan over a gzip stream, where the
// pending byte sits in front of the inflate window.
TEST(Scan, TrackLineOverGzip)
{
    std::string line = "[ 1.5 -2 3e1 ] 0.25 model.qm tex.png null\n";
    std::string text;
    for (int i = 0; i < 300; i++)
        text += line;
    std::string path = fixture_path("track");
    gzFile gz = gzopen((path + ".gz").c_str(), "wb");
    ASSERT_TRUE(gz);
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    gzclose(gz);
    Stream *s = stream_open(path.c_str(), "rb");
    ASSERT_TRUE(s);
    int rows = 0;
    float p[3], r;
    char a[1024], b[1024], c[1024];
    while (stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &p[0], &p[1], &p[2], &r, a, b, c) == 7) {
        ASSERT_EQ(p[0], 1.5f);
        ASSERT_EQ(p[2], 30.0f);
        ASSERT_STREQ(c, "null");
        rows++;
    }
    EXPECT_EQ(rows, 300);
    EXPECT_FALSE(stream_error(s));
    stream_close(s);
}
