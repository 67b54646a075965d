// Robots riding three laps of the starter track cedarcreek from its
// starter lines, as the built archive holds them.
#include "riders/tests/robot_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class CedarcreekTest : public RideTest {
  protected:
    static int32_t skill()
    {
        const char *e = getenv("RV_SKILL");
        return e ? atoi(e) : 0;
    }
    void SetUp() override
    {
        RideTest::SetUp();
        int ok = 0;
        std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "zzzz.saf", archive.data(), archive.size()));
        riders_install_track_hooks();
        g_track_dir = "cedarcreek";
        ASSERT_EQ(track_load(), 1);
        ASSERT_NE(g_line_library, nullptr);
        ASSERT_EQ(lines_load(skill()), 1);
        lines_prune_crowded();
        robot_plan_lines();
        g_roost_frequency = 0;
        g_settle_ticks = RACE_SETTLE_TICKS;
        g_start_tick = RACE_SETTLE_TICKS + 128;
        g_laps_to_finish = 3;
        g_standings_count = 0;
        g_tick = 0;
        mt_seed(1);
    }
    void TearDown() override
    {
        for (Rider *&r : g_riders) {
            rider_free(r);
            r = nullptr;
        }
        track_free();
        g_track_dir = nullptr;
        RideTest::TearDown();
    }
    Rider *add_robot(int slot, const char *personality = "slate")
    {
        Rider *r = add_rider(0, slot, g_start_positions[slot][0], g_start_positions[slot][2], g_start_angles[slot]);
        g_rider_slot_kind[slot] = SLOT_ROBOT;
        robot_set_personality(r, personality);
        return r;
    }
};

TEST_F(CedarcreekTest, Explore)
{
    Rider *r = add_robot(20);
    int recoveries = 0, last_rec = 0, crashes = 0, lastc = 0;
    for (int t = 0; t < 60000 && !r->finished; t++) {
        race_harness_tick(nullptr);
        if (r->recovery && !last_rec) {
            recoveries++;
            Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
            printf("recovery tick %d at %.1f %.1f passed %d crash %d\n", g_tick, p.x, p.z, r->checkpoints_passed,
                   r->crash_timer);
        }
        last_rec = r->recovery;
        if (r->crash_timer && !lastc) {
            crashes++;
            Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
            printf("crash tick %d at %.1f %.1f passed %d v %.1f\n", g_tick, p.x, p.z, r->checkpoints_passed,
                   frame_speed(r));
        }
        lastc = r->crash_timer;
        if (t % 1024 == 0) {
            Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
            printf("t %d pos %.1f %.1f v %.1f passed %d fi %d/%d rec %d\n", g_tick, p.x, p.z, frame_speed(r),
                   r->checkpoints_passed, r->follow_index, r->followed_line.count, r->recovery);
        }
    }
    printf("finished %d at %d, recoveries %d crashes %d\n", r->finished, g_tick, recoveries, crashes);
}

}  // namespace
