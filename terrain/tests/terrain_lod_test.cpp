// The level of detail: the error pass against deviations worked out here
// from the triangles themselves, resumed at any budget; the mesh of a frame
// covers the terrain exactly once with no T-junction (so no cracks), and
// where a node is drawn unrefined the surface stays within its error bound.
#include "terrain/terrain.h"

#include "state/graphics.h"
#include "terrain/lod.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tests/terrain_gl_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>

// Hills plus noise plus a few sharp steps: every kind of deviation.
static void random_heights(Terrain *t, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    fill_heights(t, [&](int32_t i, int32_t j) {
        float h = 8 * sinf(float(i) * 0.05f) * cosf(float(j) * 0.037f) + 0.6f * noise(rng);
        if ((i / 37 + j / 53) % 5 == 0)
            h += 4;
        return h;
    });
    t->min_height = -20, t->max_height = 20;
}

static void load_cedarcreek(Terrain *t)
{
    ASSERT_TRUE(install_game_data());
    ASSERT_EQ(terrain_load(t, "@cedarcreek", TERRAIN_TEXTURE_CPU), 1);
}

// Largest |height - triangle plane| over node (x, z) of level l, with the
// node split along its alternating diagonal (as the height query splits
// cells), worked out by barycentric interpolation.
static float node_deviation(const Terrain *t, int32_t l, int32_t x, int32_t z)
{
    const int32_t w = int32_t(2) << (t->level - l), x0 = x * w, z0 = z * w;
    auto hv = [&](int32_t i, int32_t j) { return double(t->heights[size_t(j) * size_t(t->n) + size_t(i)]); };
    const double h00 = hv(x0, z0), h10 = hv(x0 + w, z0), h01 = hv(x0, z0 + w), h11 = hv(x0 + w, z0 + w);
    const int same = ((x + z) & 1) == 0;
    double worst = 0;
    for (int32_t j = 0; j <= w; j++)
        for (int32_t i = 0; i <= w; i++) {
            const double u = double(i) / w, v = double(j) / w;
            double plane;
            if (same)  // diagonal (x0 + w, z0) .. (x0, z0 + w)
                plane = u + v <= 1 ? h00 + u * (h10 - h00) + v * (h01 - h00)
                                   : h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
            else  // diagonal (x0, z0) .. (x0 + w, z0 + w)
                plane = u >= v ? h00 + u * (h10 - h00) + v * (h11 - h10) : h00 + v * (h01 - h00) + u * (h11 - h01);
            worst = std::max(worst, fabs(hv(x0 + i, z0 + j) - plane));
        }
    return float(worst);
}

static float node_error(const Terrain *t, int32_t l, int32_t x, int32_t z)
{
    return t->lod_node_error[terrain_lod_first(l) + size_t(z) * (size_t(1) << l) + size_t(x)];
}

static void draw_at(Terrain *t, float x, float y, float z, float dx = 0, float dy = 0, float dz = 0)
{
    t->camera_pos[0] = x, t->camera_pos[1] = y, t->camera_pos[2] = z;
    t->view_dir[0] = dx, t->view_dir[1] = dy, t->view_dir[2] = dz;
    g_gl_record.fans.clear();
    terrain_draw(t);
}

using Key = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // an undirected edge in vertex units
static Key edge_key(int32_t ax, int32_t az, int32_t bx, int32_t bz)
{
    return ax < bx || (ax == bx && az < bz) ? Key{ax, az, bx, bz} : Key{bx, bz, ax, az};
}

// Every fan triangle's edge in vertex units; the summed doubled area.
static std::map<Key, int> mesh_edges(const Terrain *t, int64_t *area2)
{
    std::map<Key, int> edges;
    *area2 = 0;
    for (const RecordedFan &f : g_gl_record.fans) {
        const int32_t count = int32_t(f.xyz.size() / 3);
        auto vx = [&](int32_t k) { return int32_t(lrintf(f.xyz[3 * k] / t->spacing)); };
        auto vz = [&](int32_t k) { return int32_t(lrintf(f.xyz[3 * k + 2] / t->spacing)); };
        EXPECT_LE(count, 10);
        for (int32_t k = 1; k + 1 < count; k++) {
            const int64_t cross = int64_t(vx(k) - vx(0)) * (vz(k + 1) - vz(0)) - int64_t(vz(k) - vz(0)) * (vx(k + 1) - vx(0));
            *area2 += cross < 0 ? -cross : cross;
            edges[edge_key(vx(0), vz(0), vx(k), vz(k))]++;
            edges[edge_key(vx(k), vz(k), vx(k + 1), vz(k + 1))]++;
            edges[edge_key(vx(k + 1), vz(k + 1), vx(0), vz(0))]++;
        }
    }
    return edges;
}

// The mesh tiles the whole terrain once, and every edge inside it is shared
// by exactly two triangles: a vertex in the middle of a neighbour's edge
// would split it into two edges used once each.
static void expect_watertight(const Terrain *t, const char *where)
{
    int64_t area2 = 0;
    const std::map<Key, int> edges = mesh_edges(t, &area2);
    const int64_t side = t->n - 1;
    EXPECT_EQ(area2, 2 * side * side) << where;
    int bad = 0;
    for (const auto &[k, uses] : edges) {
        const auto [ax, az, bx, bz] = k;
        const int border = (ax == bx && (ax == 0 || ax == side)) || (az == bz && (az == 0 || az == side));
        if (uses != (border ? 1 : 2) && bad++ < 5)
            ADD_FAILURE() << where << ": edge " << ax << "," << az << " - " << bx << "," << bz << " used " << uses;
    }
    EXPECT_EQ(bad, 0) << where;
}

// Where a node is drawn although its own error would not refine it, the
// drawn surface stays within twice lod_detail times the distance to the
// camera of every vertex under it.
static int expect_error_bound(const Terrain *t, const char *where)
{
    int checked = 0, bad = 0;
    for (const RecordedFan &f : g_gl_record.fans) {
        const float half = t->spacing * float(int32_t(1) << (t->level - f.l));
        const float dx = float(2 * f.i + 1) * half - t->camera_pos[0], dz = float(2 * f.j + 1) * half - t->camera_pos[2];
        if (node_error(t, f.l, f.i, f.j) > dx * dx + dz * dz)
            continue;  // refined: its own error promises nothing for the arcs it still draws
        const int32_t count = int32_t(f.xyz.size() / 3);
        for (int32_t k = 1; k + 1 < count; k++) {
            const float *p[3] = {&f.xyz[0], &f.xyz[3 * k], &f.xyz[3 * k + 3]};
            const float s = t->spacing;
            const int32_t i0 = int32_t(std::min({p[0][0], p[1][0], p[2][0]}) / s);
            const int32_t i1 = int32_t(std::max({p[0][0], p[1][0], p[2][0]}) / s);
            const int32_t j0 = int32_t(std::min({p[0][2], p[1][2], p[2][2]}) / s);
            const int32_t j1 = int32_t(std::max({p[0][2], p[1][2], p[2][2]}) / s);
            const double det = double(p[1][0] - p[0][0]) * (p[2][2] - p[0][2]) - double(p[2][0] - p[0][0]) * (p[1][2] - p[0][2]);
            for (int32_t j = j0; j <= j1; j++)
                for (int32_t i = i0; i <= i1; i++) {
                    const double x = i * s, z = j * s;
                    const double b1 = ((x - p[0][0]) * (p[2][2] - p[0][2]) - (p[2][0] - p[0][0]) * (z - p[0][2])) / det;
                    const double b2 = ((p[1][0] - p[0][0]) * (z - p[0][2]) - (x - p[0][0]) * (p[1][2] - p[0][2])) / det;
                    if (b1 < -1e-9 || b2 < -1e-9 || b1 + b2 > 1 + 1e-9)
                        continue;
                    const double drawn = p[0][1] + b1 * (p[1][1] - p[0][1]) + b2 * (p[2][1] - p[0][1]);
                    const double dist = hypot(x - t->camera_pos[0], z - t->camera_pos[2]);
                    const double err = fabs(drawn - t->heights[size_t(j) * size_t(t->n) + size_t(i)]);
                    checked++;
                    if (err > 2 * t->lod_detail * dist + 1e-3 && bad++ < 5)
                        ADD_FAILURE() << where << ": vertex " << i << "," << j << " off by " << err << " at " << dist
                                      << " ft";
                }
        }
    }
    return checked;
}

static int expect_mesh_sound_at(Terrain *t, const char *name)
{
    RecordGl record;
    int checked = 0;
    const float side = t->side, y = t->max_height + 5;
    static const float k_cameras[][3] = {{0.5f, 0.5f, 0}, {0.13f, 0.71f, 0}, {0.999f, 0.001f, 0}, {-3, 0.4f, 0},
                                         {0.25f, 0.25f, 1}};
    for (const auto &c : k_cameras) {
        float x = c[0] * side, z = c[1] * side;
        if (c[2] == 1) {  // right above a node centre: distance 0
            const float half = t->spacing * 8;
            x = half * 17, z = half * 9;
        }
        draw_at(t, x, y, z);
        const std::string where = std::string(name) + " camera " + std::to_string(x) + "," + std::to_string(z);
        expect_watertight(t, where.c_str());
        checked += expect_error_bound(t, where.c_str());
    }
    return checked;
}

// Each level of detail in turn: the fully refined default and two coarser ones.
static void expect_mesh_sound(Terrain *t, const char *name)
{
    for (float detail : {0.0025f, 0.05f, 0.5f}) {
        t->lod_detail = detail;
        t->change_serial++;
        ASSERT_EQ(terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL), 1);
        const int checked = expect_mesh_sound_at(t, (std::string(name) + " detail " + std::to_string(detail)).c_str());
        if (detail > 0.01f) {
            EXPECT_GT(checked, 0) << name << ": some nodes are drawn unrefined";
        }
    }
}

// The table holds at least each node's deviation bound (worked out here
// independently), never falls below a child's, and reaches the eight finer
// nodes bordering the children.
TEST(TerrainLod, ErrorsBoundTheDeviationAndReachTheNeighbours)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    random_heights(t, 1);
    t->lod_detail = 0.0025f;
    ASSERT_EQ(terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL), 1);
    EXPECT_EQ(t->lod_error_serial, t->change_serial);
    const int32_t L = t->level;
    for (int32_t l = 0; l <= L; l++)
        for (int32_t z = 0; z < (1 << l); z++)
            for (int32_t x = 0; x < (1 << l); x++) {
                const float e = node_error(t, l, x, z);
                const float half_diag = t->side * 0.70710677f / float(1 << l);
                const float own = node_deviation(t, l, x, z) / t->lod_detail + half_diag;
                ASSERT_GE(e, own * own * 0.9999f) << l << " " << x << " " << z;
                if (l == L)
                    continue;
                for (int32_t c = 0; c < 4; c++)
                    ASSERT_GE(e, node_error(t, l + 1, 2 * x + (c & 1), 2 * z + (c >> 1)));
                // A finer neighbour of a child (2x + 2, 2z): centres sqrt(2.5) child sizes apart.
                if (2 * x + 2 < (2 << l)) {
                    const float reach = sqrtf(node_error(t, l + 1, 2 * x + 2, 2 * z)) +
                                        sqrtf(2.5f) * t->side / float(2 << l);
                    ASSERT_GE(e, reach * reach * 0.9999f);
                }
            }
}

// A pass cut at any budget gives the same table; a change during a pass
// waits for the next pass; the old table stays in use until the swap.
TEST(TerrainLod, TimeSlicedPassMatchesOnePass)
{
    TestTerrain a, b;
    for (Terrain *t : {a.t, b.t}) {
        ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
        random_heights(t, 2);
        t->lod_detail = 0.01f;
    }
    ASSERT_EQ(terrain_lod_error_step(a, TERRAIN_LOD_BUDGET_ALL), 1);
    int calls = 1;
    while (!terrain_lod_error_step(b, 1))
        calls++;
    EXPECT_GT(calls, 10000);  // one row per call
    const size_t bytes = terrain_node_count(7) * sizeof(float);
    EXPECT_EQ(memcmp(a->lod_node_error, b->lod_node_error, bytes), 0);

    // A frame's budget: several calls, the old table in use meanwhile.
    std::vector<float> before(b->lod_node_error, b->lod_node_error + terrain_node_count(7));
    height(b, 100, 100) += 30;
    b->change_serial++;
    int frames = 0;
    while (!terrain_lod_error_step(b, 8000)) {
        EXPECT_EQ(memcmp(b->lod_node_error, before.data(), bytes), 0);
        if (frames++ == 3)
            b->change_serial++;  // mid-pass: not restarted
    }
    EXPECT_GT(frames, 3);
    EXPECT_EQ(b->lod_error_serial, b->change_serial - 1);
    EXPECT_EQ(terrain_lod_error_step(b, 8000), 0);  // the next pass starts for the later change
    EXPECT_EQ(b->lod_error_serial, -b->change_serial);
    height(a, 100, 100) += 30;
    a->change_serial += 2;
    ASSERT_EQ(terrain_lod_error_step(a, TERRAIN_LOD_BUDGET_ALL), 1);
    while (!terrain_lod_error_step(b, 777)) {
    }
    EXPECT_EQ(memcmp(a->lod_node_error, b->lod_node_error, bytes), 0);
}

TEST(TerrainLod, MeshIsWatertightAndWithinItsBoundOnARandomTerrain)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 8, 2.0f), 1);
    random_heights(t, 3);
    expect_mesh_sound(t, "random");
}

TEST(TerrainLod, MeshIsWatertightAndWithinItsBoundOnCedarcreek)
{
    TestTerrain t;
    load_cedarcreek(t);
    expect_mesh_sound(t, "cedarcreek");
}

// Far away, nothing coarser than a ground block and the clamped camera
// windows; a zero direction culls nothing; a direction culls what lies
// behind; the frame stamp wraps to 1.
TEST(TerrainLod, ActiveSetCullingAndStamp)
{
    RecordGl record;
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 8, 2.0f), 1);  // flat: no node is refined by its error
    ASSERT_EQ(terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL), 1);
    for (size_t i = 0; i < terrain_node_count(8); i++)
        t->lod_node_error[i] = 0;
    draw_at(t, -1e6f, 10, -1e6f);
    EXPECT_EQ(t->view_octant, 7);
    for (size_t node = 0; node < terrain_lod_first(3); node++)
        EXPECT_TRUE(terrain_lod_bit(t, node)) << node;  // levels 0..2 (L - 6 = 2)
    EXPECT_TRUE(terrain_lod_active(t, 8, 0, 0));       // the finest window at the clamped corner
    EXPECT_TRUE(terrain_lod_active(t, 8, 3, 3));
    EXPECT_FALSE(terrain_lod_active(t, 8, 5, 0));
    expect_watertight(t, "far away");
    int32_t rim = 0;
    for (const RecordedFan &f : g_gl_record.fans)
        rim += int32_t(f.xyz.size() / 3) - 1;
    EXPECT_EQ(t->stat_ground_polygons, rim);

    // Looking along +x from the middle: no fan lies wholly behind.
    draw_at(t, t->side / 2, 10, t->side / 2, 1, 0, 0);
    EXPECT_EQ(t->view_octant, 1 | 2 | 4);
    ASSERT_FALSE(g_gl_record.fans.empty());
    for (const RecordedFan &f : g_gl_record.fans) {
        float xmax = 0;
        for (size_t k = 0; k < f.xyz.size(); k += 3)
            xmax = std::max(xmax, f.xyz[k]);
        EXPECT_GE(xmax, t->side / 2 - 1e-3f);
    }

    t->frame_stamp = 0x7fffffff;
    draw_at(t, 0, 0, 0);
    EXPECT_EQ(t->frame_stamp, 1);

    // A camera thrown to NaN still draws a whole mesh from a clamped place.
    draw_at(t, NAN, NAN, NAN, NAN, NAN, NAN);
    EXPECT_GT(t->lod_centre_x, TERRAIN_LOD_CENTRE_NONE);
    expect_watertight(t, "NaN camera");
}

// Fans use the finest drawn LOD tile that holds them, never one finer than
// the ground texture detail, else the ground blocks; coordinates run 0..1
// over the texture.
TEST(TerrainLod, FansChooseTheirGroundTexture)
{
    RecordGl record;
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 8, 2.0f), 1);
    ASSERT_EQ(terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL), 1);
    t->block_colour = static_cast<uint32_t *>(terrain_alloc_zero(16, sizeof(uint32_t)));
    for (int i = 0; i < 16; i++)
        t->block_colour[i] = 1000 + uint32_t(i);
    for (int l = 0; l < 6; l++)
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                t->lod_tile_colour[l][r][c] = uint32_t(100 * l + 4 * r + c + 1);
                t->lod_tile_state[l][r][c] = 1;
            }
    t->lod_tile_state[4][1][1] = 0;  // not drawn yet: its fans go to level 5
    const int saved = g_ground_texture_detail;
    g_ground_texture_detail = 4;
    draw_at(t, 100, 10, 100);
    g_ground_texture_detail = saved;
    int lod4 = 0, lod5 = 0, blocks = 0;
    for (const RecordedFan &f : g_gl_record.fans) {
        const uint32_t id = f.colour;
        ASSERT_TRUE(id >= 400 || (id >= 1000 && id < 1016)) << id;
        EXPECT_NE(id, 400u + 4 + 1 + 1);  // slot (1, 1) of level 4
        lod4 += id >= 400 && id < 500, lod5 += id >= 500 && id < 600, blocks += id >= 1000;
        for (float uv : f.uv) {
            EXPECT_GE(uv, 0.0f);
            EXPECT_LE(uv, 1.0f);
        }
    }
    EXPECT_GT(lod4, 0);
    EXPECT_GT(lod5, 0);
    EXPECT_GT(blocks, 0);
}
