// Height, normal and ground-type queries: the hottest code of the terrain
// (every wheel, body, robot, particle and camera asks many times a tick), so
// no allocation and three samples per call.
//
// Cell (i, j) is cut by a diagonal that alternates in a checkerboard
// (terrain_cell_rises): cells with i + j even along (i, j)-(i+1, j+1), odd
// ones along (i+1, j)-(i, j+1). A point on the diagonal belongs to the first
// triangle. Off the grid each
// corner index is clamped on its own, so the ground continues at the edge
// heights. The cell index is clamped to -1..n first: beyond that every
// corner clamps to the same edge vertex in that direction, so the result is
// the same and no float-to-int conversion can overflow.
#include "terrain/terrain.h"

#include "loam/rv_assert.h"
#include "terrain/terrain_local.h"

#include <cmath>

struct Corners {
    int32_t col[3], row[3];  // base, x neighbour, z neighbour (unclamped)
    float u, v;              // weights along base->x neighbour and base->z neighbour
};

// The cell index along one axis of a position f in spacings, as every
// query takes it (clamped to -1..n).
static inline int32_t cell_index(const Terrain *t, float f) { return terrain_float_to_index(floorf(f), -1, t->n); }

static Corners pick_corners(const Terrain *t, float x, float z)
{
    const float fu = x / t->spacing, fw = z / t->spacing;
    const int32_t i = cell_index(t, fu), j = cell_index(t, fw);
    float u = terrain_clampf(fu - float(i), 0.0f, 1.0f);
    float v = terrain_clampf(fw - float(j), 0.0f, 1.0f);
    int32_t base = i, xn = i + 1;
    if (terrain_cell_rises(i, j)) {  // mirrored in x
        base = i + 1;
        xn = i;
        u = 1.0f - u;
    }
    Corners c;
    if (u + v > 1.0f) {
        c.u = 1.0f - u;
        c.v = 1.0f - v;
        c.col[0] = xn, c.row[0] = j + 1;
        c.col[1] = base, c.row[1] = j + 1;
        c.col[2] = xn, c.row[2] = j;
    } else {
        c.u = u;
        c.v = v;
        c.col[0] = base, c.row[0] = j;
        c.col[1] = xn, c.row[1] = j;
        c.col[2] = base, c.row[2] = j + 1;
    }
    return c;
}

static inline float corner_in(const Terrain *t, const float *heights, int32_t col, int32_t row)
{
    const int32_t last = t->n - 1;
    col = col < 0 ? 0 : (col > last ? last : col);
    row = row < 0 ? 0 : (row > last ? last : row);
    return heights[size_t(t->n) * size_t(row) + size_t(col)];
}

static inline float corner_height(const Terrain *t, int32_t col, int32_t row) { return corner_in(t, t->heights, col, row); }

// The heights of cell (i, k)'s corners (i, k), (i+1, k), (i, k+1),
// (i+1, k+1), each clamped to the grid; inside it no corner clamps, and
// the four are read from two rows at once.
static inline void cell_corner_heights(const Terrain *t, int32_t i, int32_t k, float h[4])
{
    if (i >= 0 && k >= 0 && i < t->n - 1 && k < t->n - 1) {
        const float *row0 = t->heights + size_t(t->n) * size_t(k) + size_t(i), *row1 = row0 + t->n;
        h[0] = row0[0], h[1] = row0[1], h[2] = row1[0], h[3] = row1[1];
    } else {
        h[0] = corner_height(t, i, k), h[1] = corner_height(t, i + 1, k);
        h[2] = corner_height(t, i, k + 1), h[3] = corner_height(t, i + 1, k + 1);
    }
}

float terrain_heights_at(const Terrain *t, const float *heights, float x, float z)
{
    RV_ASSERT(t && heights);  // a track loaded before it is asked about
    const Corners c = pick_corners(t, x, z);
    const float h0 = corner_in(t, heights, c.col[0], c.row[0]);
    const float h1 = corner_in(t, heights, c.col[1], c.row[1]);
    const float h2 = corner_in(t, heights, c.col[2], c.row[2]);
    return h0 + c.u * (h1 - h0) + c.v * (h2 - h0);
}

float terrain_height_at(const Terrain *t, float x, float z)
{
    RV_ASSERT(t);
    return terrain_heights_at(t, t->heights, x, z);
}

// The cell is pick_corners' own, so the height there is a mix of these
// four corners with weights of 0..1 summing to at most 1; its rounding stays
// far below 2^-16 of the largest corner.
int terrain_clearly_above(const Terrain *t, float x, float z, float y)
{
    RV_ASSERT(t && t->heights);
    float h[4];
    cell_corner_heights(t, cell_index(t, x / t->spacing), cell_index(t, z / t->spacing), h);
    float largest = 0;
    for (float v : h)
        largest = std::fabs(v) > largest ? std::fabs(v) : largest;
    const float margin = 1.0f / 256.0f + largest * 0x1p-16f;
    int above = 1;
    for (float v : h)
        above &= y - v > margin;  // false for a NaN on either side
    return above;
}

// The corners' horizontal positions are not clamped (only their heights),
// so a point on or past the edge still gets an upward vector.
void terrain_normal_at(const Terrain *t, float x, float z, float normal[3])
{
    RV_ASSERT(t && t->heights);
    const Corners c = pick_corners(t, x, z);
    const float s = t->spacing;
    const float h0 = corner_height(t, c.col[0], c.row[0]);
    const float a[3] = {float(c.col[1] - c.col[0]) * s, corner_height(t, c.col[1], c.row[1]) - h0,
                        float(c.row[1] - c.row[0]) * s};
    const float b[3] = {float(c.col[2] - c.col[0]) * s, corner_height(t, c.col[2], c.row[2]) - h0,
                        float(c.row[2] - c.row[0]) * s};
    float nx = a[1] * b[2] - a[2] * b[1];
    float ny = a[2] * b[0] - a[0] * b[2];
    float nz = a[0] * b[1] - a[1] * b[0];
    if (ny < 0) {
        nx = -nx, ny = -ny, nz = -nz;
    }
    normal[0] = nx;
    normal[1] = ny;
    normal[2] = nz;
}

void terrain_cell_triangles(const Terrain *t, int32_t i, int32_t k, float tri[2][3][3])
{
    RV_ASSERT(t && t->heights);
    const int32_t d = terrain_cell_rises(i, k) ? 1 : 0;
    float h[4];
    cell_corner_heights(t, i, k, h);
    const float h00 = h[0], h10 = h[1], h01 = h[2], h11 = h[3];
    const float x0 = float(i) * t->spacing, x1 = float(i + 1) * t->spacing;
    const float z0 = float(k) * t->spacing, z1 = float(k + 1) * t->spacing;
    tri[0][0][0] = x0, tri[0][0][1] = h00, tri[0][0][2] = z0;
    tri[0][1][0] = x0, tri[0][1][1] = h01, tri[0][1][2] = z1;
    tri[0][2][0] = x1, tri[0][2][1] = d ? h11 : h10, tri[0][2][2] = d ? z1 : z0;
    tri[1][0][0] = x1, tri[1][0][1] = h11, tri[1][0][2] = z1;
    tri[1][1][0] = x1, tri[1][1][1] = h10, tri[1][1][2] = z0;
    tri[1][2][0] = x0, tri[1][2][1] = d ? h00 : h01, tri[1][2][2] = d ? z0 : z1;
}

int32_t terrain_tile_at(const Terrain *t, float x, float z)
{
    RV_ASSERT(t && t->tile_map);
    const int32_t last = terrain_map_side(t) - 1;
    const int32_t tx = terrain_float_to_index(x / t->tile_size, 0, last);
    const int32_t tz = terrain_float_to_index(z / t->tile_size, 0, last);
    return t->tile_map[size_t(tz) * size_t(last + 1) + size_t(tx)];
}
