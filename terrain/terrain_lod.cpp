// The level-of-detail error pass: one error per quadtree node, worked out
// a slice at a time so that a deformation never stalls a frame.
//
// A node's error is the square of the distance within which the camera must
// be for the node to be refined: its largest height deviation from its own
// two triangles (divided by lod_detail) plus its half-diagonal. Two more
// terms keep the mesh free of cracks: a node is at least as far-reaching as
// each of its children, and as the eight finer nodes bordering its children
// plus the distance to them, so wherever a finer node could be active its
// coarser neighbour is active too and fans never differ by more than one
// level.
//
// The pass visits the finest level first, so every node reads complete
// values of the level below. Its place (level, node, triangle, row) and
// the largest deviation found so far in the node live in the Terrain, so a
// pass cut anywhere resumes exactly and gives the same table. It fills
// lod_node_error_next; the finished table is swapped in at the end, and
// the old one stays in use meanwhile.
#include "terrain/lod.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstdint>

static constexpr int64_t TRIANGLE_COST = 10;  // work units for starting or resuming a triangle

// The triangle of a node being scanned: the right-angle corner Q and the
// steps towards A (along x) and B (along z), in vertex units.
struct ScanTriangle {
    int32_t qx, qz, ax, bz;  // ax, bz: +1 or -1
};

static ScanTriangle scan_triangle(int32_t x, int32_t z, int32_t h, int second)
{
    const int32_t w = 2 * h, x0 = 2 * x * h, z0 = 2 * z * h, x1 = x0 + w, z1 = z0 + w;
    if (((x ^ z) & 1) == 0)  // same parity: the diagonal runs (x1, z0) to (x0, z1)
        return second ? ScanTriangle{x1, z1, -1, -1} : ScanTriangle{x0, z0, 1, 1};
    return second ? ScanTriangle{x1, z0, -1, 1} : ScanTriangle{x0, z1, 1, -1};
}

// Largest deviation of row r of a triangle from its plane.
static float scan_row(const Terrain *t, const ScanTriangle &tri, int32_t w, int32_t r)
{
    const int32_t n = t->n;
    const float *hs = t->heights;
    const float hq = hs[size_t(tri.qz) * size_t(n) + size_t(tri.qx)];
    const float ha = hs[size_t(tri.qz) * size_t(n) + size_t(tri.qx + tri.ax * w)];
    const float hb = hs[size_t(tri.qz + tri.bz * w) * size_t(n) + size_t(tri.qx)];
    const float da = (ha - hq) / float(w), db = (hb - hq) / float(w);
    const float base = hq + float(r) * db;
    const float *row = hs + size_t(tri.qz + tri.bz * r) * size_t(n);
    float worst = 0;
    for (int32_t s = 0; s <= w - r; s++) {
        const float dev = fabsf(row[tri.qx + tri.ax * s] - (base + float(s) * da));
        if (dev > worst)
            worst = dev;
    }
    return worst;
}

// The error of node (x, z) of level l from its deviation and the finer level.
static float node_error(const Terrain *t, int32_t l, int32_t x, int32_t z, float deviation)
{
    const float *next = t->lod_node_error_next;
    const float own_root = deviation / t->lod_detail + t->side * 0.70710677f * terrain_lod_scale(l);
    const float own = own_root * own_root;
    if (l == t->level)
        return own;
    static const int32_t k_ring[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
    const int32_t side = int32_t(1) << (l + 1);
    const size_t first = terrain_lod_first(l + 1);
    float m8 = 0;
    for (const auto &o : k_ring) {
        const int32_t cx = 2 * x + o[0], cz = 2 * z + o[1];
        if (cx >= 0 && cx < side && cz >= 0 && cz < side) {
            const float v = next[first + size_t(cz) * size_t(side) + size_t(cx)];
            if (v > m8)
                m8 = v;
        }
    }
    const float reach = sqrtf(m8) + t->side * terrain_lod_scale(l + 1) * 3.1622777f * 0.50048828125f;
    float e = reach * reach;
    for (int32_t c = 0; c < 4; c++) {
        const float v = next[first + size_t(2 * z + (c >> 1)) * size_t(side) + size_t(2 * x + (c & 1))];
        if (v > e)
            e = v;
    }
    return own > e ? own : e;
}

static void finish_pass(Terrain *t)
{
    float *swap = t->lod_node_error;
    t->lod_node_error = t->lod_node_error_next;
    t->lod_node_error_next = swap;
    t->lod_error_serial = -t->lod_error_serial;
    t->lod_scan_level = t->level;
    t->lod_scan_x = t->lod_scan_z = t->lod_scan_second = t->lod_scan_row = 0;
    t->lod_scan_max = 0;
}

static void place(Terrain *t, int32_t l, int32_t x, int32_t z)
{
    t->lod_scan_level = l;
    t->lod_scan_x = x;
    t->lod_scan_z = z;
}

// Scans what is left of node (x, z) of level l into lod_scan_max: 1 when
// both triangles are done, 0 when the budget ran out inside it (its place
// is then stored). At least one row is scanned.
static int scan_node(Terrain *t, int32_t l, int32_t x, int32_t z, int64_t *left)
{
    const int32_t h = int32_t(1) << (t->level - l), w = 2 * h;
    for (int32_t second = t->lod_scan_second; second < 2; second++) {
        const ScanTriangle tri = scan_triangle(x, z, h, second);
        *left -= TRIANGLE_COST;
        for (int32_t r = t->lod_scan_row; r <= w; r++) {
            const float dev = scan_row(t, tri, w, r);
            if (dev > t->lod_scan_max)
                t->lod_scan_max = dev;
            *left -= w - r - 1;
            if (*left >= 0 || (r == w && second == 1))
                continue;  // the node's last row: its error is stored before stopping
            place(t, l, x, z);
            t->lod_scan_second = r == w ? second + 1 : second;
            t->lod_scan_row = r == w ? 0 : r + 1;
            return 0;
        }
        t->lod_scan_row = 0;
    }
    t->lod_scan_second = 0;
    return 1;
}

int terrain_lod_error_step(Terrain *t, int32_t budget)
{
    if (!t->heights || !t->lod_node_error_next)
        return 1;
    if (t->lod_error_serial >= 0) {
        if (t->lod_error_serial == t->change_serial)
            return 1;
        t->lod_error_serial = -t->change_serial;  // a change during a pass waits for the next one
    }
    int64_t left = budget;
    for (int32_t l = t->lod_scan_level; l >= 0; l--) {
        const int32_t side = int32_t(1) << l;
        const size_t first = terrain_lod_first(l);
        for (int32_t z = t->lod_scan_z; z < side; z++) {
            for (int32_t x = t->lod_scan_x; x < side; x++) {
                if (!scan_node(t, l, x, z, &left)) {
                    t->lod_scan_budget = int32_t(left);
                    return 0;
                }
                t->lod_node_error_next[first + size_t(z) * size_t(side) + size_t(x)] =
                    node_error(t, l, x, z, t->lod_scan_max);
                t->lod_scan_max = 0;
                if (left >= 0)
                    continue;
                // Out of budget right after a node: resume at the next one.
                if (x + 1 < side) {
                    place(t, l, x + 1, z);
                } else if (z + 1 < side) {
                    place(t, l, 0, z + 1);
                } else if (l > 0) {
                    place(t, l - 1, 0, 0);
                } else {
                    finish_pass(t);
                    return 1;
                }
                t->lod_scan_budget = int32_t(left);
                return 0;
            }
            t->lod_scan_x = 0;
        }
        t->lod_scan_z = 0;
    }
    finish_pass(t);
    t->lod_scan_budget = left > INT32_MAX ? INT32_MAX : int32_t(left);
    return 1;
}
