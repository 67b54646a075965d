// The device seam: the one table through which loaders hand pictures and
// passes to the graphics card, its null device and the GL device.
#pragma once
#include <cstdint>

// ================================================================ device seam

// Everything the loaders hand to the graphics card goes through this one
// table. Until start-up has a GL context, g_gfx_device points at the null
// device: it keeps nothing on the card and hands out fake texture names, so
// loaders take their ordinary success path and keep their CPU-side data
// (pictures, heights, shading), and the simulation, tools and tests run
// with no window. Start-up installs the GL device once the context is
// current (gfx_device_install); nothing else ever tests for a context.
//
// Texture names are nonzero on success, 0 on failure. The null device never
// fails a texture and never makes a framebuffer (so the ground falls back to
// composing on the CPU). Drawing code hands its GL calls to paint rather than
// asking which device is there: the layout, input and choices around a pass
// run the same headless, and only the card's side is left out.
struct GfxDevice {
    const char *name;  // "null", "gl": for the log
    // A texture from a picture with its mip chain (channels 3 or 4; flags are
    // the texture manager's TexFlags bits: 1 repeat s, 2 repeat t, 4 compress,
    // 8 level 0 only). border: RGBA 0..1. *bytes: card memory the texture took.
    uint32_t (*texture_create)(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels, int32_t flags,
                               const float border[4], uint32_t *bytes);
    // Replace a rectangle of one level of an existing texture (x, y, width,
    // height in texels of that level; rows of width x channels bytes).
    void (*texture_update)(uint32_t texture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t channels, const uint8_t *pixels);
    void (*texture_delete)(uint32_t texture);  // 0 is ignored
    uint32_t (*framebuffer_create)();          // framebuffer object name, 0 when there is none
    void (*framebuffer_delete)(uint32_t framebuffer);  // 0 is ignored
    // Runs pass(context), a run of GL calls on the current context, where
    // there is a card to take them; the null device skips it.
    void (*paint)(void (*pass)(void *context), void *context);
};
static_assert(sizeof(GfxDevice) == 7 * sizeof(void *));

extern const GfxDevice g_gfx_null_device;
extern const GfxDevice *g_gfx_device;  // never null; &g_gfx_null_device until start-up installs the GL one

// Makes d the device (null: back to the null device, as when the context
// closes). Every slot must be filled; 1, or 0 and no change after logging.
int gfx_device_install(const GfxDevice *d);

// The GL device: real textures (mip levels, compression, edge clamping,
// border colour, unpack alignment 1) and framebuffer objects on the current
// context. Start-up installs it once the context exists and gfx_init_caps
// has run; 1, or 0 as gfx_device_install.
extern const GfxDevice g_gfx_gl_device;
int gfx_device_install_gl();
