// Height, normal and tile queries against surfaces with known answers.
#include "terrain/terrain.h"

#include "terrain/tests/terrain_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Spacing 2: the grid spans 0..512 ft.
static void make_plane(Terrain *t, float a, float b, float c)
{
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    fill_heights(t, [&](int32_t i, int32_t j) { return a * float(i) * 2 + b * float(j) * 2 + c; });
}

// The height of the explicit triangulation, worked out independently: find
// the triangle whose 2D barycentric weights are all >= 0 and blend its corners.
static float reference_height(Terrain *t, float x, float z)
{
    const float s = t->spacing;
    const int i = int(floorf(x / s)), j = int(floorf(z / s));
    const float px = x / s - float(i), pz = z / s - float(j);
    auto h = [&](int a, int b) { return height(t, a, b); };
    // Corners of the two triangles in cell units.
    float tri[2][3][3];
    if (((i + j) & 1) == 0) {  // diagonal (0,0)-(1,1)
        const float a[3][3] = {{0, 0, h(i, j)}, {1, 0, h(i + 1, j)}, {1, 1, h(i + 1, j + 1)}};
        const float b[3][3] = {{0, 0, h(i, j)}, {1, 1, h(i + 1, j + 1)}, {0, 1, h(i, j + 1)}};
        memcpy(tri[0], a, sizeof a), memcpy(tri[1], b, sizeof b);
    } else {  // diagonal (1,0)-(0,1)
        const float a[3][3] = {{0, 0, h(i, j)}, {1, 0, h(i + 1, j)}, {0, 1, h(i, j + 1)}};
        const float b[3][3] = {{1, 0, h(i + 1, j)}, {1, 1, h(i + 1, j + 1)}, {0, 1, h(i, j + 1)}};
        memcpy(tri[0], a, sizeof a), memcpy(tri[1], b, sizeof b);
    }
    for (auto &tr : tri) {
        const float d = (tr[1][1] - tr[2][1]) * (tr[0][0] - tr[2][0]) + (tr[2][0] - tr[1][0]) * (tr[0][1] - tr[2][1]);
        const float w0 = ((tr[1][1] - tr[2][1]) * (px - tr[2][0]) + (tr[2][0] - tr[1][0]) * (pz - tr[2][1])) / d;
        const float w1 = ((tr[2][1] - tr[0][1]) * (px - tr[2][0]) + (tr[0][0] - tr[2][0]) * (pz - tr[2][1])) / d;
        const float w2 = 1 - w0 - w1;
        if (w0 >= -1e-6f && w1 >= -1e-6f && w2 >= -1e-6f)
            return w0 * tr[0][2] + w1 * tr[1][2] + w2 * tr[2][2];
    }
    return NAN;
}

// A tilted plane comes back exactly from either triangle of even and odd
// cells, so this catches swapped axes, a wrong diagonal and off-by-one rows.
TEST(TerrainQuery, HeightOnTiltedPlaneInEveryTriangle)
{
    TestTerrain t;
    make_plane(t, 0.5f, -0.25f, 10.0f);
    static const struct { float x, z; } points[] = {
        {0, 0}, {3, 1}, {1, 3}, {5.5f, 2.25f}, {2.5f, 3.9f}, {7.9f, 7.9f}, {100.2f, 33.7f}, {511.9f, 0.1f}, {2, 2},
    };
    for (const auto &p : points) {
        EXPECT_NEAR(terrain_height_at(t, p.x, p.z), 0.5f * p.x - 0.25f * p.z + 10.0f, 1e-4f) << p.x << "," << p.z;
        float n[3];
        terrain_normal_at(t, p.x, p.z, n);
        // Upward normal of the plane y = 0.5x - 0.25z + c, length twice the triangle (2 ft legs: 4 ft2).
        EXPECT_NEAR(n[0], -0.5f * 4, 1e-4f);
        EXPECT_NEAR(n[1], 4, 1e-4f);
        EXPECT_NEAR(n[2], 0.25f * 4, 1e-4f);
    }
}

// On a bump the two diagonals give different answers; the reference
// triangulation decides, including points on the diagonal and on vertices.
TEST(TerrainQuery, HeightOnBumpMatchesTheCheckerboardTriangulation)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    fill_heights(t, [](int32_t i, int32_t j) { return float((i * 7 + j * 13) % 5) + 0.1f * float(i * j % 3); });
    for (float z = 10.0f; z < 16.0f; z += 0.37f)
        for (float x = 20.0f; x < 26.0f; x += 0.29f)
            EXPECT_NEAR(terrain_height_at(t, x, z), reference_height(t, x, z), 1e-4f) << x << "," << z;
    // On a diagonal point both triangles agree, on a vertex it is the vertex.
    EXPECT_NEAR(terrain_height_at(t, 21.0f, 11.0f), reference_height(t, 21.0f, 11.0f), 1e-5f);
    EXPECT_FLOAT_EQ(terrain_height_at(t, 24.0f, 12.0f), height(t, 12, 6));
}

// The triangles collisions use are the ones the height query cuts: every
// vertex of a cell's two triangles is a grid vertex, the triangles face up,
// and points inside them interpolate to the query's height (also off the
// grid, where the ground runs on flat).
TEST(TerrainQuery, CellTrianglesAreTheQueryTriangles)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    fill_heights(t, [](int32_t i, int32_t j) { return float((i * 7 + j * 13) % 5) + 0.1f * float(i * j % 3); });
    for (int32_t k : {-2, 5, 6, 200, 256})
        for (int32_t i : {-1, 10, 11, 255}) {
            float tri[2][3][3];
            terrain_cell_triangles(t, i, k, tri);
            for (const auto &tr : tri) {
                const float e1[3] = {tr[1][0] - tr[0][0], tr[1][1] - tr[0][1], tr[1][2] - tr[0][2]};
                const float e2[3] = {tr[2][0] - tr[0][0], tr[2][1] - tr[0][1], tr[2][2] - tr[0][2]};
                EXPECT_GT(e1[2] * e2[0] - e1[0] * e2[2], 0) << i << "," << k;  // normal's y: up
                // The centroid lies inside the triangle: its height is the query's.
                const float cx = (tr[0][0] + tr[1][0] + tr[2][0]) / 3, cz = (tr[0][2] + tr[1][2] + tr[2][2]) / 3;
                const float cy = (tr[0][1] + tr[1][1] + tr[2][1]) / 3;
                EXPECT_NEAR(terrain_height_at(t, cx, cz), cy, 1e-4f) << i << "," << k;
            }
        }
}

// The normal is perpendicular to both edges of the triangle it comes from
// and points up, also where the ground is steep.
TEST(TerrainQuery, NormalIsPerpendicularToTheTriangleAndUp)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    fill_heights(t, [](int32_t i, int32_t j) { return 30.0f * sinf(float(i) * 0.9f) * cosf(float(j) * 1.3f); });
    for (float z = 1.1f; z < 9.0f; z += 0.7f)
        for (float x = 1.3f; x < 9.0f; x += 0.7f) {
            float n[3];
            terrain_normal_at(t, x, z, n);
            EXPECT_GT(n[1], 0);
            // Moving along the surface near the point changes height by -(n.x dx + n.z dz) / n.y.
            const float d = 0.01f, h = terrain_height_at(t, x, z);
            const float gx = (terrain_height_at(t, x + d, z) - h) / d, gz = (terrain_height_at(t, x, z + d) - h) / d;
            const float fx = x / 2 - floorf(x / 2), fz = z / 2 - floorf(z / 2);
            if (fx > 0.05f && fx < 0.95f && fz > 0.05f && fz < 0.95f && fabsf(fx + fz - 1) > 0.05f &&
                fabsf(fx - fz) > 0.05f) {
                EXPECT_NEAR(gx, -n[0] / n[1], 0.05f) << x << "," << z;
                EXPECT_NEAR(gz, -n[2] / n[1], 0.05f) << x << "," << z;
            }
        }
}

// Off the terrain the ground continues at the edge; no input can make the
// queries convert an out-of-range float (run under UBSan).
TEST(TerrainQuery, OutsideAndNonFiniteInputsTakeEdgeHeights)
{
    TestTerrain t;
    make_plane(t, 0.5f, 0.25f, 1.0f);
    const float side = t->side;
    EXPECT_NEAR(terrain_height_at(t, -50, 10), terrain_height_at(t, 0, 10), 1e-5f);
    EXPECT_NEAR(terrain_height_at(t, side + 50, 10), terrain_height_at(t, side, 10), 1e-5f);
    EXPECT_NEAR(terrain_height_at(t, 10, side + 1e6f), terrain_height_at(t, 10, side), 1e-4f);
    EXPECT_FLOAT_EQ(terrain_height_at(t, -1e30f, -1e30f), height(t, 0, 0));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float v : {inf, -inf, nan, 1e30f, -1e30f}) {
        EXPECT_TRUE(std::isfinite(terrain_height_at(t, v, 5))) << v;
        EXPECT_TRUE(std::isfinite(terrain_height_at(t, 5, v))) << v;
        float n[3];
        terrain_normal_at(t, v, v, n);
        EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2])) << v;
        EXPECT_GE(terrain_tile_at(t, v, v), 0);
    }
    // Exactly on the far edge the normal still points up with the true slope along z.
    float n[3];
    terrain_normal_at(t, side, 100.5f, n);
    EXPECT_GT(n[1], 0);
    EXPECT_NEAR(n[2] / n[1], -0.25f, 1e-4f);
}

// The quick test above the ground may say "don't know", never "above" for a
// point on or under the ground: over cliffs thousands of feet high, on cell
// edges and vertices, just above the ground, off the grid and with NaNs.
TEST(TerrainQuery, ClearlyAboveNeverClaimsAPointOnOrUnderTheGround)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    fill_heights(t, [](int32_t i, int32_t j) {
        const float cliff = (i / 3 + j / 5) % 2 ? 3000.0f : -2500.0f;
        return cliff + 0.37f * float((i * 7 + j * 13) % 11);
    });
    const float side = t->side;
    int claimed = 0;
    for (float z = -3.0f; z < side + 3; z += 0.71f)
        for (float x = -3.0f; x < side + 3; x += 0.53f)
            for (float above : {-1.0f, -1e-3f, 0.0f, 1e-4f, 1.0f / 256.0f, 0.05f, 2.0f, 6000.0f}) {
                const float ground = terrain_height_at(t, x, z), y = ground + above;
                if (terrain_clearly_above(t, x, z, y)) {
                    ASSERT_GT(y, ground) << x << "," << z << " " << above;
                    claimed++;
                }
            }
    EXPECT_GT(claimed, 1000);  // and it does say so well above the corners
    for (float x : {0.0f, 2.0f, 4.0f, side}) {  // on vertices and the far edge
        EXPECT_EQ(terrain_clearly_above(t, x, x, terrain_height_at(t, x, x)), 0) << x;
        EXPECT_EQ(terrain_clearly_above(t, x, x, 4000.0f), 1) << x;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(terrain_clearly_above(t, 10, 10, nan), 0);
    EXPECT_EQ(terrain_clearly_above(t, nan, nan, 4000.0f), 1);  // the edge's heights, as terrain_height_at takes
    height(t, 5, 5) = nan;
    EXPECT_EQ(terrain_clearly_above(t, 10.5f, 10.5f, 4000.0f), 0);
    EXPECT_EQ(terrain_clearly_above(t, 10.5f, 10.5f, std::numeric_limits<float>::infinity()), 0);
}

// A tile-map cell covers 2 x 2 vertex spacings: its edges fall on even vertices.
TEST(TerrainQuery, TileLookupAtCellEdges)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    const int32_t m = 128;
    for (int32_t i = 0; i < m * m; i++)
        t->tile_map[i] = uint8_t((i % m) + 2 * (i / m));
    static const struct { float x, z; int tx, tz; } cases[] = {
        {0, 0, 0, 0},          {3.999f, 0, 0, 0}, {4.0f, 0, 1, 0},  {4.0f, 3.999f, 1, 0},
        {4.0f, 4.0f, 1, 1},    {-3, -3, 0, 0},    {511.9f, 0, 127, 0}, {600, 600, 127, 127},
    };
    for (const auto &c : cases)
        EXPECT_EQ(terrain_tile_at(t, c.x, c.z), t->tile_map[c.tz * m + c.tx]) << c.x << "," << c.z;
}

TEST(TerrainQuery, FloatToIndexClampsAndTruncates)
{
    EXPECT_EQ(terrain_float_to_index(3.7f, 0, 10), 3);
    EXPECT_EQ(terrain_float_to_index(-0.5f, -1, 10), 0);
    EXPECT_EQ(terrain_float_to_index(-7.0f, -1, 10), -1);
    EXPECT_EQ(terrain_float_to_index(1e30f, 0, 10), 10);
    EXPECT_EQ(terrain_float_to_index(std::numeric_limits<float>::quiet_NaN(), 2, 10), 2);
    EXPECT_EQ(terrain_float_to_index(-std::numeric_limits<float>::infinity(), 2, 10), 2);
}
