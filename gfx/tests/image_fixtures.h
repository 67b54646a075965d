// Picture fixtures for the image tests and a window onto the log: files are
// made here by our own encoders (libpng for PNG), never copied in.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A PNG to write: rows already packed as the colour type and depth need.
struct PngFixture {
    int width = 0, height = 0;
    int colour = 2;   // PNG_COLOR_TYPE_*
    int depth = 8;
    std::vector<uint8_t> rows;                                  // height rows, top first
    std::vector<uint8_t> palette;                               // RGB triples (palette colour type)
    std::vector<uint8_t> palette_alpha;                         // tRNS for a palette
    std::vector<std::pair<std::string, std::string>> texts;     // tEXt chunks, key and text
    int interlace = 0;
};
// 1 when the file was written.
int fixture_write_png(const std::string &path, const PngFixture &png);
// The bytes of a PNG file made from png (empty on failure).
std::vector<uint8_t> fixture_png_bytes(const PngFixture &png);

// A Q6 (stored 3) or Q7 (stored 4) file of the given pixels (stored bytes
// per pixel, rows top first), with a comment line before the width.
std::string fixture_q(int width, int height, const uint8_t *pixels, int stored);

// A path inside this test process's private folder.
std::string fixture_path(const std::string &name);

// The log: the first call points the platform log at a private file.
// fixture_log_mark gives the current end; fixture_log_since the text after it.
size_t fixture_log_mark();
void fixture_log_restart();  // a new log in this test's folder (before each test of a whole run)
std::string fixture_log_since(size_t mark);

// Deterministic bytes for pixel data.
std::vector<uint8_t> fixture_noise(size_t n, uint32_t seed);
