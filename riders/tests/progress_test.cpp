// Progress through the timing gates: checkpoint ticks, laps and lap times
// on a sequence of 3 first-lap and 4 normal-lap gates, a track whose
// normal lap is empty, the finish once the leader is home, and the dab's
// auto align aiming at the next gate.
#include "riders/robots.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_progress.h"
#include "riders/rider_state.h"
#include "riders/tests/ride_fixture.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/track_gates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Gates 0..6 in a row along x, 20 ft apart, each passed towards +x.
class ProgressTest : public RideTest {
  protected:
    TimingGate gates[7] = {};
    int32_t lap_gates[7] = {0, 1, 2, 3, 4, 5, 6};
    void SetUp() override
    {
        RideTest::SetUp();
        for (int i = 0; i < 7; i++)
            gates[i] = {100 + 20 * float(i), 0, 300, 1, 0, 0, 15, 0};
        g_timing_gates = gates;
        g_timing_gate_count = 7;
        g_lap_gates = lap_gates;
        g_first_lap_gate_count = 3;
        g_normal_lap_gate_count = 4;
        g_laps_to_finish = 2;
        g_standings_count = 0;
    }
    void TearDown() override
    {
        g_timing_gates = nullptr;
        g_timing_gate_count = 0;
        g_lap_gates = nullptr;
        g_first_lap_gate_count = g_normal_lap_gate_count = 0;
        g_first_lap_switch_count = g_normal_lap_switch_count = 0;
        g_standings_count = 0;
        RideTest::TearDown();
    }
    // passed checkpoints, checkpoint i at tick 1000 + 100 i.
    static void passed(Rider *r, int32_t n)
    {
        rider_rewind_to_checkpoint(r, 0);
        for (int32_t i = 0; i < n; i++)
            rider_set_checkpoint_tick(r, i, 1000 + 100 * i);
        r->checkpoints_passed = n;
    }
};

TEST_F(ProgressTest, CheckpointTicksGrowWithGapsAndRewind)
{
    Rider *r = add_rider(0, 0, 500, 500);
    EXPECT_EQ(rider_get_checkpoint_tick(r, 0), -1);  // an empty array
    rider_set_checkpoint_tick(r, 5, 77);
    ASSERT_EQ(r->checkpoint_ticks.count, 6);
    EXPECT_EQ(rider_get_checkpoint_tick(r, 5), -1) << "held, but not passed";
    r->checkpoints_passed = 6;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(rider_get_checkpoint_tick(r, i), -1) << i;
    EXPECT_EQ(rider_get_checkpoint_tick(r, 5), 77);
    EXPECT_EQ(rider_get_checkpoint_tick(r, 6), -1);
    EXPECT_EQ(rider_get_checkpoint_tick(r, -1), -1);
    rider_set_checkpoint_tick(r, -3, 1);                     // ignored
    rider_set_checkpoint_tick(r, RIDER_MAX_CHECKPOINTS, 1);  // ignored: no unbounded growth
    EXPECT_EQ(r->checkpoint_ticks.count, 6);

    r->finished = 1;
    r->mishap = 1;
    rider_rewind_to_checkpoint(r, 2);
    EXPECT_EQ(rider_get_checkpoints_passed(r), 2);
    EXPECT_EQ(r->checkpoint_ticks.count, 2);
    EXPECT_EQ(r->finished, 0);
    EXPECT_EQ(r->mishap, 0);
    rider_rewind_to_checkpoint(r, -4);
    EXPECT_EQ(r->checkpoints_passed, 0);
    EXPECT_EQ(r->checkpoint_ticks.count, 0);
}

// F = 3, N = 4: laps end at checkpoints 2, 6, 10; lap 1 runs from the
// start tick (900), later laps from the previous lap line.
TEST_F(ProgressTest, LapsAndLapTimes)
{
    Rider *r = add_rider(0, 0, 500, 500);
    g_start_tick = 900;
    static const struct {
        int32_t passed, laps;
        float last_lap;  // rider_lap_time(-1), seconds
    } cases[] = {
        {0, 0, 0}, {2, 0, 0}, {3, 1, (1200 - 900) * float(TICK_DT)}, {6, 1, (1200 - 900) * float(TICK_DT)},
        {7, 2, 400 * float(TICK_DT)}, {11, 3, 400 * float(TICK_DT)},
    };
    for (const auto &c : cases) {
        passed(r, c.passed);
        EXPECT_EQ(rider_laps_completed(r), c.laps) << c.passed;
        EXPECT_FLOAT_EQ(rider_lap_time(r, -1), c.last_lap) << c.passed;
    }
    passed(r, 11);
    EXPECT_FLOAT_EQ(rider_lap_time(r, 1), 300 * float(TICK_DT));
    EXPECT_FLOAT_EQ(rider_lap_time(r, 2), 400 * float(TICK_DT));
    EXPECT_EQ(rider_lap_time(r, 4), 0.0f);  // not completed
    EXPECT_EQ(rider_lap_time(r, 0), 0.0f);
    rider_set_checkpoint_tick(r, 6, -1);    // a lost lap-line tick
    EXPECT_EQ(rider_lap_time(r, 2), 0.0f);
    EXPECT_EQ(rider_lap_time(r, 3), 0.0f);

    // A track whose normal lap is empty has one lap and never divides by it.
    g_normal_lap_gate_count = 0;
    passed(r, 2);
    EXPECT_EQ(rider_laps_completed(r), 0);
    passed(r, 3);
    EXPECT_EQ(rider_laps_completed(r), 1);
    EXPECT_FLOAT_EQ(rider_lap_time(r, 1), 300 * float(TICK_DT));
    passed(r, 9);
    EXPECT_EQ(rider_laps_completed(r), 1);
    EXPECT_EQ(rider_has_finished(r), 0);
    // A track whose first-lap list is empty counts no lap before any checkpoint.
    g_first_lap_gate_count = 0, g_normal_lap_gate_count = 4;
    passed(r, 0);
    EXPECT_EQ(rider_laps_completed(r), 0);
    // Without timing gates there are no laps.
    g_first_lap_gate_count = 3, g_normal_lap_gate_count = 0;
    passed(r, 9);
    g_timing_gate_count = 0;
    EXPECT_EQ(rider_laps_completed(r), 0);
    EXPECT_EQ(rider_lap_time(r, 1), 0.0f);
}

// Two laps to finish (final checkpoint 6). Once the leader has passed it,
// another rider finishes at the next lap line he crosses after the
// leader's finish tick, not before.
TEST_F(ProgressTest, FinishFollowsTheLeader)
{
    Rider *leader = add_rider(0, 0, 500, 500);
    Rider *r = add_rider(0, 1, 500, 520);
    EXPECT_EQ(rider_has_finished(r), 0);  // no standings yet
    passed(leader, 7);                    // checkpoint 6 at tick 1600
    g_standings[0] = {0, 7, 1600};
    g_standings_count = 1;
    passed(r, 6);  // last lap line crossed: checkpoint 2, at tick 1200
    EXPECT_EQ(rider_has_finished(r), 0);
    EXPECT_EQ(r->finished, 0);
    passed(r, 7);
    rider_set_checkpoint_tick(r, 6, 1700);  // his lap line after the leader's
    EXPECT_EQ(rider_has_finished(r), 1);
    EXPECT_EQ(r->finished, 1);
    EXPECT_EQ(rider_has_finished(leader), 1);
    // The leader's slot empty (gone offline): nobody finishes by him.
    r->finished = 0;
    g_riders[0] = nullptr;
    EXPECT_EQ(rider_has_finished(r), 0);
    g_riders[0] = leader;
}

// A fallen rider dabbing at a standstill, leaning 0.5 rad, one gate
// passed: auto align turns the bike towards the next gate (behind him:
// the full turn with the wheels lifted). Without gates, only the righting
// force acts.
TEST_F(ProgressTest, DabAutoAlignsTowardsTheNextGate)
{
    Rider *r = add_rider(0, 0, 500, 500);  // facing -z
    gates[1] = {500, 0, 540, 0, 0, 1, 15, 0};  // 40 ft behind
    rider_reset(r);
    rider_rotate(r, 0, 0, 1, 0.5f);  // leaning left
    rider_translate(r, 500, 0, 500);
    ASSERT_NEAR(roll_of(r), 0.5f, 1e-4f);
    r->front_wheel.contact.depth = r->rear_wheel.contact.depth = 0.1f;
    r->sit_dab = 1;
    r->checkpoints_passed = 1;
    ASSERT_TRUE(r->options & RIDER_OPT_AUTO_ALIGN);
    float target[3];
    ASSERT_EQ(rider_lookahead_point(r, target, 0), 1);
    EXPECT_EQ(target[0], 500.0f);
    EXPECT_EQ(target[2], 540.0f);
    rider_clear_accumulators(r);
    rider_dab(r);
    int motors = 0;
    for (int i = 0; i < dBodyGetNumJoints(r->bodies[RIDER_BODY_FRAME]); i++)
        motors += dJointGetType(dBodyGetJoint(r->bodies[RIDER_BODY_FRAME], i)) == dJointTypeAMotor;
    EXPECT_EQ(motors, 1);
    EXPECT_NEAR(dBodyGetForce(r->bodies[RIDER_BODY_REAR_WHEEL])[1], 32 * r->total_mass, 1e-3);
    dJointGroupEmpty(g_contact_group);

    // Past the last gate of a lap the sequence folds into the normal lap:
    // checkpoint 7 is gate 3 + (7 - 3) mod 4 = 3.
    r->checkpoints_passed = 7;
    ASSERT_EQ(rider_lookahead_point(r, target, 0), 1);
    EXPECT_EQ(target[0], gates[3].x);

    g_timing_gate_count = 0;
    EXPECT_EQ(rider_lookahead_point(r, target, 0), 0);
    rider_clear_accumulators(r);
    rider_dab(r);
    EXPECT_EQ(dBodyGetForce(r->bodies[RIDER_BODY_REAR_WHEEL])[1], 0);
    EXPECT_GT(std::fabs(dBodyGetForce(r->bodies[RIDER_BODY_FRAME])[1]), 0) << "the righting force";
}

// With learned lines, a rider who is not a robot aims four samples ahead
// of the nearest sample of his section's fastest line, and into the next
// section's fastest line near the end of his; a robot at the sample it
// heads for on the line it follows.
TEST_F(ProgressTest, LookaheadAlongLearnedLines)
{
    Rider *r = add_rider(0, 0, 500, 500);
    g_first_lap_switch_count = 3, g_normal_lap_switch_count = 4;
    lines_library_create();
    ASSERT_NE(g_line_library, nullptr);
    r->checkpoints_passed = 1;  // section 1
    // Two lines in section 1 (z = 500 and z = 510, 10 samples 5 ft apart
    // along x from 480): the second is faster. One in section 2.
    auto put_line = [](int32_t section, int32_t slot, float z, int32_t ticks, float x0) {
        LineEntry &e = lines_section(lines_fold_section(section))[slot];
        e.samples = static_cast<LineSample *>(malloc(10 * sizeof(LineSample)));
        for (int i = 0; i < 10; i++)
            e.samples[i] = {x0 + 5 * float(i), 1, z, 20, 0};
        e.count = 10, e.record_ticks = ticks, e.id = ++g_line_next_id;
    };
    put_line(1, 0, 500, 900, 480);
    put_line(1, 7, 510, 800, 480);
    put_line(2, 3, 520, 700, 530);
    float out[3];
    const Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);  // about (500, 1.5, 502)
    ASSERT_EQ(rider_lookahead_point(r, out, 0), 1);
    const int32_t nearest = int32_t(std::lround((p.x - 480) / 5));
    EXPECT_EQ(out[2], 510.0f) << "the faster line";
    EXPECT_EQ(out[0], 480 + 5.0f * float(nearest + 4));
    // Near the line's end: into the next section's line.
    rider_translate(r, 516 - p.x, 0, 0);  // nearest sample 7 (x 515); 7 + 4 is past the end
    ASSERT_EQ(rider_lookahead_point(r, out, 0), 1);
    EXPECT_EQ(out[2], 520.0f);
    EXPECT_EQ(out[0], 530 + 5.0f * 1);  // sample 11 - 10 of the next line
    // A robot: the sample it heads for.
    r->personality = 1;
    const LineSample s = {1, 2, 3, 20, 0};
    grow_array_append(&r->followed_line, &s);
    r->follow_index = 0;
    ASSERT_EQ(rider_lookahead_point(r, out, 0), 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    r->followed_line.count = 0;
    r->personality = 0;
    lines_library_free();
}

// ---------------------------------------------------------------- crossings after each tick

// The front wheel put 1 ft past gate g (or 1 ft before it), the next tick's
// crossings credited.
static void ride_to(Rider *r, int32_t g, float past = 1)
{
    const TimingGate &gate = g_timing_gates[g];
    physics_body_set_position(r->front_wheel.body, gate.x + past * gate.dir_x, 1, gate.z + past * gate.dir_z);
    g_tick++;
    lines_record_tick(r);
}

// Gate by gate round the lap sequence (3 first-lap gates, then laps of
// gates 3..6): each crossing is credited at its tick, laps count at the
// lap lines, and the rider finishes at the final checkpoint (6, the end of
// lap 2), once: nothing after it is credited.
TEST_F(ProgressTest, GateByGateCompletesLapsAndFinishesOnce)
{
    Rider *r = add_rider(0, 0, 500, 500);
    g_tick = 100;
    const int32_t order[] = {0, 1, 2, 3, 4, 5, 6};
    int32_t c = 0;
    for (int32_t g : order) {
        ride_to(r, g, -1);  // before its line: not yet
        EXPECT_EQ(r->checkpoints_passed, c) << "before gate " << g;
        ride_to(r, g);
        EXPECT_EQ(r->checkpoints_passed, c + 1) << "gate " << g;
        EXPECT_EQ(rider_get_checkpoint_tick(r, c), g_tick);
        EXPECT_EQ(rider_laps_completed(r), c < 2 ? 0 : (c < 6 ? 1 : 2));
        EXPECT_EQ(r->finished, c == 6 ? 1 : 0) << "gate " << g;
        c++;
    }
    EXPECT_EQ(rider_has_finished(r), 1);
    for (int32_t g : {3, 4, 5})
        ride_to(r, g);
    EXPECT_EQ(r->checkpoints_passed, 7) << "nothing counts after the finish";
    EXPECT_EQ(r->checkpoint_ticks.count, 7);
}

// A cut corner: gate 4 missed, gate 5 crossed. Checkpoint 5 is credited,
// 4 stays unrecorded. Riding back to a gate whose tick was lost credits it
// again and sets the progress back to just after it. The lap line is never
// skipped: with it unpassed, nothing beyond it counts.
TEST_F(ProgressTest, SkippedGatesAndLapLines)
{
    Rider *r = add_rider(0, 0, 500, 500);
    g_tick = 100;
    for (int32_t g : {0, 1, 2, 3})
        ride_to(r, g);
    ASSERT_EQ(r->checkpoints_passed, 4);
    ride_to(r, 5);
    EXPECT_EQ(r->checkpoints_passed, 6);
    EXPECT_EQ(rider_get_checkpoint_tick(r, 4), -1) << "the skipped gate is not credited";
    EXPECT_EQ(rider_get_checkpoint_tick(r, 5), g_tick);

    rider_set_checkpoint_tick(r, 3, -1);  // lost (a rewind, a seek)
    ride_to(r, 3);
    EXPECT_EQ(r->checkpoints_passed, 4);
    EXPECT_EQ(rider_get_checkpoint_tick(r, 3), g_tick);

    // From checkpoint 1 (gate 0 passed), straight to gate 3: the lap line
    // (gate 2) is not passed, so gate 3 is not credited; gate 2 then is.
    passed(r, 1);
    ride_to(r, 3);
    EXPECT_EQ(r->checkpoints_passed, 1);
    ride_to(r, 2);
    EXPECT_EQ(r->checkpoints_passed, 3);
    EXPECT_EQ(rider_get_checkpoint_tick(r, 1), -1);
    EXPECT_EQ(rider_laps_completed(r), 1);
}
