// A rider with no track loaded: the ground is absent, not garbage. Every
// read of the ground that the dynamics, the steering, the dab, the feet,
// the packed states, the collision pass with its statues, the roost, the
// ruts and the robot driving make answers "no ground" (height 0, tile 0,
// straight up, no contact), so a rider created before the first track
// load, or after a failed one, falls freely and nothing reads a missing
// map.
#include "riders/robots.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_state.h"
#include "riders/ruts_roost.h"
#include "riders/tests/ride_fixture.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cstring>

class NoTrackTest : public PhysicsTest {
  protected:
    Rider *r = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        terrain_free(g_terrain);  // no heights, no tile map
        ASSERT_EQ(g_terrain->heights, nullptr);
        ASSERT_EQ(g_terrain->tile_map, nullptr);
        g_tick = 0;
        g_physics_guard_hits = 0;
        r = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        g_riders[0] = r;
        g_rider_slot_kind[0] = SLOT_LOCAL;
    }
    void TearDown() override
    {
        g_riders[0] = nullptr;
        rider_free(r);
        dJointGroupEmpty(g_contact_group);
        PhysicsTest::TearDown();
    }
};

TEST_F(NoTrackTest, GroundQueriesAnswerNoGround)
{
    EXPECT_EQ(physics_terrain_height_at(g_terrain, 10, 10), 0.0f);
    EXPECT_EQ(physics_terrain_tile_at(g_terrain, 10, 10), 0);
    EXPECT_EQ(physics_terrain_tile_at(nullptr, 10, 10), 0);
    EXPECT_EQ(collide_rider_terrain(r), 0);
    EXPECT_EQ(r->front_wheel.contact.depth, 0.0f);
    EXPECT_EQ(r->rear_wheel.contact.depth, 0.0f);
    uint8_t packed[PACKED_STATE_SIZE];
    EXPECT_EQ(rider_pack_state(r, packed), 0);
    float n[3];
    physics_terrain_normal_at(g_terrain, 10, 10, n);
    EXPECT_EQ(n[1], 1.0f);
}

// The dynamics tick alone and through the headless race tick, rolling and
// steering with the foot down (dab, lock angle, front grip), then crashed
// (free feet): the rider falls, every value stays finite.
TEST_F(NoTrackTest, DynamicsAndRaceTickHoldWithoutATrack)
{
    g_erode_level = 100;
    g_roost_frequency = 1000;
    particles_reset();
    set_rolling(r, {0, 0, -20});
    r->front_wheel.contact.depth = 0.1f;  // as if it had touched: the steering reads the tile under it
    r->rear_wheel.contact.depth = 0.1f;   // ... and the roost and the ruts too
    memset(&r->rear_wheel.contact.velocity, 0, sizeof r->rear_wheel.contact.velocity);
    r->rear_wheel.contact.velocity[2] = 30;
    rider_emit_roost(r, 1);
    rider_emit_roost(r, 0);  // posed: its wheels probe the missing ground
    rider_record_rut(r, &r->rear_wheel);
    rider_apply_ruts(r);
    trackobj_collide_rider(r);
    // A robot following a short line it has just picked up.
    for (int i = 0; i < 8; i++) {
        const LineSample sample = {0, 0, -5.0f * float(i), 20, 0};
        grow_array_append(&r->followed_line, &sample);
    }
    r->follow_tick = g_tick;
    robot_drive(r);
    r->followed_line.count = 0;
    lines_record_tick(r);
    dJointGroupEmpty(g_contact_group);
    rider_set_throttle(r, 0.5f);
    rider_set_steer(r, 0.5f);
    rider_set_sit_dab(r, 1);
    rider_dynamics_tick(r, 1);
    rider_dynamics_tick(r, 0);
    for (int i = 0; i < 256; i++) {
        race_harness_tick(nullptr);
        ASSERT_TRUE(finite_state(r)) << i;
    }
    float left[3], right[3], wl, wr;
    render_rider_limb_targets(r, left, &wl, right, &wr);
    rider_crash_start(r);
    for (int i = 0; i < 128; i++) {
        race_harness_tick(nullptr);
        ASSERT_TRUE(finite_state(r)) << i;
    }
    EXPECT_GT(r->crash_timer, 0);
    EXPECT_LT(body_pos(r->bodies[RIDER_BODY_FRAME]).y, -100.0f) << "fell freely";
    rider_extrapolate(r, 4);  // from the last applied state, with no ground to lift it onto
    EXPECT_TRUE(finite_state(r));
    EXPECT_EQ(g_physics_guard_hits, 0);
    g_erode_level = 0;
    particles_reset();
}
