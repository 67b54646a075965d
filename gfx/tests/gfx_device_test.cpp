// The device seam: headless by default, and only a complete device installs.
#include "gfx/device.h"

#include <gtest/gtest.h>

TEST(GfxDevice, NullDeviceUntilInstalled)
{
    ASSERT_EQ(g_gfx_device, &g_gfx_null_device);
    uint8_t px[4 * 4 * 3 * 2] = {};
    uint32_t bytes = 0;
    const float border[4] = { 0, 0, 0, 0 };
    uint32_t a = g_gfx_device->texture_create(px, 4, 4, 3, 0, border, &bytes);
    EXPECT_EQ(bytes, (16u + 4 + 1) * 3);  // the whole chain, as the card would hold it
    uint32_t b = g_gfx_device->texture_create(px, 4, 4, 4, 8, border, &bytes);
    EXPECT_EQ(bytes, 16u * 4);             // level 0 only
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    g_gfx_device->texture_update(a, 0, 0, 0, 2, 2, 3, px);
    g_gfx_device->texture_delete(a);
    EXPECT_EQ(g_gfx_device->framebuffer_create(), 0u);  // no framebuffer objects headless
    int painted = 0;
    g_gfx_device->paint([](void *c) { ++*static_cast<int *>(c); }, &painted);
    EXPECT_EQ(painted, 0);  // no card: a drawing pass is left out
}

static uint32_t fake_create(const uint8_t *, int32_t, int32_t, int32_t, int32_t, const float *, uint32_t *bytes)
{
    *bytes = 1;
    return 42;
}

TEST(GfxDevice, InstallNeedsEverySlot)
{
    GfxDevice d = g_gfx_null_device;
    d.name = "test";
    d.texture_create = fake_create;
    d.texture_update = nullptr;
    EXPECT_EQ(0, gfx_device_install(&d));
    EXPECT_EQ(g_gfx_device, &g_gfx_null_device);
    d.texture_update = g_gfx_null_device.texture_update;
    d.paint = nullptr;
    EXPECT_EQ(0, gfx_device_install(&d));
    d.paint = g_gfx_null_device.paint;
    ASSERT_EQ(1, gfx_device_install(&d));
    uint32_t bytes = 0;
    EXPECT_EQ(g_gfx_device->texture_create(nullptr, 1, 1, 3, 0, nullptr, &bytes), 42u);
    ASSERT_EQ(1, gfx_device_install(nullptr));
    EXPECT_EQ(g_gfx_device, &g_gfx_null_device);
}
