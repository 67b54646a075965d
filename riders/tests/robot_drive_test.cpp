// The driving law's pieces on a rider at rest on flat ground: the turn
// radius, the throttle and brake rule, line progress, avoidance, and
// finite controls in the degenerate cases (upright at rest, a line of
// repeated samples, a target on the bike).
#include "riders/robots.h"
#include "riders/physics.h"
#include "riders/tests/robot_fixture.h"

#include <gtest/gtest.h>

class DriveTest : public RideTest {
  protected:
    Rider *r = nullptr;
    float a0[3], a1[3], a2[3];
    void SetUp() override
    {
        RideTest::SetUp();
        r = add_rider(0, 0, 500, 500, 0);  // facing -z
        robot_velocity_frame(r, a0, a1, a2);
    }
    void line(std::initializer_list<LineSample> samples)
    {
        r->followed_line.count = 0;
        for (const LineSample &s : samples)
            grow_array_append(&r->followed_line, &s);
    }
    Vec3f pos() { return body_pos(r->bodies[RIDER_BODY_FRAME]); }
};

TEST_F(DriveTest, TurnRadius)
{
    // At rest the frame is a0 = +x (right), a2 = +z (behind).
    EXPECT_EQ(a0[0], 1);
    EXPECT_EQ(a2[2], 1);
    Vec3f p = pos();
    const float behind_left[3] = {p.x - 5, p.y, p.z + 5}, behind_right[3] = {p.x + 5, p.y, p.z + 5};
    EXPECT_EQ(robot_turn_radius(r, behind_left, 50, a0, a1, a2), -10);
    EXPECT_EQ(robot_turn_radius(r, behind_right, 50, a0, a1, a2), 10);
    // A target on the current circle (radius 20 to the right) returns it.
    const float on_circle[3] = {p.x + 20 - 20 * std::cos(0.5f), p.y, p.z - 20 * std::sin(0.5f)};
    EXPECT_NEAR(robot_turn_radius(r, on_circle, 20, a0, a1, a2), 20, 0.05);
    // Straight ahead with a huge current radius: a huge radius either way.
    const float ahead[3] = {p.x, p.y, p.z - 30};
    EXPECT_GT(std::fabs(robot_turn_radius(r, ahead, 1e6f, a0, a1, a2)), 1e4f);
    // Off to the right of a straight run: a right turn, finite for any h.
    const float right[3] = {p.x + 5, p.y, p.z - 30};
    for (float h : {0.0f, 1e-30f, 1e30f, -1e30f, INFINITY, -INFINITY}) {
        float rad = robot_turn_radius(r, right, h, a0, a1, a2);
        EXPECT_TRUE(std::isfinite(rad)) << h;
    }
    EXPECT_GT(robot_turn_radius(r, right, 1e6f, a0, a1, a2), 0);
}

TEST_F(DriveTest, ThrottleAndBrakes)
{
    ticks(64);  // settled on both wheels
    ASSERT_GT(r->rear_wheel.contact.depth, 0);
    struct Case {
        float v, wanted;
        float throttle, brake;
    };
    const Case cases[] = {{10, 20, 1, 0}, {19.5f, 20, 0.5f, 0}, {20.5f, 20, 0, 0.5f}, {30, 20, 0, 1}};
    r->gear = 2;
    for (const Case &c : cases) {
        robot_drive_throttle(r, c.v, c.wanted);
        EXPECT_NEAR(r->throttle, c.throttle, 1e-6) << c.v;
        EXPECT_NEAR(r->front_brake, c.brake, 1e-6) << c.v;
        EXPECT_NEAR(r->rear_brake, c.brake, 1e-6) << c.v;
        EXPECT_EQ(r->clutch, 1);
    }
    // In first gear the clutch comes in over the 1000 rpm below shift_down_rpm.
    r->gear = 0;
    r->engine_speed = (r->model.shift_down_rpm - 500) / 9.549296f;
    robot_drive_throttle(r, 10, 20);
    EXPECT_NEAR(r->clutch, 0.5f, 1e-3);
    // Rear wheel in the air, nose high: throttle off, clutch out, rear brake.
    r->rear_wheel.contact.depth = 0;
    physics_body_set_position(r->front_wheel.body, 500, 5, 497);
    robot_drive_throttle(r, 10, 20);
    EXPECT_EQ(r->throttle, 0);
    EXPECT_EQ(r->clutch, 0);
    EXPECT_EQ(r->rear_brake, 1);
}

TEST_F(DriveTest, ProgressAlongTheLine)
{
    Vec3f p = pos();
    line({{p.x, p.y, p.z + 8, 20, 0}, {p.x, p.y, p.z + 4, 20, 0}, {p.x, p.y, p.z - 4, 20, 0}, {p.x, p.y, p.z - 8, 20, 0}});
    r->follow_index = 0;
    EXPECT_EQ(robot_line_progress(r), 0);
    r->follow_index = 3;
    EXPECT_NEAR(robot_line_progress(r), 2.5f, 1e-3);  // sample 2 next, half the gap to it covered
    // Five copies of one sample ahead (a new line): 0, and no division by 0.
    line({{p.x, p.y, p.z - 4, 20, 0}, {p.x, p.y, p.z - 4, 20, 0}, {p.x, p.y, p.z - 4, 20, 0}});
    r->follow_index = 2;
    EXPECT_EQ(robot_line_progress(r), 0);
}

TEST_F(DriveTest, DrivingStaysFiniteInDegenerateCases)
{
    // Upright and at rest (roll exactly 0, speed 0), on a line of repeated
    // samples through the bike's own position, with a rider beside it.
    Vec3f p = pos();
    for (int i = 0; i < 6; i++)
        grow_array_append(&r->followed_line, &(const LineSample &)LineSample{p.x, p.y, p.z, 0, 0});
    Rider *o = add_rider(0, 1, 503, 500, 0);
    r->follow_index = 1;
    r->checkpoints_passed = 1;
    g_tick = r->follow_tick = 10;
    for (int t = 0; t < 300; t++) {
        r->follow_tick = g_tick;  // never stalls into recovery
        robot_drive(r);
        ASSERT_TRUE(rider_values_finite(r)) << t;
        ticks(1);
    }
    (void)o;
    EXPECT_EQ(g_physics_guard_hits, 0);
}

TEST_F(DriveTest, GivesWayToARiderAhead)
{
    Rider *o = add_rider(0, 1, 500, 470, 0);  // 30 ft ahead, both facing -z
    set_rolling(r, {0, 0, -30});
    set_rolling(o, {0, 0, -10});
    robot_velocity_frame(r, a0, a1, a2);
    g_start_tick = 0;
    g_tick = 10 * 128;
    r->followed_ids[0] = r->followed_ids[2] = 7;
    float w = robot_avoid_speed(r, 1e6f, a0, a2, 30, 30, o);
    EXPECT_LT(w, 30);
    EXPECT_GE(w, 10 - 1e-3);
    EXPECT_EQ(r->followed_ids[0] + r->followed_ids[2], 0);  // lines in traffic earn nothing
    // Close behind (inside 12 + 8 ft): at most the other's speed.
    Rider *near = add_rider(0, 2, 500, 490, 0);
    set_rolling(near, {0, 0, -10});
    EXPECT_LE(robot_avoid_speed(r, 1e6f, a0, a2, 30, 30, near), 10 + 1e-3);
    // The other on our turning centre: finite.
    float at_centre = robot_avoid_speed(r, 0, a0, a2, 30, 30, r);
    EXPECT_TRUE(std::isfinite(at_centre));
}
