// The decal rasteriser of the CPU ground composition: a convex
// quadrilateral filled row by row with a texture stepped in 16.16 fixed
// point, nearest while the texture is minified, bilinear while it is
// magnified, blended by the texel's alpha. Pixels belong to the quad when
// their centres do, so neighbouring quads neither overlap nor leave gaps.
#include "terrain/ground_textures.h"

#include "state/graphics.h"
#include "terrain/terrain.h"

#include <cmath>

static inline int32_t limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A float to 16.16 fixed point, truncated. Kept within +-2^30 (16384
// texels, the largest picture), so stepping along a span never overflows.
static inline int32_t fixed(float v)
{
    const float f = v * 65536.0f;
    if (!(f > -1073741824.0f))
        return -1073741824;
    return f < 1073741824.0f ? int32_t(f) : 1073741824;
}

static inline void blend_plain(uint8_t *d, const uint8_t *s)
{
    const int32_t a = s[3];
    if (a == 0)
        return;
    if (a == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        return;
    }
    for (int c = 0; c < 3; c++)
        d[c] = uint8_t((d[c] * (255 - a) + s[c] * a) / 255);
}

static void span_nearest(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u, int32_t v,
                         int32_t du, int32_t dv)
{
    for (int32_t k = 0; k < count; k++, dst += 3, u += du, v += dv) {
        const int32_t col = limit(u >> 16, 0, w - 1), row = limit(v >> 16, 0, h - 1);
        blend_plain(dst, texels + (size_t(row) * size_t(w) + size_t(col)) * 4);
    }
}

static void span_bilinear(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u, int32_t v,
                          int32_t du, int32_t dv)
{
    // A one-texel side has no neighbour to blend with: it stays on texel 0.
    const int32_t umax = w > 1 ? 256 * w - 257 : 0, vmax = h > 1 ? 256 * h - 257 : 0;
    const int32_t step_x = w > 1 ? 4 : 0;
    const size_t step_z = h > 1 ? size_t(w) * 4 : 0;
    for (int32_t k = 0; k < count; k++, dst += 3, u += du, v += dv) {
        const int32_t uu = limit((u - 32768) >> 8, 0, umax), vv = limit((v - 32768) >> 8, 0, vmax);
        const int32_t fx = uu & 255, fz = vv & 255;
        const int32_t wt[4] = {(256 - fx) * (256 - fz), fx * (256 - fz), fx * fz, (256 - fx) * fz};
        const uint8_t *p00 = texels + (size_t(vv >> 8) * size_t(w) + size_t(uu >> 8)) * 4;
        const uint8_t *src[4] = {p00, p00 + step_x, p00 + step_z + step_x, p00 + step_z};
        uint8_t texel[4];
        for (int c = 0; c < 4; c++)
            texel[c] = uint8_t((wt[0] * src[0][c] + wt[1] * src[1][c] + wt[2] * src[2][c] + wt[3] * src[3][c]) >> 16);
        blend_plain(dst, texel);
    }
}

// The x of a chain top -> side -> bottom at row centre yc.
static float chain_x(GroundPoint top, GroundPoint side, GroundPoint bottom, float yc)
{
    const GroundPoint a = yc >= side.y ? side : top, b = yc >= side.y ? bottom : side;
    if (!(b.y > a.y))
        return a.x;  // a horizontal segment gives its start
    return a.x + (b.x - a.x) * (yc - a.y) / (b.y - a.y);
}

// First and last pixel whose centre lies past lo and up to hi, cut to the image.
static inline int32_t first_pixel(float lo) { return terrain_float_to_index(floorf(lo - 0.5f), -2, 1 << 30) + 1; }
static inline int32_t last_pixel(float hi) { return terrain_float_to_index(floorf(hi - 0.5f), -1, 1 << 30); }

void ground_raster_quad(uint8_t *image, int32_t res, const uint8_t *texels, int32_t w, int32_t h, GroundPoint top,
                        GroundPoint side1, GroundPoint bottom, GroundPoint side2, GroundPoint origin,
                        GroundPoint grad_x, GroundPoint grad_z)
{
    const int32_t y0 = first_pixel(top.y) < 0 ? 0 : first_pixel(top.y);
    const int32_t y1 = last_pixel(bottom.y) > res - 1 ? res - 1 : last_pixel(bottom.y);
    const int magnified =
        grad_x.x * grad_x.x + grad_x.y * grad_x.y < 1 || grad_z.x * grad_z.x + grad_z.y * grad_z.y < 1;
    auto span = magnified ? (g_have_mmx ? ground_mmx_span_bilinear : span_bilinear)
                          : (g_have_mmx ? ground_mmx_span_nearest : span_nearest);
    const int32_t du = fixed(grad_x.x), dv = fixed(grad_x.y);
    for (int32_t y = y0; y <= y1; y++) {
        const float yc = float(y) + 0.5f;
        int32_t x0 = first_pixel(chain_x(top, side1, bottom, yc));
        int32_t x1 = last_pixel(chain_x(top, side2, bottom, yc));
        if (x0 >= res || x1 < 0)
            continue;
        x0 = x0 < 0 ? 0 : x0;
        x1 = x1 > res - 1 ? res - 1 : x1;
        if (x0 > x1)
            continue;
        const float xc = float(x0) + 0.5f;
        const float u = (xc - origin.x) * grad_x.x + (yc - origin.y) * grad_z.x;
        const float v = (xc - origin.x) * grad_x.y + (yc - origin.y) * grad_z.y;
        span(image + (size_t(y) * size_t(res) + size_t(x0)) * 3, x1 - x0 + 1, texels, w, h, fixed(u), fixed(v), du,
             dv);
    }
}
