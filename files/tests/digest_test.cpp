// RIPEMD-160 and MT19937 against their published test values.
#include "files/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

static std::string digest_hex(const std::string &message)
{
    uint8_t d[20];
    char hex[41];
    rmd160_digest(message.data(), message.size(), d);
    rmd160_hex(d, hex);
    return hex;
}

static const struct {
    std::string message;
    const char *digest;
} RMD_VECTORS[] = {
    {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
};

TEST(Rmd160, PublishedVectors)
{
    for (const auto &v : RMD_VECTORS)
        EXPECT_EQ(digest_hex(v.message), v.digest) << "length " << v.message.size();
}

// Pieces of random sizes (zero-length ones, ones crossing 64-byte blocks)
// give the digest of the whole; a negative count adds nothing.
TEST(Rmd160, PiecesGiveTheSameDigest)
{
    std::mt19937 rng(7);
    for (const auto &v : RMD_VECTORS) {
        Rmd160Context ctx;
        rmd160_init(&ctx);
        size_t at = 0;
        while (at < v.message.size()) {
            size_t piece = rng() % 150;
            if (piece > v.message.size() - at)
                piece = v.message.size() - at;
            rmd160_update(&ctx, v.message.data() + at, int32_t(piece));
            rmd160_update(&ctx, "x", -1);
            at += piece;
        }
        rmd160_final(&ctx);
        EXPECT_TRUE(rmd160_hex_equals(v.digest, ctx.digest)) << "length " << v.message.size();
    }
}

TEST(Rmd160, HexEquals)
{
    uint8_t d[20];
    rmd160_digest("abc", 3, d);
    EXPECT_EQ(rmd160_hex_equals("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", d), 1);
    EXPECT_EQ(rmd160_hex_equals("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", d), 1);
    EXPECT_EQ(rmd160_hex_equals("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc\n", d), 1);  // only 40 digits count
    EXPECT_EQ(rmd160_hex_equals("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", d), 0);   // last nibble
    EXPECT_EQ(rmd160_hex_equals("9eb208f7e05d987a9b044a8e98c6b087f15a0bfc", d), 0);   // first nibble
    EXPECT_EQ(rmd160_hex_equals("8eb208f7e05d987a9b044a8e98c6b087f15a0bf", d), 0);    // 39 digits
    EXPECT_EQ(rmd160_hex_equals("8eb208f7e05d987a9b044a8e98c6b087f15a0bf ", d), 0);   // not a digit
    EXPECT_EQ(rmd160_hex_equals("", d), 0);
    EXPECT_EQ(rmd160_hex_equals(nullptr, d), 0);
}

TEST(Mt19937, PublishedOutputs)
{
    mt_seed(5489);
    EXPECT_EQ(mt_next(), 3499211612u);
    for (int i = 2; i < 10000; i++)
        mt_next();
    EXPECT_EQ(mt_next(), 4123659995u);  // the 10000th
}

// std::mt19937 is the same published generator; several cycles of 624
// cover the wrap of the index.
TEST(Mt19937, MatchesTheStandardGenerator)
{
    for (uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu}) {
        std::mt19937 reference(seed);
        mt_seed(seed);
        for (int i = 0; i < 2000; i++)
            ASSERT_EQ(mt_next(), reference()) << "seed " << seed << " output " << i;
    }
}

TEST(Mt19937, UnseededGivesZero)
{
    EXPECT_EQ(mt_next(), 0u);
    EXPECT_EQ(mt_next(), 0u);
    EXPECT_EQ(mt_next(), 0u);
}

// Draws span the whole 15-bit range and no more (a threshold such as
// "below 100 x 327" then passes 68 of every 32768), and a seed repeats its
// sequence without touching the physics generator.
TEST(Rand15, SpansFifteenBitsAndRepeatsItsSeed)
{
    mt_seed(5489);
    rand15_seed(7);
    int32_t low = RAND15_MAX, high = 0, passed = 0;
    std::vector<int32_t> first;
    const int draws = 32768 * 16;
    for (int i = 0; i < draws; i++) {
        const int32_t v = rand15_next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RAND15_MAX);
        low = std::min(low, v), high = std::max(high, v);
        passed += v >= 100 * 327;
        if (i < 64)
            first.push_back(v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, RAND15_MAX);
    EXPECT_NEAR(passed, 68 * 16, 68 * 4);
    rand15_seed(7);
    for (int32_t v : first)
        ASSERT_EQ(rand15_next(), v);
    EXPECT_EQ(mt_next(), 3499211612u);  // the physics' sequence is untouched
}
