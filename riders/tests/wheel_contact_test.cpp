// Wheel and shape contacts: the tyre model's contact record and joint, the
// ground triangles and search area against brute force, the slope normals,
// rolling resistance, the point-pair modes and the degenerate inputs.
#include "riders/tests/riders_fixture.h"
#include "riders/collide.h"
#include "riders/collide_geom.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "state/physics.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

static constexpr float RIM = 0.8333f, TUBE = 1.0f / 3.0f;
static constexpr double DT = 1.0 / 128;

// A terrain on the heap (the record carries a 4 MiB scratch buffer).
struct HeapTerrain {
    Terrain *t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    HeapTerrain(const HeapTerrain &) = delete;
    HeapTerrain() = default;
    ~HeapTerrain()
    {
        terrain_free(t);
        free(t);
    }
};

static float &height(Terrain *t, int32_t i, int32_t k) { return t->heights[size_t(t->n) * size_t(k) + size_t(i)]; }

static int contact_joints(dBodyID b)
{
    int n = 0;
    for (int i = 0; i < dBodyGetNumJoints(b); i++)
        if (dJointGetType(dBodyGetJoint(b, i)) == dJointTypeContact)
            n++;
    return n;
}

static dJointID first_contact(dBodyID b)
{
    for (int i = 0; i < dBodyGetNumJoints(b); i++)
        if (dJointGetType(dBodyGetJoint(b, i)) == dJointTypeContact)
            return dBodyGetJoint(b, i);
    return nullptr;
}

static bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
static bool finite3(const dReal *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A private shape copy with the given points (body frame), through a file.
static Shape *make_shape(const std::vector<ShapePoint> &points)
{
    static int serial;
    std::string path = rvtest_dir() + "shape" + std::to_string(serial++) + ".shp";
    FILE *f = fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(shape_text_write(f, points.data(), int32_t(points.size())), 1);
    fclose(f);
    Shape *s = shape_create(path.c_str());
    EXPECT_NE(s, nullptr);
    return s;
}

static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class ContactTest : public PhysicsTest {
  protected:
    HeapTerrain ground;
    Terrain *t = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        t = ground.t;
        ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);  // 512 ft a side
        g_physics_guard_hits = 0;
    }
    void TearDown() override
    {
        dJointGroupEmpty(g_contact_group);
        PhysicsTest::TearDown();
    }
    // Every height h(x, z) at the vertices.
    template <class F>
    void shape_ground(F h)
    {
        for (int32_t k = 0; k < t->n; k++)
            for (int32_t i = 0; i < t->n; i++)
                height(t, i, k) = h(float(i) * t->spacing, float(k) * t->spacing);
    }
    Wheel make_wheel(float x, float y, float z)
    {
        Wheel w = {};
        w.body = dBodyCreate(g_physics_world);
        dMass m;
        rider_build_wheel_mass(&m, RIM, TUBE, 0.4f, 0.5f, 0.15f);
        physics_body_set_mass(w.body, &m);
        dBodySetPosition(w.body, x, y, z);
        w.axle[0] = 1;
        w.rim_radius = RIM;
        w.tyre_radius = TUBE;
        return w;
    }
    // Friction curve of tile 0: points (key, value), the rest ended.
    void set_friction(int32_t tile, std::initializer_list<std::pair<float, float>> points)
    {
        int i = 0;
        for (auto [key, value] : points) {
            t->friction_key[tile][i] = key;
            t->friction_value[tile][i] = value;
            i++;
        }
        for (; i < TILE_CURVE_POINTS; i++)
            t->friction_key[tile][i] = 0;
    }
};

static double expected_erp(double k, double c) { return DT * k / (DT * k + c); }
static double expected_cfm(double k, double c) { return 1 / (DT * k + c); }

// ---------------------------------------------------------------- the tyre model

// The wheel resting 0.1 into flat ground: one contact joint, wheel first
// and the world second, soft as the tyre's squash says, with the tile's
// friction and (for a wheel standing still) its rolling direction as the
// first friction direction; the step writes the ground force into the
// wheel's feedback record.
TEST_F(ContactTest, WheelRestingOnFlatGround)
{
    shape_ground([](float, float) { return 3.0f; });
    Wheel w = make_wheel(50.3f, 3 + RIM + TUBE - 0.1f, 40.7f);
    dContact c;
    ASSERT_EQ(tyre_contact_record(t, &w, 1.0f, &c), 1);
    EXPECT_EQ(c.surface.mode, dContactApprox1_1 | dContactApprox1_2 | dContactSoftERP | dContactSoftCFM | dContactFDir1);
    EXPECT_NEAR(c.geom.depth, 0.1, 1e-4);
    EXPECT_NEAR(c.geom.normal[1], 1.0, 1e-6);
    EXPECT_NEAR(c.geom.pos[0], 50.3, 1e-4);
    EXPECT_NEAR(c.geom.pos[1], 2.9, 1e-4);  // the tyre's deepest point
    EXPECT_NEAR(c.geom.pos[2], 40.7, 1e-4);
    EXPECT_NEAR(c.fdir1[2], -1.0, 1e-6);    // normal x axle
    EXPECT_FLOAT_EQ(float(c.surface.mu), 1.0f);  // a new grid's tile: friction 1
    EXPECT_NEAR(c.surface.soft_erp, expected_erp(1648, 262.1), 1e-4);
    EXPECT_NEAR(c.surface.soft_cfm / expected_cfm(1648, 262.1), 1.0, 2e-3);
    EXPECT_NEAR(w.contact.depth, 0.1f, 1e-4);

    ASSERT_EQ(rider_wheel_contact(t, &w, 1.0f), 1);
    ASSERT_EQ(contact_joints(w.body), 1);
    dJointID j = first_contact(w.body);
    EXPECT_EQ(dJointGetBody(j, 0), w.body);
    EXPECT_EQ(dJointGetBody(j, 1), nullptr);
    dWorldStep(g_physics_world, DT);
    EXPECT_GT(w.contact.feedback.f1[1], 10.0);  // pushed up, hard (0.1 ft into a 1648 lbf/ft spring)
    EXPECT_EQ(g_physics_guard_hits, 0);
}

TEST_F(ContactTest, TyreStiffensWithTheCubeOfItsSquash)
{
    const struct {
        float depth;
        double k, c;
    } rows[] = {{0.1f, 1648, 262.1}, {0.2f, 24000 * 0.216 + 1000, 2300 * 0.216 + 200}, {0.5f, 25000, 2500}};
    for (const auto &row : rows) {
        Wheel w = make_wheel(30, RIM + TUBE - row.depth, 30);
        dContact c;
        ASSERT_EQ(tyre_contact_record(t, &w, 1.0f, &c), 1) << row.depth;
        EXPECT_NEAR(c.surface.soft_erp / expected_erp(row.k, row.c), 1.0, 2e-3) << row.depth;
        EXPECT_NEAR(c.surface.soft_cfm / expected_cfm(row.k, row.c), 1.0, 2e-3) << row.depth;
    }
}

// The friction curve is read by squared sliding speed (15 ft/s between keys
// 10 and 20 gives 0.7917, not 0.75), scaled by grip; the tile is the one
// under the contact point, clamped to the map off its edges. A sliding tyre
// takes its first friction direction across the slide.
TEST_F(ContactTest, FrictionFromTheTileUnderTheContact)
{
    set_friction(0, {{10, 1.0f}, {20, 0.5f}});
    set_friction(1, {{0, 0.3f}});  // a first key of 0: every speed gives value 0
    set_friction(2, {{5, 0.7f}});
    const int32_t m = 1 << t->level;
    for (int32_t row = 0; row < m; row++) {
        t->tile_map[row * m] = 1;
        t->tile_map[row * m + m - 1] = 2;
    }
    const struct {
        float x, slide, grip, mu;
    } rows[] = {
        {30, 0, 1, 1.0f}, {30, 15, 1, 0.791667f}, {30, 15, 0.5f, 0.395833f}, {30, 25, 1, 0.5f},
        {-5, 15, 1, 0.3f}, {600, 2, 1, 0.7f},  // off the west edge: column 0; east: column m-1
    };
    for (const auto &row : rows) {
        Wheel w = make_wheel(row.x, RIM + TUBE - 0.1f, 30);
        dBodySetLinearVel(w.body, 0, 0, -row.slide);  // skidding forward, the wheel not turning
        dContact c;
        ASSERT_EQ(tyre_contact_record(t, &w, row.grip, &c), 1) << row.x;
        EXPECT_NEAR(c.surface.mu, row.mu, 1e-4) << row.x << " " << row.slide;
        if (row.slide > 0) {
            EXPECT_NEAR(c.fdir1[0], -1.0, 1e-6) << "normal x slide";
        }
    }
}

TEST_F(ContactTest, SlopeGivesThePlaneNormal)
{
    const struct {
        float sx, sz;
    } slopes[] = {{0, 0.3f}, {0.4f, 0}, {-0.25f, 0.5f}, {0.7f, -0.6f}};
    for (const auto &s : slopes) {
        shape_ground([&](float x, float z) { return 10 + s.sx * x + s.sz * z; });
        const float x = 61.3f, z = 40.9f;
        Wheel w = make_wheel(x, 10 + s.sx * x + s.sz * z + 0.9f, z);
        float point[3], normal[3], depth;
        ASSERT_EQ(collide_wheel_terrain(t, &w, point, normal, &depth), 1) << s.sx << "," << s.sz;
        const float len = std::sqrt(s.sx * s.sx + 1 + s.sz * s.sz);
        EXPECT_NEAR(normal[0], -s.sx / len, 1e-4);
        EXPECT_NEAR(normal[1], 1 / len, 1e-4);
        EXPECT_NEAR(normal[2], -s.sz / len, 1e-4);
        EXPECT_GT(depth, 0);
        dBodyDestroy(w.body);
    }
}

TEST_F(ContactTest, NoContactAboveTheGround)
{
    Wheel w = make_wheel(30, RIM + TUBE + 0.01f, 30);
    w.contact.depth = 5;
    float point[3], normal[3], depth;
    EXPECT_EQ(rider_wheel_contact(t, &w, 1.0f), 0);
    EXPECT_EQ(w.contact.depth, 0);
    EXPECT_EQ(contact_joints(w.body), 0);
    EXPECT_EQ(collide_wheel_terrain_probe(t, &w, point, normal, &depth), 0);
    const dReal *f = dBodyGetForce(w.body);
    EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0.0);  // no rolling drag in the air
}

// -(a + (b - a) x) times the velocity along the ground, which is made unit
// length only above 1 ft/s; the part along the normal does not count.
TEST_F(ContactTest, RollingResistance)
{
    for (int p = 0; p < TILE_CURVE_POINTS; p++)
        t->roll_key[0][p] = 0;
    t->roll_value[0][0][0] = 5, t->roll_value[0][0][1] = 15;  // a constant curve
    const float squash = 0.1f / TUBE, drag = 5 + 10 * squash;
    const struct {
        float vy, vz, force_z;
    } rows[] = {{0, -0.5f, 0.5f * drag}, {0, -4, drag}, {-3, -0.5f, 0.5f * drag}};
    for (const auto &row : rows) {
        Wheel w = make_wheel(30, RIM + TUBE - 0.1f, 30);
        dBodySetLinearVel(w.body, 0, row.vy, row.vz);
        ASSERT_EQ(rider_wheel_contact(t, &w, 1.0f), 1);
        const dReal *f = dBodyGetForce(w.body);
        EXPECT_NEAR(f[0], 0, 1e-4);
        EXPECT_NEAR(f[1], 0, 1e-4);
        EXPECT_NEAR(f[2], row.force_z, 1e-3) << row.vy << " " << row.vz;
    }
}

// ---------------------------------------------------------------- the ground triangles

// The ground's triangles, written out independently: vertex (i, k) at
// (i s, h(clamped i, k), k s), checkerboard diagonals.
static void reference_triangles(const Terrain *t, int32_t i, int32_t k, float tri[2][3][3])
{
    auto vertex = [&](float *out, int32_t vi, int32_t vk) {
        auto clamp = [&](int32_t v) { return v < 0 ? 0 : (v > t->n - 1 ? t->n - 1 : v); };
        out[0] = float(vi) * t->spacing;
        out[1] = t->heights[size_t(t->n) * size_t(clamp(vk)) + size_t(clamp(vi))];
        out[2] = float(vk) * t->spacing;
    };
    const int32_t d = ((i % 2 == 0) == (k % 2 == 0)) ? 1 : 0;
    vertex(tri[0][0], i, k), vertex(tri[0][1], i, k + 1), vertex(tri[0][2], i + 1, k + d);
    vertex(tri[1][0], i + 1, k + 1), vertex(tri[1][1], i + 1, k), vertex(tri[1][2], i, k + 1 - d);
}

// The wheel's contact is the first deepest of the torus tests over every
// triangle of the 9 x 9 cells around its centre, bit for bit (the pruning
// skips only triangles that cannot win); its depth, or 0 when none touches.
// *beside: the deepest triangle lies wholly to one side of the wheel's plane.
static float expect_wheel_as_brute_force(const Terrain *t, const Wheel &w, const float c[3], const float a[3], int trial,
                                         bool *beside = nullptr)
{
    float best_wheel = 0, p[3], n[3], best_point[3] = {0, 0, 0};
    bool one_side = false;
    const int32_t ci = int32_t(std::floor(c[0] / t->spacing)), ck = int32_t(std::floor(c[2] / t->spacing));
    for (int32_t k = ck - 4; k <= ck + 4; k++)
        for (int32_t i = ci - 4; i <= ci + 4; i++) {
            float tri[2][3][3];
            reference_triangles(t, i, k, tri);
            for (auto &one : tri) {
                const float d = collide_torus_triangle(p, n, c, a, RIM, TUBE, one);
                if (d > best_wheel) {  // the first of equally deep triangles wins
                    best_wheel = d;
                    memcpy(best_point, p, sizeof p);
                    int above = 0;
                    for (const float *v : one)
                        above += (v[0] - c[0]) * a[0] + (v[1] - c[1]) * a[1] + (v[2] - c[2]) * a[2] > 0;
                    one_side = above == 0 || above == 3;
                }
            }
        }
    if (beside)
        *beside = best_wheel > 0 && one_side;
    float point[3], normal[3], depth = 0;
    const int touched = collide_wheel_terrain(t, &w, point, normal, &depth);
    EXPECT_EQ(touched, best_wheel > 0 ? 1 : 0) << trial;
    if (touched) {
        EXPECT_EQ(depth, best_wheel) << trial;
        EXPECT_EQ(point[0], best_point[0]) << trial;
        EXPECT_EQ(point[1], best_point[1]) << trial;
        EXPECT_EQ(point[2], best_point[2]) << trial;
    }
    return best_wheel;
}

// Over random wheels and spheres around a random bumpy field (some off its
// edge, some sunk into it), the deepest contact is the first deepest over
// every triangle of a wide neighbourhood: this catches a search area or
// triangle order that is off by a cell, and a pruning of the wheel's search
// that changes its answer. A sphere's contact, moved back out by its depth,
// lies on the ground as the height query sees it, which pins the diagonals.
TEST_F(ContactTest, MatchesBruteForceOverAllTriangles)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    for (int32_t k = 0; k < t->n; k++)
        for (int32_t i = 0; i < t->n; i++)
            height(t, i, k) = 2 * u(rng);
    int hits = 0;
    for (int trial = 0; trial < 1000; trial++) {
        const float x = trial % 5 == 0 ? -3 + 6 * u(rng) : 20 + 40 * u(rng), z = 20 + 40 * u(rng);
        const float c[3] = {x, terrain_height_at(t, x, z) - 1.5f + 2.8f * u(rng), z};  // some sunk below
        float a[3] = {u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f};
        Wheel w = make_wheel(c[0], c[1], c[2]);
        dMatrix3 rot;
        dRFromAxisAndAngle(rot, a[0], a[1], a[2], 3 * u(rng));
        dBodySetRotation(w.body, rot);
        wheel_world_axle(&w, a);
        const float r = 0.05f + 0.3f * u(rng);
        float best_sphere = 0, p[3], n[3];
        const int32_t ci = int32_t(std::floor(x / t->spacing)), ck = int32_t(std::floor(z / t->spacing));
        for (int32_t k = ck - 4; k <= ck + 4; k++)
            for (int32_t i = ci - 4; i <= ci + 4; i++) {
                float tri[2][3][3];
                reference_triangles(t, i, k, tri);
                for (auto &one : tri)
                    best_sphere = std::max(best_sphere, collide_sphere_triangle(p, n, c, r, one));
            }
        expect_wheel_as_brute_force(t, w, c, a, trial);
        float point[3], normal[3], depth = 0;
        const int sphere = collide_sphere_terrain(t, c, r, point, normal, &depth);
        EXPECT_EQ(collide_sphere_terrain_touches(t, c, r), sphere) << trial;
        if (sphere) {
            EXPECT_NEAR(depth, best_sphere, 1e-5) << trial;
            const float sx = point[0] + normal[0] * depth, sy = point[1] + normal[1] * depth,
                        sz = point[2] + normal[2] * depth;
            if (c[1] > terrain_height_at(t, c[0], c[2]) && depth < r && normal[1] > 0) {  // a normal left as found
                EXPECT_NEAR(sy, terrain_height_at(t, sx, sz), 2e-3) << trial;
            }
            hits++;
        } else {
            EXPECT_LE(best_sphere, 0) << trial;
        }
        dBodyDestroy(w.body);
    }
    EXPECT_GT(hits, 100);
}

// Wheels pressed sideways into steep banks (3 to 5 ft over one half-foot
// cell, ground of 0.5 ft cells), so that the deepest triangle often lies
// wholly to one side of the wheel's plane, where the search's side bound
// prunes: the answer is still the brute force's, and the trials do reach
// such a deepest triangle.
TEST_F(ContactTest, WheelsAgainstBanksMatchBruteForce)
{
    ASSERT_EQ(terrain_make_grid(t, 7, 0.5f), 1);  // 128 ft a side
    shape_ground([](float x, float z) {
        const float step = 3.0f + 2.0f * float(int32_t(z / 16) % 2);
        return std::fmod(x, 10.0f) < 4.25f ? 0.0f : step;
    });
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    int beside = 0;
    for (int trial = 0; trial < 1500; trial++) {
        // Before the foot of a bank (rising from x = 10 k + 4 to 10 k + 4.5),
        // the axle along x and tipped, the tyre's side into the bank's face.
        const float x = 10 * float(2 + trial % 8) + 3.4f + 0.7f * u(rng), z = 20 + 80 * u(rng);
        const float c[3] = {x, RIM + TUBE - 0.1f + 1.2f * u(rng), z};
        Wheel w = make_wheel(c[0], c[1], c[2]);
        dMatrix3 rot;
        dRFromAxisAndAngle(rot, u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f, 0.6f * u(rng));
        dBodySetRotation(w.body, rot);
        float a[3];
        wheel_world_axle(&w, a);
        bool one_side = false;
        expect_wheel_as_brute_force(t, w, c, a, trial, &one_side);
        beside += one_side;
        dBodyDestroy(w.body);
    }
    EXPECT_GT(beside, 150);
}

// The diagonal of cell (0, 0) joins (0, 0) and (1, 1); that of cell (1, 0)
// joins (2, 0) and (1, 1). With vertex (1, 1) raised by one spacing, a
// small sphere just above the raised triangle touches it only when the cut
// is right.
TEST_F(ContactTest, DiagonalsAlternate)
{
    const float s = t->spacing;
    height(t, 1, 1) = s;
    const struct {
        float x, z;
    } points[] = {{0.75f, 0.25f}, {1.25f, 0.25f}};
    for (const auto &p : points) {
        const float c[3] = {p.x * s, 0.25f * s + 0.1f, p.z * s};  // the raised plane is h = z there
        float point[3], normal[3], depth;
        ASSERT_EQ(collide_sphere_terrain(t, c, 0.2f, point, normal, &depth), 1) << p.x;
        EXPECT_NEAR(depth, 0.2f - 0.1f / std::sqrt(2.0f), 1e-4) << p.x;
        EXPECT_NEAR(normal[2], -1 / std::sqrt(2.0f), 1e-4) << p.x;
    }
}

// ---------------------------------------------------------------- degenerate input

TEST_F(ContactTest, DegenerateWheelsStayFinite)
{
    const float inf = INFINITY, nan = NAN;
    const struct {
        float x, y, z, ax, ay, az, rim, tube;
        int raw;  // position set past the guard
    } rows[] = {
        {30, 0.5f, 30, 0, 1, 0, RIM, TUBE, 0},         // lying flat on the ground
        {30, 0.5f, 30, 0, 0, 0, RIM, TUBE, 0},         // no axle
        {30, 0.9f, 30, 1, 0, 0, RIM, 0, 0},            // no tyre
        {30, 0.2f, 30, 1, 0, 0, 0, TUBE, 0},           // no rim
        {30, -40, 30, 1, 0, 0, RIM, TUBE, 0},          // deep under the ground
        {-400, 1.0f, -300, 1, 0, 0, RIM, TUBE, 0},     // far off the edge: the ground runs on
        {1e12f, 1.0f, 30, 1, 0, 0, RIM, TUBE, 0},      // flung away
        {nan, 1.0f, 30, 1, 0, 0, RIM, TUBE, 1},
        {30, inf, 30, 1, 0, 0, RIM, TUBE, 1},
    };
    for (const auto &row : rows) {
        Wheel w = make_wheel(30, 1, 30);
        dBodySetPosition(w.body, row.x, row.y, row.z);
        w.axle[0] = row.ax, w.axle[1] = row.ay, w.axle[2] = row.az;
        w.rim_radius = row.rim, w.tyre_radius = row.tube;
        const int touched = rider_wheel_contact(t, &w, 1.0f);
        if (touched) {
            EXPECT_TRUE(finite3(w.contact.point) && finite3(w.contact.normal) && std::isfinite(w.contact.depth))
                << row.x << " " << row.y;
            EXPECT_NEAR(w.contact.normal[0] * w.contact.normal[0] + w.contact.normal[1] * w.contact.normal[1] +
                            w.contact.normal[2] * w.contact.normal[2],
                        1.0f, 1e-5);
        }
        if (row.raw) {
            EXPECT_EQ(touched, 0);
        } else {
            float p[3], n[3], d;
            collide_wheel_terrain_probe(t, &w, p, n, &d);
            dWorldStep(g_physics_world, DT);
            dJointGroupEmpty(g_contact_group);
            EXPECT_TRUE(finite3(dBodyGetPosition(w.body)) && finite3(dBodyGetLinearVel(w.body)) &&
                        finite3(dBodyGetAngularVel(w.body)))
                << row.x << " " << row.y;
        }
        dBodyDestroy(w.body);
    }
    EXPECT_EQ(g_physics_guard_hits, 0);  // nothing broken was ever handed over
}

// ---------------------------------------------------------------- shape contacts

static ShapePoint sphere_at(float x, float y, float z, float r, float mu = 0.5f, float k = 5000, float c = 500)
{
    return {x, y, z, r, mu, k, c};
}

// Two spheres of 0.2 whose centres are 0.3 apart: depth 0.1, the contact in
// the middle of the overlap (0.15 from q), the normal from q towards p.
// Coincident centres push straight up instead of dividing by zero.
TEST_F(ContactTest, PointPairGeometry)
{
    dBodyID qb = dBodyCreate(g_physics_world);
    dBodySetLinearVel(qb, 1, 2, 3);
    WheelContact out;
    ShapePoint q = sphere_at(1, 1, 1, 0.2f), p = sphere_at(1.3f, 1, 1, 0.2f);
    ASSERT_EQ(collide_point_hull(&q, qb, &p, nullptr, CONTACT_DETECT_ONLY, &out), 1);
    EXPECT_NEAR(out.depth, 0.1f, 1e-6);
    EXPECT_NEAR(out.point[0], 1.15f, 1e-6);
    EXPECT_NEAR(out.normal[0], 1, 1e-6);
    EXPECT_NEAR(out.velocity[1], 2, 1e-6);  // q's body at the point (it does not turn)
    EXPECT_EQ(out.feedback.f1[0], 0);

    p = q;
    ASSERT_EQ(collide_point_hull(&q, qb, &p, nullptr, CONTACT_JOINT, &out), 1);
    EXPECT_EQ(out.normal[1], 1);
    EXPECT_NEAR(out.depth, 0.4f, 1e-6);
    EXPECT_TRUE(finite3(out.point));
    EXPECT_EQ(contact_joints(qb), 1);

    p = sphere_at(1.41f, 1, 1, 0.2f);  // just apart
    EXPECT_EQ(collide_point_hull(&q, qb, &p, nullptr, CONTACT_JOINT, nullptr), 0);
    p = sphere_at(1.1f, 1, 1, 0.2f);
    EXPECT_EQ(collide_point_hull(&q, nullptr, &p, nullptr, CONTACT_JOINT, nullptr), 1);  // both static
    EXPECT_EQ(contact_joints(qb), 1);
}

// A joint has p's body first and pushes it along the normal (away from q);
// with p static it pushes q's body the other way.
TEST_F(ContactTest, PointPairJointPushesApart)
{
    for (int static_p = 0; static_p < 2; static_p++) {
        dBodyID qb = dBodyCreate(g_physics_world), pb = static_p ? nullptr : dBodyCreate(g_physics_world);
        dWorldSetGravity(g_physics_world, 0, 0, 0);
        ShapePoint q = sphere_at(0, 5, 0, 0.3f), p = sphere_at(0.4f, 5, 0, 0.3f);
        dBodySetPosition(qb, 0, 5, 0);
        if (pb)
            dBodySetPosition(pb, 0.4f, 5, 0);
        ASSERT_EQ(collide_point_hull(&q, qb, &p, pb, CONTACT_JOINT, nullptr), 1);
        dJointID j = first_contact(qb);
        ASSERT_NE(j, nullptr);
        if (pb) {
            EXPECT_EQ(dJointGetBody(j, 0), pb);
        }
        dWorldStep(g_physics_world, DT);
        dJointGroupEmpty(g_contact_group);
        EXPECT_LT(dBodyGetLinearVel(qb)[0], -0.1) << static_p;
        if (pb) {
            EXPECT_GT(dBodyGetLinearVel(pb)[0], 0.1);
        }
        dWorldSetGravity(g_physics_world, 0, -32, 0);
    }
}

// Force mode: a spring-damper pair at most 1000 lbf, applied only to bodies
// that exist and are enabled.
TEST_F(ContactTest, PointPairForceIsClamped)
{
    dBodyID qb = dBodyCreate(g_physics_world), pb = dBodyCreate(g_physics_world);
    dBodySetLinearVel(qb, 50, 0, 0);  // q runs into p fast
    ShapePoint q = sphere_at(0, 0, 0, 0.3f), p = sphere_at(0.5f, 0, 0, 0.3f);
    ASSERT_EQ(collide_point_hull(&q, qb, &p, pb, CONTACT_FORCE, nullptr), 1);
    EXPECT_NEAR(dBodyGetForce(pb)[0], 1000, 1e-3);
    EXPECT_NEAR(dBodyGetForce(qb)[0], -1000, 1e-3);
    EXPECT_EQ(contact_joints(qb), 0);

    dBodySetLinearVel(qb, 0, 0, 0);
    dBodySetForce(qb, 0, 0, 0), dBodySetForce(pb, 0, 0, 0);
    dBodyDisable(qb);
    ASSERT_EQ(collide_point_hull(&q, qb, &p, pb, CONTACT_FORCE, nullptr), 1);
    EXPECT_NEAR(dBodyGetForce(pb)[0], 0.1 * 5000, 1e-2);  // depth x spring, nothing closing
    EXPECT_EQ(dBodyGetForce(qb)[0], 0);
}

// A shape touching a wheel: the pair pushes as usual, but the wheel's record
// keeps its ground contact; a wheel in the air takes the touch, its normal
// pointing into the wheel.
TEST_F(ContactTest, ShapeAgainstWheel)
{
    Shape *s = make_shape({sphere_at(0, 0, 0, 0.3f)});
    ASSERT_NE(s, nullptr);
    dBodyID sb = dBodyCreate(g_physics_world);
    for (int on_ground = 0; on_ground < 2; on_ground++) {
        Wheel w = make_wheel(30, on_ground ? RIM + TUBE - 0.1f : 20, 30);
        const dReal *c = dBodyGetPosition(w.body);
        const float pos[3] = {float(c[0]), float(c[1]), float(c[2] - RIM - 0.5f)};  // in front of the tyre
        if (on_ground) {
            ASSERT_EQ(rider_wheel_contact(t, &w, 1.0f), 1);
        }
        const WheelContact before = w.contact;
        ASSERT_EQ(collide_shape_wheel(s, sb, pos, IDENTITY, &w, CONTACT_JOINT), 1) << on_ground;
        EXPECT_EQ(contact_joints(sb), 1);
        if (on_ground) {
            EXPECT_EQ(memcmp(&before, &w.contact, sizeof before), 0);
        } else {
            EXPECT_NEAR(w.contact.depth, 0.3f + TUBE - 0.5f, 1e-4);
            EXPECT_NEAR(w.contact.normal[2], 1, 1e-4);         // from the shape in front back into the wheel
        }
        dJointGroupEmpty(g_contact_group);
        dBodyDestroy(w.body);
    }
    shape_free(s);
}

// Shapes on the ground: one joint per touching point with a body, none
// without; shapes apart by their bounding radii never touch.
TEST_F(ContactTest, ShapesOnTheGroundAndOnEachOther)
{
    Shape *s = make_shape({sphere_at(0, -0.2f, 0, 0.25f), sphere_at(1, -0.1f, 0, 0.25f), sphere_at(0, 1, 0, 0.25f)});
    ASSERT_NE(s, nullptr);
    dBodyID b = dBodyCreate(g_physics_world);
    const float pos[3] = {30, 0, 30};
    EXPECT_EQ(collide_shape_terrain(s, b, pos, IDENTITY, t), 1);
    EXPECT_EQ(contact_joints(b), 2);
    const float high[3] = {30, 2, 30};
    EXPECT_EQ(collide_shape_terrain(s, b, high, IDENTITY, t), 0);
    EXPECT_EQ(collide_shape_terrain(s, nullptr, pos, IDENTITY, t), 1);
    EXPECT_EQ(contact_joints(b), 2);

    Shape *other = make_shape({sphere_at(0, 0, 0, 0.3f)});
    dBodyID ob = dBodyCreate(g_physics_world);
    const float near_pos[3] = {30.5f, -0.15f, 30}, far_pos[3] = {40, 0, 30};
    EXPECT_EQ(collide_shape_shape(s, b, pos, IDENTITY, other, ob, far_pos, IDENTITY, CONTACT_JOINT), 0);
    EXPECT_EQ(collide_shape_shape(s, b, pos, IDENTITY, other, ob, near_pos, IDENTITY, CONTACT_JOINT), 1);
    EXPECT_EQ(contact_joints(ob), 2);  // near s's first and second points
    EXPECT_EQ(dJointGetBody(first_contact(ob), 0), ob);
    shape_free(other);
    shape_free(s);
}

// The whole-shape bound before the point searches changes nothing: spread
// shapes turned and lowered through bumpy ground (on the grid, at its edge
// and off it) touch, and make the same joints, with the bound as without
// it; so does a sphere hung straight below its body onto flat ground, where
// the bound is tightest.
TEST_F(ContactTest, ShapeGroundBoundChangesNothing)
{
    Shape *spread = make_shape({sphere_at(0, 0, 0, 0.2f), sphere_at(1.5f, -0.4f, 0.3f, 0.15f),
                                sphere_at(-0.7f, 1.2f, -1.1f, 0.3f), sphere_at(0.2f, -1.3f, 0.9f, 0.1f)});
    Shape *hung = make_shape({sphere_at(0, -1, 0, 0.25f)});
    ASSERT_NE(spread, nullptr);
    ASSERT_NE(hung, nullptr);
    dBodyID b = dBodyCreate(g_physics_world);
    const float xs[] = {40.3f, 133.7f, 0.4f, 511.2f, -3.0f}, turns[] = {0, 0.7f, 2.9f};
    for (int32_t bumpy = 0; bumpy < 2; bumpy++) {
        shape_ground([&](float x, float z) {
            return bumpy ? 3 * std::sin(x * 0.13f) * std::cos(z * 0.07f) + 0.5f * std::sin(x + z) : 1.5f;
        });
        int32_t touched = 0, cases = 0;
        for (float x : xs)
            for (float turn : turns) {
                const float c = std::cos(turn), sn = std::sin(turn);
                const float turned[9] = {c, -sn, 0, sn * 0.6f, c * 0.6f, -0.8f, sn * 0.8f, c * 0.8f, 0.6f};
                const float *rot = bumpy ? turned : IDENTITY;
                Shape *s = bumpy ? spread : hung;
                const float z = x * 0.5f + 60, ground = terrain_height_at(t, x, z);
                for (float dy = -1.5f; dy <= 3.5f; dy += 1.0f / 128) {
                    const float pos[3] = {x, ground + dy, z};
                    int32_t result[2], joints[2];
                    for (int32_t plain = 0; plain < 2; plain++) {
                        g_collide_plain = plain;
                        result[plain] = collide_shape_terrain(s, b, pos, rot, t);
                        joints[plain] = contact_joints(b);
                        dJointGroupEmpty(g_contact_group);
                    }
                    ASSERT_EQ(result[0], result[1]) << bumpy << " " << x << " " << turn << " " << dy;
                    ASSERT_EQ(joints[0], joints[1]) << bumpy << " " << x << " " << turn << " " << dy;
                    touched += result[1], cases++;
                }
            }
        EXPECT_GT(touched, 0) << bumpy;
        EXPECT_LT(touched, cases) << bumpy;
    }
    g_collide_plain = 0;
    shape_free(hung);
    shape_free(spread);
}
