// One ground texture composed on the CPU: a ground block (64 x 64 tile-map
// cells at 128 x 128 texels) and a level-0 LOD tile (one cell magnified to
// the whole texture), with a few decals over them, on the plain integer
// routines and on the MMX-arithmetic ones. The upload goes to the null
// device, so this is the composition alone.
#include "bench/common/bench_terrain.h"
#include "gfx/image.h"
#include "state/graphics.h"
#include "terrain/decals.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

static std::vector<uint8_t> picture(int32_t w, int32_t h, uint32_t seed)
{
    std::vector<uint8_t> p(img_chain_pixels(w, h) * 4);
    for (size_t i = 0; i < size_t(w) * size_t(h) * 4; i++) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = i % 4 == 3 ? uint8_t((i / 4 / size_t(w)) * 255 / size_t(h)) : uint8_t(seed >> 24);
    }
    img_build_mips_rgba(p.data(), w, h);
    return p;
}

static Terrain *ground()
{
    static std::vector<uint8_t> tiles[2] = {picture(128, 128, 1), picture(128, 128, 2)}, decal = picture(64, 64, 3);
    static Terrain *t = [] {
        Terrain *g = bench_terrain_level10();
        g->texture_mode = TERRAIN_TEXTURE_CPU;
        g->tile_count = 2;
        for (int i = 0; i < 2; i++) {
            g->tile_pixels[i] = tiles[i].data();
            g->tile_width[i] = g->tile_height[i] = 128;
        }
        const int32_t m = 1 << g->level;
        for (int32_t i = 0; i < m * m; i++)
            g->tile_map[i] = uint8_t((i / 7 + i / m / 5) & 1);
        for (size_t i = 0; i < size_t(g->n) * size_t(g->n) * 3; i++)
            g->shading[i] = uint8_t(100 + i % 57);
        grow_array_init(&g->decals, sizeof(Decal));
        grow_array_init(&g->decal_query_a, sizeof(int32_t));
        grow_array_init(&g->decal_query_b, sizeof(int32_t));
        for (GrowArray &cell : g->decal_grid)
            grow_array_init(&cell, sizeof(int32_t));
        for (int k = 0; k < 6; k++) {  // over block 0 and the first cell
            Decal d = {};
            d.cpu_pixels = decal.data(), d.cpu_width = d.cpu_height = 64;
            d.x = 2 + 40 * float(k), d.z = 3 + 25 * float(k), d.angle = 0.3f * float(k);
            d.size = 6 + 10 * float(k), d.size2 = 1.5f;
            d.sin_angle = sinf(d.angle), d.cos_angle = cosf(d.angle);
            grow_array_append(&g->decals, &d);
            ground_decal_index_add(g, k);
        }
        return g;
    }();
    return t;
}

// range(0): 1 for the MMX-arithmetic routines; range(1): cells a side
// (64 a ground block, 1 a level-0 LOD tile).
static void BM_Compose(benchmark::State &state)
{
    Terrain *t = ground();
    t->block_resolution = 128;
    g_have_mmx = int32_t(state.range(0));
    for (auto _ : state)
        ground_compose_block_cpu(t, 1, 0, 0, int32_t(state.range(1)));
    state.SetLabel(std::string(state.range(1) == 64 ? "block " : "LOD tile ") + (g_have_mmx ? "mmx" : "plain"));
}
BENCHMARK(BM_Compose)->ArgsProduct({{0, 1}, {64, 1}})->Unit(benchmark::kMicrosecond);

// The MMX-arithmetic spans one lane at a time against their SSE2 forms,
// over one 128-pixel row (range(0): 1 for SSE2): what the SSE2 forms buy.
static void BM_ShadeSpan(benchmark::State &state)
{
    Terrain *t = ground();
    std::vector<uint8_t> row(128 * 3, 200);
    for (auto _ : state) {
        if (state.range(0))
            ground_mmx_shade_span(row.data(), 128, t->shading, t->n, 3 << 16, 5 << 16, 32768 + 77);
        else
            ground_mmx_shade_span_scalar(row.data(), 128, t->shading, t->n, 3 << 16, 5 << 16, 32768 + 77);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetLabel(state.range(0) ? "sse2" : "scalar");
}
BENCHMARK(BM_ShadeSpan)->Arg(0)->Arg(1);

static void BM_BilinearSpan(benchmark::State &state)
{
    static const std::vector<uint8_t> texels = picture(64, 64, 5);
    std::vector<uint8_t> row(128 * 3, 90);
    for (auto _ : state) {
        if (state.range(0))
            ground_mmx_span_bilinear(row.data(), 128, texels.data(), 64, 64, 100000, 300000, 20000, 7000);
        else
            ground_mmx_span_bilinear_scalar(row.data(), 128, texels.data(), 64, 64, 100000, 300000, 20000, 7000);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetLabel(state.range(0) ? "sse2" : "scalar");
}
BENCHMARK(BM_BilinearSpan)->Arg(0)->Arg(1);
