// The terrain mesh of one frame: the active quadtree nodes and their fans.
//
// Every frame the active set is rebuilt: all nodes down to one ground
// block each, a window of 4 x 4 nodes around the camera at every level
// (each widened by one node where it meets the finer window's edge), and
// every node whose error is above its squared horizontal distance to the
// camera. A node is drawn as a fan of eight triangles around its centre,
// leaving out the arcs where active children draw themselves, far to near;
// an edge midpoint is left out where the neighbour on that side is
// inactive, so a coarser neighbour's long edge meets no extra vertex and
// the mesh has no cracks.
//
// What reaches the card goes through terrain_gl(): headless, all of the
// above still runs (the statistics and frame_stamp move as with a card).
#include "terrain/lod.h"

#include "state/graphics.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

#include <cmath>
#include <cstring>

// Rim offsets (dx, dz) in half-sizes, positions 0..7.
static const int32_t k_rim[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

// Children in distance order o0..o3 by quadrant, as child numbers c0..c3
// (c = bit 0 along x, bit 1 along z), and the rim position where o0's arc starts.
static const int32_t k_order[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
static const int32_t k_arc_start[4] = {0, 6, 2, 4};

// The drawing of a node by its mask of active children (bit k: child ok):
// far to near, each step an arc (first rim offset, count) or a child (-1, k).
struct DrawStep {
    int8_t a, c;
};
static const DrawStep k_steps[16][5] = {
    {{1, 9}},                                  // 0: full fan (rim position 1 absolute, see below)
    {{2, 7}, {-1, 0}},                         // 1
    {{3, 4}, {-1, 1}, {0, 4}},                 // 2
    {{2, 5}, {-1, 1}, {-1, 0}},                // 3
    {{4, 4}, {-1, 2}, {7, 4}},                 // 4
    {{4, 5}, {-1, 2}, {-1, 0}},                // 5
    {{4, 3}, {-1, 1}, {-1, 2}, {0, 3}},        // 6
    {{4, 3}, {-1, 2}, {-1, 1}, {-1, 0}},       // 7
    {{-1, 3}, {6, 7}},                         // 8
    {{-1, 3}, {6, 3}, {2, 3}, {-1, 0}},        // 9
    {{-1, 3}, {-1, 1}, {0, 5}},                // 10
    {{-1, 3}, {-1, 1}, {2, 3}, {-1, 0}},       // 11
    {{-1, 3}, {-1, 2}, {6, 5}},                // 12
    {{-1, 3}, {-1, 2}, {6, 3}, {-1, 0}},       // 13
    {{-1, 3}, {-1, 2}, {-1, 1}, {0, 3}},       // 14
    {{-1, 3}, {-1, 2}, {-1, 1}, {-1, 0}},      // 15
};

struct DrawState {
    const TerrainGl *gl;
    uint32_t bound_colour;
    int32_t bound_level;
};

static inline void set_bit(Terrain *t, size_t node)
{
    t->lod_active_bits[node >> 3] = uint8_t(t->lod_active_bits[node >> 3] | (1u << (node & 7)));
}

// Sets the bits of nodes first .. last - 1, whole bytes at a time.
static void set_bit_run(Terrain *t, size_t first, size_t last)
{
    while (first < last && (first & 7))
        set_bit(t, first++);
    const size_t whole = (last - first) >> 3;
    memset(t->lod_active_bits + (first >> 3), 0xff, whole);
    first += whole << 3;
    while (first < last)
        set_bit(t, first++);
}

// Step 5 of the draw: the camera window of every level from L to 1,
// widened where it meets the finer level's window.
static void activate_windows(Terrain *t)
{
    const int32_t L = t->level;
    int32_t fx0 = 0, fx1 = 0, fz0 = 0, fz1 = 0;  // the finer level's widened window
    for (int32_t lv = L; lv >= 1; lv--) {
        const int32_t side = int32_t(1) << lv;
        const int32_t x0 = terrain_lod_window_start(t, t->lod_centre_x, L - lv);
        const int32_t z0 = terrain_lod_window_start(t, t->lod_centre_z, L - lv);
        int32_t sx = x0, ex = x0 + 4, sz = z0, ez = z0 + 4;
        if (lv < L) {
            if (2 * x0 == fx0)
                sx = x0 - 1;
            if (2 * (x0 + 4) == fx1)
                ex = x0 + 5;
            if (2 * z0 == fz0)
                sz = z0 - 1;
            if (2 * (z0 + 4) == fz1)
                ez = z0 + 5;
        }
        sx = sx < 0 ? 0 : sx, sz = sz < 0 ? 0 : sz;
        ex = ex > side ? side : ex, ez = ez > side ? side : ez;
        const size_t first = terrain_lod_first(lv);
        for (int32_t z = sz; z < ez && sx < ex; z++)
            set_bit_run(t, first + size_t(z) * size_t(side) + size_t(sx), first + size_t(z) * size_t(side) + size_t(ex));
        fx0 = sx, fx1 = ex, fz0 = sz, fz1 = ez;
    }
}

static void refine_node(Terrain *t, int32_t l, int32_t i, int32_t j)
{
    const float half = t->spacing * float(int32_t(1) << (t->level - l));
    const float dx = float(2 * i + 1) * half - t->camera_pos[0];
    const float dz = float(2 * j + 1) * half - t->camera_pos[2];
    const size_t node = terrain_lod_first(l) + size_t(j) * (size_t(1) << l) + size_t(i);
    if (!(t->lod_node_error[node] > dx * dx + dz * dz))
        return;
    set_bit(t, node);
    if (l < t->level)
        for (int32_t c = 0; c < 4; c++)
            refine_node(t, l + 1, 2 * i + (c & 1), 2 * j + (c >> 1));
}

// 1 when node (l, i, j) lies wholly behind the camera plane.
static int node_behind(const Terrain *t, int32_t l, int32_t i, int32_t j)
{
    const float *d = t->view_dir;
    const float h = t->spacing * float(int32_t(1) << (t->level - l));
    const float x = float(d[0] >= 0 ? 2 * i + 2 : 2 * i) * h - t->camera_pos[0];
    const float z = float(d[2] >= 0 ? 2 * j + 2 : 2 * j) * h - t->camera_pos[2];
    const float y = (d[1] >= 0 ? t->max_height : t->min_height) - t->camera_pos[1];
    return x * d[0] + y * d[1] + z * d[2] < 0;
}

// The finest ground texture level that holds the node and is drawn for its
// place: a LOD tile level 0..5, else 6 (the ground blocks).
static int32_t texture_level(const Terrain *t, int32_t l, int32_t i, int32_t j)
{
    const int32_t cx = i << (t->level - l), cz = j << (t->level - l);
    int32_t tl = t->level - l > g_ground_texture_detail ? t->level - l : g_ground_texture_detail;
    for (; tl <= 5; tl++) {
        const int32_t x0 = terrain_lod_window_start(t, t->lod_centre_x, tl);
        const int32_t z0 = terrain_lod_window_start(t, t->lod_centre_z, tl);
        const int32_t col = (cx >> tl) - x0, row = (cz >> tl) - z0;
        if (col >= 0 && col < 4 && row >= 0 && row < 4 && t->lod_tile_state[tl][row][col] == 1)
            return tl;
    }
    return 6;
}

static void bind_ground_texture(Terrain *t, DrawState *ds, int32_t l, int32_t i, int32_t j, int32_t tl)
{
    const int32_t cx = i << (t->level - l), cz = j << (t->level - l);
    uint32_t colour, normal = 0, specular = 0;
    if (tl <= 5) {
        const int32_t row = (cz >> tl) - terrain_lod_window_start(t, t->lod_centre_z, tl);
        const int32_t col = (cx >> tl) - terrain_lod_window_start(t, t->lod_centre_x, tl);
        colour = t->lod_tile_colour[tl][row][col];
        normal = t->lod_tile_normal[tl][row][col];
        specular = t->lod_tile_specular[tl][row][col];
    } else {
        const size_t block = size_t(cz >> 6) * size_t(terrain_block_count(t)) + size_t(cx >> 6);
        colour = t->block_colour ? t->block_colour[block] : 0;
        normal = t->block_normal ? t->block_normal[block] : 0;
        specular = t->block_specular ? t->block_specular[block] : 0;
    }
    if (colour == ds->bound_colour && tl == ds->bound_level)
        return;
    ds->bound_colour = colour;
    ds->bound_level = tl;
    ds->gl->bind(t, colour, t->normal_layer ? normal : 0, t->normal_layer ? specular : 0);
}

static void draw_fan(Terrain *t, DrawState *ds, int32_t l, int32_t i, int32_t j, int32_t first, int32_t count, int32_t tl)
{
    if (count < 1)
        return;
    bind_ground_texture(t, ds, l, i, j, tl);
    const int32_t h = int32_t(1) << (t->level - l), side = int32_t(1) << l;
    const int32_t vx = (2 * i + 1) * h, vz = (2 * j + 1) * h;
    const int32_t size = int32_t(2) << tl;
    const int32_t bx = vx & ~(size - 1), bz = vz & ~(size - 1);
    const float inv = 1.0f / float(size);
    float xyz[30], uv[20];
    int32_t k = 0;
    auto emit = [&](int32_t x, int32_t z) {
        xyz[3 * k] = float(x) * t->spacing;
        xyz[3 * k + 1] = t->heights[size_t(z) * size_t(t->n) + size_t(x)];
        xyz[3 * k + 2] = float(z) * t->spacing;
        uv[2 * k] = float(x - bx) * inv;
        uv[2 * k + 1] = float(z - bz) * inv;
        k++;
    };
    emit(vx, vz);
    for (int32_t r = 0; r < count; r++) {
        const int32_t *o = k_rim[(first + r) & 7];
        if (o[0] == 0 || o[1] == 0) {
            const int32_t ni = i + o[0], nj = j + o[1];
            if (ni >= 0 && nj >= 0 && ni < side && nj < side && !terrain_lod_active(t, l, ni, nj))
                continue;
        }
        emit(vx + o[0] * h, vz + o[1] * h);
        t->stat_ground_polygons++;
    }
    ds->gl->fan(t, l, i, j, xyz, uv, k);
}

static void draw_nodes(Terrain *t, DrawState *ds, int32_t l, int32_t i, int32_t j)
{
    if (node_behind(t, l, i, j))
        return;
    const int32_t L = t->level;
    int32_t mask = 0, q = 0, order[4] = {0, 1, 2, 3};
    if (l < L) {
        const int32_t h = int32_t(1) << (L - l);
        q = (t->lod_centre_x >= (2 * i + 1) * h ? 1 : 0) | (t->lod_centre_z >= (2 * j + 1) * h ? 2 : 0);
        for (int32_t k = 0; k < 4; k++) {
            order[k] = k_order[q][k];
            if (terrain_lod_active(t, l + 1, 2 * i + (order[k] & 1), 2 * j + (order[k] >> 1)))
                mask |= 1 << k;
        }
    }
    const int32_t tl = mask == 15 ? 6 : texture_level(t, l, i, j);
    if (mask == 0) {
        draw_fan(t, ds, l, i, j, 1, 9, tl);
        return;
    }
    for (const DrawStep &s : k_steps[mask]) {
        if (s.a == 0 && s.c == 0)
            break;
        if (s.a < 0) {
            const int32_t c = order[s.c];
            draw_nodes(t, ds, l + 1, 2 * i + (c & 1), 2 * j + (c >> 1));
        } else {
            draw_fan(t, ds, l, i, j, (k_arc_start[q] + s.a) & 7, s.c, tl);
        }
    }
}

void terrain_draw(Terrain *t)
{
    if (!t->heights || !t->lod_active_bits || !t->lod_node_error)
        return;
    DrawState ds = {terrain_gl(), 0, -1};
    const int32_t L = t->level;
    t->lod_centre_x = terrain_lod_centre(t, t->camera_pos[0]);
    t->lod_centre_z = terrain_lod_centre(t, t->camera_pos[2]);
    t->stat_ground_polygons = 0;
    t->view_octant = (t->view_dir[0] >= 0 ? 1 : 0) | (t->view_dir[1] >= 0 ? 2 : 0) | (t->view_dir[2] >= 0 ? 4 : 0);
    memset(t->lod_active_bits, 0, (terrain_node_count(L) + 7) / 8);
    set_bit_run(t, 0, terrain_lod_first(L - 5));  // levels 0..L-6: nothing coarser than one block
    activate_windows(t);
    refine_node(t, 0, 0, 0);
    ds.gl->draw_begin(t);
    draw_nodes(t, &ds, 0, 0, 0);
    ds.gl->draw_end(t);
    t->frame_stamp = t->frame_stamp == 0x7fffffff ? 1 : t->frame_stamp + 1;
}
