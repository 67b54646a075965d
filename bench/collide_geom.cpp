// The wheel-against-triangle tests, as the ground contact runs them: a
// wheel over a patch of height-field triangles (two per cell), some
// touching, most not.
#include "riders/collide_geom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {  // kept unnamed: another file defines a type of the same name

struct Tri {
    float v[3][3];
};

}  // namespace

// An 8 x 8 cell patch, 0.5 ft cells, gently rolling, around the wheel.
static std::vector<Tri> patch()
{
    auto height = [](int i, int k) { return 0.15f * std::sin(0.9f * i) * std::cos(0.7f * k); };
    std::vector<Tri> tris;
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 8; i++) {
            float x0 = (i - 4) * 0.5f, z0 = (k - 4) * 0.5f, x1 = x0 + 0.5f, z1 = z0 + 0.5f;
            float h00 = height(i, k), h10 = height(i + 1, k), h01 = height(i, k + 1), h11 = height(i + 1, k + 1);
            tris.push_back({{{x0, h00, z0}, {x0, h01, z1}, {x1, h11, z1}}});
            tris.push_back({{{x0, h00, z0}, {x1, h11, z1}, {x1, h10, z0}}});
        }
    return tris;
}

static void run(benchmark::State &state, bool probe)
{
    std::vector<Tri> tris = patch();
    const float axle[3] = {0.98f, 0.05f, 0.19f};  // leaning and steering a little
    float centre[3] = {0.1f, 0.95f, -0.2f}, point[3], normal[3];
    size_t at = 0;
    for (auto _ : state) {
        const Tri &t = tris[at];
        at = at + 1 == tris.size() ? 0 : at + 1;
        float d = probe ? collide_torus_triangle_probe(point, normal, centre, axle, 0.8333f, 0.3333f, t.v)
                        : collide_torus_triangle(point, normal, centre, axle, 0.8333f, 0.3333f, t.v);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(point);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

static void BM_TorusTriangle(benchmark::State &state) { run(state, false); }
static void BM_TorusTriangleProbe(benchmark::State &state) { run(state, true); }

static void BM_SphereTriangle(benchmark::State &state)
{
    std::vector<Tri> tris = patch();
    float centre[3] = {0.3f, 0.2f, 0.1f}, point[3], normal[3];
    size_t at = 0;
    for (auto _ : state) {
        const Tri &t = tris[at];
        at = at + 1 == tris.size() ? 0 : at + 1;
        float d = collide_sphere_triangle(point, normal, centre, 0.25f, t.v);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(point);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_TorusTriangle);
BENCHMARK(BM_TorusTriangleProbe);
BENCHMARK(BM_SphereTriangle);
