// The string pool and the suffix swap.
#include "files/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// These tests check that interning gives one lasting pointer per distinct text, that a suffix swap
// gives a new string or null, and that integer scanning reports a value, no number or a number out
// of range. Pool entries outlive the caller's buffer and stay in place as the pool grows, so equal
// texts can be compared by pointer. The swap's result belongs to the caller, while interned texts
// are not freed here.
TEST(StrPool, OneCopyPerDistinctText)
{
    char buffer[] = "config";
    const char *a = str_pool_intern(buffer);
    EXPECT_NE(a, buffer);
    buffer[0] = 'C';  // the pool kept its own copy
    EXPECT_STREQ(a, "config");
    const char *upper = str_pool_intern(buffer);
    EXPECT_NE(upper, a);  // case matters
    EXPECT_STREQ(upper, "Config");

    std::vector<const char *> many;
    for (int i = 0; i < 100; i++)  // past the first growth of the pool
        many.push_back(str_pool_intern(("name" + std::to_string(i)).c_str()));
    // These lookups come after the growth: had it moved the stored texts, the pointers taken
    // earlier would no longer match.
    EXPECT_EQ(str_pool_intern("config"), a);
    EXPECT_EQ(str_pool_intern("Config"), upper);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(str_pool_intern(("name" + std::to_string(i)).c_str()), many[i]);
    EXPECT_STREQ(str_pool_intern(""), "");
}

TEST(StrReplaceSuffix, Table)
{
    static const struct {
        const char *name, *suffix, *replacement, *result;  // result null: no match
    } cases[] = {
        {"tex.png", ".png", "_norm.png", "tex_norm.png"},
        {"bike/tex.png", ".png", "_spec.png", "bike/tex_spec.png"},
        {"a", ".png", "_norm.png", nullptr},
        {"tex.PNG", ".png", "_norm.png", nullptr},
        {"texpng", ".png", "_norm.png", nullptr},
        {".png", ".png", "x", "x"},
        {"a.png.png", ".png", "", "a.png"},
        {"tex.png", "", "_s", "tex.png_s"},
    };
    // The suffix must match exactly, case included, at the very end, and is taken off once:
    // "a.png.png" keeps its first ".png". An empty suffix matches every name, so the replacement
    // is simply appended.
    for (const auto &c : cases) {
        char *got = str_replace_suffix(c.name, c.suffix, c.replacement);
        if (c.result)
            EXPECT_STREQ(got, c.result) << c.name;
        else
            EXPECT_EQ(got, nullptr) << c.name;
        free(got);
    }
}

// "%d" syntax, with a number beyond int32 refused (sscanf would wrap
// 99999999999999999999 to -1 and 4294967298 to 2).
TEST(StrScanInt32, Table)
{
    static const struct {
        const char *text;
        int result;
        int32_t value;
        int consumed;
    } cases[] = {
        {"42", 1, 42, 2},
        {"  -7 rest", 1, -7, 4},
        {"+3x", 1, 3, 2},
        {"2147483647", 1, INT32_MAX, 10},
        {"-2147483648", 1, INT32_MIN, 11},
        {"2147483648", -1, 0, 10},
        {"-2147483649", -1, 0, 11},
        {"4294967298", -1, 0, 10},
        {"99999999999999999999", -1, 0, 20},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {"x1", 0, 0, 0},
    };
    for (const auto &c : cases) {
        int32_t v = 0;
        // Starting from null shows that the end is set on failure too: at the start of the text
        // when there is no number, past all the digits when it is out of range.
        const char *end = nullptr;
        EXPECT_EQ(str_scan_int32(c.text, &v, &end), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
}
