/*
 * Builds picture files in memory and reads back the log for the image tests. A PngFixture goes
 * through libpng into a byte vector, which can then be written to disk, while the Q formats are
 * encoded by hand as differences from a prediction. The log functions work as a pair: a test takes
 * the log's length before it acts and later asks for the text beyond it, so the log must not be
 * restarted in between.
 */
#include "gfx/tests/image_fixtures.h"

#include "loam/loam.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <png.h>

struct MemoryOut {
    std::vector<uint8_t> *bytes;
};

// libpng hands over its output in pieces; each is appended to the vector reached through the
// pointer given to png_set_write_fn.
static void mem_write(png_structp png, png_bytep data, size_t n)
{
    auto *out = static_cast<MemoryOut *>(png_get_io_ptr(png));
    out->bytes->insert(out->bytes->end(), data, data + n);
}

// Nothing is held back, so there is nothing to flush. Passing null instead would make libpng use
// its own flush, which treats the pointer as a FILE.
static void mem_flush(png_structp) {}

// Calls setjmp: only trivially destructible locals here.
static int write_with_libpng(png_structp png, png_infop info, const PngFixture &f, png_bytep *rows, png_colorp palette,
                             png_textp texts, MemoryOut *out)
{
    // On an error libpng jumps back here with a nonzero value and skips destructors. That is why
    // the caller owns the vectors and passes raw pointers.
    if (setjmp(png_jmpbuf(png)))
        return 0;
    png_set_write_fn(png, out, mem_write, mem_flush);
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colour,
                 f.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, palette, int(f.palette.size() / 3));
    if (!f.palette_alpha.empty())
        png_set_tRNS(png, info, f.palette_alpha.data(), int(f.palette_alpha.size()), nullptr);
    if (!f.texts.empty())
        png_set_text(png, info, texts, int(f.texts.size()));
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return 1;
}

std::vector<uint8_t> fixture_png_bytes(const PngFixture &f)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Derived from the data, so height must not be 0 and rows must hold complete rows: 16x16 RGB
    // is 768 bytes, 48 a row.
    const size_t stride = f.rows.size() / size_t(f.height);
    std::vector<png_bytep> rows(f.height);
    for (int y = 0; y < f.height; y++) rows[y] = const_cast<png_bytep>(f.rows.data() + y * stride);
    std::vector<png_color> palette(f.palette.size() / 3);
    for (size_t i = 0; i < palette.size(); i++)
        palette[i] = { f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2] };
    std::vector<png_text> texts(f.texts.size());
    for (size_t i = 0; i < texts.size(); i++) {
        texts[i] = {};
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        // The key and text point into f's strings, which have to live until the write is done.
        texts[i].key = const_cast<char *>(f.texts[i].first.c_str());
        texts[i].text = const_cast<char *>(f.texts[i].second.c_str());
        texts[i].text_length = f.texts[i].second.size();
    }
    MemoryOut out = { &bytes };
    int ok = write_with_libpng(png, info, f, rows.data(), palette.data(), texts.data(), &out);
    png_destroy_write_struct(&png, &info);
    // A failed write can leave the start of a file behind; clearing it makes an empty result the
    // sign of failure.
    if (!ok)
        bytes.clear();
    return bytes;
}

int fixture_write_png(const std::string &path, const PngFixture &png)
{
    std::vector<uint8_t> bytes = fixture_png_bytes(png);
    return !bytes.empty() && rvtest_write_file(path, bytes.data(), bytes.size());
}

std::string fixture_q(int width, int height, const uint8_t *pixels, int stored)
{
    std::string out = stored == 3 ? "Q6\n" : "Q7\n";
    out += "# made by the image tests\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < stored; c++) {
                // The prediction is left plus above minus the corner between them, clamped to a
                // byte: left 200, above 100 and corner 80 predict 220.
                auto at = [&](int px, int py) { return int(pixels[(size_t(py) * width + px) * stored + c]); };
                int pred;
                if (x == 0 && y == 0)
                    pred = 0;
                else if (x == 0)
                    pred = at(x, y - 1);
                else if (y == 0)
                    pred = at(x - 1, y);
                else
                    pred = std::clamp(at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1), 0, 255);
                // The difference wraps to one byte: a value of 210 against a prediction of 220 is
                // -10, stored as 246.
                out += char(uint8_t(at(x, y) - pred));
            }
    return out;
}

std::string fixture_path(const std::string &name) { return rvtest_dir() + name; }

static std::string log_path() { return rvtest_dir() + "image-test-log.txt"; }

// Points the platform log at a private file before any test runs, so the
// log checks also hold when every test of the program runs in one process.
void fixture_log_restart()
{
    loam_log_reset();
    loam_log_set_file(log_path().c_str());
}

struct LogEnvironment : testing::Environment {
    void SetUp() override { loam_log_set_file(log_path().c_str()); }
};
// Initialising this static registers the environment before main runs the tests. gtest owns the
// object and deletes it, so nothing here may.
[[maybe_unused]] static testing::Environment *const g_log_environment =
    testing::AddGlobalTestEnvironment(new LogEnvironment);

size_t fixture_log_mark() { return rvtest_read_file(log_path()).size(); }

std::string fixture_log_since(size_t mark)
{
    std::vector<uint8_t> all = rvtest_read_file(log_path());
    // A mark at or past the end gives an empty string instead of an invalid range.
    return mark < all.size() ? std::string(all.begin() + long(mark), all.end()) : std::string();
}

std::vector<uint8_t> fixture_noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    // Xorshift never leaves 0, so the added 1 lets seed 0 start from 1.
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 24);
    }
    return out;
}
