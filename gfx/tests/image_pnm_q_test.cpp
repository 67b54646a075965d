// PPM, PGM and Q6/Q7: files made by the test read back exactly, with the
// scaling, channel and dispatch rules of each reader.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/tests/image_fixtures.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Opens path, runs read on the stream and closes it.
template <typename F> static int with_stream(const std::string &path, F read)
{
    // A file that does not open gives -1, which counts as true in a plain truth test, so callers
    // compare the result with 1. The reader runs before this returns, so lambdas may capture the
    // caller's locals by reference, and the pixels they receive are used after the stream is
    // closed.
    Stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return -1;
    int ok = read(s);
    stream_close(s);
    return ok;
}

// Comments stand in three places a reader must skip them: after the magic, behind the width on the
// same line, and before the maximum. Exactly one newline ends the header, because in a raw file
// the very next byte is already a sample, even if it looks like a space or a '#'.
static std::string pnm_header(const char *magic, int w, int h, int max)
{
    return std::string(magic) + "\n# a comment\n" + std::to_string(w) + " # after the width\n" + std::to_string(h) +
           "\n# another\n" + std::to_string(max) + "\n";
}

TEST(ImagePnm, RawAndTextPpmReadBackWithChain)
{
    static const struct { int w, h; } sizes[] = { { 1, 1 }, { 2, 3 }, { 5, 4 }, { 7, 1 } };
    for (const auto &sz : sizes) {
        std::vector<uint8_t> px = fixture_noise(size_t(sz.w) * sz.h * 3, uint32_t(sz.w * 31 + sz.h));
        std::string raw = "P6\n# a comment\n" + std::to_string(sz.w) + " " + std::to_string(sz.h) + "\n255\n" +
                          std::string(px.begin(), px.end());
        std::string text = "P3\n" + std::to_string(sz.w) + "\n" + std::to_string(sz.h) + "\n255\n";
        // Samples 3, 10, 17 and so on have a comment line before them, some in the middle of a
        // pixel, so the text reader has to skip comments between samples and not just in the
        // header.
        for (size_t i = 0; i < px.size(); i++) text += (i % 7 == 3 ? "\n# c\n" : " ") + std::to_string(px[i]);
        // Both forms hold the same samples and go through the same call, so the magic alone
        // decides how the file is read.
        for (const std::string &file : { raw, text }) {
            ASSERT_TRUE(rvtest_write_file(fixture_path("a.ppm"), file));
            uint8_t *out = nullptr;
            int32_t w = 0, h = 0;
            ASSERT_EQ(1, with_stream(fixture_path("a.ppm"), [&](Stream *s) { return img_read_rgb(s, &out, &w, &h); }));
            EXPECT_EQ(w, sz.w);
            EXPECT_EQ(h, sz.h);
            EXPECT_EQ(0, memcmp(out, px.data(), px.size())) << sz.w << "x" << sz.h;
            // The chain follows level 0: its last pixel is the 1x1 level.
            std::vector<uint8_t> chain(img_chain_pixels(w, h) * 3);
            memcpy(chain.data(), px.data(), px.size());
            img_build_mips_rgb(chain.data(), w, h);
            EXPECT_EQ(0, memcmp(out, chain.data(), chain.size()));
            free(out);
        }
    }
}

TEST(ImagePnm, SmallMaximumScalesSamples)
{
    // Maximum 15: 15 -> 255, 7 -> 119, 0 -> 0; a sample above the maximum counts as the maximum.
    std::string raw = pnm_header("P6", 2, 1, 15) + std::string("\x0f\x07\x00\x0f\x0f\xc8", 6);
    ASSERT_TRUE(rvtest_write_file(fixture_path("m.ppm"), raw));
    uint8_t *out = nullptr;
    int32_t w, h;
    ASSERT_EQ(1, with_stream(fixture_path("m.ppm"), [&](Stream *s) { return img_read_rgb(s, &out, &w, &h); }));
    const uint8_t expect[6] = { 255, 119, 0, 255, 255, 255 };
    EXPECT_EQ(0, memcmp(out, expect, 6));
    free(out);
}

TEST(ImagePnm, PgmRawAndTextGiveLevelZeroOnly)
{
    std::vector<uint8_t> px = fixture_noise(5 * 3, 7);
    std::string raw = pnm_header("P5", 5, 3, 255) + std::string(px.begin(), px.end());
    std::string text = pnm_header("P2", 5, 3, 255);
    for (uint8_t v : px) text += " " + std::to_string(v);
    for (const std::string &file : { raw, text }) {
        ASSERT_TRUE(rvtest_write_file(fixture_path("s.pgm"), file));
        uint8_t *out = nullptr;
        int32_t w, h;
        ASSERT_EQ(1, with_stream(fixture_path("s.pgm"), [&](Stream *s) { return img_read_pgm(s, &out, &w, &h); }));
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        // One byte per pixel and no chain: the 15 bytes compared are the whole 5x3 level.
        EXPECT_EQ(0, memcmp(out, px.data(), px.size()));
        free(out);
    }
    // Maximum 100 on a text file: 50 -> 127.
    ASSERT_TRUE(rvtest_write_file(fixture_path("t.pgm"), "P2 1 1 100 50"));
    uint8_t *out = nullptr;
    int32_t w, h;
    ASSERT_EQ(1, with_stream(fixture_path("t.pgm"), [&](Stream *s) { return img_read_pgm(s, &out, &w, &h); }));
    // 50 * 255 / 100 is 127.5, so the scaling rounds down.
    EXPECT_EQ(out[0], 127);
    free(out);
}

TEST(ImageQ, RoundTripIntoEitherChannelCount)
{
    static const struct { int w, h; } sizes[] = { { 1, 1 }, { 2, 3 }, { 5, 4 }, { 7, 1 }, { 1, 6 } };
    for (const auto &sz : sizes) {
        const size_t n = size_t(sz.w) * sz.h;
        std::vector<uint8_t> rgba = fixture_noise(n * 4, uint32_t(sz.w + 100 * sz.h));
        std::vector<uint8_t> rgb(n * 3);
        // The 3-channel source is the 4-channel one without its alpha, so one set of pixels serves
        // as the expected colour for all four pairs of stored and requested channels.
        for (size_t i = 0; i < n; i++) memcpy(&rgb[i * 3], &rgba[i * 4], 3);
        for (int stored : { 3, 4 }) {
            const std::vector<uint8_t> &src = stored == 3 ? rgb : rgba;
            ASSERT_TRUE(rvtest_write_file(fixture_path("p.q"), fixture_q(sz.w, sz.h, src.data(), stored)));
            for (int channels : { 3, 4 }) {
                uint8_t *out = nullptr;
                int32_t w, h;
                ASSERT_EQ(1, with_stream(fixture_path("p.q"), [&](Stream *s) {
                              char magic[16];
                              // img_read_q is handed the magic and goes on from the stream
                              // position behind it, so the word has to be read first. The 15
                              // leaves room for the terminator in the 16-byte buffer.
                              return stream_scanf(s, "%15s", magic) == 1 &&
                                     img_read_q(magic, s, &out, &w, &h, channels);
                          }));
                ASSERT_EQ(w, sz.w);
                ASSERT_EQ(h, sz.h);
                for (size_t i = 0; i < n; i++) {
                    // The step through the output is the requested channel count, while the
                    // reference always steps by 4.
                    ASSERT_EQ(0, memcmp(out + i * channels, &rgba[i * 4], 3)) << "pixel " << i;
                    if (channels == 4) {
                        // Stored alpha must survive, and a file without alpha must be filled in as
                        // opaque. When 3 channels are requested from a 4-channel file the alpha is
                        // simply gone, so nothing is checked.
                        ASSERT_EQ(out[i * 4 + 3], stored == 4 ? rgba[i * 4 + 3] : 255) << "alpha " << i;
                    }
                }
                free(out);
            }
        }
    }
}

// Rows of one colour: every byte after the first pixel predicts exactly.
TEST(ImageQ, ConstantRowsDecodeFromZeroBytes)
{
    std::string file = "Q7 4 3\n";
    // The picture takes 4 * 3 * 4 = 48 bytes: one real pixel and 44 zeros. A zero means "as
    // predicted", so the first pixels of the second and third rows, with nothing to their left,
    // must get the colour from pixels decoded earlier.
    file += std::string("\x11\x22\x33\x44", 4) + std::string(4 * 3 * 4 - 4, '\0');
    ASSERT_TRUE(rvtest_write_file(fixture_path("c.q"), file));
    uint8_t *out = nullptr;
    int32_t w, h;
    ASSERT_TRUE(img_load_rgba(fixture_path("c.q").c_str(), &out, &w, &h));
    for (int i = 0; i < 12; i++) ASSERT_EQ(0, memcmp(out + i * 4, "\x11\x22\x33\x44", 4)) << i;
    free(out);
}

// A Q6 file: img_read_rgb gives 3 channels, img_load_rgba gives opaque RGBA.
TEST(ImageQ, DispatchByReader)
{
    const uint8_t px[6] = { 1, 2, 3, 200, 100, 0 };
    ASSERT_TRUE(rvtest_write_file(fixture_path("d.q"), fixture_q(2, 1, px, 3)));
    uint8_t *out = nullptr;
    int32_t w, h;
    ASSERT_EQ(1, with_stream(fixture_path("d.q"), [&](Stream *s) { return img_read_rgb(s, &out, &w, &h); }));
    EXPECT_EQ(0, memcmp(out, px, 6));
    // 201 / 2 gives 100, so the mean is rounded down. Byte 6 is the first one after the two 3-byte
    // pixels of level 0.
    EXPECT_EQ(out[6], (1 + 200) / 2);  // the 1x1 level follows
    free(out);
    ASSERT_TRUE(img_load_rgba(fixture_path("d.q").c_str(), &out, &w, &h));
    const uint8_t rgba[8] = { 1, 2, 3, 255, 200, 100, 0, 255 };
    EXPECT_EQ(0, memcmp(out, rgba, 8));
    free(out);
    // img_load_rgba takes no PPM.
    ASSERT_TRUE(rvtest_write_file(fixture_path("d.ppm"), "P6 1 1 255\n\x01\x02\x03"));
    // The test leaves out alone after the refusal, since it may still hold the pointer freed
    // above.
    EXPECT_FALSE(img_load_rgba(fixture_path("d.ppm").c_str(), &out, &w, &h));
}
