// The device seam: the one table through which loaders reach the graphics
// card, and the null device used while there is no GL context.
//
// The null device hands out fake, never-repeated texture names and counts
// the memory a real texture would take, so the texture cache, the terrain
// and every loader above them behave headless as with a card: a texture
// "exists", its CPU-side picture is kept by whoever owns it, and nothing is
// drawn (paint skips every pass). It makes no framebuffer object, so the
// ground takes the texture mode that composes on the CPU.
#include "gfx/device.h"

#include "gfx/image.h"
#include "loam/loam.h"

static uint32_t g_null_texture_last;  // last fake name handed out

static uint32_t null_texture_create(const uint8_t *, int32_t width, int32_t height, int32_t channels, int32_t flags,
                                    const float *, uint32_t *bytes)
{
    uint32_t size = 0;
    if (width > 0 && height > 0 && channels > 0) {
        const int level0_only = flags & 8;
        size_t pixels = level0_only ? size_t(width) * size_t(height) : img_chain_pixels(width, height);
        size = uint32_t(pixels * size_t(channels));
    }
    if (bytes)
        *bytes = size;
    if (++g_null_texture_last == 0)
        g_null_texture_last = 1;
    return g_null_texture_last;
}

static void null_texture_update(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t *) {}
static void null_texture_delete(uint32_t) {}
static uint32_t null_framebuffer_create() { return 0; }
static void null_framebuffer_delete(uint32_t) {}
static void null_paint(void (*)(void *), void *) {}

const GfxDevice g_gfx_null_device = {
    .name = "null",
    .texture_create = null_texture_create,
    .texture_update = null_texture_update,
    .texture_delete = null_texture_delete,
    .framebuffer_create = null_framebuffer_create,
    .framebuffer_delete = null_framebuffer_delete,
    .paint = null_paint,
};

const GfxDevice *g_gfx_device = &g_gfx_null_device;

int gfx_device_install(const GfxDevice *d)
{
    if (!d)
        d = &g_gfx_null_device;
    if (!d->name || !d->texture_create || !d->texture_update || !d->texture_delete || !d->framebuffer_create ||
        !d->framebuffer_delete || !d->paint) {
        loam_log("Graphics device '%.64s' is incomplete\n", d->name ? d->name : "?");
        return 0;
    }
    g_gfx_device = d;
    return 1;
}
