// Start-up values that need no window: the digest of the stock bike-part
// shapes, and the runtime values derived from the graphics settings.
#include "game/client.h"
#include "game/settings.h"

#include "files/files.h"
#include "riders/shapes.h"
#include "state/graphics.h"
#include "state/physics.h"

#include <cstring>

int32_t g_fixed_files_ok;

int client_check_fixed_files(const char *expected_hex)
{
    Rmd160Context ctx;
    rmd160_init(&ctx);
    for (const char *name : g_stock_shape_names) {
        Stream *s = stream_open(name, "rb");
        if (!s)
            continue;  // a missing file only changes the digest
        uint8_t piece[1024];
        for (int32_t n; (n = stream_read(s, piece, sizeof piece)) > 0;)
            rmd160_update(&ctx, piece, n);
        stream_close(s);
    }
    rmd160_final(&ctx);
    char hex[41];
    rmd160_hex(ctx.digest, hex);
    g_fixed_files_ok = strcmp(hex, expected_hex) == 0 ? 1 : 0;
    return g_fixed_files_ok;
}

static double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

void startup_derive_settings(const GraphicsSettings *s)
{
    // A ground detail of 0 (or less, or not a number) would divide by
    // zero: it counts as the finest detail the setting offers.
    double detail = s->ground_detail >= 1 ? s->ground_detail : 1;
    g_terrain_detail = float(0.125 / detail);
    g_ground_texture_detail = int32_t(clampd(10 - s->ground_texture_detail, 0, 10));
    int32_t dim = s->ground_texture_dim < 0 ? 0 : s->ground_texture_dim > 5 ? 5 : s->ground_texture_dim;
    g_ground_block_resolution = 32 << dim;
    float scale = float(clampd(100 - s->model_detail, 0, 100) * 0.02);
    g_lod_scale = scale > 1 ? scale * scale * scale : scale;
    g_lod_bias = float(50 - 50 * clampd((s->model_detail - 10) * 0.05, 0, 1));
    g_texture_detail = int32_t(clampd(10 - s->model_texture_detail, 0, 10));
    g_texture_compress = s->texture_compress;
    g_roost_frequency = int32_t(s->roost_density);
    g_reflections = s->reflections;
    // Built into a track's ground textures when it loads (their mip levels,
    // the drawing method and its framebuffer): a change mid-run would leave
    // blocks made either way side by side.
    g_ground_mipmaps = s->ground_mipmaps;
    g_render_texture = s->render_texture;
}
