// One ground texture composed on the CPU (texture mode 1): the tile image
// of every tile-map cell of the area, the decals over it, the shading, then
// the upload with its mip levels.
//
// Tiles show the inner 7/8 of their pictures (the outer sixteenth on every
// side is a margin for filtering that is never shown) and are sampled from
// the mip level nearest one texel per pixel, so no filtering is needed.
// The image is built in the Terrain's scratch buffer, which also holds the
// levels built for the upload.
#include "terrain/ground_textures.h"

#include "gfx/device.h"
#include "gfx/image.h"
#include "state/graphics.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

#include <cmath>
#include <cstring>

// Builds a square image of 3 bytes per pixel in t->scratch and sends it to a texture.
// ground_compose_block_cpu checks the area, then works on the one buffer in a fixed order: cells
// overwrite their pixels, decals go over them, shading multiplies what is there, and the upload
// appends the smaller levels behind the image. A cell owns the pixels whose centres lie between
// its edges, which first_pixel and last_pixel work out.
static inline int32_t first_pixel(float lo, int32_t res)
{
    const int32_t p = terrain_float_to_index(floorf(lo - 0.5f), -2, res) + 1;
    return p < 0 ? 0 : p;
}
// Rounds as first_pixel does but without the + 1, so two cells sharing an edge neither overlap nor
// leave a gap: an edge at 64 ends one cell at pixel 63 and starts the next at 64.
static inline int32_t last_pixel(float hi, int32_t res)
{
    const int32_t p = terrain_float_to_index(floorf(hi - 0.5f), -1, res);
    return p > res - 1 ? res - 1 : p;
}

static void compose_cell(Terrain *t, uint8_t *image, int32_t res, int32_t size, int32_t c, int32_t r, int32_t tile)
{
    const uint8_t *pixels = t->tile_pixels[tile];
    int32_t w = t->tile_width[tile], h = t->tile_height[tile];
    if (!pixels || w < 1 || h < 1)
        return;  // a tile without a picture stays black
    const float px0 = float(c) * float(res) / float(size), px1 = float(c + 1) * float(res) / float(size);
    const float pz0 = float(r) * float(res) / float(size), pz1 = float(r + 1) * float(res) / float(size);
    // Texels per output pixel over the shown 7/8. A 256-texel tile on a 64-pixel cell gives 224 /
    // 64 = 3.5; the loop halves that to 1.75, then 0.875, and ends on the 64-texel level. The
    // levels lie one after another in memory, 4 bytes a texel.
    float sx = float(w) * 0.875f / (px1 - px0), sz = float(h) * 0.875f / (pz1 - pz0);
    while (w > 1 && h > 1 && sx > 1 && sz > 1) {
        pixels += size_t(w) * size_t(h) * 4;
        w /= 2, h /= 2, sx /= 2, sz /= 2;
    }
    const int32_t x0 = first_pixel(px0, res), x1 = last_pixel(px1, res);
    const int32_t y0 = first_pixel(pz0, res), y1 = last_pixel(pz1, res);
    // 16.16 fixed point, taken at the pixel centre and moved in by the sixteenth margin. At 64
    // texels and 0.875 a pixel, the first pixel reads column 4 (4.44) and the 64th column 59
    // (59.56).
    const int32_t u0 = int32_t(((float(x0) + 0.5f - px0) * sx + 0.0625f * float(w)) * 65536.0f);
    const int32_t du = int32_t(sx * 65536.0f);
    for (int32_t y = y0; y <= y1; y++) {
        int32_t row = int32_t((float(y) + 0.5f - pz0) * sz + 0.0625f * float(h));
        row = row < 0 ? 0 : (row > h - 1 ? h - 1 : row);
        const uint8_t *src = pixels + size_t(row) * size_t(w) * 4;
        uint8_t *out = image + (size_t(y) * size_t(res) + size_t(x0)) * 3;
        int32_t u = u0;
        for (int32_t x = x0; x <= x1; x++, u += du, out += 3) {
            const int32_t col = (u >> 16) > w - 1 ? w - 1 : (u >> 16);
            memcpy(out, src + size_t(col) * 4, 3);
        }
    }
}

static GroundPoint pt(float x, float y) { return {x, y}; }

static void compose_decal(const Decal *d, uint8_t *image, int32_t res, float ax0, float az0, float k)
{
    const uint8_t *pixels = d->cpu_pixels;
    int32_t w = d->cpu_width, h = d->cpu_height;
    const float c = d->cos_angle, s = d->sin_angle;
    // size2 stretches only the A side: k = 2, size = 10 and size2 = 3 give a = 30 and b = 10, a
    // quad of 60 x 20 pixels.
    const float a = k * d->size * d->size2 / 2, b = k * d->size / 2;  // |A|, |B| in pixels
    // A decal of no extent (or a damaged one) would divide by zero below.
    if (!pixels || w < 1 || h < 1 || !(a > 0) || !(b > 0) || !std::isfinite(a * b * c * s * d->x * d->z))
        return;
    const GroundPoint m = pt(k * (d->x - ax0), k * (d->z - az0));
    const GroundPoint va = pt(a * c, -a * s), vb = pt(b * s, b * c);
    const GroundPoint p0 = pt(m.x - va.x - vb.x, m.y - va.y - vb.y), p1 = pt(m.x - va.x + vb.x, m.y - va.y + vb.y);
    const GroundPoint p2 = pt(m.x + va.x - vb.x, m.y + va.y - vb.y), p3 = pt(m.x + va.x + vb.x, m.y + va.y + vb.y);
    // Texel steps (u, v) for one pixel along the image's x (gx) and y (gz). They are the inverse
    // of the turned and scaled quad, hence the divisions by its full sides 2a and 2b.
    GroundPoint gx = pt(float(w) * c / (2 * a), float(h) * s / (2 * b));
    GroundPoint gz = pt(-float(w) * s / (2 * a), float(h) * c / (2 * b));
    // Goes down a level while either step is 2 texels or longer (squared, 4). An unturned 256 x 64
    // decal on 60 x 20 pixels steps 4.27 and 3.2, and stops at 64 x 16 with 1.07 and 0.8. The
    // break keeps a side from reaching 0.
    if (w >= 2 && h >= 2)
        while (gx.x * gx.x + gx.y * gx.y >= 4 || gz.x * gz.x + gz.y * gz.y >= 4) {
            pixels += size_t(w) * size_t(h) * 4;
            w /= 2, h /= 2;
            gx = pt(gx.x / 2, gx.y / 2), gz = pt(gz.x / 2, gz.y / 2);
            if (w < 2 || h < 2)
                break;
        }
    // Every call goes round the corners in the same order, p0, p1, p3, p2; only the start differs,
    // and it is a corner with the smallest y. An unturned decal has p0 and p2 level at the top and
    // starts at p2.
    if (p0.y < p2.y) {
        if (p0.y < p1.y)
            ground_raster_quad(image, res, pixels, w, h, p0, p1, p3, p2, p0, gx, gz);
        else
            ground_raster_quad(image, res, pixels, w, h, p1, p3, p2, p0, p0, gx, gz);
    } else if (p3.y <= p2.y) {
        ground_raster_quad(image, res, pixels, w, h, p3, p2, p0, p1, p0, gx, gz);
    } else {
        ground_raster_quad(image, res, pixels, w, h, p2, p0, p1, p3, p0, gx, gz);
    }
}

static void compose_decals(Terrain *t, uint8_t *image, int32_t res, int32_t cx, int32_t cz, int32_t size)
{
    if (!t->decals.data)
        return;
    // A tile-map cell spans two height-field spacings, hence the 2. With spacing 4, 8 cells cover
    // 64 units, so a 512-pixel image has k = 8 pixels per unit.
    const float ax0 = 2 * float(cx) * t->spacing, az0 = 2 * float(cz) * t->spacing;
    const float ax1 = 2 * float(cx + size) * t->spacing, az1 = 2 * float(cz + size) * t->spacing;
    const GrowArray *list = ground_decal_query(t, ax0, az0, ax1, az1);
    if (!list)
        return;
    t->stat_decals += list->count;
    const float k = float(res) / (ax1 - ax0);
    const int32_t *index = static_cast<const int32_t *>(list->data);
    // The query's ascending order is the paint order: where decals overlap, the higher index is
    // drawn later.
    for (int32_t e = 0; e < list->count; e++)
        if (index[e] >= 0 && index[e] < t->decals.count)
            compose_decal(static_cast<const Decal *>(grow_array_at(&t->decals, index[e])), image, res, ax0, az0, k);
}

// Plain shading: 8.8 positions, limited so that the +1 neighbours stay inside.
static void shade_row_plain(const Terrain *t, uint8_t *out, int32_t res, int32_t x, int32_t z, int32_t dx)
{
    // The limit keeps the cell index at n - 2 or less: for n = 257, top is 65535, which is vertex
    // 255 with fraction 255, and its neighbour 256 is the last one.
    const int32_t n = t->n, top = 256 * n - 257;
    const int32_t zz = (z >> 8) > top ? top : (z >> 8);
    const int32_t fz = zz & 255;
    const uint8_t *row = t->shading + size_t(zz >> 8) * size_t(n) * 3;
    for (int32_t p = 0; p < res; p++, x += dx, out += 3) {
        const int32_t xx = (x >> 8) > top ? top : (x >> 8);
        const int32_t fx = xx & 255;
        const uint32_t wt[4] = {uint32_t((256 - fx) * (256 - fz)), uint32_t(fx * (256 - fz)), uint32_t(fx * fz),
                                uint32_t((256 - fx) * fz)};
        const uint8_t *p00 = row + size_t(xx >> 8) * 3;
        const uint8_t *src[4] = {p00, p00 + 3, p00 + size_t(n) * 3 + 3, p00 + size_t(n) * 3};
        for (int c = 0; c < 3; c++) {
            // The four weights add up to 65536, so the shift by 23 amounts to out * shade / 128. A
            // shade of 128 leaves the colour as it is, 64 halves it, and brighter ones can pass
            // 255, hence the clamp.
            const uint32_t shade = wt[0] * src[0][c] + wt[1] * src[1][c] + wt[2] * src[2][c] + wt[3] * src[3][c];
            const uint64_t v = (uint64_t(out[c]) * shade) >> 23;
            out[c] = uint8_t(v > 255 ? 255 : v);
        }
    }
}

static void compose_shading(const Terrain *t, uint8_t *image, int32_t res, int32_t cx, int32_t cz, int32_t size)
{
    // Positions are 16.16 in height-field vertices, two per cell. For 8 cells on 512 pixels the
    // step is 2048, or 1/32 vertex per pixel.
    const int32_t start_x = 2 * cx * 65536, start_z = 2 * cz * 65536;
    const int32_t step = (2 * size * 65536) / res;
    for (int32_t y = 0; y < res; y++) {
        uint8_t *row = image + size_t(y) * size_t(res) * 3;
        const int32_t z = start_z + y * step;
        if (g_have_mmx)
            ground_mmx_shade_span(row, res, t->shading, t->n, start_x, z, step);
        else
            shade_row_plain(t, row, res, start_x, z, step);
    }
}

static void upload(uint8_t *image, int32_t res, uint32_t texture)
{
    g_gfx_device->texture_update(texture, 0, 0, 0, res, res, 3, image);
    if (!g_ground_mipmaps)
        return;
    uint8_t *level = image;
    // Each level is reduced from the one before it and lies right behind it, so the pointer moves
    // on only after the reduction. A 256-pixel image gets levels 1 to 8, the last 1 x 1.
    for (int32_t side = res, l = 1; side > 1; side /= 2, l++) {
        img_mip_reduce(level, side, side, 3, 0);
        level += size_t(side) * size_t(side) * 3;
        g_gfx_device->texture_update(texture, l, 0, 0, side / 2, side / 2, 3, level);
    }
}

// cx, cz and size count tile-map cells. An area reaching off the map, missing map or shading data,
// or a mip chain too big for the scratch buffer returns before any drawing and leaves the texture
// as it was.
void ground_compose_block_cpu(Terrain *t, uint32_t texture, int32_t cx, int32_t cz, int32_t size)
{
    const int32_t res = t->block_resolution;
    const int32_t m = terrain_map_side(t);
    if (!t->tile_map || !t->shading || res < 1 || size < 1 || cx < 0 || cz < 0 || cx + size > m || cz + size > m ||
        img_chain_pixels(res, res) * 3 > TERRAIN_SCRATCH_BYTES)
        return;
    uint8_t *image = t->scratch;
    // The buffer still holds the previous block, and cells without a picture write nothing, so it
    // has to be cleared first.
    memset(image, 0, size_t(res) * size_t(res) * 3);
    for (int32_t r = 0; r < size; r++)
        for (int32_t c = 0; c < size; c++)
            compose_cell(t, image, res, size, c, r, t->tile_map[size_t(cz + r) * size_t(m) + size_t(cx + c)]);
    // Tiles are added to the same counter as the decals, one per cell.
    t->stat_decals += size * size;
    compose_decals(t, image, res, cx, cz, size);
    compose_shading(t, image, res, cx, cz, size);
    upload(image, res, texture);
}
