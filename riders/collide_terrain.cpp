// Ground contacts: a wheel's torus or a sphere against the height-field
// triangles under it, and a part shape's spheres against the ground.
//
// The ground is cut into triangles as the height query cuts it
// (terrain_cell_triangles), and off the grid runs on flat at its border
// heights.
//
// The search area is the square of cells under the wheel's (or sphere's)
// reach. A body flung far away must not turn into an integer that does not
// fit: a centre that is not finite finds nothing, cell indices are clamped
// to +-2^24 (where floats still count cells exactly), and an area wider than
// CELL_RANGE_MAX cells a side (only a broken radius asks for one) keeps its
// middle cells.
#include "riders/riders_local.h"
#include "riders/collide_geom.h"
#include "riders/race_harness.h"

#include "terrain/terrain.h"

#include <cmath>

static constexpr int32_t CELL_INDEX_LIMIT = 1 << 24;
static constexpr int32_t CELL_RANGE_MAX = 256;
static constexpr float NORMAL_FLAT_LIMIT = 1.0f / 1024.0f;

struct CellRange {
    int32_t first, count;
};

// Cells floor((c - reach) / s) .. ceil((c + reach) / s) - 1.
static CellRange cell_range(float c, float reach, float s)
{
    const int32_t lo = terrain_float_to_index(floorf((c - reach) / s), -CELL_INDEX_LIMIT, CELL_INDEX_LIMIT);
    const int32_t end = terrain_float_to_index(ceilf((c + reach) / s), -CELL_INDEX_LIMIT, CELL_INDEX_LIMIT);
    CellRange r = {lo, end > lo ? end - lo : 0};
    if (r.count > CELL_RANGE_MAX) {
        r.first += (r.count - CELL_RANGE_MAX) / 2;
        r.count = CELL_RANGE_MAX;
    }
    return r;
}

// The j-th cell of a range visited from its middle outwards.
static inline int32_t middle_out(const CellRange &r, int32_t j)
{
    const int32_t mid = r.first + (r.count - 1) / 2;
    return (j & 1) == 0 ? mid - j / 2 : mid + 1 + j / 2;
}

static bool terrain_usable(const Terrain *t)
{
    return t && t->heights && t->n >= 2 && t->spacing > 0 && std::isfinite(t->spacing);
}

// A normal that points into the ground is laid flat (or, when it has almost
// no horizontal part, replaced by straight up); then made unit length.
static void correct_normal(float n[3])
{
    if (n[1] < 0) {
        if (n[0] * n[0] + n[2] * n[2] >= NORMAL_FLAT_LIMIT) {
            n[1] = 0;
        } else {
            n[0] = 0, n[1] = 1, n[2] = 0;
        }
    }
    const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (!(len2 > 0) || !std::isfinite(len2)) {
        n[0] = 0, n[1] = 1, n[2] = 0;
        return;
    }
    const float inv = 1.0f / std::sqrt(len2);
    n[0] *= inv, n[1] *= inv, n[2] *= inv;
}

// 1 when lowest (the lowest y the wheel or sphere reaches) is clearly above
// every vertex of the area. Every triangle point is then farther than the
// reach from the centre, and the centre is above every triangle's plane, so
// no case of the triangle tests can find a contact: skipping them changes
// nothing. The margin is far above the tests' rounding.
static constexpr float CLEAR_MARGIN = 1.0f / 256.0f;

// The highest vertex of the cells of the two ranges (clamped to the grid).
static float area_top(const Terrain *t, const CellRange &ri, const CellRange &rk)
{
    const int32_t last = t->n - 1;
    auto clamp = [&](int32_t v) { return v < 0 ? 0 : (v > last ? last : v); };
    const int32_t i0 = clamp(ri.first), i1 = clamp(ri.first + ri.count), k0 = clamp(rk.first),
                  k1 = clamp(rk.first + rk.count);
    float top = -INFINITY;
    for (int32_t k = k0; k <= k1; k++) {
        const float *row = t->heights + size_t(t->n) * size_t(k);
        for (int32_t i = i0; i <= i1; i++)
            top = row[i] > top ? row[i] : top;
    }
    return top;
}

static bool clear_above(const Terrain *t, const CellRange &ri, const CellRange &rk, float lowest)
{
    return lowest > area_top(t, ri, rk) + CLEAR_MARGIN;
}

// The cells under centre c within reach, as x and z ranges; false when the
// ground there is clearly below all that reach can touch.
static bool search_area(const Terrain *t, const float c[3], float reach, CellRange *ri, CellRange *rk)
{
    *ri = cell_range(c[0], reach, t->spacing), *rk = cell_range(c[2], reach, t->spacing);
    return !clear_above(t, *ri, *rk, c[1] - reach);
}

struct Hit {
    float point[3], normal[3], depth;
};

// The deepest hit of a search as its answer: 0 when no triangle was
// touched (depth 0), else 1 with the hit, its normal corrected, in *out.
static int deepest_answer(Hit best, Hit *out)
{
    if (!(best.depth > 0))
        return 0;
    correct_normal(best.normal);
    *out = best;
    return 1;
}

// The deepest contact over every triangle of the area (rows outside,
// columns inside, first triangle first); strictly deeper replaces, so on a
// tie the earlier triangle stays. test(point, normal, tri) returns a depth.
template <class Test>
static int deepest_contact(const Terrain *t, const float c[3], float reach, Test test, Hit *out)
{
    CellRange ri, rk;
    if (!search_area(t, c, reach, &ri, &rk))
        return 0;
    Hit best = {{0, 0, 0}, {0, 1, 0}, 0};
    float tri[2][3][3], point[3], normal[3];
    for (int32_t k = rk.first; k < rk.first + rk.count; k++)
        for (int32_t i = ri.first; i < ri.first + ri.count; i++) {
            terrain_cell_triangles(t, i, k, tri);
            for (int h = 0; h < 2; h++) {
                const float depth = test(point, normal, tri[h]);
                if (depth > best.depth) {
                    best = {{point[0], point[1], point[2]}, {normal[0], normal[1], normal[2]}, depth};
                }
            }
        }
    return deepest_answer(best, out);
}

// ---------------------------------------------------------------- the wheel's deepest triangle
//
// The torus test's edge and vertex case is costly, and a wheel on the
// ground sends most of the triangles around its contact there, so the
// search is pruned without changing its answer. With the wheel centre above
// a triangle's plane, every case of the test finds its contact on the
// triangle within R + r of the centre, so the depth is at most R + r -
// (distance from the centre to the triangle). The triangle under the
// centre is tested first; a triangle whose bound stays below that depth by
// a margin (far above the tests' rounding) can neither be deeper nor tie
// with it, so skipping it leaves the deepest triangle, and the earliest of
// equally deep ones, as they were.

static constexpr float PRUNE_MARGIN = 1.0f / 1024.0f;  // ft

// Squared horizontal (x, z) distance from p to the triangle's footprint.
static float footprint_distance2(const float p[3], const float tri[3][3])
{
    float side[3];
    for (int e = 0; e < 3; e++) {
        const float *u = tri[e], *v = tri[(e + 1) % 3];
        side[e] = (v[0] - u[0]) * (p[2] - u[2]) - (v[2] - u[2]) * (p[0] - u[0]);
    }
    if ((side[0] >= 0 && side[1] >= 0 && side[2] >= 0) || (side[0] <= 0 && side[1] <= 0 && side[2] <= 0))
        return 0;
    float best = INFINITY;
    for (int e = 0; e < 3; e++) {
        const float *u = tri[e], *v = tri[(e + 1) % 3];
        const float ex = v[0] - u[0], ez = v[2] - u[2], px = p[0] - u[0], pz = p[2] - u[2];
        const float len2 = ex * ex + ez * ez;
        float f = len2 > 0 ? (px * ex + pz * ez) / len2 : 0;
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
        const float dx = px - f * ex, dz = pz - f * ez, d2 = dx * dx + dz * dz;
        best = d2 < best ? d2 : best;  // as fminf: a NaN never replaces
    }
    return best;
}

// Whether the torus test's answer for this triangle is sure to stay below
// skip: false unless the centre is clearly above the triangle's plane
// (below it, the case of the circle cutting the plane can reach up to
// 2 R + r whatever the distance, and the sunk-wheel case answers 2 R).
// Above it the answer is at most R + r - (distance to the triangle). A
// triangle whose box (its footprint's x and z extent) already keeps that
// below skip by a margin far above the rounding of both distances is
// answered from the box alone: the exact bound would be below skip too.
// The distances are compared squared: every comparison keeps a margin far
// above the rounding that moves.
//
// A circle wholly above the plane is nearer the plane than any point of the
// triangle, and its disk is above it too, so every case answers at most
// r - (height of the circle's lowest point over the plane): the lowest
// point is R |n x a| / (|n| |a|) below the centre.
//
// A triangle wholly to one side of the wheel's plane (its vertices' offsets
// along the axle all of one sign) is at least the least of those offsets
// from every point of the wheel's disk, the circle included. With the
// centre above the triangle's plane the circle cannot cut the plane inside
// it, nor can an edge cross the wheel's plane, so every case that is left
// measures from a circle or disk point to a triangle point: the answer is
// at most r - (least offset).
static constexpr float BOX_BOUND_MARGIN = 1.0f / 64.0f;  // ft

static bool torus_below(const float c[3], const float axle[3], float rim, float tube, const float tri[3][3], float skip)
{
    const float reach = rim + tube;
    const float e1[3] = {tri[1][0] - tri[0][0], tri[1][1] - tri[0][1], tri[1][2] - tri[0][2]};
    const float e2[3] = {tri[2][0] - tri[0][0], tri[2][1] - tri[0][1], tri[2][2] - tri[0][2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float above = (c[0] - tri[0][0]) * n[0] + (c[1] - tri[0][1]) * n[1] + (c[2] - tri[0][2]) * n[2];
    if (!(above > 0 && above * above > PRUNE_MARGIN * PRUNE_MARGIN * (n[0] * n[0] + n[1] * n[1] + n[2] * n[2])))
        return false;
    // The box of the triangle (a NaN vertex has already made above NaN).
    auto lo3 = [](float a, float b, float c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); };
    auto hi3 = [](float a, float b, float c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); };
    const float lo = lo3(tri[0][1], tri[1][1], tri[2][1]), hi = hi3(tri[0][1], tri[1][1], tri[2][1]);
    const float dv = c[1] > hi ? c[1] - hi : (c[1] < lo ? lo - c[1] : 0);
    // Below skip when the distance is beyond reach - skip (a NaN skip prunes nothing).
    const float near = reach - skip;
    if (near < 0)
        return true;
    const float near2 = near * near;
    if (!g_collide_plain) {
        const float x0 = lo3(tri[0][0], tri[1][0], tri[2][0]), x1 = hi3(tri[0][0], tri[1][0], tri[2][0]);
        const float z0 = lo3(tri[0][2], tri[1][2], tri[2][2]), z1 = hi3(tri[0][2], tri[1][2], tri[2][2]);
        const float dx = c[0] < x0 ? x0 - c[0] : (c[0] > x1 ? c[0] - x1 : 0);
        const float dz = c[2] < z0 ? z0 - c[2] : (c[2] > z1 ? c[2] - z1 : 0);
        const float box = near + BOX_BOUND_MARGIN;
        if (dx * dx + dz * dz + dv * dv > box * box)
            return true;
        const float na[3] = {n[1] * axle[2] - n[2] * axle[1], n[2] * axle[0] - n[0] * axle[2],
                             n[0] * axle[1] - n[1] * axle[0]};
        const float len_n = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float len_a = std::sqrt(axle[0] * axle[0] + axle[1] * axle[1] + axle[2] * axle[2]);
        const float drop = rim * std::sqrt(na[0] * na[0] + na[1] * na[1] + na[2] * na[2]) / (len_n * len_a);
        const float gap = above / len_n - drop;  // the lowest circle point over the plane
        if (gap > 0 && tube - gap + PRUNE_MARGIN < skip)
            return true;
        float side[3];
        for (int j = 0; j < 3; j++)
            side[j] = (tri[j][0] - c[0]) * axle[0] + (tri[j][1] - c[1]) * axle[1] + (tri[j][2] - c[2]) * axle[2];
        if ((side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0)) {
            const float least = lo3(std::fabs(side[0]), std::fabs(side[1]), std::fabs(side[2])) / len_a;
            if (tube - least + BOX_BOUND_MARGIN < skip)
                return true;
        }
    }
    return footprint_distance2(c, tri) + dv * dv > near2;
}

static int wheel_deepest(const Terrain *t, const float c[3], const float a[3], float rim, float tube, Hit *out)
{
    const float reach = rim + tube;
    CellRange ri, rk;
    if (!search_area(t, c, reach, &ri, &rk))
        return 0;
    // The triangle under the centre first.
    float tri[2][3][3];
    const int32_t si = terrain_float_to_index(floorf(c[0] / t->spacing), -CELL_INDEX_LIMIT, CELL_INDEX_LIMIT);
    const int32_t sk = terrain_float_to_index(floorf(c[2] / t->spacing), -CELL_INDEX_LIMIT, CELL_INDEX_LIMIT);
    terrain_cell_triangles(t, si, sk, tri);
    // The nearer footprint (the first on a tie); a distance is never NaN,
    // so the first at 0 is the one without asking the second.
    const float first = footprint_distance2(c, tri[0]);
    const int sh = first == 0 || first <= footprint_distance2(c, tri[1]) ? 0 : 1;
    Hit seed = {{0, 0, 0}, {0, 1, 0}, 0};
    seed.depth = collide_torus_triangle(seed.point, seed.normal, c, a, rim, tube, tri[sh]);
    // Pruned against the deepest hit so far (the seed's from the start): a
    // triangle below it cannot be the deepest, nor the first of the deepest.
    const float seed_depth = fmaxf(seed.depth, 0);
    float threshold = seed_depth - PRUNE_MARGIN;

    Hit best = {{0, 0, 0}, {0, 1, 0}, 0}, hit;
    for (int32_t k = rk.first; k < rk.first + rk.count; k++)
        for (int32_t i = ri.first; i < ri.first + ri.count; i++) {
            terrain_cell_triangles(t, i, k, tri);
            for (int h = 0; h < 2; h++) {
                if (i == si && k == sk && h == sh) {
                    hit = seed;
                } else if (torus_below(c, a, rim, tube, tri[h], threshold)) {
                    continue;
                } else {
                    hit.depth = collide_torus_triangle(hit.point, hit.normal, c, a, rim, tube, tri[h]);
                }
                if (hit.depth > best.depth) {
                    best = hit;
                    threshold = fmaxf(seed_depth, best.depth) - PRUNE_MARGIN;
                }
            }
        }
    return deepest_answer(best, out);
}

static bool centre_ok(const float c[3], float reach)
{
    return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && reach > 0 && std::isfinite(reach);
}

static void write_hit(const Hit &h, float point[3], float normal[3], float *depth)
{
    for (int i = 0; i < 3; i++) {
        point[i] = h.point[i];
        normal[i] = h.normal[i];
    }
    *depth = h.depth;
}

// The wheel's centre and world axle as floats; false when there is nothing
// to search (no usable ground, a centre or reach that is not finite).
static bool wheel_pose(const Terrain *t, const Wheel *w, float c[3], float a[3])
{
    const dReal *p = dBodyGetPosition(w->body);
    c[0] = float(p[0]), c[1] = float(p[1]), c[2] = float(p[2]);
    wheel_world_axle(w, a);
    return terrain_usable(t) && centre_ok(c, w->rim_radius + w->tyre_radius);
}

void wheel_world_axle(const Wheel *w, float axle[3])
{
    const dReal *r = dBodyGetRotation(w->body);
    for (int row = 0; row < 3; row++)
        axle[row] = float(r[4 * row] * w->axle[0] + r[4 * row + 1] * w->axle[1] + r[4 * row + 2] * w->axle[2]);
}

int collide_wheel_terrain(const Terrain *t, const Wheel *w, float point[3], float normal[3], float *depth)
{
    float c[3], a[3];
    if (!wheel_pose(t, w, c, a))
        return 0;
    Hit hit;
    if (!wheel_deepest(t, c, a, w->rim_radius, w->tyre_radius, &hit))
        return 0;
    write_hit(hit, point, normal, depth);
    return 1;
}

int collide_wheel_terrain_probe(const Terrain *t, const Wheel *w, float point[3], float normal[3], float *depth)
{
    float c[3], a[3];
    CellRange ri, rk;
    const float rim = w->rim_radius, tube = w->tyre_radius;
    if (!wheel_pose(t, w, c, a) || !search_area(t, c, rim + tube, &ri, &rk))
        return 0;
    float tri[2][3][3];
    Hit hit;
    for (int32_t jk = 0; jk < rk.count; jk++)
        for (int32_t ji = 0; ji < ri.count; ji++) {
            terrain_cell_triangles(t, middle_out(ri, ji), middle_out(rk, jk), tri);
            for (int h = 0; h < 2; h++) {
                hit.depth = collide_torus_triangle_probe(hit.point, hit.normal, c, a, rim, tube, tri[h]);
                if (hit.depth > 0) {
                    correct_normal(hit.normal);
                    write_hit(hit, point, normal, depth);
                    return 1;
                }
            }
        }
    return 0;
}

int collide_sphere_terrain(const Terrain *t, const float centre[3], float radius, float point[3], float normal[3],
                           float *depth)
{
    if (!terrain_usable(t) || !centre_ok(centre, radius))
        return 0;
    Hit hit;
    auto test = [&](float p[3], float n[3], const float tri[3][3]) {
        return collide_sphere_triangle(p, n, centre, radius, tri);
    };
    if (!deepest_contact(t, centre, radius, test, &hit))
        return 0;
    write_hit(hit, point, normal, depth);
    return 1;
}

int collide_sphere_terrain_touches(const Terrain *t, const float centre[3], float radius)
{
    CellRange ri, rk;
    if (!terrain_usable(t) || !centre_ok(centre, radius) || !search_area(t, centre, radius, &ri, &rk))
        return 0;
    // From the middle outwards: the triangles under the centre touch first.
    float tri[2][3][3], point[3], normal[3];
    for (int32_t jk = 0; jk < rk.count; jk++)
        for (int32_t ji = 0; ji < ri.count; ji++) {
            terrain_cell_triangles(t, middle_out(ri, ji), middle_out(rk, jk), tri);
            for (int h = 0; h < 2; h++)
                if (collide_sphere_triangle(point, normal, centre, radius, tri[h]) > 0)
                    return 1;
        }
    return 0;
}

// Shape points on the ground: firm (spring 2500, damper 250), with each
// point's own friction.
constexpr float SHAPE_GROUND_SPRING = 2500;
constexpr float SHAPE_GROUND_DAMPER = 250;

// Slack on a whole shape's bound (ft, and a share of its radius): far above
// the rounding of placing its points and of the reciprocal spacing below.
static constexpr float SHAPE_BOUND_SLACK = 1.0f / 64.0f, SHAPE_BOUND_SLACK_SHARE = 1.0f / 4096.0f;

// The highest ground vertex of the cells under the whole shape, a sphere
// of its radius about pos: they hold every cell a point's sphere would
// search, so a point (or the whole shape) whose lowest reach is clearly
// above it would find the ground clear below it in its own search. 0 when
// that cannot be told.
static int shape_ground_top(const Terrain *t, const Shape *s, const float pos[3], float *top)
{
    if (!terrain_usable(t) || !centre_ok(pos, s->radius))
        return 0;
    const float reach = s->radius * (1 + SHAPE_BOUND_SLACK_SHARE) + SHAPE_BOUND_SLACK, inv = 1.0f / t->spacing;
    CellRange ri, rk;
    for (int axis = 0; axis < 2; axis++) {
        const float c = pos[axis * 2];
        const int32_t lo = terrain_float_to_index(floorf((c - reach) * inv), -CELL_INDEX_LIMIT, CELL_INDEX_LIMIT);
        const int32_t end = terrain_float_to_index(ceilf((c + reach) * inv), -CELL_INDEX_LIMIT, CELL_INDEX_LIMIT);
        if (end - lo > CELL_RANGE_MAX)  // a point's area could be cut to its middle: no bound
            return 0;
        (axis ? rk : ri) = CellRange{lo, end > lo ? end - lo : 0};
    }
    *top = area_top(t, ri, rk);
    return 1;
}

int collide_shape_terrain(Shape *s, dBodyID body, const float pos[3], const float rot[9], const Terrain *t)
{
    if (!s)
        return 0;
    // The whole shape clear of the ground needs no points: every test that
    // reads them places the shape first.
    float top = 0;
    const int bounded = !g_collide_plain && shape_ground_top(t, s, pos, &top);
    const float reach = s->radius * (1 + SHAPE_BOUND_SLACK_SHARE) + SHAPE_BOUND_SLACK;
    if (bounded && pos[1] - reach > top + CLEAR_MARGIN)
        return 0;
    if (!shape_place(s, pos, rot))
        return 0;
    int touched = 0;
    for (int32_t i = 0; i < s->count; i++) {
        const ShapePoint &p = s->points[i];
        if (bounded && p.y - p.radius > top + CLEAR_MARGIN)  // its own search would find the ground clear
            continue;
        const float centre[3] = {p.x, p.y, p.z};
        float point[3], normal[3], depth;
        if (!collide_sphere_terrain(t, centre, p.radius, point, normal, &depth))
            continue;
        touched = 1;
        if (!body)
            continue;
        dContact c = {};
        if (contact_set_surface(&c, p.friction, SHAPE_GROUND_SPRING, SHAPE_GROUND_DAMPER))
            contact_attach(&c, point, normal, depth, body, nullptr);
    }
    return touched;
}
