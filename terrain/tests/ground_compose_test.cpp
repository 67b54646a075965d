// The CPU ground composition against a reference worked out here pixel by
// pixel from the definitions (which tile cell holds the pixel centre, the
// inner 7/8 of the tile picture, the decal's rectangle and its bilinear
// sample, the shading at the pixel corner), with positions chosen so that
// the fixed-point stepping is exact; the MMX-arithmetic routines against
// their own formulas and within one unit of the plain ones.
#include "terrain/terrain.h"

#include "state/graphics.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_local.h"
#include "terrain/tests/ground_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The device keeps the pixels of every level it is sent.
struct DeviceScope {
    DeviceScope()
    {
        g_device_log = DeviceLog{};
        gfx_device_install(&g_recording_device);
    }
    ~DeviceScope() { gfx_device_install(nullptr); }
};
static std::vector<std::vector<uint8_t>> &g_sent = g_device_log.levels;

static const uint8_t *texel_at(const uint8_t *chain, int32_t w0, int32_t h0, int level, int32_t x, int32_t y)
{
    const int32_t w = std::max(w0 >> level, 1);
    return chain + (img_chain_level_offset(w0, h0, level) + size_t(y) * size_t(w) + size_t(x)) * 4;
}

// The tile colour of image pixel (x, y) of the area.
static void ref_tile(const Terrain *t, int32_t cx, int32_t cz, int32_t size, int32_t res, int32_t x, int32_t y, double out[3])
{
    const double per_cell = double(res) / size;
    const int32_t c = int32_t(ceil((x + 0.5) / per_cell)) - 1, r = int32_t(ceil((y + 0.5) / per_cell)) - 1;
    const int32_t tile = t->tile_map[size_t(cz + r) * size_t(1 << t->level) + size_t(cx + c)];
    int32_t w = t->tile_width[tile], h = t->tile_height[tile], level = 0;
    double sx = w * 0.875 / per_cell;
    while (w > 1 && h > 1 && sx > 1)
        w /= 2, h /= 2, sx /= 2, level++;
    const int32_t col = int32_t(floor((x + 0.5 - c * per_cell) * sx + 0.0625 * w));
    const int32_t row = int32_t(floor((y + 0.5 - r * per_cell) * sx + 0.0625 * h));
    const uint8_t *p = texel_at(t->tile_pixels[tile], t->tile_width[tile], t->tile_height[tile], level, col, row);
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
}

// An unturned decal over pixel (x, y): its rectangle holds the pixel centre
// and the picture is magnified (bilinear from texel centres).
static void ref_decal(const Decal *d, double k, double ax0, double az0, int32_t x, int32_t y, double px[3])
{
    const double half_u = k * d->size * d->size2 / 2, half_v = k * d->size / 2;
    const double x0 = k * (d->x - ax0) - half_u, y0 = k * (d->z - az0) - half_v;
    const double xc = x + 0.5, yc = y + 0.5;
    if (!(xc > x0 && xc <= x0 + 2 * half_u && yc > y0 && yc <= y0 + 2 * half_v))
        return;
    const int32_t w = d->cpu_width, h = d->cpu_height;
    const double u = std::clamp((xc - x0) * w / (2 * half_u) - 0.5, 0.0, w - 1 - 1.0 / 256);
    const double v = std::clamp((yc - y0) * h / (2 * half_v) - 0.5, 0.0, h - 1 - 1.0 / 256);
    const int32_t i = int32_t(u), j = int32_t(v);
    const double fu = u - i, fv = v - j;
    double texel[4];
    for (int c = 0; c < 4; c++) {
        auto at = [&](int32_t a, int32_t b) { return double(texel_at(d->cpu_pixels, w, h, 0, a, b)[c]); };
        texel[c] = floor((1 - fu) * (1 - fv) * at(i, j) + fu * (1 - fv) * at(i + 1, j) + fu * fv * at(i + 1, j + 1) +
                         (1 - fu) * fv * at(i, j + 1) + 1e-9);
    }
    const double a = texel[3];
    for (int c = 0; c < 3; c++)
        px[c] = a == 0 ? px[c] : a == 255 ? texel[c] : floor((px[c] * (255 - a) + texel[c] * a) / 255);
}

static std::vector<uint8_t> reference(const Terrain *t, int32_t cx, int32_t cz, int32_t size)
{
    const int32_t res = t->block_resolution, n = t->n;
    const double ax0 = 2.0 * cx * t->spacing, az0 = 2.0 * cz * t->spacing, k = res / (2.0 * size * t->spacing);
    std::vector<uint8_t> image(size_t(res) * size_t(res) * 3);
    for (int32_t y = 0; y < res; y++)
        for (int32_t x = 0; x < res; x++) {
            double px[3];
            ref_tile(t, cx, cz, size, res, x, y, px);
            for (int32_t e = 0; t->decals.data && e < t->decals.count; e++)
                ref_decal(static_cast<const Decal *>(grow_array_at(&t->decals, e)), k, ax0, az0, x, y, px);
            // Shading at the pixel's corner, bilinear between vertices.
            const double vx = 2.0 * cx + x * 2.0 * size / res, vz = 2.0 * cz + y * 2.0 * size / res;
            const int32_t i = int32_t(vx), j = int32_t(vz);
            const double fx = vx - i, fz = vz - j;
            for (int c = 0; c < 3; c++) {
                auto s = [&](int32_t a, int32_t b) { return double(t->shading[(size_t(b) * size_t(n) + size_t(a)) * 3 + size_t(c)]); };
                const double shade = (1 - fx) * (1 - fz) * s(i, j) + fx * (1 - fz) * s(i + 1, j) + fx * fz * s(i + 1, j + 1) +
                                     (1 - fx) * fz * s(i, j + 1);
                image[(size_t(y) * size_t(res) + size_t(x)) * 3 + size_t(c)] = uint8_t(std::min(255.0, floor(px[c] * shade / 128 + 1e-9)));
            }
        }
    return image;
}

// The largest difference of got from want beyond slack (1 unit plus a
// share of want), 0 when none is.
static int max_difference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, double share, size_t *where)
{
    int worst = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); i++) {
        const int d = abs(int(got[i]) - int(want[i])) - int(share * want[i]);
        if (d > worst)
            worst = d, *where = i;
    }
    return worst;
}

struct Area {
    int32_t cx, cz, size;
};

// A ground block (2 x 2 pixels a cell, the tiles from their third mip
// level) and a level-2 LOD tile (32 x 32 pixels a cell) with two decals,
// one reaching past the area's edge; plain integer routines exactly, the
// MMX ones within their slight brightening.
TEST(GroundCompose, MatchesTheReference)
{
    DeviceScope device;
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    t->texture_mode = TERRAIN_TEXTURE_CPU;
    GroundScene scene;
    ground_scene_tiles(t, &scene);
    ground_scene_decal_list(t);
    scene.decal_pictures[0] = ground_decal_picture();
    // Area (8, 12) x 4 cells spans x 64..96 ft: k = 4 pixels a foot. The
    // first decal is 16 x 16 ft (64 pixels, 8 per texel) at whole pixels;
    // the second pokes past the area's left edge.
    ground_scene_add_decal(t, scene.decal_pictures[0].data(), 8, 8, 0, 80, 112, 0, 16, 1);
    ground_scene_add_decal(t, scene.decal_pictures[0].data(), 8, 8, 0, 64, 104, 0, 8, 2);
    t->block_resolution = 128;
    const int saved_mmx = g_have_mmx, saved_mips = g_ground_mipmaps;
    g_ground_mipmaps = 1;
    for (const Area &a : {Area{64, 0, 64}, Area{8, 12, 4}})
        for (int mmx : {0, 1}) {
            g_have_mmx = mmx;
            g_sent.clear();
            ground_compose_block_cpu(t, 5, a.cx, a.cz, a.size);
            ASSERT_EQ(g_sent.size(), 8u);  // 128 down to 1 x 1
            ASSERT_EQ(g_sent[7].size(), 3u);
            const std::vector<uint8_t> ref = reference(t, a.cx, a.cz, a.size);
            size_t where = 0;
            // The MMX arithmetic reads every byte b as b x 257 / 256 and
            // so runs slightly bright: two units and a few hundredths at most.
            const int diff = max_difference(g_sent[0], ref, mmx ? 0.03 : 0, &where);
            EXPECT_LE(diff, mmx ? 2 : 0) << "area " << a.cx << "," << a.cz << " mmx " << mmx << " pixel "
                                         << where / 3 % 128 << "," << where / 3 / 128 << " got " << int(g_sent[0][where]) << " want " << int(ref[where]);
            // Level 1 is the box average of level 0.
            const std::vector<uint8_t> &l0 = g_sent[0], &l1 = g_sent[1];
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(l1[size_t(c)], (l0[size_t(c)] + l0[3 + size_t(c)] + l0[384 + size_t(c)] + l0[387 + size_t(c)]) >> 2);
        }
    EXPECT_EQ(t->stat_decals, 2 * 2 * 0 + 2 * (64 * 64 + 4 * 4 + 2));  // cells, then decals found (none over the block)
    g_ground_mipmaps = 0;
    g_sent.clear();
    ground_compose_block_cpu(t, 5, 0, 0, 64);
    EXPECT_EQ(g_sent.size(), 1u);
    g_have_mmx = saved_mmx, g_ground_mipmaps = saved_mips;
}

// A shading byte of 128 leaves the colour, 255 nearly doubles it (and
// saturates); alpha 0 leaves the ground and 255 replaces it.
TEST(GroundCompose, ShadeAndAlphaLimits)
{
    DeviceScope device;
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    GroundScene scene;
    ground_scene_tiles(t, &scene);
    t->block_resolution = 64;
    const int saved = g_have_mmx;
    g_have_mmx = 0;
    memset(t->shading, 128, terrain_vertex_count(t) * 3);
    ground_compose_block_cpu(t, 5, 0, 0, 1);
    const std::vector<uint8_t> plain = g_sent[0];
    EXPECT_EQ(plain[0], scene.tiles[0][(1 * 16 + 1) * 4]);  // texel (1, 1): the inner 7/8 begins there
    for (int mmx : {0, 1}) {
        g_have_mmx = mmx;
        memset(t->shading, 255, terrain_vertex_count(t) * 3);
        ground_compose_block_cpu(t, 5, 0, 0, 1);
        for (size_t i = 0; i < plain.size(); i++)
            ASSERT_NEAR(g_sent[0][i], std::min(255, plain[i] * 255 / 128), 1) << i;
    }
    g_have_mmx = saved;
}

// The MMX spans keep their own arithmetic: widened bytes, upper halves of
// products, saturated sums. Checked against those formulas over a sweep of
// colours and alphas, and within one unit of the plain blend.
TEST(GroundCompose, MmxSpansKeepTheirArithmetic)
{
    auto hi = [](uint32_t a, uint32_t b) { return (a * b) >> 16; };
    int differ = 0;
    for (uint32_t a = 0; a < 256; a += 1)
        for (uint32_t s = 0; s < 256; s += 17)
            for (uint32_t d = 0; d < 256; d += 15) {
                const uint8_t texel[4] = {uint8_t(s), uint8_t(255 - s), uint8_t(s / 2), uint8_t(a)};
                uint8_t px[3] = {uint8_t(d), uint8_t(d), uint8_t(d)};
                ground_mmx_span_nearest(px, 1, texel, 1, 1, 0, 0, 0, 0);
                for (int c = 0; c < 3; c++) {
                    const uint32_t sc = texel[c];
                    uint32_t want = d;
                    if (a == 255)
                        want = sc;
                    else if (a > 0)
                        want = std::min<uint32_t>(65535, hi(sc * 257, a * 257) + hi(d * 257, (255 - a) * 257)) >> 8;
                    ASSERT_EQ(px[c], want) << s << " " << d << " " << a;
                    const uint32_t plain = a == 0 ? d : a == 255 ? sc : (d * (255 - a) + sc * a) / 255;
                    ASSERT_LE(abs(int(px[c]) - int(plain)), 1);
                    differ += px[c] != plain;
                }
            }
    EXPECT_GT(differ, 0);  // the two ways do round differently

    // Bilinear halfway between two opaque texels of 0 and 255 along x.
    const uint8_t two[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    uint8_t px[3] = {0, 0, 0};
    ground_mmx_span_bilinear(px, 1, two, 2, 1, 65536, 32768, 0, 0);
    const uint32_t w0 = hi(65535 - 32768, 65535), w1 = hi(32768, 65535);
    EXPECT_EQ(px[0], (hi(0, w0) + hi(255 * 257, w1)) >> 8);

    // Shading: 128 everywhere keeps a pixel; the formula at 200 x 77.
    std::vector<uint8_t> shading(4 * 3, 128);
    uint8_t p[3] = {77, 200, 255};
    ground_mmx_shade_span(p, 1, shading.data(), 2, 0, 0, 0);
    const uint32_t shade16 = hi(128 * 257, hi(65535, 65535));  // weight of the one corner
    EXPECT_EQ(p[0], std::min<uint32_t>(255, hi(shade16, 77 * 257) >> 7));
    EXPECT_EQ(p[1], std::min<uint32_t>(255, hi(shade16, 200 * 257) >> 7));
    EXPECT_EQ(p[2], 255);
}

// g_have_mmx comes from the processor (every x86-64 has MMX).
TEST(GroundCompose, DetectsMmx)
{
    const int saved = g_have_mmx;
    g_have_mmx = 0;
    ground_detect_mmx();
#if defined(__x86_64__)
    EXPECT_EQ(g_have_mmx, 1);
#endif
    g_have_mmx = saved;
}

// The SSE2 forms of the MMX-arithmetic spans give the scalar forms' bytes,
// over random pictures, positions (edges and past them included), steps
// and saturating colours.
TEST(GroundCompose, SimdSpansMatchTheScalarOnes)
{
    std::mt19937 rng(11);
    auto byte = [&]() { return uint8_t(rng() % 4 == 0 ? 255 : rng() % 256); };
    for (int round = 0; round < 300; round++) {
        const int32_t w = 1 + int32_t(rng() % 9), h = 1 + int32_t(rng() % 9), count = 1 + int32_t(rng() % 40);
        std::vector<uint8_t> texels(size_t(w) * size_t(h) * 4), shading(size_t(10) * 10 * 3), a(size_t(count) * 3);
        for (uint8_t &b : texels)
            b = byte();
        for (uint8_t &b : shading)
            b = byte();
        for (uint8_t &b : a)
            b = byte();
        std::vector<uint8_t> b = a;
        const int32_t u = int32_t(rng() % uint32_t((w + 2) << 16)) - 65536, v = int32_t(rng() % uint32_t((h + 2) << 16)) - 65536;
        const int32_t du = int32_t(rng() % 40000) - 20000, dv = int32_t(rng() % 40000) - 20000;
        ground_mmx_span_bilinear(a.data(), count, texels.data(), w, h, u, v, du, dv);
        ground_mmx_span_bilinear_scalar(b.data(), count, texels.data(), w, h, u, v, du, dv);
        ASSERT_EQ(a, b) << "bilinear round " << round;
        // Shading positions stay inside the 10 x 10 grid, as the caller keeps them.
        const int32_t x = int32_t(rng() % (4u << 16)), z = int32_t(rng() % (8u << 16)), dx = int32_t(rng() % 8192);
        ground_mmx_shade_span(a.data(), count, shading.data(), 10, x, z, dx);
        ground_mmx_shade_span_scalar(b.data(), count, shading.data(), 10, x, z, dx);
        ASSERT_EQ(a, b) << "shade round " << round;
    }
}
