/*
 * Builds a wavy height grid once, inside a static's initializer, and returns the same pointer each
 * time, so callers see one another's changes.
 */
#include "bench/common/bench_terrain.h"

#include <cmath>
#include <cstdlib>

Terrain *bench_terrain_level10()
{
    static Terrain *t = [] {
        Terrain *r = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
        if (!terrain_make_grid(r, 10, 2.0f))
            abort();
        for (int32_t j = 0; j < r->n; j++)
            for (int32_t i = 0; i < r->n; i++)
                r->heights[size_t(j) * r->n + i] = 20 * sinf(float(i) * 0.01f) * cosf(float(j) * 0.013f);
        return r;
    }();
    return t;
}
