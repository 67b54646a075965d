// Fixtures of the texture manager tests: data files written into this test
// process's data folder, and a device that records what reaches it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a file below the data folder (RV_HOME), so "@" + name finds it.
void tex_fixture_write(const std::string &name, const std::string &bytes);
// A Q6 (channels 3) or Q7 (channels 4) picture of one colour, as file text.
std::string tex_fixture_q_solid(int width, int height, int channels, const uint8_t colour[4]);
// A PNG of one colour (RGB or RGBA) with optional tEXt text, written as name.
void tex_fixture_png_solid(const std::string &name, int width, int height, int channels, const uint8_t colour[4],
                           const std::string &text = "");

// What the recording device saw.
struct TexCreated {
    uint32_t texture;
    int32_t width, height, channels, flags;
    float border[4];
    std::vector<uint8_t> level0;  // the first level's bytes
};
struct TexUpdated {
    uint32_t texture;
    int32_t level, width, height, channels;
    uint8_t first[4];  // the first pixel written
};
struct TexRecord {
    std::vector<TexCreated> created;
    std::vector<TexUpdated> updated;
    std::vector<uint32_t> deleted;
};
extern TexRecord g_tex_record;

// Installs the recording device with an empty record; the null device's
// names and memory counts, so loads behave as headless.
void tex_fixture_record();
