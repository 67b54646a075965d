// A rider against the ground and against other riders: the arcade grip, the
// drag crash, the mishap flag, the joint-then-force rule that keeps islands
// at two riders, the collision counters and the online report-only pairs.
#include "riders/tests/riders_fixture.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/rider_state.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <vector>

static constexpr double DT = 1.0 / 128;

class RiderCollideTest : public PhysicsTest {
  protected:
    std::vector<Rider *> riders;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_EQ(terrain_make_grid(g_terrain, 7, 4.0f), 1);  // flat at 0
        g_tick = 100;
        memset(g_knockout_ticks, 0, sizeof g_knockout_ticks);
        g_physics_guard_hits = 0;
    }
    void TearDown() override
    {
        dJointGroupEmpty(g_contact_group);
        for (Rider *r : riders)
            rider_free(r);
        terrain_free(g_terrain);
        PhysicsTest::TearDown();
    }
    // A rider at rest on the ground at (x, z), turned by yaw about the
    // vertical (0 faces -z).
    Rider *add(float x, float z, float yaw = 0, float lift = 0)
    {
        Rider *r = rider_create(g_bike_models[0]->name, int32_t(riders.size()), "1", nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(r->frame_shape, nullptr);
        EXPECT_NE(r->front_wheel_shape, nullptr);
        rider_rotate(r, 0, 1, 0, yaw);
        rider_translate(r, x, lift, z);
        riders.push_back(r);
        return r;
    }
    static void move_body(Rider *r, int body, float dx, float dy, float dz)
    {
        const dReal *p = dBodyGetPosition(r->bodies[body]);
        dBodySetPosition(r->bodies[body], p[0] + dx, p[1] + dy, p[2] + dz);
    }
    static void set_frame_velocity(Rider *r, float vx, float vy, float vz)
    {
        for (dBodyID b : r->bodies)
            dBodySetLinearVel(b, vx, vy, vz);
    }
    int owner(dBodyID b) const
    {
        for (size_t i = 0; i < riders.size(); i++)
            for (dBodyID own : riders[i]->bodies)
                if (own == b)
                    return int(i);
        return -1;
    }
    // Contact joints between a body of a and a body of b.
    int joints_between(const Rider *a, const Rider *b) const
    {
        int n = 0;
        for (dBodyID body : a->bodies)
            for (int i = 0; i < dBodyGetNumJoints(body); i++) {
                dJointID j = dBodyGetJoint(body, i);
                if (dJointGetType(j) != dJointTypeContact)
                    continue;
                dBodyID other = dJointGetBody(j, 0) == body ? dJointGetBody(j, 1) : dJointGetBody(j, 0);
                if (other && owner(other) >= 0 && riders[size_t(owner(other))] == b)
                    n++;
            }
        return n;
    }
    static double force_on(const Rider *r)
    {
        double sum = 0;
        for (dBodyID b : r->bodies) {
            const dReal *f = dBodyGetForce(b);
            sum += std::fabs(f[0]) + std::fabs(f[1]) + std::fabs(f[2]);
        }
        return sum;
    }
    // The most riders any island of joined bodies holds.
    int largest_island() const
    {
        std::vector<dBodyID> bodies;
        for (const Rider *r : riders)
            bodies.insert(bodies.end(), r->bodies, r->bodies + RIDER_BODY_COUNT);
        std::vector<size_t> parent(bodies.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](size_t i) {
            while (parent[i] != i)
                i = parent[i] = parent[parent[i]];
            return i;
        };
        auto index = [&](dBodyID b) { return size_t(std::find(bodies.begin(), bodies.end(), b) - bodies.begin()); };
        for (size_t i = 0; i < bodies.size(); i++)
            for (int k = 0; k < dBodyGetNumJoints(bodies[i]); k++) {
                dJointID j = dBodyGetJoint(bodies[i], k);
                for (int e = 0; e < 2; e++)
                    if (dBodyID other = dJointGetBody(j, e); other && index(other) < bodies.size())
                        parent[find(i)] = find(index(other));
            }
        std::map<size_t, std::set<int>> islands;
        for (size_t i = 0; i < bodies.size(); i++)
            islands[find(i)].insert(int(i / RIDER_BODY_COUNT));
        size_t most = 0;
        for (auto &[root, members] : islands)
            most = std::max(most, members.size());
        return int(most);
    }
};

// ---------------------------------------------------------------- the ground

TEST_F(RiderCollideTest, ArcadeGripFallsWithTheLean)
{
    Rider *r = add(50, 50);
    const struct {
        float roll, grip;
        int arcade;
    } rows[] = {{0, 1, 1}, {float(M_PI / 8), 0.8125f, 1}, {float(M_PI / 4), 0.625f, 1}, {1.2f, 0.625f, 1},
                {-float(M_PI / 8), 0.8125f, 1}, {float(M_PI / 4), 1, 0}};
    for (const auto &row : rows) {
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, row.roll);
        dBodySetRotation(r->bodies[RIDER_BODY_FRAME], m);
        r->options2 = uint8_t(row.arcade);
        EXPECT_NEAR(rider_ground_grip(r), row.grip, 1e-4) << row.roll;
    }
}

// The rider figure on the ground upside down crashes him when he is
// dragged faster than 5 ft/s, unless a crash already runs or his collision
// counter protects him; any touch of the figure is a mishap.
TEST_F(RiderCollideTest, DraggedUpsideDownCrashes)
{
    const struct {
        float speed;
        int upside_down, timer;
        float counter;
        int crash;
    } rows[] = {
        {5.0f, 1, 0, 0, 0}, {5.1f, 1, 0, 0, 1}, {5.1f, 1, 100, 0, 0}, {5.1f, 1, 0, -1, 0}, {5.1f, 0, 0, 0, 0},
    };
    for (const auto &row : rows) {
        Rider *r = add(50 + 20 * float(riders.size()), 50);
        dBodyID body = r->bodies[RIDER_BODY_RIDER];
        const dReal *p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0], 0.5, p[2]);
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, row.upside_down ? M_PI : 0);
        dBodySetRotation(body, m);
        dBodySetLinearVel(body, row.speed, 0, 0);
        r->crash_timer = row.timer;
        r->collision_counter = row.counter;
        EXPECT_EQ(collide_rider_terrain(r), 1);
        EXPECT_EQ(r->mishap, 1);
        const bool on_bike = dJointGetBody(r->joints[RIDER_JOINT_RIDER], 0) != nullptr;
        if (row.crash) {
            EXPECT_EQ(r->crash_timer, 512) << row.speed;
            EXPECT_EQ(r->crash_count, 1);
            EXPECT_FALSE(on_bike);
        } else {
            EXPECT_EQ(r->crash_timer, row.timer) << row.speed << " " << row.upside_down;
            EXPECT_EQ(r->crash_count, 0);
            EXPECT_TRUE(on_bike);
        }
        dJointGroupEmpty(g_contact_group);
    }
}

// Lifted clear of the ground, then one part lowered into it: the frame
// touching counts as ground and is no mishap; the swingarm touching is one.
TEST_F(RiderCollideTest, OnlyThePartsBeyondTheFrameAreAMishap)
{
    Rider *r = add(50, 50, 0, 3);
    EXPECT_EQ(collide_rider_terrain(r), 0);
    EXPECT_EQ(r->front_wheel.contact.depth, 0);
    move_body(r, RIDER_BODY_FRAME, 0, -4.5f, 0);
    EXPECT_EQ(collide_rider_terrain(r), 1);
    EXPECT_EQ(r->mishap, 0);
    move_body(r, RIDER_BODY_FRAME, 0, 4.5f, 0);
    move_body(r, RIDER_BODY_SWINGARM, 0, -4.2f, 0);
    EXPECT_EQ(collide_rider_terrain(r), 1);
    EXPECT_EQ(r->mishap, 1);
}

// ---------------------------------------------------------------- rider pairs

// Three riders on one spot: the first pair of a tick joins A and B; every
// later pair that involves either of them only pushes, with forces; the
// next tick starts over. Touches mark both riders and clear their followed
// lines.
TEST_F(RiderCollideTest, SecondPairOfARiderUsesForces)
{
    Rider *a = add(50, 50), *b = add(50.3f, 50), *c = add(50.6f, 50);
    for (Rider *r : riders)
        for (int32_t &id : r->followed_ids)
            id = 7;
    EXPECT_NE(collide_riders(a, b, 0), 0);
    EXPECT_GT(joints_between(a, b), 0);
    EXPECT_EQ(a->last_rider_hit_tick, g_tick);
    EXPECT_EQ(b->last_rider_hit_tick, g_tick);
    EXPECT_EQ(a->followed_ids[3], 0);
    EXPECT_EQ(c->followed_ids[0], 7);

    EXPECT_EQ(force_on(c), 0);
    EXPECT_NE(collide_riders(b, c, 0), 0);
    EXPECT_EQ(joints_between(b, c), 0);
    EXPECT_GT(force_on(c), 0);
    EXPECT_NE(collide_riders(c, a, 0), 0);
    EXPECT_EQ(joints_between(a, c), 0);
    EXPECT_EQ(largest_island(), 2);

    dWorldStep(g_physics_world, DT);
    dJointGroupEmpty(g_contact_group);
    g_tick++;
    EXPECT_NE(collide_riders(b, c, 0), 0);
    EXPECT_GT(joints_between(b, c), 0);
}

// A pile-up of riders spawned on top of each other, every pair tested in
// order as the race tick does: no island holds more than two riders, and
// the step that follows stays finite.
TEST_F(RiderCollideTest, PileUpKeepsIslandsSmall)
{
    for (int i = 0; i < 8; i++)
        add(50 + 0.25f * float(i % 3), 50 + 0.5f * float(i / 3), 0.3f * float(i % 2));
    add(50, 50);  // exactly on the first
    for (int tick = 0; tick < 3; tick++) {
        for (Rider *r : riders)
            collide_rider_terrain(r);
        for (size_t i = 0; i < riders.size(); i++)
            for (size_t j = i + 1; j < riders.size(); j++)
                collide_riders(riders[i], riders[j], 0);
        EXPECT_LE(largest_island(), 2);
        dWorldStep(g_physics_world, DT);
        dJointGroupEmpty(g_contact_group);
        g_tick++;
    }
    for (Rider *r : riders)
        for (dBodyID b : r->bodies) {
            const dReal *p = dBodyGetPosition(b), *v = dBodyGetLinearVel(b);
            EXPECT_TRUE(std::isfinite(p[0] + p[1] + p[2] + v[0] + v[1] + v[2]));
        }
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// Head-on (front wheels together at 12 ft/s each): both counters at least
// 192. A's front into B's rear at 15 ft/s: A's counter 256 when B rides at
// 6 ft/s, nothing when B is at 4 ft/s (or crashed).
TEST_F(RiderCollideTest, CollisionCounters)
{
    Rider *a = add(50, 50), *b = add(50, 50.02f, float(M_PI));
    set_frame_velocity(a, 0, 0, -12);
    set_frame_velocity(b, 0, 0, 12);
    const int32_t bits = collide_riders(a, b, 0);
    EXPECT_NE(bits & RIDER_PART_FRONT_WHEEL, 0);
    EXPECT_GE(a->collision_counter, 192);
    EXPECT_GE(b->collision_counter, 192);
    EXPECT_LT(a->collision_counter, 256);

    const struct {
        float b_speed;
        int b_timer;
        float a_counter;
    } rows[] = {{6, 0, 256}, {4, 0, 0}, {6, 100, 0}};
    for (const auto &row : rows) {
        Rider *front = add(100, 50), *back = add(100, 50 + 7.09f);
        set_frame_velocity(back, 0, 0, -15);
        set_frame_velocity(front, 0, 0, -row.b_speed);
        front->crash_timer = row.b_timer;
        const int32_t hit = collide_riders(back, front, 0);
        EXPECT_NE(hit & RIDER_PART_REAR_WHEEL, 0);
        EXPECT_EQ(hit & RIDER_PART_FRONT, 0);
        EXPECT_EQ(back->collision_counter, row.a_counter) << row.b_speed;
        EXPECT_EQ(front->collision_counter, 0);
        rider_translate(front, 0, 0, 100);  // out of the way of the next row
        rider_translate(back, 0, 0, 100);
        g_tick++;
    }
}

// Online, the other rider's front wheel only reports touching the local
// rider's rear wheel: the touch counts, nothing is pushed. Offline the same
// touch pushes.
TEST_F(RiderCollideTest, OnlineFrontPartsOnlyReport)
{
    for (int online = 1; online >= 0; online--) {
        Rider *local = add(50 + 20 * float(online), 50), *other = add(50 + 20 * float(online), 50 + 7.09f);
        const int32_t bits = collide_riders(local, other, online);
        EXPECT_NE(bits & RIDER_PART_FRONT_WHEEL, 0) << online;
        if (online) {
            EXPECT_EQ(joints_between(local, other), 0);
            EXPECT_EQ(force_on(local) + force_on(other), 0);
        } else {
            EXPECT_GT(joints_between(local, other), 0);
        }
        EXPECT_EQ(other->last_rider_hit_tick, g_tick);
        g_tick++;
    }
}

TEST_F(RiderCollideTest, RidersApartAndBrokenRidersTouchNothing)
{
    Rider *a = add(50, 50), *b = add(50, 70), *c = add(52, 50);
    EXPECT_EQ(collide_riders(a, b, 0), 0);
    EXPECT_EQ(a->last_rider_hit_tick, -1);
    for (dBodyID body : c->bodies)
        dBodySetPosition(body, NAN, 1, 50);  // past the guard, as a corrupted state would
    EXPECT_EQ(collide_rider_terrain(c), 0);
    EXPECT_EQ(collide_riders(a, c, 0), 0);
    EXPECT_EQ(collide_riders(c, a, 0), 0);
    EXPECT_EQ(force_on(a), 0);
    EXPECT_EQ(g_physics_guard_hits, 0);
}
