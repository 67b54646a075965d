// Collision geometry: known answers for wheels and spheres on triangles,
// the degenerate inputs, and properties checked against brute force.
#include "riders/collide_geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

static constexpr float RIM = 0.8333f, TUBE = 0.3333f;
static constexpr float TOL = 1e-4f;
static constexpr float TWO_POW_M20 = 1.0f / 1048576.0f;

namespace {  // kept unnamed: another file defines a type of the same name

struct Tri {
    float v[3][3];
};

}  // namespace

// A large flat triangle at y = 0 around the origin, normal up.
static const Tri FLAT = {{{-10, 0, -10}, {-10, 0, 20}, {20, 0, -10}}};
// The sphere example's triangle: (0, 0, 0), (0, 0, 2), (2, 0, 2), normal up.
static const Tri SMALL = {{{0, 0, 0}, {0, 0, 2}, {2, 0, 2}}};

struct Vec {
    float x, y, z;
};

static void expect_vec(const float got[3], Vec want, const char *what)
{
    EXPECT_NEAR(got[0], want.x, TOL) << what;
    EXPECT_NEAR(got[1], want.y, TOL) << what;
    EXPECT_NEAR(got[2], want.z, TOL) << what;
}

static float unit_dot(const float n[3], Vec want)
{
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return (n[0] * want.x + n[1] * want.y + n[2] * want.z) / len;
}

static bool all_finite(float d, const float p[3], const float n[3])
{
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(p[i]) || !std::isfinite(n[i]))
            return false;
    return std::isfinite(d);
}

// Upright wheels (axle along x, given at a length other than 1) against
// triangles, one case per branch of the test.
TEST(CollideTorus, KnownAnswers)
{
    const float s = std::sqrt(0.5f);
    const struct {
        const char *what;
        Tri tri;
        Vec centre;
        float depth;
        Vec normal;  // compared after normalising
        Vec point;
    } cases[] = {
        // L1 is 0.1667 above the plane: a plane contact, r below L1.
        {"centre 1.0 above", FLAT, {0, 1, 0}, TUBE - (1 - RIM), {0, 1, 0}, {0, 1 - RIM - TUBE, 0}},
        // L1 below and L2 above the plane, the centre's foot inside.
        {"centre 0.5 above", FLAT, {0, 0.5f, 0}, (RIM - 0.5f) + TUBE, {0, 1, 0}, {0, 0.5f - RIM - TUBE, 0}},
        // The whole wheel under the triangle: pushed straight up by 2R.
        {"entirely below", FLAT, {0, -1, 0}, 2 * RIM, {0, 1, 0}, {0, -1 - RIM, 0}},
        // Edge (1, 0, .5)-(-1, 0, .5) crosses the wheel's disk at (0, 0, .5);
        // the centre's foot (0, 0, 0) is outside the triangle.
        {"edge through the disk",
         {{{1, 0, 0.5f}, {-1, 0, 0.5f}, {0, 0, 2}}},
         {0, 0.5f, 0},
         TUBE - TWO_POW_M20,
         {0, s, -s},
         {0, 0.5f - RIM * s - TUBE * s, RIM * s + TUBE * s}},
        // A vertex 0.2 along the axle from the centre, inside the tyre's
        // width: its distance is to the wheel's disk, pushed along -axle.
        {"vertex into the side",
         {{{0.2f, 1, 0}, {2, 0, 1}, {2, 0, -1}}},
         {0, 1, 0},
         TUBE - 0.2f,
         {-1, 0, 0},
         {0.2f, 1, 0}},
    };
    const float axle[3] = {0.5f, 0, 0};
    for (const auto &c : cases) {
        float m[3] = {c.centre.x, c.centre.y, c.centre.z}, point[3], normal[3];
        float depth = collide_torus_triangle(point, normal, m, axle, RIM, TUBE, c.tri.v);
        EXPECT_NEAR(depth, c.depth, TOL) << c.what;
        EXPECT_NEAR(unit_dot(normal, c.normal), 1.0f, 1e-5f) << c.what;
        expect_vec(point, c.point, c.what);
    }
}

// A wheel standing upright at known depths on a flat triangle, from clear
// of the ground down into it.
TEST(CollideTorus, UprightWheelDepthFollowsHeight)
{
    const float axle[3] = {0, 0, 1};
    for (float h = 1.4f; h > 0.2f; h -= 0.05f) {
        float m[3] = {1, h, 2}, point[3], normal[3];
        float depth = collide_torus_triangle(point, normal, m, axle, RIM, TUBE, FLAT.v);
        // Clear of the plane the depth is r - (h - R); with the circle
        // through the plane it is (R - h) + r, the same formula.
        EXPECT_NEAR(depth, RIM + TUBE - h, TOL) << h;
    }
}

TEST(CollideTorus, ProbeSkipsOnlyTheEdgeCase)
{
    float point[3] = {7, 7, 7}, normal[3] = {7, 7, 7};
    const float m[3] = {0, 1, 0}, axle[3] = {1, 0, 0};
    const Tri side = {{{0.2f, 1, 0}, {2, 0, 1}, {2, 0, -1}}};  // the vertex case above
    EXPECT_EQ(collide_torus_triangle_probe(point, normal, m, axle, RIM, TUBE, side.v), 0.0f);
    EXPECT_EQ(point[0], 7.0f);  // untouched
    EXPECT_EQ(normal[1], 7.0f);

    // Elsewhere the probe and the full test agree exactly.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    int hits = 0;
    for (int i = 0; i < 20000; i++) {
        float c[3] = {u(rng), u(rng), u(rng)}, a[3] = {u(rng), u(rng), u(rng)};
        Tri t = {{{u(rng), u(rng) * 0.3f, u(rng)}, {u(rng), u(rng) * 0.3f, u(rng)}, {u(rng), u(rng) * 0.3f, u(rng)}}};
        float p1[3], n1[3], p2[3], n2[3];
        float probe = collide_torus_triangle_probe(p1, n1, c, a, RIM, TUBE, t.v);
        if (probe <= 0)
            continue;
        hits++;
        ASSERT_EQ(collide_torus_triangle(p2, n2, c, a, RIM, TUBE, t.v), probe);
        ASSERT_EQ(memcmp(p1, p2, sizeof p1), 0);
        ASSERT_EQ(memcmp(n1, n2, sizeof n1), 0);
    }
    EXPECT_GT(hits, 100);
}

// Inputs where the formulas divide by zero or loop: every answer is finite,
// and the flat wheel and a zero axle give no contact.
TEST(CollideTorus, DegenerateInputsStayFinite)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Tri point_tri = {{{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}};
    const Tri line_tri = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    const struct {
        const char *what;
        Vec centre, axle;
        float rim;
        Tri tri;
        bool no_contact;
    } cases[] = {
        {"wheel lying flat", {0, 0.2f, 0}, {0, 1, 0}, RIM, FLAT, true},
        {"wheel lying flat, long axle", {0, 0.2f, 0}, {0, -3, 0}, RIM, FLAT, true},
        {"zero axle", {0, 0.2f, 0}, {0, 0, 0}, RIM, FLAT, true},
        {"axle almost upright", {0, 0.2f, 0}, {1e-7f, 1, 0}, RIM, FLAT, false},
        {"zero rim", {0, 0.2f, 0}, {1, 0, 0}, 0, FLAT, false},
        {"tiny rim, centre on a vertex", {1, 0, 1}, {1, 0, 0}, 1e-9f, SMALL, false},
        {"centre on a vertex", {0, 0, 0}, {1, 0, 0}, RIM, SMALL, false},
        {"centre on an edge", {0, 0, 1}, {0, 0, 1}, RIM, SMALL, false},
        {"all vertices equal", {1, 0.5f, 1}, {1, 0, 0}, RIM, point_tri, true},
        {"vertices on a line", {1, 0.5f, 0}, {0, 0, 1}, RIM, line_tri, true},
        {"NaN centre", {nan, 0, 0}, {1, 0, 0}, RIM, FLAT, true},
        {"infinite axle", {0, 0.5f, 0}, {inf, 0, 0}, RIM, FLAT, true},
    };
    for (const auto &c : cases) {
        float m[3] = {c.centre.x, c.centre.y, c.centre.z}, a[3] = {c.axle.x, c.axle.y, c.axle.z};
        float point[3] = {}, normal[3] = {};
        for (int probe = 0; probe < 2; probe++) {
            float depth = probe ? collide_torus_triangle_probe(point, normal, m, a, c.rim, TUBE, c.tri.v)
                                : collide_torus_triangle(point, normal, m, a, c.rim, TUBE, c.tri.v);
            EXPECT_TRUE(all_finite(depth, point, normal)) << c.what;
            if (c.no_contact) {
                EXPECT_LE(depth, 0.0f) << c.what;
            }
        }
    }
}

TEST(CollideTorus, RandomInputsNeverGiveNaN)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-2, 2);
    int touching = 0;
    for (int i = 0; i < 200000; i++) {
        // Snap some coordinates to a coarse grid so parallel axles, shared
        // vertices and axis-aligned edges come up often.
        auto pick = [&] { float v = u(rng); return (rng() & 1) ? std::round(v) : v; };
        float c[3] = {pick(), pick(), pick()}, a[3] = {pick(), pick(), pick()};
        Tri t = {{{pick(), pick(), pick()}, {pick(), pick(), pick()}, {pick(), pick(), pick()}}};
        float rim = (rng() % 8 == 0) ? 0.0f : RIM, point[3] = {}, normal[3] = {};
        float depth = collide_torus_triangle(point, normal, c, a, rim, TUBE, t.v);
        ASSERT_TRUE(all_finite(depth, point, normal)) << "case " << i;
        touching += depth > 0;
    }
    EXPECT_GT(touching, 1000);
}

// The edge and vertex distance against brute force (10^4 circle points per
// edge). It never claims the circle nearer than it is. Four Newton steps
// from each of two starts are a fixed budget, not a convergence test, so
// near the wheel the true distance comes out in most cases, not all; a
// wrong quartic or start leaves well under half of them right.
TEST(CollideCircleEdges, DistanceMatchesBruteForce)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    const float m[3] = {0, 0, 0};
    int close = 0, exact = 0;
    for (int i = 0; i < 400; i++) {
        float a[3] = {u(rng), u(rng), u(rng)};
        Tri t = {{{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}}};
        float n[3] = {0, 1, 0}, point[3], normal[3];
        float d = collide_circle_triangle_edges(point, normal, m, a, RIM, TUBE, t.v, n);
        ASSERT_TRUE(all_finite(d, point, normal));

        // Brute force: circle points against the three segments; vertices
        // against the disk.
        double al = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
        double ax[3] = {a[0] / al, a[1] / al, a[2] / al};
        double b1[3], b2[3];  // basis of the wheel plane
        double pick[3] = {std::fabs(ax[0]) < 0.6 ? 1.0 : 0.0, std::fabs(ax[0]) < 0.6 ? 0.0 : 1.0, 0};
        b1[0] = ax[1] * pick[2] - ax[2] * pick[1], b1[1] = ax[2] * pick[0] - ax[0] * pick[2],
        b1[2] = ax[0] * pick[1] - ax[1] * pick[0];
        double l1 = std::sqrt(b1[0] * b1[0] + b1[1] * b1[1] + b1[2] * b1[2]);
        for (double &x : b1)
            x /= l1;
        b2[0] = ax[1] * b1[2] - ax[2] * b1[1], b2[1] = ax[2] * b1[0] - ax[0] * b1[2], b2[2] = ax[0] * b1[1] - ax[1] * b1[0];
        double best_edge = 1e30, best_vertex = 1e30;
        for (int e = 0; e < 3; e++) {
            const float *p0 = t.v[e], *p1 = t.v[(e + 1) % 3];
            double ev[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
            double ee = ev[0] * ev[0] + ev[1] * ev[1] + ev[2] * ev[2];
            for (int k = 0; k < 10000; k++) {
                double ang = 2 * M_PI * k / 10000, q[3];
                for (int j = 0; j < 3; j++)
                    q[j] = RIM * (std::cos(ang) * b1[j] + std::sin(ang) * b2[j]);
                double s = ((q[0] - p0[0]) * ev[0] + (q[1] - p0[1]) * ev[1] + (q[2] - p0[2]) * ev[2]) / ee;
                s = s < 0 ? 0 : s > 1 ? 1 : s;
                double dd = 0;
                for (int j = 0; j < 3; j++)
                    dd += (p0[j] + s * ev[j] - q[j]) * (p0[j] + s * ev[j] - q[j]);
                best_edge = std::min(best_edge, std::sqrt(dd));
            }
            double along = p0[0] * ax[0] + p0[1] * ax[1] + p0[2] * ax[2];
            double across = std::sqrt(std::max(0.0, double(p0[0]) * p0[0] + double(p0[1]) * p0[1] +
                                                        double(p0[2]) * p0[2] - along * along));
            across = std::max(0.0, across - RIM);
            best_vertex = std::min(best_vertex, std::sqrt(along * along + across * across));
        }
        double truth = std::min(best_edge, best_vertex);
        EXPECT_GE(d, truth - 1e-4) << "case " << i;
        if (truth < 0.5) {
            close++;
            EXPECT_LE(d, truth + 0.05) << "case " << i;
            exact += std::fabs(d - truth) <= 1e-3;
        }
    }
    EXPECT_GT(close, 100);
    EXPECT_GE(exact, close * 9 / 10);
}

TEST(CollideSphere, KnownAnswers)
{
    const float r = 0.25f;
    const float s5 = std::sqrt(0.05f);
    // A 45-degree slope y = x; deep below it, but outside it seen from above.
    const Tri slope = {{{0, 0, 0}, {0, 0, 2}, {2, 2, 2}}};
    const float below_slope = 1.5f * std::sqrt(0.5f);
    const struct {
        const char *what;
        Tri tri;
        Vec centre;
        float depth;
        Vec normal;  // unit
        bool contact;
    } cases[] = {
        {"0.1 above the inside", SMALL, {1, 0.1f, 1.5f}, 0.15f, {0, 1, 0}, true},
        {"0.3 above the inside", SMALL, {1, 0.3f, 1.5f}, -0.05f, {0, 1, 0}, true},
        {"outside edge 0", SMALL, {-0.2f, 0.1f, 1}, r - s5, {-0.2f / s5, 0.1f / s5, 0}, true},
        {"vertex region", SMALL, {-0.1f, 0.05f, -0.1f}, r - 0.15f, {-0.1f / 0.15f, 0.05f / 0.15f, -0.1f / 0.15f}, true},
        {"deep below the inside", SMALL, {1, -1, 1.5f}, r + 1, {0, 1, 0}, true},
        {"deep below a slope, outside from above", slope, {1 + below_slope, 1 - below_slope, 1.5f}, 0, {}, false},
        {"centre on a vertex", SMALL, {0, 0, 0}, r, {0, 1, 0}, true},
    };
    for (const auto &c : cases) {
        float p[3] = {c.centre.x, c.centre.y, c.centre.z}, point[3] = {}, normal[3] = {};
        float depth = collide_sphere_triangle(point, normal, p, r, c.tri.v);
        EXPECT_NEAR(depth, c.depth, TOL) << c.what;
        if (!c.contact)
            continue;
        expect_vec(normal, c.normal, c.what);
        expect_vec(point, {p[0] - normal[0] * r, p[1] - normal[1] * r, p[2] - normal[2] * r}, c.what);
    }
}

// Outside the edges, the first edge in order whose segment holds the
// centre's foot answers, not the nearest: here the centre is outside edge 2
// (the diagonal, 0.354 away) but its foot lies on edge 0, 1.5 away. The
// neighbouring triangle across the diagonal reports the contact.
TEST(CollideSphere, FirstQualifyingEdgeWins)
{
    float p[3] = {1.5f, 0, 1}, point[3], normal[3];
    float depth = collide_sphere_triangle(point, normal, p, 0.5f, SMALL.v);
    EXPECT_NEAR(depth, 0.5f - 1.5f, TOL);
    expect_vec(normal, {1, 0, 0}, "edge 0");
    const Tri across = {{{0, 0, 0}, {2, 0, 2}, {2, 0, 0}}};
    depth = collide_sphere_triangle(point, normal, p, 0.5f, across.v);
    EXPECT_NEAR(depth, 0.5f, TOL);  // above its inside
    expect_vec(normal, {0, 1, 0}, "neighbour");
}

TEST(CollideSphere, DegenerateInputsStayFinite)
{
    const Tri same = {{{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}};
    const Tri line = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    const Tri ok = SMALL;
    const struct {
        const char *what;
        Tri tri;
        Vec centre;
        bool no_contact;
    } cases[] = {
        {"all vertices equal", same, {1, 0, 1}, true},
        {"vertices on a line", line, {1, 0.1f, 0}, true},
        {"centre on an edge", ok, {0, 0, 1}, false},
        {"NaN centre", ok, {std::nanf(""), 0, 1}, true},
    };
    for (const auto &c : cases) {
        float p[3] = {c.centre.x, c.centre.y, c.centre.z}, point[3] = {}, normal[3] = {};
        float depth = collide_sphere_triangle(point, normal, p, 0.25f, c.tri.v);
        EXPECT_TRUE(all_finite(depth, point, normal)) << c.what;
        if (c.no_contact) {
            EXPECT_LE(depth, 0.0f) << c.what;
        }
    }
}

TEST(CollidePrimitives, LinePlaneAndNearestPoint)
{
    float out[3];
    const float o[3] = {1, 2, 3}, along[3] = {1, 0, 0}, down[3] = {0, -2, 0}, q[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    EXPECT_EQ(collide_line_plane(out, o, along, q, up), 0);  // parallel: the origin
    expect_vec(out, {1, 2, 3}, "parallel");
    EXPECT_EQ(collide_line_plane(out, o, down, q, up), 1);
    expect_vec(out, {1, 0, 3}, "crossing");

    EXPECT_NEAR(collide_point_plane_distance(q, down, o), 2.0f, TOL);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(collide_point_plane_distance(q, zero, o), 0.0f);

    // A point on the axis of a circle about x: the probe (R, 0, 0) lies
    // along the axis, (0, R, 0) is the first that works.
    const float m[3] = {1, 1, 1}, axis_x[3] = {2, 0, 0}, on_axis[3] = {3, 1, 1};
    collide_circle_nearest_point(out, m, axis_x, 0.5f, on_axis);
    expect_vec(out, {1, 1.5f, 1}, "on the axis");
    const float off_axis[3] = {5, 1, -3};
    collide_circle_nearest_point(out, m, axis_x, 0.5f, off_axis);
    expect_vec(out, {1, 1, 0.5f}, "off the axis");
    // A radius too small for any probe to count: still a point at distance R.
    const float origin[3] = {0, 0, 0}, on_x[3] = {3, 0, 0};
    collide_circle_nearest_point(out, origin, axis_x, 1e-9f, on_x);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(std::hypot(out[1], out[2]), 1e-9f, 1e-12f);
}
