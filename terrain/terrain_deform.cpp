// The deformation brush (ruts, the editor) and the per-frame background work.
//
// The brush visits the square of 2 ceil(r) vertices a side around the
// point, but only vertices inside the grid can change, so the square is cut
// to the grid before the loop: the result is the same, and a huge radius
// costs at most one pass over the grid. The shading is recomputed (at the
// next flush) over the square plus one more vertex on the high sides: the farthest vertex the
// brush can move there is the square's last, and the vertex beyond it has
// it in its neighbour ring.
#include "terrain/shading.h"

#include "terrain/terrain_local.h"
#include "terrain/lod.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

// The bounds of the brush in vertex units, cut to -1..n. They are worked
// out in double from the float floor and ceiling: exact wherever the result
// lands near the grid, and never an out-of-range conversion.
static int32_t cut(double v, int32_t n) { return v < -1 ? -1 : (v > n ? n : int32_t(v)); }

void terrain_deform(Terrain *t, float x, float z, float radius, float amount)
{
    if (amount == 0 || !t->heights)
        return;
    const float fx = x / t->spacing, fz = z / t->spacing, r = radius / t->spacing;
    if (!std::isfinite(fx) || !std::isfinite(fz) || !std::isfinite(r) || !std::isfinite(amount))
        return;
    const double i = floorf(fx), j = floorf(fz), half = ceilf(r);  // half = s/2 with s = 2 ceil(r)
    const int32_t n = t->n;
    // Only vertices inside the grid can be written, so the loop starts there.
    const int32_t c0 = std::max(cut(i - half + 1, n), 0), c1 = std::min(cut(i + half, n), n - 1);
    const int32_t r0 = std::max(cut(j - half + 1, n), 0), r1 = std::min(cut(j + half, n), n - 1);
    for (int32_t row = r0; row <= r1; row++)
        for (int32_t col = c0; col <= c1; col++) {
            const float dx = fx - float(col), dz = fz - float(row);
            const float dist = sqrtf(dx * dx + dz * dz);
            float w = 0;
            if (dist <= r && r > 0) {
                const float tt = dist / r;
                w = 2 * tt * tt * tt - 3 * tt * tt + 1;
            }
            const size_t index = size_t(row) * size_t(n) + size_t(col);
            terrain_set_height(t, index, t->heights[index] + w * amount);
        }
    terrain_heights_changed(t, cut(i - half, n), cut(j - half, n), cut(i + half + 1, n), cut(j + half + 1, n),
                            TERRAIN_REDO_SHADING_LATER);
}

void terrain_background_step(Terrain *t)
{
    if (!t->heights)
        return;
    terrain_shading_flush(t);
    terrain_lod_error_step(t, 8000);
    terrain_shading_upload_step(t, 1);
}

void terrain_background_finish(Terrain *t)
{
    if (!t->heights)
        return;
    terrain_shading_flush(t);
    terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL);
    terrain_shading_upload_step(t, 1);
    t->lod_centre_x = TERRAIN_LOD_CENTRE_NONE;
}
