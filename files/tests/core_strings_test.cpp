// The string pool and the suffix swap.
#include "files/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
    for (const auto &c : cases) {
        char *got = str_replace_suffix(c.name, c.suffix, c.replacement);
        if (c.result)
            EXPECT_STREQ(got, c.result) << c.name;
        else
            EXPECT_EQ(got, nullptr) << c.name;
        free(got);
    }
}
