// PNG: our writers read back exactly; libpng-made fixtures of other colour
// types come out as the readers promise; info text, side files and custom
// mip levels.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/tests/image_fixtures.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Each test makes a picture in memory, writes it with one of our writers or as a fixture, reads it
// back through a gfx reader and compares the bytes with values worked out beforehand. Colour
// pictures are mostly read through a small owner that calls the reader in its constructor and
// frees the pixels and info text in its destructor, so a failed assertion leaks neither. The
// 16-bit grey and RGBA readers are called directly, and there the test frees the buffer itself.
// Side files must be on disk before the read, and log marks must be taken before it, because
// reading is what picks up the one and writes to the other.
struct RgbRead {
    uint8_t *px = nullptr;
    int32_t w = 0, h = 0, ch = 0;
    char *info = nullptr;
    int ok = 0;
    explicit RgbRead(const std::string &path) { ok = img_read_png(path.c_str(), &px, &w, &h, &ch, &info); }
    ~RgbRead()
    {
        free(px);
        free(info);
    }
};

TEST(ImagePng, Gray16RoundTripIsExact)
{
    static const struct { int w, h; } sizes[] = { { 1, 1 }, { 3, 2 }, { 17, 9 } };
    for (const auto &sz : sizes) {
        // Two noise bytes for each sample, so the copy below fills the samples exactly: 17 x 9
        // takes 306 bytes for 153 samples.
        std::vector<uint8_t> noise = fixture_noise(size_t(sz.w) * sz.h * 2, uint32_t(sz.w));
        std::vector<uint16_t> samples(size_t(sz.w) * sz.h);
        memcpy(samples.data(), noise.data(), noise.size());
        // Both ends of the range are forced in, as noise may miss them. In the 1x1 picture first
        // and last are the same sample, so 65535 overwrites the 0 and only the maximum is tested
        // there.
        samples[0] = 0;
        samples.back() = 65535;
        const std::string path = fixture_path("terrain.png");
        ASSERT_TRUE(img_write_png_gray16(path.c_str(), samples.data(), sz.w, sz.h));
        uint16_t *back = nullptr;
        int32_t w, h;
        ASSERT_TRUE(img_read_png_gray16(path.c_str(), &back, &w, &h));
        EXPECT_EQ(w, sz.w);
        EXPECT_EQ(h, sz.h);
        EXPECT_EQ(0, memcmp(back, samples.data(), samples.size() * 2));
        free(back);
    }
}

TEST(ImagePng, Gray16StreamWriterIntoReplaceStream)
{
    // Each value changes if its two bytes are swapped (1 would come back as 256, 4097 as 272), so
    // a byte order mistake cannot pass.
    const uint16_t samples[4] = { 1, 256, 4097, 65534 };
    const std::string path = fixture_path("replaced.png");
    Stream *s = stream_open_replace(path.c_str());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(img_write_png_gray16_stream(s, samples, 2, 2));
    // The commit has to come before the read below, which opens the file by its final name.
    ASSERT_TRUE(stream_commit_replace(s));
    uint16_t *back = nullptr;
    int32_t w, h;
    ASSERT_TRUE(img_read_png_gray16(path.c_str(), &back, &w, &h));
    EXPECT_EQ(0, memcmp(back, samples, sizeof samples));
    free(back);
}

// 8-bit grey widens to v x 257; colour pictures (also a palette with
// transparency) come out as one grey sample per pixel.
TEST(ImagePng, Gray16ReaderWidensAndConverts)
{
    PngFixture grey;
    grey.width = 3;
    grey.height = 1;
    grey.colour = PNG_COLOR_TYPE_GRAY;
    grey.rows = { 0, 1, 200 };
    ASSERT_TRUE(fixture_write_png(fixture_path("g8.png"), grey));
    uint16_t *back = nullptr;
    int32_t w, h;
    ASSERT_TRUE(img_read_png_gray16(fixture_path("g8.png").c_str(), &back, &w, &h));
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 257);
    // The factor 257 takes 255 to exactly 65535; here 200 becomes 51400, which still fits 16 bits.
    EXPECT_EQ(back[2], 200 * 257);
    free(back);

    PngFixture pal;
    pal.width = 2;
    pal.height = 2;
    pal.colour = PNG_COLOR_TYPE_PALETTE;
    pal.palette = { 255, 255, 255, 0, 0, 0 };
    // Entry 0 is white and fully transparent, entry 1 black and opaque. The white pixels are
    // expected back as 65535, so transparency is dropped and not blended onto black, which would
    // give 0.
    pal.palette_alpha = { 0, 255 };
    pal.rows = { 0, 1, 1, 0 };
    ASSERT_TRUE(fixture_write_png(fixture_path("pal.png"), pal));
    ASSERT_TRUE(img_read_png_gray16(fixture_path("pal.png").c_str(), &back, &w, &h));
    ASSERT_EQ(w, 2);
    EXPECT_EQ(back[0], 65535);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 0);
    EXPECT_EQ(back[3], 65535);
    free(back);
}

// The screenshot writer takes rows bottom first: the file's top row is the
// buffer's last.
TEST(ImagePng, RgbWriterFlipsRows)
{
    // Buffer row 0 (1 to 6) is the bottom of the picture and row 1 (70 to 120) the top, so a
    // top-first reader returns the two rows exchanged, with the pixels inside a row in their old
    // order.
    const uint8_t px[2 * 2 * 3] = { 1, 2, 3, 4, 5, 6, 70, 80, 90, 100, 110, 120 };
    ASSERT_TRUE(img_write_png_rgb(fixture_path("shot.png").c_str(), px, 2, 2));
    RgbRead r(fixture_path("shot.png"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ch, 3);
    EXPECT_EQ(r.info, nullptr);
    const uint8_t top_first[12] = { 70, 80, 90, 100, 110, 120, 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(0, memcmp(r.px, top_first, 12));
}

TEST(ImagePng, ColourTypesBecomeRgbOrRgba)
{
    struct Case {
        const char *what;
        int colour, depth, interlace;
        std::vector<uint8_t> rows, palette, alpha;
        int channels;
        std::vector<uint8_t> expect;  // level 0
    };
    // Each picture is 2x1. In the 4-bit case the single byte 0xF1 holds both pixels, 15 and 1, and
    // a step of 17 spreads them to 255 and 17. The 16-bit samples are high byte first and only
    // that byte is kept, so 250, 1 gives 250. The palette case gives an alpha for entry 0 alone;
    // entry 1 has none and must come out opaque.
    const std::vector<Case> cases = {
        { "rgba", PNG_COLOR_TYPE_RGBA, 8, 0, { 1, 2, 3, 4, 5, 6, 7, 8 }, {}, {}, 4, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 0, { 0xF1 }, {}, {}, 3, { 255, 255, 255, 17, 17, 17 } },
        { "grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0, { 9, 100, 50, 255 }, {}, {}, 4,
          { 9, 9, 9, 100, 50, 50, 50, 255 } },
        { "rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, 0, { 1, 0, 2, 0, 3, 0, 250, 1, 251, 2, 252, 3 }, {}, {}, 3,
          { 1, 2, 3, 250, 251, 252 } },
        { "palette+tRNS", PNG_COLOR_TYPE_PALETTE, 8, 0, { 0, 1 }, { 10, 20, 30, 40, 50, 60 }, { 128 }, 4,
          { 10, 20, 30, 128, 40, 50, 60, 255 } },
        { "interlaced rgb", PNG_COLOR_TYPE_RGB, 8, 1, { 1, 2, 3, 4, 5, 6 }, {}, {}, 3, { 1, 2, 3, 4, 5, 6 } },
    };
    for (const Case &c : cases) {
        PngFixture f;
        f.width = 2;
        f.height = 1;
        f.colour = c.colour;
        f.depth = c.depth;
        f.interlace = c.interlace;
        f.rows = c.rows;
        f.palette = c.palette;
        f.palette_alpha = c.alpha;
        ASSERT_TRUE(fixture_write_png(fixture_path("c.png"), f)) << c.what;
        RgbRead r(fixture_path("c.png"));
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.ch, c.channels) << c.what;
        ASSERT_EQ(r.w, 2);
        ASSERT_EQ(r.h, 1);
        // Only the 6 or 8 bytes of level 0 are compared; the smaller level behind them is left to
        // other tests.
        EXPECT_EQ(0, memcmp(r.px, c.expect.data(), c.expect.size())) << c.what;
    }
}

// Text chunks then the side file make the info text; "[mip_max_alpha]" in
// it switches the alpha filter.
TEST(ImagePng, InfoTextFromChunksAndSideFile)
{
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colour = PNG_COLOR_TYPE_RGBA;
    // One opaque red pixel and three transparent black ones. The two alpha filters then differ
    // clearly at the 1x1 level: the maximum is 255, the mean 255 / 4 = 63 rounded down.
    f.rows = { 200, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    f.texts = { { "Comment", "[mip_max_alpha]" }, { "Flags", "[x]" } };
    const std::string path = fixture_path("tex.png");
    ASSERT_TRUE(fixture_write_png(path, f));
    ASSERT_TRUE(rvtest_write_file(path + ".info", "[compress]\n"));
    {
        RgbRead r(path);
        ASSERT_TRUE(r.ok);
        ASSERT_NE(r.info, nullptr);
        // The chunk texts are joined in file order with nothing between them, their keywords are
        // left out, and the side file's text follows with its newline kept.
        EXPECT_STREQ(r.info, "[mip_max_alpha][x][compress]\n");
        // Level 0 takes 4 pixels of 4 bytes, so the 1x1 level starts at byte 16. Red stays 200
        // where a plain mean would give 50: the transparent pixels do not darken the colour.
        EXPECT_EQ(r.px[16 + 0], 200);
        EXPECT_EQ(r.px[16 + 3], 255);  // maximum, not 63
    }
    // Without the key the mean is used; without chunks or side file the info is null.
    f.texts.clear();
    // A new name is needed, since the side file written for the first picture still lies beside it
    // and would be read again.
    ASSERT_TRUE(fixture_write_png(fixture_path("plain.png"), f));
    RgbRead r(fixture_path("plain.png"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info, nullptr);
    EXPECT_EQ(r.px[16 + 3], 63);
}

// A side file is read up to a fixed limit, with a warning: a small ".info.gz"
// that inflates to many megabytes must not make a tiny picture cost them.
TEST(ImagePng, LongSideFileIsCutWithAWarning)
{
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colour = PNG_COLOR_TYPE_RGB;
    f.rows = std::vector<uint8_t>(12, 7);
    const std::string path = fixture_path("bomb.png");
    ASSERT_TRUE(fixture_write_png(path, f));
    // The key comes first so that it survives the cut; 16 MiB of spaces follow, far over the limit
    // but tiny once compressed.
    const std::string text = "[compress]" + std::string(size_t(16) << 20, ' ');
    z_stream z = {};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case, which lets one deflate call with Z_FINISH complete the stream; the
    // string is cut to the real length afterwards.
    std::string gz(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(gz.data());
    z.avail_out = uInt(gz.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gz.resize(z.total_out);
    deflateEnd(&z);
    ASSERT_TRUE(rvtest_write_file(path + ".info.gz", gz));
    const int before = g_msg_head;
    RgbRead r(path);
    ASSERT_TRUE(r.ok);
    ASSERT_NE(r.info, nullptr);
    EXPECT_EQ(strncmp(r.info, "[compress]", 10), 0);
    EXPECT_LE(strlen(r.info), size_t(65536));
    EXPECT_NE(g_msg_head, before);
    // The head is the slot for the next message, so the newest one is just before it. Adding
    // MSG_LOG_LINES before the modulo keeps the index from going negative when the head is 0. The
    // warning names the side file without its ".gz".
    EXPECT_NE(strstr(g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES], "bomb.png.info' is longer than"),
              nullptr);
}

// 8x12 with "[mip_custom]": level 0 is the top 8x8, levels 4x4, 2x2 and 1x1
// come from (0, 8), (4, 8) and (4, 10).
TEST(ImagePng, CustomMipLevels)
{
    PngFixture f;
    f.width = 8;
    f.height = 12;
    f.colour = PNG_COLOR_TYPE_RGB;
    f.rows.resize(8 * 12 * 3);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++) {
            // Each pixel stores its own position, so any pixel read back tells where in the source
            // it was taken from.
            uint8_t *p = &f.rows[(y * 8 + x) * 3];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
        }
    f.texts = { { "Comment", "[mip_custom]" } };
    ASSERT_TRUE(fixture_write_png(fixture_path("custom.png"), f));
    RgbRead r(fixture_path("custom.png"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.w, 8);
    ASSERT_EQ(r.h, 8);
    auto at = [&](int level, int x, int y) {
        int lw = 8 >> level;
        // Level offsets count pixels, hence the factor 3 for the whole sum. Rows get shorter with
        // the level: (3, 3) in the 4-wide level 1 is pixel 15 of that level.
        const uint8_t *p = r.px + (img_chain_level_offset(8, 8, level) + size_t(y * lw + x)) * 3;
        return std::pair<int, int>(p[0], p[1]);
    };
    EXPECT_EQ(at(0, 5, 7), std::make_pair(5, 7));
    // Had the level been filtered from level 0, this pixel would be near (0, 0); row 8 shows that
    // it was copied from the strip below. Likewise (3, 3) comes from (0 + 3, 8 + 3).
    EXPECT_EQ(at(1, 0, 0), std::make_pair(0, 8));
    EXPECT_EQ(at(1, 3, 3), std::make_pair(3, 11));
    EXPECT_EQ(at(2, 0, 0), std::make_pair(4, 8));
    EXPECT_EQ(at(2, 1, 1), std::make_pair(5, 9));
    EXPECT_EQ(at(3, 0, 0), std::make_pair(4, 10));
}

// Custom levels that cannot be placed: a height not a multiple of 3, or a
// layout that leaves the picture (1 by 30). A warning names the file and the
// picture comes back at full height with an ordinary chain.
TEST(ImagePng, CustomMipRefusedKeepsWholePicture)
{
    // 13 fails the test for a multiple of 3. 30 passes it, so the second picture gets as far as
    // the layout check.
    static const struct { int w, h; const char *warning; } cases[] = {
        { 8, 13, "Warning: Invalid height for custom MIP map in '" },
        { 1, 30, "Warning: Invalid custom MIP map layout in '" },
    };
    for (const auto &c : cases) {
        PngFixture f;
        f.width = c.w;
        f.height = c.h;
        f.colour = PNG_COLOR_TYPE_RGB;
        f.rows = fixture_noise(size_t(c.w) * c.h * 3, 3);
        f.texts = { { "Comment", "[mip_custom]" } };
        const std::string path = fixture_path("bad-custom.png");
        ASSERT_TRUE(fixture_write_png(path, f));
        size_t mark = fixture_log_mark();
        RgbRead r(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.w, c.w);
        EXPECT_EQ(r.h, c.h);
        // The reference chain is built from the fixture's own pixels by the ordinary mip builder,
        // so the comparison covers every level as well as level 0.
        std::vector<uint8_t> chain(img_chain_pixels(c.w, c.h) * 3);
        memcpy(chain.data(), f.rows.data(), f.rows.size());
        img_build_mips_rgb(chain.data(), c.w, c.h);
        EXPECT_EQ(0, memcmp(r.px, chain.data(), chain.size()));
        EXPECT_NE(fixture_log_since(mark).find(std::string(c.warning) + path + "'"), std::string::npos);
        // The log search above accepts the text anywhere; this also requires the warning to be the
        // newest message and to start its line.
        const char *last = g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES];
        EXPECT_EQ(0, strncmp(last, c.warning, strlen(c.warning)));
    }
}

TEST(ImagePng, LoadRgbaExpandsRgbChain)
{
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colour = PNG_COLOR_TYPE_RGB;
    f.rows = { 10, 20, 30, 50, 60, 70 };
    ASSERT_TRUE(fixture_write_png(fixture_path("font.png"), f));
    uint8_t *px = nullptr;
    int32_t w, h;
    ASSERT_TRUE(img_load_rgba(fixture_path("font.png").c_str(), &px, &w, &h));
    // Two RGBA pixels, then the 1x1 level: the means of 10 and 50, 20 and 60, 30 and 70, with
    // alpha 255 at both levels.
    const uint8_t expect[12] = { 10, 20, 30, 255, 50, 60, 70, 255, 30, 40, 50, 255 };
    EXPECT_EQ(0, memcmp(px, expect, 12));
    free(px);
}
