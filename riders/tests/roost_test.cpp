// Roost: the per-tick budget from the setting, the count of each spray
// kind within it, where a spinning, skidding or front wheel throws from,
// the splash's alternating sides, the probe of a posed rider's wheels, and
// the same dirt for the same seed and setting.
#include "riders/tests/ride_fixture.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_state.h"
#include "riders/ruts_roost.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

struct Thrown {
    Vec3f pos, vel;
};

class RoostTest : public RideTest {
  protected:
    Rider *r = nullptr;
    RoostParams &kind = g_terrain->roost[0][0];
    void SetUp() override
    {
        RideTest::SetUp();
        particles_reset();
        r = add_rider(0, 0, 500, 500);  // facing -z, the rear wheel behind
        kind = g_terrain->roost[0][0];
        kind.kind = 1;
        kind.randomize = 0;  // each particle leaves with the wheel's velocity at its point
        g_roost_frequency = 1000;
        mt_seed(99);
    }
    void TearDown() override
    {
        particles_reset();
        g_roost_frequency = 1000;
        RideTest::TearDown();
    }
    // The wheel rolling forward (-z) at 1 ft/s while spinning at spin rad/s
    // (forward), touching at the bottom of its tyre.
    static void spin(Wheel *w, float spin)
    {
        const float radius = w->rim_radius + w->tyre_radius;
        physics_body_set_linear_vel(w->body, 0, 0, -1);
        physics_body_set_angular_vel(w->body, -spin, 0, 0);
        const Vec3f c = body_pos(w->body);
        WheelContact &k = w->contact;
        k.point[0] = c.x, k.point[1] = c.y - radius, k.point[2] = c.z;
        k.normal[0] = 0, k.normal[1] = 1, k.normal[2] = 0;
        k.depth = 0.1f;
        dVector3 v;
        dBodyGetPointVel(w->body, k.point[0], k.point[1], k.point[2], v);
        k.velocity[0] = float(v[0]), k.velocity[1] = float(v[1]), k.velocity[2] = float(v[2]);
    }
    // What the pool holds, oldest first; the pool emptied.
    static std::vector<Thrown> take()
    {
        std::vector<Thrown> out;
        for (Particle *p = g_particles; p; p = p->next)
            out.insert(out.begin(), Thrown{Vec3f{p->x, p->y, p->z}, Vec3f{p->vx, p->vy, p->vz}});
        particles_reset();
        return out;
    }
};

// The angle at the wheel's centre between the contact and where particle
// i of n left the tyre (its position less its flight for i n-ths of a tick).
static float spray_angle(const Wheel *w, const Thrown &t, int i, int n, float *behind)
{
    const Vec3f c = body_pos(w->body), contact = vec_of(w->contact.point);
    const Vec3f e = t.pos - t.vel * (float(i * TICK_DT) / float(n));
    const Vec3f a = contact - c, b = e - c;
    *behind = e.z - contact.z;
    return std::acos(clampf(vdot(a, b) / std::sqrt(vlen2(a) * vlen2(b)), -1, 1));
}

// The budget per wheel and kind is frequency / 100, plus one with the
// chance of the remainder; a kind's count (with its fraction made up at
// random) never goes beyond it.
TEST_F(RoostTest, BudgetAndCountPerKind)
{
    static const struct {
        int32_t frequency;
        float count;
        std::set<size_t> allowed;  // particles per call, both wheels
    } cases[] = {
        {1000, 20, {20}}, {250, 20, {4, 6}}, {5, 20, {0, 2}}, {0, 20, {0}},
        {1000, 2.5f, {4, 5, 6}}, {1000, 0, {0}}, {1000, NAN, {0}}, {1000, -3, {0}},
    };
    for (const auto &c : cases) {
        g_roost_frequency = c.frequency;
        kind.count = c.count;
        std::set<size_t> seen;
        for (int call = 0; call < 200; call++) {
            spin(&r->front_wheel, 64);
            spin(&r->rear_wheel, 64);
            rider_emit_roost(r, 1);
            seen.insert(take().size());
        }
        for (size_t n : seen)
            EXPECT_TRUE(c.allowed.count(n)) << c.frequency << " count " << c.count << ": " << n;
        if (c.allowed.size() > 1) {
            EXPECT_GT(seen.size(), 1u) << c.frequency << " count " << c.count;
        }
    }
}

// A wheel spinning against the ground throws from behind its contact, up
// the tyre: the rear within the kind's spread for its spin, the front never
// beyond pi/8; a skidding wheel (the contact moving with the wheel) within
// pi/64. Below the slide threshold nothing is thrown.
TEST_F(RoostTest, SpreadFromBehindTheContact)
{
    kind.count = 10;
    kind.slow_angle = PI_F / 2, kind.fast_angle = PI_F / 2;  // a wide fan at any spin
    float widest[2] = {0, 0};
    for (int call = 0; call < 50; call++) {
        Wheel *wheels[2] = {&r->front_wheel, &r->rear_wheel};
        for (int k = 0; k < 2; k++) {
            spin(wheels[k], 64);
            rider_emit_wheel_roost(wheels[k], 1, 10, k == 0 ? PI_F / 8 : 2 * PI_F);
            const std::vector<Thrown> t = take();
            ASSERT_EQ(t.size(), 10u);
            for (int i = 0; i < 10; i++) {
                float behind;
                const float a = spray_angle(wheels[k], t[i], i, 10, &behind);
                EXPECT_GE(behind, -1e-4f) << "thrown forward";
                widest[k] = std::fmax(widest[k], a);
            }
        }
    }
    EXPECT_LE(widest[0], PI_F / 8 + 1e-3f);
    EXPECT_GT(widest[1], PI_F / 4) << "the rear fans out to the kind's spread";
    EXPECT_LE(widest[1], PI_F / 2 + 1e-3f);

    // Skidding: a locked wheel sliding forward over the ground.
    Wheel *w = &r->rear_wheel;
    spin(w, 0);
    physics_body_set_linear_vel(w->body, 0, 0, -20);
    w->contact.velocity[2] = -20;
    rider_emit_wheel_roost(w, 1, 10, 2 * PI_F);
    const std::vector<Thrown> t = take();
    ASSERT_EQ(t.size(), 10u);
    for (int i = 0; i < 10; i++) {
        float behind;
        EXPECT_LE(spray_angle(w, t[i], i, 10, &behind), PI_F / 64 + 1e-3f);
    }
    // Sliding slower than the threshold (4 ft/s): nothing.
    spin(w, 0);
    w->contact.velocity[2] = -3;
    rider_emit_wheel_roost(w, 1, 10, 2 * PI_F);
    EXPECT_EQ(take().size(), 0u);
}

// A splash throws up and out at 45 degrees to either side, alternating with
// the tick and the particle; a wheel standing still in it throws nothing.
TEST_F(RoostTest, SplashAlternatesSides)
{
    kind.kind = 2;
    kind.count = 4;
    Wheel *w = &r->rear_wheel;
    for (int32_t tick : {10, 11}) {
        g_tick = tick;
        spin(w, 0);
        physics_body_set_linear_vel(w->body, 0, 0, -20);
        rider_emit_wheel_roost(w, 1, 10, 2 * PI_F);
        const std::vector<Thrown> t = take();
        ASSERT_EQ(t.size(), 4u);
        for (int i = 0; i < 4; i++) {
            const Vec3f v = t[i].vel;
            EXPECT_GT(v.y, 0) << "up";
            EXPECT_NEAR(std::fabs(v.x), v.y, 1e-3f) << "at 45 degrees";
            EXPECT_NEAR(v.z, 0, 1e-3f) << "out to the side, not along";
            const bool same_side_as_first = ((tick ^ i) & 1) == (tick & 1);
            EXPECT_EQ(v.x * t[0].vel.x > 0, same_side_as_first) << "tick " << tick << " particle " << i;
        }
        EXPECT_LT(t[0].vel.x * t[1].vel.x, 0) << "neighbours on opposite sides";
    }
    spin(w, 0);  // standing still
    physics_body_set_linear_vel(w->body, 0, 0, 0);
    rider_emit_wheel_roost(w, 1, 10, 2 * PI_F);
    EXPECT_EQ(take().size(), 0u);
}

// A rider posed from states has its wheels probed against the ground: a
// wheel in the air gets depth 0 and throws nothing; one on the ground gets
// the ground's contact.
TEST_F(RoostTest, PosedRiderWheelsAreProbed)
{
    r->rear_wheel.contact.depth = 0.5f;  // stale
    rider_translate(r, 0, 10, 0);
    rider_emit_wheel_roost(&r->rear_wheel, 0, 10, 2 * PI_F);
    EXPECT_EQ(r->rear_wheel.contact.depth, 0.0f);
    EXPECT_EQ(take().size(), 0u);
    rider_translate(r, 0, -10.5f, 0);  // a little into the ground
    rider_emit_wheel_roost(&r->rear_wheel, 0, 10, 2 * PI_F);
    EXPECT_GT(r->rear_wheel.contact.depth, 0.0f);
    const Vec3f centre = body_pos(r->rear_wheel.body);
    EXPECT_NEAR(r->rear_wheel.contact.point[0], centre.x, 0.1f) << "under the wheel";
    EXPECT_NEAR(r->rear_wheel.contact.point[2], centre.z, 0.1f);
}

// Full throttle through the race tick from a new rider: the same seed and
// setting throw the same dirt, particle for particle; another setting
// throws other dirt.
TEST_F(RoostTest, SameSeedAndSettingThrowTheSameDirt)
{
    auto ride = [&](int32_t frequency) {
        particles_reset();
        rider_free(r);
        r = add_rider(0, 0, 500, 500);
        g_tick = 0;
        mt_seed(7);
        g_roost_frequency = frequency;
        rider_set_clutch(r, 1);
        std::vector<Thrown> all;
        for (int i = 0; i < 256; i++) {
            rider_set_throttle(r, 1);
            ticks(1);
            for (Particle *p = g_particles; p; p = p->next)
                all.push_back(Thrown{Vec3f{p->x, p->y, p->z}, Vec3f{p->vx, p->vy, p->vz}});
        }
        return all;
    };
    const std::vector<Thrown> a = ride(250), b = ride(250), c = ride(500);
    ASSERT_GT(a.size(), 100u) << "the spinning rear wheel roosts";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        ASSERT_EQ(a[i].pos.x, b[i].pos.x) << i;
        ASSERT_EQ(a[i].vel.y, b[i].vel.y) << i;
    }
    EXPECT_NE(a.size(), c.size());
    EXPECT_EQ(g_physics_guard_hits, 0);
}
