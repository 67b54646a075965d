// Line learning from a rider that is not a robot, ridden kinematically by
// the line teacher round the oval: lines are offered one section late, a
// replay of the same lap is a duplicate, a slower lap does not evict
// faster lines, and skipped gates are credited as the recorder says.
#include "riders/robots.h"
#include "riders/rider_progress.h"
#include "riders/tests/robot_fixture.h"
#include "state/race.h"
#include "terrain/track_gates.h"

#include <gtest/gtest.h>

class LearnTest : public RobotTrackTest {
  protected:
    Rider *t = nullptr;
    TeacherCourse course = {};
    void SetUp() override
    {
        RobotTrackTest::SetUp();
        t = rider_create(g_bike_models[0]->name, 0, "0", nullptr, nullptr, nullptr, nullptr);
        g_riders[0] = t;
        g_rider_slot_kind[0] = SLOT_LOCAL;
        OvalStart s = oval_start(0);
        course = {s.x, s.z, s.heading, 0, 0, 40, 0.5f, 10, 15, 1.0f, 1.75f};
        course.checkpoints = teacher_full_checkpoints();
    }
    static int32_t lines_in(int32_t section)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < LINE_CANDIDATES; i++)
            n += lines_section(section)[i].count > 0;
        return n;
    }
};

TEST_F(LearnTest, SameLapTwiceIsLearnedOnce)
{
    teacher_ride(t, course);
    for (int32_t s = 0; s < g_line_sections; s++)
        EXPECT_EQ(lines_in(s), s < g_first_lap_switch_count ? 1 : 2) << s;  // two normal laps ridden
    const LineEntry &e = lines_section(1)[0];
    EXPECT_EQ(e.successes, 0);
    EXPECT_EQ(e.failures, 0);
    EXPECT_EQ(e.best_ticks, LINE_NO_TIME);
    EXPECT_GT(e.record_ticks, 0);
    EXPECT_GT(e.record_span_ticks, e.record_ticks);
    EXPECT_EQ(lines_entry_expected_time(&e), e.record_span_ticks * 5 / 4);
    int32_t ids = g_line_next_id;
    teacher_ride(t, course);  // the same lap at the same ticks: every line a duplicate
    EXPECT_EQ(g_line_next_id, ids);
    course.offset = 0.5f;  // half a foot aside: new lines
    teacher_ride(t, course);
    EXPECT_GT(g_line_next_id, ids);
    EXPECT_EQ(lines_in(1), 2);
}

TEST_F(LearnTest, SlowerLapDoesNotEvictFasterLines)
{
    // Section 2 full of proven lines, each expected to take 100 ticks.
    LineEntry *e = lines_section(2);
    for (int32_t i = 0; i < LINE_CANDIDATES; i++) {
        lines_entry_empty(&e[i]);
        e[i].samples = static_cast<LineSample *>(malloc(sizeof(LineSample)));
        e[i].samples[0] = {float(i) * 10, 0, 0, 30, 0};
        e[i].count = 1;
        e[i].successes = 10, e[i].ticks_sum = e[i].span_ticks_sum = 1000;
        e[i].id = ++g_line_next_id;
    }
    teacher_ride(t, course);
    for (int32_t i = 0; i < LINE_CANDIDATES; i++)
        EXPECT_EQ(e[i].count, 1);
    EXPECT_EQ(lines_in(1), 1);  // the sections around it learned as usual
    EXPECT_EQ(lines_in(3), 1);
}

TEST_F(LearnTest, MissedGateIsSkippedAndCreditedLater)
{
    g_laps_to_finish = 3;
    auto put_front_wheel = [&](const TimingGate &g, float along) {
        physics_body_set_position(t->front_wheel.body, g.x + g.dir_x * along, 1, g.z + g.dir_z * along);
        lines_record_tick(t);
        g_tick++;
    };
    put_front_wheel(g_timing_gates[0], -1);  // before gate 0, inside its radius: not passed
    EXPECT_EQ(t->checkpoints_passed, 0);
    put_front_wheel(g_timing_gates[1], 1);   // gate 0 missed, gate 1 crossed
    EXPECT_EQ(t->checkpoints_passed, 2);
    EXPECT_EQ(rider_get_checkpoint_tick(t, 0), -1);
    EXPECT_EQ(rider_get_checkpoint_tick(t, 1), 1);
    put_front_wheel(g_timing_gates[0], 1);   // back to the lost gate: progress set back after it
    EXPECT_EQ(t->checkpoints_passed, 1);
    EXPECT_EQ(rider_get_checkpoint_tick(t, 0), 2);
    // The lap line is never skipped: standing past gate 0 of the next lap
    // credits nothing while gate 7 (the lap's end) is not recorded.
    t->checkpoints_passed = 7;
    put_front_wheel(g_timing_gates[0], 1);
    EXPECT_EQ(t->checkpoints_passed, 7);
    put_front_wheel(g_timing_gates[7], 1);
    EXPECT_EQ(t->checkpoints_passed, 8);
    EXPECT_EQ(t->finished, 0);
}
