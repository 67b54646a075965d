// One ride on the starter track as the build packs it: a bike leaves start
// slot 0 at full throttle past the lowered gate piece, with the ground
// eroding and roost thrown; it stays finite, throws dirt and ruts the
// ground behind it; then, moved gate by gate round the track's lap lists,
// it completes its laps and finishes.
#include "riders/robots.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_controls.h"
#include "riders/rider_progress.h"
#include "riders/tests/ride_fixture.h"
#include "state/graphics.h"
#include "state/physics.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"

#include <gtest/gtest.h>

#include <cmath>

class CedarcreekTest : public PhysicsTest {
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(rvtest_install_built_archive());
        riders_install_track_hooks();
        g_render_texture = 0;
        g_track_dir = "cedarcreek";
        ASSERT_EQ(track_load(), 1);
        particles_reset();
        g_tick = 0;
        mt_seed(1);  // as a race reset seeds it: unseeded, every roost particle leaves from the contact itself
        g_physics_guard_hits = 0;
    }
    void TearDown() override
    {
        free_riders();
        g_erode_level = 0;
        track_free();
        PhysicsTest::TearDown();
    }
};

TEST_F(CedarcreekTest, StartSlotRideThenLapsGateByGate)
{
    ASSERT_GT(g_timing_gate_count, 10);
    ASSERT_GT(g_start_slot_count, 0);
    Rider *r = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    g_riders[0] = r;
    g_rider_slot_kind[0] = SLOT_LOCAL;
    const float *slot = g_start_positions[0];
    ASSERT_EQ(race_harness_place(r, slot[0], slot[2], g_start_angles[0]), 1);
    g_erode_level = 100;
    g_roost_frequency = 250;
    rider_set_clutch(r, 1);
    int32_t thrown = 0;
    const int32_t serial = g_terrain->change_serial;
    for (int i = 0; i < 4 * 128; i++) {
        rider_set_throttle(r, 1);
        race_harness_tick(nullptr);
        ASSERT_TRUE(finite_state(r)) << i;
        for (Particle *p = g_particles; p; p = p->next)
            thrown++;
    }
    const Vec3f end = body_pos(r->bodies[RIDER_BODY_FRAME]);
    EXPECT_GT(std::hypot(end.x - slot[0], end.z - slot[2]), 50.0f) << "it rode out of the slot";
    EXPECT_GT(thrown, 0) << "the spinning rear wheel roosts on the track's dirt";
    EXPECT_NE(g_terrain->change_serial, serial) << "ruts behind it";
    EXPECT_EQ(g_physics_guard_hits, 0);

    // Gate by gate: the first lap, then normal laps, to the finish.
    g_laps_to_finish = 2;
    rider_rewind_to_checkpoint(r, 0);
    const int32_t total = g_first_lap_gate_count + g_normal_lap_gate_count;
    for (int32_t c = 0; c < total; c++) {
        const int32_t entry = c < g_first_lap_gate_count ? c : g_first_lap_gate_count + (c - g_first_lap_gate_count);
        int32_t g = g_lap_gates[entry];
        if (g >= AI_SWITCH_OFF)
            g -= AI_SWITCH_OFF;
        const TimingGate &gate = g_timing_gates[g];
        physics_body_set_position(r->front_wheel.body, gate.x + gate.dir_x, gate.y + 1, gate.z + gate.dir_z);
        g_tick++;
        lines_record_tick(r);
        ASSERT_EQ(r->checkpoints_passed, c + 1) << "gate " << g;
    }
    EXPECT_EQ(rider_laps_completed(r), 2);
    EXPECT_EQ(r->finished, 1);
    EXPECT_GT(rider_lap_time(r, 2), 0.0f);
}
