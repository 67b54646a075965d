// Riders against statues: a bike ridden into a wall-shaped statue stops at
// it (its shape's spheres hold the bike and rider off) and never passes
// through, while the statue records the contact; a statue off the path is
// never touched; the rider figure striking an object is thrown above
// 20 ft/s of relative speed only.
#include "riders/tests/ride_fixture.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_controls.h"
#include "terrain/object_grid.h"
#include "terrain/track_files.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// A wall across x: spheres of 1 ft radius every foot along z (-6..6) and
// y (0.5..4.5), at the statue's x.
static void write_wall_shape(const char *file)
{
    FILE *f = fopen((rvtest_user_dir() + file).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "65\n");
    for (int k = -6; k <= 6; k++)
        for (int j = 0; j < 5; j++)
            fprintf(f, "0 %g %d 1 0.6 50000 2000\n", 0.5 + j, k);
    fclose(f);
}

class StatueTest : public RideTest {
  protected:
    void SetUp() override
    {
        RideTest::SetUp();
        riders_install_track_hooks();
        write_wall_shape("wall.shp");
    }
    void TearDown() override
    {
        track_free();  // the statues' shapes, before the shape cache goes
        RideTest::TearDown();
    }
    static Statue &statue(int32_t i) { return static_cast<Statue *>(g_statues.data)[i]; }
};

TEST_F(StatueTest, RiderDrivenIntoAStatueStopsAndDoesNotPassThrough)
{
    const int32_t wall = trackobj_statue_add(560, 0, 512, 0, nullptr, nullptr, "@wall.shp");
    const int32_t aside = trackobj_statue_add(560, 0, 560, 0, nullptr, nullptr, "@wall.shp");  // 48 ft to the side
    ASSERT_NE(statue(wall).shape, nullptr);
    trackobj_grid_rebuild();
    Rider *r = add_rider(0, 0, 520, 512, -PI_F / 2);  // facing +x, the wall 40 ft ahead
    ticks(32);
    set_rolling(r, -body_axis(r->bodies[RIDER_BODY_FRAME], 2) * 20);
    rider_set_clutch(r, 1);
    float furthest = 0;
    for (int i = 0; i < 4 * 128; i++) {
        rider_set_throttle(r, 0.3f);  // still driving at the wall
        ticks(1);
        ASSERT_TRUE(finite_state(r)) << i;
        for (dBodyID b : r->bodies)
            furthest = std::fmax(furthest, body_pos(b).x);
        if (i == 3 * 128 && r->crash_timer == 0) {
            EXPECT_LT(frame_speed(r), 3.0f) << "held at the wall";
        }
    }
    EXPECT_LT(furthest, 560.0f) << "no body passed the wall's spheres";
    EXPECT_GT(furthest, 555.0f) << "it got to the wall";
    EXPECT_GT(statue(wall).last_contact_tick, 0);
    EXPECT_EQ(statue(aside).last_contact_tick, 0);
    EXPECT_EQ(g_physics_guard_hits, 0);
}

// The rider figure against a one-sphere object: thrown above 20 ft/s of
// speed relative to the object (a static one, or one on a moving body),
// not at or below it, not when a crash already runs or the collision
// counter protects him.
TEST_F(StatueTest, RiderFigureStrikingAnObjectAbove20FtPerSecondIsThrown)
{
    FILE *f = fopen((rvtest_user_dir() + "ball.shp").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "1\n0 0 0 1 0.6 50000 2000\n");
    fclose(f);
    Shape *ball = shape_create("@ball.shp");
    ASSERT_NE(ball, nullptr);
    dBodyID mover = dBodyCreate(g_physics_world);
    Rider *r = add_rider(0, 0, 500, 500);
    static const struct {
        float speed, object_speed, counter;
        int32_t crash_timer;
        bool thrown;
    } cases[] = {
        {20, 0, 0, 0, false}, {20.1f, 0, 0, 0, true}, {30, 10, 0, 0, false}, {30, 9.8f, 0, 0, true},
        {30, 0, -1, 0, false}, {30, 0, 0, 5, false},
    };
    for (const auto &c : cases) {
        race_harness_place(r, 500, 500, 0);
        r->collision_counter = c.counter;
        r->crash_timer = c.crash_timer;
        dBodyID rb = r->bodies[RIDER_BODY_RIDER];
        physics_body_set_linear_vel(rb, c.speed, 0, 0);
        physics_body_set_linear_vel(mover, c.object_speed, 0, 0);
        const Vec3f head = body_pos(rb);
        const float pos[3] = {head.x + 0.5f, head.y, head.z}, rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const int32_t bits = collide_rider_object(r, ball, c.object_speed != 0 ? mover : nullptr, pos, rot);
        dJointGroupEmpty(g_contact_group);
        EXPECT_TRUE(bits & RIDER_PART_RIDER) << c.speed;
        EXPECT_EQ(r->crash_timer > c.crash_timer, c.thrown) << c.speed << " against " << c.object_speed;
    }
    dBodyDestroy(mover);
    shape_free(ball);
}
