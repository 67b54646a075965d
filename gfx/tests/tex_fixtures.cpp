/*
 * Writes one-colour pictures below the data folder and records what the texture code sends to its
 * device. Creation is passed on to the null device for a name and a byte count, and the pixels are
 * copied into g_tex_record; updates and deletions are recorded and go no further. A test calls
 * tex_fixture_record before it loads anything, then reads the record.
 */
#include "gfx/tests/tex_fixtures.h"

#include "gfx/device.h"
#include "gfx/tests/image_fixtures.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

TexRecord g_tex_record;

void tex_fixture_write(const std::string &name, const std::string &bytes)
{
    // A failed ASSERT_TRUE leaves only this helper: the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + name, bytes)) << name;
}

std::string tex_fixture_q_solid(int width, int height, int channels, const uint8_t colour[4])
{
    std::vector<uint8_t> px(size_t(width) * size_t(height) * size_t(channels));
    // The channel index repeats over the pixels: with 3 channels, byte 4 is the second pixel's
    // green, colour[1].
    for (size_t i = 0; i < px.size(); i++)
        px[i] = colour[i % size_t(channels)];
    return fixture_q(width, height, px.data(), channels);
}

void tex_fixture_png_solid(const std::string &name, int width, int height, int channels, const uint8_t colour[4],
                           const std::string &text)
{
    PngFixture png;
    png.width = width;
    png.height = height;
    png.colour = channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < width * height; i++)
        png.rows.insert(png.rows.end(), colour, colour + channels);
    if (!text.empty())
        png.texts.push_back({"Comment", text});
    ASSERT_TRUE(fixture_write_png(rvtest_home_dir() + name, png)) << name;
}

static uint32_t record_create(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, int32_t flags,
                              const float border[4], uint32_t *bytes)
{
    uint32_t texture = g_gfx_null_device.texture_create(pixels, width, height, channels, flags, border, bytes);
    TexCreated c{texture, width, height, channels, flags, {border[0], border[1], border[2], border[3]}, {}};
    // Takes width * height * channels bytes, so the rows must be packed without padding: an 8 by 4
    // RGB picture gives 96.
    c.level0.assign(pixels, pixels + size_t(width) * size_t(height) * size_t(channels));
    g_tex_record.created.push_back(c);
    return texture;
}

static void record_update(uint32_t texture, int32_t level, int32_t, int32_t, int32_t width, int32_t height,
                          int32_t channels, const uint8_t *pixels)
{
    // The position is dropped. With 3 channels the fourth byte of first stays 0.
    TexUpdated u{texture, level, width, height, channels, {}};
    memcpy(u.first, pixels, size_t(channels));
    g_tex_record.updated.push_back(u);
}

static void record_delete(uint32_t texture)
{
    g_tex_record.deleted.push_back(texture);
}

static uint32_t record_framebuffer_create() { return 0; }
static void record_framebuffer_delete(uint32_t) {}
static void record_paint(void (*)(void *), void *) {}  // no card: nothing drawn

static const GfxDevice k_recording = {
    .name = "recording",
    .texture_create = record_create,
    .texture_update = record_update,
    .texture_delete = record_delete,
    .framebuffer_create = record_framebuffer_create,
    .framebuffer_delete = record_framebuffer_delete,
    .paint = record_paint,
};

void tex_fixture_record()
{
    g_tex_record = TexRecord{};
    ASSERT_TRUE(gfx_device_install(&k_recording));
}
