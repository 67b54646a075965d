// Shared by the robot tests: the oval test track on flat ground, its lines
// taught by the line teacher, and robots on its start points.
#pragma once
#include "riders/lines_local.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_progress.h"
#include "riders/robots.h"
#include "riders/tests/ride_fixture.h"
#include "terrain/track_gates.h"
#include "tools/common/line_teacher.h"
#include "tools/common/oval_track.h"

#include <cmath>
#include <vector>

class RobotTrackTest : public RideTest {
  protected:
    void SetUp() override
    {
        RideTest::SetUp();
        oval_make(512, 512);
        g_roost_frequency = 0;
        g_settle_ticks = RACE_SETTLE_TICKS;
        g_start_tick = RACE_SETTLE_TICKS + 128;
        g_laps_to_finish = 3;
        g_standings_count = 0;
        mt_seed(1);
    }
    void TearDown() override
    {
        oval_free();
        g_tick = 0;
        RideTest::TearDown();
    }
    // Teaches the oval: rides from the first `starts` start points, each
    // keeping its start's offset from the track's middle, the first four
    // whole laps, the others through the first section.
    void teach(float top_speed, float lateral_g, int starts = 8)
    {
        Rider *t = rider_create(g_bike_models[0]->name, MAX_RIDERS - 1, "0", nullptr, nullptr, nullptr, nullptr);
        g_riders[MAX_RIDERS - 1] = t;
        g_rider_slot_kind[MAX_RIDERS - 1] = SLOT_LOCAL;
        TeacherCourse c = {0, 0, 0, 0, 0, top_speed, lateral_g, 10, 15, 1.0f, 1.75f};
        for (int i = 0; i < starts; i++) {
            OvalStart s = oval_start(i);
            c.start_x = s.x, c.start_z = s.z, c.start_heading = s.heading;
            c.offset = teacher_start_offset(s.x, s.z);
            c.checkpoints = i < 4 ? teacher_full_checkpoints() : teacher_first_section_checkpoints();
            teacher_ride(t, c);
        }
        rider_free(t);
        g_riders[MAX_RIDERS - 1] = nullptr;
        for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
            g_line_library[i].last_picked_tick = -1000000;
        lines_prune_crowded();
        robot_plan_lines();
        g_tick = 0;
    }
    Rider *add_robot(int slot, const char *personality = "slate", int row = 0)
    {
        OvalStart s = oval_start(slot);
        Rider *r = add_rider(row, slot, s.x, s.z, s.heading);
        g_rider_slot_kind[slot] = SLOT_ROBOT;
        robot_set_personality(r, personality);
        return r;
    }
};

inline bool rider_values_finite(const Rider *r)
{
    const float controls[] = {r->throttle, r->clutch, r->front_brake, r->rear_brake, r->steer, r->sit_dab,
                              r->throttle_memory, r->launch_time};
    for (float v : controls)
        if (!std::isfinite(v))
            return false;
    for (dBodyID b : r->bodies)
        for (const dReal *v : {dBodyGetPosition(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b)})
            for (int i = 0; i < 3; i++)
                if (!std::isfinite(v[i]))
                    return false;
    return true;
}

struct RideLog {
    int32_t recoveries = 0, was_recovering = 0, crashes = 0, was_down = 0;
    bool finite = true;
};

// Rides the robots three laps, until all finished or the bound; checks
// every lap against lap_bound ticks (the first from the launch), that every
// value stayed finite, and the recoveries (counted until each finished).
inline void ride_robots(const std::vector<Rider *> &robots, int32_t lap_bound, int32_t max_recoveries)
{
    const int32_t launch = g_start_tick + 320;  // reaction and launch
    std::vector<RideLog> logs(robots.size());
    int32_t bound = launch + 3 * lap_bound, done = 0;
    while (g_tick < bound && done < int32_t(robots.size())) {
        race_harness_tick(nullptr);
        done = 0;
        for (size_t i = 0; i < robots.size(); i++) {
            Rider *r = robots[i];
            RideLog &l = logs[i];
            done += r->finished;
            if (r->finished)
                continue;
            l.recoveries += r->recovery != 0 && !l.was_recovering;
            l.was_recovering = r->recovery != 0;
            l.crashes += r->crash_timer > 0 && !l.was_down;
            l.was_down = r->crash_timer > 0;
            l.finite = l.finite && rider_values_finite(r);
        }
    }
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    for (size_t i = 0; i < robots.size(); i++) {
        SCOPED_TRACE(i);
        const Rider *r = robots[i];
        EXPECT_TRUE(r->finished);
        EXPECT_TRUE(logs[i].finite);
        EXPECT_LE(logs[i].recoveries, max_recoveries);
        int32_t start = launch;
        for (int32_t lap = 0; lap < 3; lap++) {
            int32_t end = rider_get_checkpoint_tick(r, A + lap * B - 1);
            ASSERT_GE(end, 0) << "lap " << lap;
            EXPECT_LE(end - start, lap_bound) << "lap " << lap;
            start = end;
        }
    }
    EXPECT_EQ(g_physics_guard_hits, 0);
}
