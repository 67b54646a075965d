// Damaged and hostile picture files: each is refused (0, outputs untouched)
// without a crash, and the refusals that come from the file's own numbers
// leave a line in the log. Writers report a full disk.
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

// Picks the call in run_reader and also what is freed afterwards: RD_PNG16 hands back 16-bit
// samples, the others bytes, and RD_PNG a text as well.
enum Reader { RD_RGB, RD_PGM, RD_RGBA, RD_PNG, RD_PNG16 };

// Runs one reader on path; outputs start as sentinels and must stay so on failure.
static int run_reader(Reader reader, const std::string &path, int *untouched)
{
    // Every pointer starts at this local byte, an address no reader would hand back, and every
    // number at -7, so a write by a failing reader shows up. The byte's value is not read, only
    // its address.
    uint8_t sentinel_byte;
    uint8_t *px = &sentinel_byte;
    uint16_t *samples = reinterpret_cast<uint16_t *>(&sentinel_byte);
    int32_t w = -7, h = -7, ch = -7;
    char *info = reinterpret_cast<char *>(&sentinel_byte);
    int ok = 0;
    if (reader == RD_RGB || reader == RD_PGM) {
        Stream *s = stream_open(path.c_str(), "rb");
        // -1 is neither success nor refusal, so a caller that expects 0 also fails when the file
        // could not be opened.
        if (!s)
            return -1;
        ok = reader == RD_RGB ? img_read_rgb(s, &px, &w, &h) : img_read_pgm(s, &px, &w, &h);
        stream_close(s);
    } else if (reader == RD_RGBA) {
        ok = img_load_rgba(path.c_str(), &px, &w, &h);
    } else if (reader == RD_PNG) {
        ok = img_read_png(path.c_str(), &px, &w, &h, &ch, &info);
    } else {
        ok = img_read_png_gray16(path.c_str(), &samples, &w, &h);
    }
    *untouched = px == &sentinel_byte && w == -7 && h == -7 && ch == -7 &&
                 samples == reinterpret_cast<uint16_t *>(&sentinel_byte) &&
                 info == reinterpret_cast<char *>(&sentinel_byte);
    // The pointers may be freed only after a success. After a refusal they still point at the
    // sentinel on the stack, and freeing that would crash.
    if (ok) {
        if (reader == RD_PNG16)
            free(samples);
        else
            free(px);
        if (reader == RD_PNG)
            free(info);
    }
    return ok;
}

// Highest byte first, the order PNG uses: 20000 is 0x4E20 and becomes 00 00 4E 20.
static void put32(std::string &s, uint32_t v)
{
    for (int i = 3; i >= 0; i--) s += char(uint8_t(v >> (8 * i)));
}

// The length field leaves out the four type letters, but the CRC covers them: an IHDR with 13 data
// bytes stores length 13 and a CRC over 17 bytes. The argument must hold at least the four
// letters, or the subtraction wraps.
static void put_chunk(std::string &out, const std::string &type_and_data)
{
    put32(out, uint32_t(type_and_data.size() - 4));
    out += type_and_data;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(type_and_data.data()), uInt(type_and_data.size()))));
}

// A PNG of a signature and an IHDR chunk (correct CRC) of the given sides;
// with_idat adds an empty IDAT so that the header reads whole.
static std::string png_header_only(uint32_t w, uint32_t h, int with_idat = 0)
{
    std::string ihdr = "IHDR";
    put32(ihdr, w);
    put32(ihdr, h);
    // Depth 8, colour type 2 (RGB), then compression, filter and interlace method 0. The explicit
    // length of 5 keeps the zero bytes; without it the string would end after two.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string out = "\x89PNG\r\n\x1a\n";
    put_chunk(out, ihdr);
    // The rows for an area over the cap need this: their refusal has to come from the size check,
    // and with no IDAT the read ends in a PNG error first.
    if (with_idat) {
        put_chunk(out, "IDAT");
        put_chunk(out, "IEND");
    }
    return out;
}

// Grey takes one byte a pixel and any other colour three, so only 8-bit grey and RGB fit. The
// fixed noise seed gives the same pixels on every run.
static std::string valid_png(int colour, int w, int h)
{
    PngFixture f;
    f.width = w;
    f.height = h;
    f.colour = colour;
    f.rows = fixture_noise(size_t(w) * h * (colour == PNG_COLOR_TYPE_GRAY ? 1 : 3), 11);
    std::vector<uint8_t> bytes = fixture_png_bytes(f);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ImageDamaged, EveryDamagedFileIsRefused)
{
    const std::string png = valid_png(PNG_COLOR_TYPE_RGB, 16, 16), grey = valid_png(PNG_COLOR_TYPE_GRAY, 16, 16);
    std::string corrupt = png;
    corrupt[40] = char(corrupt[40] ^ 0x55);  // inside the image data: CRC or inflate fails
    struct Case {
        const char *what;
        Reader reader;
        std::string file;
        const char *log;  // expected in the log; null: the caller reports, nothing required
    };
    // The expected text tells which check refused the file. A PNG side of 20000 ends in a PNG
    // error, while 16384 by 16384 gets through the header and is stopped for its area. 65536 x
    // 65536 is 2^32, which wraps to 0 in 32 bits, so an area computed in that width would look
    // small.
    const std::vector<Case> cases = {
        { "huge sides", RD_RGB, "P6 100000 100000 255\n", "Bad image size 100000x100000" },
        { "area over the cap", RD_RGB, "P6 16384 16384 255\n", "Bad image size 16384x16384" },
        { "size overflowing 32 bits", RD_RGB, "P6 65536 65536 255\n", "Bad image size" },
        { "zero sides", RD_RGB, "P6 0 0 255\n", "Bad image size 0x0" },
        { "zero height", RD_RGB, "P3 4 0 255\n", "Bad image size 4x0" },
        { "negative width", RD_RGB, "P6 -3 2 255\n", "Bad image size -3x2" },
        { "maximum 0", RD_RGB, "P6 1 1 0\nabc", "Bad image maximum 0" },
        { "unparsable width", RD_RGB, "P6 abc 2 255\n", "Bad image header" },
        { "header cut short", RD_RGB, "P6 2 2", "Bad image header" },
        { "raw body cut short", RD_RGB, "P6 4 4 255\n" + std::string(10, 'x'), "Image data ends early" },
        { "raw body missing", RD_RGB, "P6 4 4 255", "Image data ends early" },
        { "text sample unparsable", RD_RGB, "P3 1 1 255 1 2 x", "Bad image sample" },
        { "text body cut short", RD_RGB, "P3 2 1 255 1 2 3", "Bad image sample" },
        { "negative text sample", RD_RGB, "P3 1 1 255 1 -2 3", "Bad image sample" },
        { "bad magic", RD_RGB, "XX 1 1 255\n", nullptr },
        { "Q huge", RD_RGB, "Q6 100000 3\n", "Bad image size" },
        { "Q zero side", RD_RGB, "Q6 0 5\n", "Bad image size 0x5" },
        { "Q body cut short", RD_RGB, "Q6 3 3\n" + std::string(5, '\0'), "Image data ends early" },
        { "Q7 huge (rgba)", RD_RGBA, "Q7 20000 20000\n", "Bad image size" },
        { "Q7 body cut short (rgba)", RD_RGBA, "Q7 2 2\n\x01\x02\x03", "Image data ends early" },
        { "PGM cut short", RD_PGM, "P5 3 3 255\n\x01\x02\x03\x04", "Image data ends early" },
        { "PGM huge", RD_PGM, "P5 20000 10 255\n", "Bad image size" },
        { "PGM bad magic", RD_PGM, "P6 1 1 255\n\x01\x02\x03", nullptr },
        { "PNG cut short", RD_PNG, png.substr(0, png.size() / 2), "PNG error" },
        { "PNG corrupt data", RD_PNG, corrupt, "PNG error" },
        { "PNG header only", RD_PNG, png_header_only(4, 4), "PNG error" },
        { "PNG side over the limit", RD_PNG, png_header_only(20000, 4), "PNG error" },
        { "PNG area over the cap", RD_PNG, png_header_only(16384, 16384, 1), "Bad image size 16384x16384" },
        { "PNG zero width", RD_PNG, png_header_only(0, 4), "PNG error" },
        { "PNG chunk declaring 1.5 GB", RD_PNG, png_header_only(4, 4) + std::string("\x5a\x00\x00\x23tEXtComment", 15),
          "PNG error" },
        { "PNG bad signature", RD_PNG, "\x89PNX\r\n\x1a\n" + png.substr(8), nullptr },
        { "PNG cut short (rgba)", RD_RGBA, png.substr(0, png.size() - 30), "PNG error" },
        { "grey PNG cut short", RD_PNG16, grey.substr(0, grey.size() / 2), "PNG error" },
        { "grey PNG side over the limit", RD_PNG16, png_header_only(4, 70000), "PNG error" },
        { "grey PNG area over the cap", RD_PNG16, png_header_only(16384, 16384, 1), "Bad image size" },
        { "empty file", RD_PNG16, "", nullptr },
    };
    for (const Case &c : cases) {
        const std::string path = fixture_path("damaged.img");
        ASSERT_TRUE(rvtest_write_file(path, c.file)) << c.what;
        // Taken anew for each row, because many rows expect the same words and a line from an
        // earlier row would otherwise satisfy the search.
        size_t mark = fixture_log_mark();
        int untouched = 0;
        EXPECT_EQ(0, run_reader(c.reader, path, &untouched)) << c.what;
        EXPECT_TRUE(untouched) << c.what;
        if (c.log) {
            EXPECT_NE(fixture_log_since(mark).find(c.log), std::string::npos)
                << c.what << ": log was\n" << fixture_log_since(mark);
        }
    }
    // A missing file is no picture either.
    int untouched = 0;
    // Only the readers that take a path are tried: for the stream readers run_reader would return
    // -1 before they were called.
    EXPECT_EQ(0, run_reader(RD_PNG, fixture_path("missing.png"), &untouched));
    EXPECT_EQ(0, run_reader(RD_RGBA, fixture_path("missing.png"), &untouched));
    EXPECT_EQ(0, run_reader(RD_PNG16, fixture_path("missing.png"), &untouched));
}

// A full disk: both writers return 0 and log the name, for a picture that
// fits the stdio buffer (the final flush fails) and for one that does not
// (a write fails inside libpng). A name that cannot be created fails too.
TEST(ImageDamaged, WritersReportFailure)
{
    // Side 2 is 12 bytes of RGB, side 300 is 270000 bytes of noise, which hardly compresses and so
    // outgrows the buffer.
    for (int side : { 2, 300 }) {
        std::vector<uint8_t> noise = fixture_noise(size_t(side) * side * 3, uint32_t(side));
        std::vector<uint16_t> samples(size_t(side) * side);
        // Two bytes a sample against three noise bytes a pixel: at side 300 this copies 180000 of
        // 270000 bytes, so it stays inside the source.
        memcpy(samples.data(), noise.data(), samples.size() * 2);
        size_t mark = fixture_log_mark();
        // On Linux /dev/full opens normally and fails each write for lack of space, so the error
        // appears only when data reaches it.
        EXPECT_EQ(0, img_write_png_gray16("/dev/full", samples.data(), side, side)) << side;
        EXPECT_EQ(0, img_write_png_rgb("/dev/full", noise.data(), side, side)) << side;
        EXPECT_NE(fixture_log_since(mark).find("Can't write '/dev/full'"), std::string::npos) << side;
    }
    const uint16_t one = 5;
    // A path that runs through a plain file cannot be created by any user, root included, so the
    // result does not depend on permissions.
    ASSERT_TRUE(rvtest_write_file(fixture_path("plain-file"), "x"));
    EXPECT_EQ(0, img_write_png_gray16(fixture_path("plain-file/terrain.png").c_str(), &one, 1, 1));
    // A width of 0 is refused even though the name and the sample pointer are good.
    EXPECT_EQ(0, img_write_png_gray16(fixture_path("zero.png").c_str(), &one, 0, 1));
}
