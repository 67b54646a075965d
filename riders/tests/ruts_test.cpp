// Ruts: what goes into the ring (the speed ramp and the force threshold),
// how entries are worked off (the 10 ft hold, the dig and the pile along
// the push, the slope limit), and a ride that ruts the ground along the
// wheels' path and nowhere else.
#include "riders/tests/ride_fixture.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/ruts_roost.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

class RutsTest : public RideTest {
  protected:
    Rider *r = nullptr;
    void SetUp() override
    {
        RideTest::SetUp();
        g_erode_level = 100;
        r = add_rider(0, 0, 500, 500, -PI_F / 2);  // facing +x
    }
    void TearDown() override
    {
        g_erode_level = 0;
        RideTest::TearDown();
    }
    // The front wheel touching at (x, z) this tick, the ground pushing it
    // with (fx, 0, fz), the wheel body moving at speed ft/s.
    void touch(float x, float z, float fx, float fz, float speed)
    {
        WheelContact &c = r->front_wheel.contact;
        c.point[0] = x, c.point[1] = 0, c.point[2] = z;
        c.depth = 0.1f;
        c.feedback = {};
        c.feedback.f1[0] = fx, c.feedback.f1[2] = fz;
        physics_body_set_linear_vel(r->front_wheel.body, speed, 0, 0);
    }
    int32_t ring_count() const { return (r->rut_write - r->rut_read + RUT_RING_SIZE) % RUT_RING_SIZE; }
    static float height(int32_t i, int32_t j) { return g_terrain->heights[size_t(j) * g_terrain->n + i]; }
};

// The default tile erodes from 10 to 15 ft/s (off and on speeds) and keeps
// forces above 50 lbf (after the ramp).
TEST_F(RutsTest, RecordRampsWithSpeedAndKeepsForcesAboveTheThreshold)
{
    static const struct {
        float fx, fz, speed, depth;
        bool kept;
        float kept_fx;
    } cases[] = {
        {200, 0, 5, 0.1f, false, 0},       // below off_speed: ramp 0
        {200, 0, 12.5f, 0.1f, true, 100},  // half way up the ramp
        {-200, 0, 30, 0.1f, true, -200},   // the full force
        {40, 30, 30, 0.1f, false, 0},      // 50 lbf is not above the threshold
        {200, 0, 30, 0, false, 0},         // the wheel in the air
        {NAN, 0, 30, 0.1f, false, 0},      // a broken force is never kept
    };
    for (const auto &c : cases) {
        r->rut_read = r->rut_write = 0;
        touch(500, 500, c.fx, c.fz, c.speed);
        r->front_wheel.contact.depth = c.depth;
        rider_record_rut(r, &r->front_wheel);
        EXPECT_EQ(ring_count(), c.kept ? 1 : 0) << c.fx << " at " << c.speed;
        if (c.kept) {
            EXPECT_NEAR(r->ruts[0].force_x, c.kept_fx, 1e-3f);
            EXPECT_EQ(r->ruts[0].x, 500.0f);
            EXPECT_EQ(r->ruts[0].z, 500.0f);
        }
    }
    // A full ring holds 1023 entries and drops the rest.
    r->rut_read = r->rut_write = 0;
    touch(500, 500, 200, 0, 30);
    for (int i = 0; i < 1100; i++)
        rider_record_rut(r, &r->front_wheel);
    EXPECT_EQ(ring_count(), RUT_RING_SIZE - 1);
}

// One worked entry: dig a x depth at the contact and pile as much at the
// point displacement ft behind it along the push; held while the frame is
// within 10 ft; dropped unworked when the target stands too high.
TEST_F(RutsTest, WorkedEntryDigsAtTheContactAndPilesBehind)
{
    ErodeParams &e = g_terrain->erode[0];
    e.displacement = 8, e.radius = 3;  // dig and pile 8 ft apart, each within 3 ft
    const float a = 100.0f / 2048;     // erode level 100, depth 1
    r->front_wheel.contact.depth = r->rear_wheel.contact.depth = 0;  // nothing new recorded
    auto push_entry = [&](float x, float z, float fx, float fz) {
        r->ruts[r->rut_write] = {x, z, fx, fz};
        r->rut_write = (r->rut_write + 1) % RUT_RING_SIZE;
    };
    // Within 10 ft of the frame (at x 496.4): it waits.
    push_entry(504, 500, 300, 0);
    rider_apply_ruts(r);
    EXPECT_EQ(ring_count(), 1);
    EXPECT_EQ(height(126, 125), 0.0f);
    // 20 ft behind the frame, pushed towards +x: dug at x 480, piled at 472.
    r->rut_read = r->rut_write = 0;
    push_entry(480, 500, 300, 0);
    rider_apply_ruts(r);
    EXPECT_EQ(ring_count(), 0);
    EXPECT_NEAR(height(120, 125), -a, 1e-6f);
    EXPECT_NEAR(height(118, 125), a, 1e-6f);
    EXPECT_EQ(height(119, 125), 0.0f);  // 4 ft from each: beyond both radii
    EXPECT_EQ(height(120, 124), 0.0f);
    // A force between the thresholds moves the ground a share of the way:
    // 100 lbf is half way from 50 to 150, so the pile lands 4 ft behind.
    r->rut_read = r->rut_write = 0;
    push_entry(400, 400, 0, -100);
    rider_apply_ruts(r);
    EXPECT_NEAR(height(100, 100), -a, 1e-6f);
    EXPECT_NEAR(height(100, 101), a, 1e-6f);
    // A target more than displacement x max_slope (8 x 0.25 = 2 ft) above
    // the contact: the entry goes and the ground stays.
    for (int32_t i = 40; i <= 60; i++)
        for (int32_t j = 40; j <= 60; j++)
            g_terrain->heights[size_t(j) * g_terrain->n + i] = i < 50 ? 2.5f : 0.0f;
    r->rut_read = r->rut_write = 0;
    push_entry(200, 200, 300, 0);  // target at x 192: 2.5 ft up
    rider_apply_ruts(r);
    EXPECT_EQ(ring_count(), 0);
    EXPECT_EQ(height(50, 50), 0.0f);
    EXPECT_EQ(height(48, 50), 2.5f);
}

// Degenerate tile values (upper = lower, on = off) make a step, never a
// value that is not finite.
TEST_F(RutsTest, DegenerateTileValuesStayFinite)
{
    ErodeParams &e = g_terrain->erode[0];
    e.lower = e.upper = 60;
    e.off_speed = e.on_speed = 12;
    touch(400, 500, 100, 0, 20);
    rider_record_rut(r, &r->front_wheel);
    ASSERT_EQ(ring_count(), 1);
    EXPECT_EQ(r->ruts[0].force_x, 100.0f);  // at or above the step: the whole force
    rider_apply_ruts(r);
    for (int32_t k = 0; k < g_terrain->n * g_terrain->n; k++)
        ASSERT_TRUE(std::isfinite(g_terrain->heights[k]));
    EXPECT_LT(height(100, 125), 0.0f);
}

// Riding straight through the race tick at full throttle (the rear tyre
// pushes the ground with up to about 390 lbf), the ground eroding: the
// ground changes only within reach of where the wheels touched (the rut
// radius around the contacts and the piles behind them), it does change
// along the path, and never within 10 ft less the rut radius of where the
// bike is.
TEST_F(RutsTest, RidingRutsTheGroundWhereTheWheelsRanAndNowhereElse)
{
    const ErodeParams &e = g_terrain->erode[0];
    ticks(32);
    rider_set_clutch(r, 1);
    std::vector<Vec3f> contacts;
    for (int i = 0; i < 3 * 128; i++) {
        rider_set_throttle(r, 1);
        ticks(1);
        for (const Wheel *w : {&r->front_wheel, &r->rear_wheel})
            if (w->contact.depth > 0)
                contacts.push_back(vec_of(w->contact.point));
    }
    ASSERT_GT(contacts.size(), 500u);
    const float reach = e.radius + e.displacement;
    const Vec3f end = body_pos(r->bodies[RIDER_BODY_FRAME]);
    int changed = 0;
    float lowest = 0, highest = 0;
    const int32_t n = g_terrain->n;
    for (int32_t j = 0; j < n; j++)
        for (int32_t i = 0; i < n; i++) {
            const float h = height(i, j);
            if (h == 0)
                continue;
            changed++;
            lowest = std::fmin(lowest, h), highest = std::fmax(highest, h);
            const float x = float(i) * g_terrain->spacing, z = float(j) * g_terrain->spacing;
            float nearest2 = 1e30f;
            for (const Vec3f &c : contacts)
                nearest2 = std::fmin(nearest2, sq(c.x - x) + sq(c.z - z));
            ASSERT_LE(nearest2, reach * reach) << "vertex " << i << ", " << j << " changed off the path";
            ASSERT_GT(sq(x - end.x) + sq(z - end.z), sq(10 - e.radius)) << "changed under the bike";
        }
    EXPECT_GT(changed, 20);
    // The deformation relit what it moved (a made grid starts unlit) and
    // marked the track changed; the frame's background work takes it on.
    int32_t lit = 0;
    for (int32_t k = 0; k < n * n; k++)
        lit += g_terrain->shading[3 * k] != 0;
    EXPECT_GE(lit, changed);
    EXPECT_EQ(g_terrain->modified, 1);
    terrain_background_step(g_terrain);
    EXPECT_LT(lowest, 0.0f) << "dug";
    EXPECT_GT(highest, 0.0f) << "piled";
    EXPECT_GT(end.x - 500, 60.0f) << "the bike rode on";
    EXPECT_EQ(g_physics_guard_hits, 0);
}
