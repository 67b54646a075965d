// Collision geometry: torus (wheel) and sphere against one triangle.
//
// The torus test tries the cheap cases first: the lowest point of the
// tube-centre circle (L1) above the triangle's inside (a plane contact),
// the circle cutting the plane over the inside or with an edge through the
// wheel's disk, the whole wheel sunk below the triangle; only then the edge
// and vertex case, which finds the edge point nearest the circle from the
// stationary points of the squared distance, a quartic in the edge
// parameter solved by a few Newton steps from two starts.
//
// The fixed tolerances (2^-30 on F', 2^-20 for "touching", R 1e-6 against a
// squared length) belong to these tests. Where the formulas would divide
// by zero (a flat wheel, a point on the axle, an edge through the wheel
// centre, a zero-length edge or axle) a defined fallback stands in, and
// every public test checks its answer is finite before writing it, so no
// NaN reaches a contact joint.
#include "riders/math_local.h"
#include "riders/collide_geom.h"

#include <cmath>

static inline void vec_store(float out[3], Vec3f v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
static inline bool finite(Vec3f a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

static constexpr float TWO_POW_M20 = 1.0f / 1048576.0f;
static constexpr float TWO_POW_M30 = 1.0f / 1073741824.0f;
static constexpr Vec3f UP = {0, 1, 0};

namespace {  // kept unnamed: another file defines a type of the same name

struct Tri {
    Vec3f v[3];
    Vec3f e[3];  // e[i] = v[i+1] - v[i]
    Vec3f m[3];  // outward edge normals e[i] x N
    Vec3f n;     // (v1 - v0) x (v2 - v0), unnormalised
};

}  // namespace

static Tri tri_make(const float t[3][3])
{
    Tri r;
    for (int i = 0; i < 3; i++)
        r.v[i] = vec_of(t[i]);
    for (int i = 0; i < 3; i++)
        r.e[i] = r.v[(i + 1) % 3] - r.v[i];
    r.n = vcross(r.e[0], r.v[2] - r.v[0]);
    for (int i = 0; i < 3; i++)
        r.m[i] = vcross(r.e[i], r.n);
    return r;
}

static inline bool outside_edge(const Tri &t, int i, Vec3f x) { return vdot(x - t.v[i], t.m[i]) > 0; }
static inline bool outside_any_edge(const Tri &t, Vec3f x)
{
    return outside_edge(t, 0, x) || outside_edge(t, 1, x) || outside_edge(t, 2, x);
}

// Inside the triangle as seen from above: edge normals e[i] x (0, 1, 0).
static bool inside_from_above(const Tri &t, Vec3f x)
{
    for (int i = 0; i < 3; i++)
        if (vdot(x - t.v[i], vcross(t.e[i], UP)) > 0)
            return false;
    return true;
}

// v with its part along a removed; k = 1 / |a|^2, or 0 for a zero axle.
static inline Vec3f across_axle(Vec3f v, Vec3f a, float k) { return v - a * (vdot(v, a) * k); }

static inline float inv_len2(Vec3f a)
{
    float k = 1.0f / vlen2(a);
    return std::isfinite(k) ? k : 0.0f;  // a zero (or tiny) axle has no axial part
}

// Some unit vector at right angles to a (a zero axle: the x axis).
static Vec3f any_perpendicular(Vec3f a)
{
    float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    Vec3f axis = ax <= ay && ax <= az ? Vec3f{1, 0, 0} : ay <= az ? Vec3f{0, 1, 0} : Vec3f{0, 0, 1};
    Vec3f p = vcross(a, axis);
    float pp = vlen2(p);
    if (!(pp > 0) || !std::isfinite(pp))
        return {1, 0, 0};
    return p * (1.0f / std::sqrt(pp));
}

// k = inv_len2(a), which callers testing many points work out once.
static Vec3f circle_nearest_k(Vec3f m, Vec3f a, float k, float rim, Vec3f x)
{
    float small = rim * 1e-6f;
    Vec3f w = across_axle(x - m, a, k);
    if (vlen2(w) < small) {
        // x is on or next to the axle: the first probe vector with a part
        // across the axle. Bits above 2 repeat the same eight vectors.
        bool found = false;
        for (int probe = 0; probe < 8 && !found; probe++) {
            Vec3f v = {probe & 1 ? rim : 0.0f, probe & 2 ? rim : 0.0f, probe & 4 ? rim : 0.0f};
            w = across_axle(v, a, k);
            found = vlen2(w) >= small;
        }
        if (!found)
            w = any_perpendicular(a);
    }
    float ww = vlen2(w);
    if (!(ww > 0) || !std::isfinite(ww)) {
        w = any_perpendicular(a);
        ww = 1;
    }
    return m + w * (rim / std::sqrt(ww));
}

static Vec3f circle_nearest(Vec3f m, Vec3f a, float rim, Vec3f x) { return circle_nearest_k(m, a, inv_len2(a), rim, x); }

static float plane_distance(Vec3f o, Vec3f d, Vec3f x)
{
    float dd = vlen2(d);
    if (!(dd > 0))
        return 0;
    return std::fabs(vdot(x - o, d)) / std::sqrt(dd);
}

static int line_plane(Vec3f *out, Vec3f o, Vec3f u, Vec3f q, Vec3f m)
{
    float um = vdot(u, m);
    if (um != 0) {
        Vec3f p = o + u * (vdot(q - o, m) / um);
        if (finite(p)) {
            *out = p;
            return 1;
        }
    }
    *out = o;
    return 0;
}

// The tube point for a contact near x with unit normal n: the circle point
// nearest x, moved r against the normal.
static inline Vec3f tube_point(Vec3f m, Vec3f a, float rim, float tube, Vec3f x, Vec3f n)
{
    return circle_nearest(m, a, rim, x) - n * tube;
}

static inline Vec3f unit_or(Vec3f v, Vec3f fallback)
{
    float vv = vlen2(v);
    if (!(vv > 0) || !std::isfinite(vv))
        return fallback;
    return v * (1.0f / std::sqrt(vv));
}

// ---- the edge and vertex case

// F(t) = R^2 G(t)^2 - g(t)^2 rho(t) for one edge, as c0 + c1 t + ... + c4 t^4.
struct Quartic {
    float c[5];
};

static Quartic edge_quartic(float rim, float e, float d, float aa, float s, float b, float k)
{
    // g = E t - D; G = G1 t + G0; rho = G1 t^2 + 2 G0 t + rho0.
    float g1 = e, g0 = -d;
    float big_g1 = e - k * aa * aa, big_g0 = k * aa * b - d;
    float rho2 = big_g1, rho1 = 2 * big_g0, rho0 = s - k * b * b;
    float q2 = g1 * g1, q1 = 2 * g1 * g0, q0 = g0 * g0;  // g^2
    float r2 = rim * rim;
    Quartic f;
    f.c[4] = -q2 * rho2;
    f.c[3] = -(q2 * rho1 + q1 * rho2);
    f.c[2] = r2 * big_g1 * big_g1 - (q2 * rho0 + q1 * rho1 + q0 * rho2);
    f.c[1] = r2 * 2 * big_g1 * big_g0 - (q1 * rho0 + q0 * rho1);
    f.c[0] = r2 * big_g0 * big_g0 - q0 * rho0;
    return f;
}

static inline float quartic_at(const Quartic &f, float t) { return f.c[0] + t * (f.c[1] + t * (f.c[2] + t * (f.c[3] + t * f.c[4]))); }
static inline float quartic_slope(const Quartic &f, float t) { return f.c[1] + t * (2 * f.c[2] + t * (3 * f.c[3] + t * 4 * f.c[4])); }

// At most four Newton steps from each of n starts t[] on f[]; a step that
// makes |F| worse, or leaves the finite numbers, is not taken, and ends
// that start's search. The starts go side by side, each step for all of
// them at once, so that their chains of divisions overlap; each start sees
// exactly the steps it would see alone.
static constexpr int NEWTON_STARTS = 6;

static void newton_refine(const Quartic *const f[], float t[], int n)
{
    float value[NEWTON_STARTS];
    bool live[NEWTON_STARTS];
    for (int i = 0; i < n; i++)
        value[i] = quartic_at(*f[i], t[i]), live[i] = true;
    for (int step = 0; step < 4; step++)
        for (int i = 0; i < n; i++) {
            if (!live[i])
                continue;
            float slope = quartic_slope(*f[i], t[i]);
            if (!(std::fabs(slope) >= TWO_POW_M30)) {
                live[i] = false;
                continue;
            }
            float next = t[i] - value[i] / slope;
            float next_value = quartic_at(*f[i], next);
            if (!std::isfinite(next) || std::fabs(next_value) > std::fabs(value[i])) {
                live[i] = false;
                continue;
            }
            t[i] = next, value[i] = next_value;
        }
}

// t limited to 0..1 and a NaN to 0, the edge's start (clampf would pass
// the NaN through).
static inline float clamp01_or_0(float t) { return t > 0 ? (t < 1 ? t : 1.0f) : 0.0f; }

struct EdgeHit {
    float dist;
    Vec3f p, q;  // edge point, nearest circle point
};

// The edge's quartic and the two starts of its search, either side of the
// point nearest the wheel centre; false for a zero (or broken) edge, which
// is searched from its start alone.
static bool edge_starts(Quartic *f, float t[2], Vec3f m, Vec3f a, float rim, float k, Vec3f start, Vec3f e)
{
    Vec3f d0 = m - start;
    float ee = vdot(e, e), d = vdot(e, d0), aa = vdot(e, a), s = vdot(d0, d0), b = vdot(d0, a);
    t[0] = t[1] = 0;
    if (!(ee > 0 && std::isfinite(ee)))
        return false;
    *f = edge_quartic(rim, ee, d, aa, s, b, k);
    float mid = d / ee, half;
    Vec3f u = vcross(vcross(e, a), a);
    float uu = vlen2(u);
    if (uu >= rim * 1e-6f && uu > 0)
        half = std::fabs(rim * vdot(u * (1.0f / std::sqrt(uu)), e)) / ee;
    else
        half = rim * 0.001f;  // the edge runs along the axle
    t[0] = mid - half, t[1] = mid + half;
    return true;
}

// The nearer of the edge points at the two searches' ends.
static EdgeHit edge_nearest(Vec3f m, Vec3f a, float rim, float k, Vec3f start, Vec3f e, const float t[2])
{
    EdgeHit best{};
    for (int i = 0; i < 2; i++) {
        const float ti = clamp01_or_0(t[i]);
        if (i == 1 && ti == clamp01_or_0(t[0]))
            break;  // the same point again: not strictly nearer
        Vec3f p = start + e * ti;
        Vec3f q = circle_nearest_k(m, a, k, rim, p);
        float dist = std::sqrt(vlen2(p - q));
        if (i == 0 || dist < best.dist)  // the second start only when strictly nearer
            best = {dist, p, q};
    }
    return best;
}

static float circle_edges(Vec3f *point, Vec3f *normal, Vec3f m, Vec3f a, float rim, float tube, const Tri &t, Vec3f n)
{
    float k = inv_len2(a);
    Quartic f[3];
    float starts[3][2];
    const Quartic *lane_f[NEWTON_STARTS];
    float lane_t[NEWTON_STARTS];
    int lanes = 0, lane_of[3] = {-1, -1, -1};
    for (int i = 0; i < 3; i++)
        if (edge_starts(&f[i], starts[i], m, a, rim, k, t.v[i], t.e[i])) {
            lane_of[i] = lanes;
            for (int h = 0; h < 2; h++)
                lane_f[lanes] = &f[i], lane_t[lanes++] = starts[i][h];
        }
    newton_refine(lane_f, lane_t, lanes);
    EdgeHit hit[3];
    int winner = 0;
    float best = 0;
    for (int i = 0; i < 3; i++) {
        if (lane_of[i] >= 0)
            starts[i][0] = lane_t[lane_of[i]], starts[i][1] = lane_t[lane_of[i] + 1];
        hit[i] = edge_nearest(m, a, rim, k, t.v[i], t.e[i], starts[i]);
        if (i == 0 || hit[i].dist < best)
            best = hit[i].dist, winner = i;
    }
    for (int j = 0; j < 3; j++) {
        Vec3f off = across_axle(t.v[j] - m, a, k);  // to the nearest point of the wheel's disk
        float oo = vlen2(off);
        if (oo > rim * rim)
            off = off * (rim / std::sqrt(oo));
        float dist = std::sqrt(vlen2(t.v[j] - (m + off)));
        if (dist < best)
            best = dist, winner = 3 + j;
    }

    if (winner < 3) {
        const EdgeHit &h = hit[winner];
        if (best > TWO_POW_M20) {
            *point = h.p;
            *normal = h.q - h.p;  // the caller normalises
        } else {
            // The edge touches the circle: push along the edge's normal
            // inside the tube's cross-section.
            Vec3f v = vcross(h.q - m, a);
            if (vdot(v, n) < 0)
                v = -v;
            Vec3f c = vcross(t.e[winner], v);
            if (vlen2(c) < TWO_POW_M20)
                c = n;
            *normal = unit_or(c, UP);
            *point = h.q - *normal * tube;
        }
    } else {
        Vec3f vj = t.v[winner - 3];
        *point = vj;
        *normal = vdot(vj - m, a) > 0 ? -a : a;  // sideways, away from the vertex
    }
    return best;
}

// ---- the torus

// The cases before the edge and vertex case. Returns 1 with the answer, or
// 0 when the edge and vertex case must decide (or, with *flat set, when the
// wheel lies flat on the triangle: no contact).
static int torus_cheap_cases(float *depth, Vec3f *point, Vec3f *normal, bool *flat, Vec3f m, Vec3f a, float rim, float tube,
                             const Tri &t)
{
    Vec3f w = vcross(vcross(t.n, a), a);  // in the wheel plane, most against N
    if (vdot(w, t.n) > 0)
        w = -w;
    float ww = vlen2(w), nn = vlen2(t.n);
    *flat = !(ww > 0) || !std::isfinite(ww) || !(nn > 0) || !std::isfinite(nn);
    if (*flat)
        return 0;
    Vec3f wu = w * (1.0f / std::sqrt(ww));
    Vec3f l1 = m + wu * rim, l2 = m - wu * rim;  // lowest and highest circle points
    Vec3f nu = t.n * (1.0f / std::sqrt(nn));
    float above = vdot(l1 - t.v[0], t.n);

    if (above > 0) {  // the whole circle is above the plane
        if (outside_any_edge(t, l1))
            return 0;
        Vec3f foot = l1 - t.n * (above / nn);
        *normal = nu;
        *point = tube_point(m, a, rim, tube, foot, nu);
        *depth = tube - std::sqrt(vlen2(l1 - foot));
        return 1;
    }
    if (vdot(l2 - t.v[0], t.n) > 0) {  // the circle cuts the plane
        Vec3f x;
        line_plane(&x, m, w, t.v[0], t.n);
        if (!outside_any_edge(t, x)) {
            *normal = nu;
            *point = tube_point(m, a, rim, tube, l1, nu);
            *depth = plane_distance(t.v[0], t.n, l1) + tube;
            return 1;
        }
        // An edge that crosses the wheel plane inside the rim.
        bool below[3];
        for (int i = 0; i < 3; i++)
            below[i] = vdot(t.v[i] - m, a) <= 0;
        for (int i = 0; i < 3; i++) {
            if (!outside_edge(t, i, x) || below[i] == below[(i + 1) % 3])
                continue;
            Vec3f e;
            line_plane(&e, t.v[i], t.e[i], m, a);
            if (vlen2(e - m) >= rim * rim)
                continue;
            Vec3f v = vcross(e - m, a);
            if (vdot(v, t.n) < 0)
                v = -v;
            *normal = unit_or(vcross(t.e[i], v), nu);  // an edge through the centre: the plane normal
            *point = tube_point(m, a, rim, tube, e, *normal);
            *depth = tube - TWO_POW_M20;  // the tube is taken as touching the edge
            return 1;
        }
        return 0;
    }
    // Even the highest circle point is on or below the plane.
    if (!inside_from_above(t, m))
        return 0;
    *point = l1;
    *normal = UP;
    *depth = 2 * rim;  // under the ground: pushed straight up
    return 1;
}

// Writes the answer when it is finite; otherwise no contact.
static float answer(float point[3], float normal[3], float depth, Vec3f p, Vec3f n)
{
    if (!std::isfinite(depth) || !finite(p) || !finite(n))
        return 0;
    vec_store(point, p);
    vec_store(normal, n);
    return depth;
}

static float torus_test(float point[3], float normal[3], const float m3[3], const float a3[3], float rim, float tube,
                        const float tri[3][3], bool probe)
{
    Tri t = tri_make(tri);
    Vec3f m = vec_of(m3), a = vec_of(a3), p{}, n{};
    float depth = 0;
    bool flat;
    if (!torus_cheap_cases(&depth, &p, &n, &flat, m, a, rim, tube, t)) {
        if (flat || probe)
            return 0;
        depth = tube - circle_edges(&p, &n, m, a, rim, tube, t, t.n);
    }
    return answer(point, normal, depth, p, n);
}

void collide_circle_nearest_point(float out[3], const float m[3], const float a[3], float rim, const float x[3])
{
    vec_store(out, circle_nearest(vec_of(m), vec_of(a), rim, vec_of(x)));
}

float collide_point_plane_distance(const float o[3], const float d[3], const float x[3])
{
    return plane_distance(vec_of(o), vec_of(d), vec_of(x));
}

int collide_line_plane(float out[3], const float o[3], const float u[3], const float q[3], const float m[3])
{
    Vec3f p;
    int hit = line_plane(&p, vec_of(o), vec_of(u), vec_of(q), vec_of(m));
    vec_store(out, p);
    return hit;
}

float collide_circle_triangle_edges(float point[3], float normal[3], const float m[3], const float a[3], float rim,
                                    float tube, const float tri[3][3], const float n[3])
{
    Vec3f p, nn;
    float d = circle_edges(&p, &nn, vec_of(m), vec_of(a), rim, tube, tri_make(tri), vec_of(n));
    vec_store(point, p);
    vec_store(normal, nn);
    return d;
}

float collide_torus_triangle(float point[3], float normal[3], const float m[3], const float a[3], float rim, float tube,
                             const float tri[3][3])
{
    return torus_test(point, normal, m, a, rim, tube, tri, false);
}

float collide_torus_triangle_probe(float point[3], float normal[3], const float m[3], const float a[3], float rim,
                                   float tube, const float tri[3][3])
{
    return torus_test(point, normal, m, a, rim, tube, tri, true);
}

float collide_sphere_triangle(float point[3], float normal[3], const float p3[3], float radius, const float tri[3][3])
{
    Tri t = tri_make(tri);
    Vec3f p = vec_of(p3);
    float nn = vlen2(t.n);
    if (!(nn > 0) || !std::isfinite(nn))
        return 0;  // a zero-area triangle: its neighbours answer
    Vec3f nu = t.n * (1.0f / std::sqrt(nn));

    if (outside_any_edge(t, p)) {
        // The first edge in order whose segment holds P's foot, else the
        // nearest vertex (the earlier one on ties).
        Vec3f nearest = t.v[0];
        bool on_edge = false;
        for (int i = 0; i < 3 && !on_edge; i++) {
            float u = vdot(p - t.v[i], t.e[i]) / vdot(t.e[i], t.e[i]);
            if (u >= 0 && u <= 1)
                nearest = t.v[i] + t.e[i] * u, on_edge = true;
        }
        if (!on_edge)
            for (int j = 1; j < 3; j++)
                if (vlen2(p - t.v[j]) < vlen2(p - nearest))
                    nearest = t.v[j];
        Vec3f off = p - nearest;
        Vec3f n = unit_or(off, nu);  // centre on the edge: the plane normal
        return answer(point, normal, radius - std::sqrt(vlen2(off)), p - n * radius, n);
    }
    float depth = radius - vdot(nu, p - t.v[0]);
    if (depth > 2 * radius && !inside_from_above(t, p))
        return 0;
    return answer(point, normal, depth, p - nu * radius, nu);
}
