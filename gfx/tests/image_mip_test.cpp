// Mip chains: sizes, offsets and the box filter's values on small pictures.
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ImageMip, ChainSizesAndOffsets)
{
    static const struct { int w, h; size_t pixels; } cases[] = {
        { 1, 1, 1 },  { 0, 0, 1 },  { 2, 2, 5 },  { 3, 3, 10 },          // 9 + 1
        { 5, 3, 18 }, { 4, 1, 7 },  { 1, 4, 7 },  { 8, 8, 85 },          // 5x3 + 2x1 + 1
        { 7, 1, 11 }, { 256, 2, 512 + 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 },
    };
    for (const auto &c : cases) EXPECT_EQ(img_chain_pixels(c.w, c.h), c.pixels) << c.w << "x" << c.h;
    EXPECT_EQ(img_chain_level_offset(5, 3, 0), 0u);
    EXPECT_EQ(img_chain_level_offset(5, 3, 1), 15u);
    EXPECT_EQ(img_chain_level_offset(5, 3, 2), 17u);  // level 1 is 2x1
    EXPECT_EQ(img_chain_level_offset(8, 8, 3), 64u + 16 + 4);
}

// A 3x3 RGB picture: level 1 is the mean of the top-left 2x2 block; the last
// row and column are dropped.
TEST(ImageMip, OddSideDropsLastRowAndColumn)
{
    std::vector<uint8_t> px(10 * 3, 0);
    const uint8_t level0[9][3] = { { 10, 0, 1 },  { 20, 3, 1 },  { 99, 99, 99 }, { 30, 5, 1 }, { 41, 7, 2 },
                                   { 99, 99, 99 }, { 99, 99, 99 }, { 99, 99, 99 }, { 99, 99, 99 } };
    memcpy(px.data(), level0, sizeof level0);
    img_build_mips_rgb(px.data(), 3, 3);
    EXPECT_EQ(px[27], (10 + 20 + 30 + 41) / 4);
    EXPECT_EQ(px[28], (0 + 3 + 5 + 7) / 4);
    EXPECT_EQ(px[29], (1 + 1 + 1 + 2) / 4);
}

// Alpha weighting: transparent pixels lend no colour; the all-opaque and
// all-transparent blocks take the plain mean; max-alpha keeps the opaque one.
TEST(ImageMip, RgbaBlockRules)
{
    static const struct {
        uint8_t px[4][4];
        int option;
        uint8_t expect[4];
    } cases[] = {
        { { { 200, 100, 50, 255 }, { 9, 9, 9, 0 }, { 9, 9, 9, 0 }, { 9, 9, 9, 0 } }, 0, { 200, 100, 50, 63 } },
        { { { 200, 100, 50, 255 }, { 9, 9, 9, 0 }, { 9, 9, 9, 0 }, { 9, 9, 9, 0 } }, IMG_MIP_MAX_ALPHA,
          { 200, 100, 50, 255 } },
        { { { 100, 0, 0, 255 }, { 0, 100, 0, 255 }, { 0, 0, 100, 255 }, { 1, 2, 3, 255 } }, 0, { 25, 25, 25, 255 } },
        { { { 100, 0, 0, 0 }, { 0, 100, 0, 0 }, { 0, 0, 101, 0 }, { 3, 3, 3, 0 } }, 0, { 25, 25, 26, 0 } },
        // weights 100 and 50 of 150: (90*100 + 30*50) / 150 = 70
        { { { 90, 0, 0, 100 }, { 30, 0, 0, 50 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } }, 0, { 70, 0, 0, 37 } },
    };
    for (const auto &c : cases) {
        uint8_t px[5][4] = {};
        // 2x2 layout: rows (0, 1) and (2, 3)
        memcpy(px, c.px, sizeof c.px);
        img_mip_reduce(&px[0][0], 2, 2, 4, c.option);
        for (int ch = 0; ch < 4; ch++) EXPECT_EQ(px[4][ch], c.expect[ch]) << "channel " << ch;
    }
}

TEST(ImageMip, OnePixelHighRgbaUsesPairs)
{
    // 4x1: pairs (0,1) and (2,3); then 2x1 -> 1x1.
    uint8_t px[7][4] = { { 100, 0, 0, 255 }, { 0, 0, 0, 0 }, { 10, 20, 30, 255 }, { 30, 40, 50, 255 } };
    img_build_mips_rgba(&px[0][0], 4, 1);
    const uint8_t l1a[4] = { 100, 0, 0, 127 }, l1b[4] = { 20, 30, 40, 255 };
    EXPECT_EQ(0, memcmp(px[4], l1a, 4));
    EXPECT_EQ(0, memcmp(px[5], l1b, 4));
    // (100*127 + 20*255) / 382 = 46, (0 + 30*255)/382 = 20, (0 + 40*255)/382 = 26; alpha 382/2
    const uint8_t l2[4] = { 46, 20, 26, 191 };
    EXPECT_EQ(0, memcmp(px[6], l2, 4));

    uint8_t one[2][4] = { { 1, 2, 3, 4 }, { 7, 7, 7, 7 } };
    img_mip_reduce_1d(&one[0][0], 1, 0);  // a length below 2 gives nothing
    EXPECT_EQ(one[1][0], 7);
}

TEST(ImageMip, TallOneColumnGreyChain)
{
    uint8_t px[7] = { 10, 20, 30, 41, 0, 0, 0 };
    img_build_mips(px, 1, 4, 1, 0);
    EXPECT_EQ(px[4], 15);
    EXPECT_EQ(px[5], 35);
    EXPECT_EQ(px[6], 25);
}
