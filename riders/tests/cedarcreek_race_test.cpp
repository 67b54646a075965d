// Robots riding three laps of the starter track cedarcreek from its
// starter lines, as the built archive holds them.
#include "riders/robots.h"
#include "riders/physics.h"
#include "riders/tests/robot_fixture.h"
#include "state/physics.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "tools/common/starter_lines.h"

#include <gtest/gtest.h>

class CedarcreekRaceTest : public RideTest {
  protected:
    virtual int32_t skill() const = 0;  // 0 novice, 1 amateur, 2 expert
    void SetUp() override
    {
        RideTest::SetUp();
        ASSERT_TRUE(rvtest_install_built_archive());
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

// The normal lap's length along its gates, ft.
static float lap_length()
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    float len = 0;
    for (int32_t k = 0; k < B; k++) {
        const TimingGate &a = g_timing_gates[g_lap_gates[A + k] % AI_SWITCH_OFF];
        const TimingGate &b = g_timing_gates[g_lap_gates[A + (k + 1) % B] % AI_SWITCH_OFF];
        len += std::sqrt(sq(a.x - b.x) + sq(a.z - b.z));
    }
    return len;
}

// Tick bound of a lap: its length at 15 ft/s, a third of the novice lines'
// top speed (they ride about 35 ft/s on average, slower through the whoops,
// rollers and hairpin), plus a tenth for the start section.
static int32_t lap_bound_ticks() { return int32_t(lap_length() * 1.1f / 15 / TICK_DT); }

// The archive's lines files are what the teacher makes from each starter
// track, byte for byte: the starter lines are made, not copied, and the
// same every time.
TEST(CedarcreekLines, ArchiveHoldsWhatTheTeacherMakes)
{
    riders_init();
    physics_world_open();
    ASSERT_TRUE(rvtest_install_built_archive());
    riders_install_track_hooks();
    for (const char *track : {"cedarcreek", "sandhollow"}) {
        SCOPED_TRACE(track);
        g_track_dir = track;
        ASSERT_EQ(track_load(), 1);
        float h = starter_frame_height();
        for (int32_t skill = 0; skill < 3; skill++) {
            SCOPED_TRACE(skill);
            ASSERT_EQ(starter_lines_teach(skill, h), 1);
            const std::string path = rvtest_dir() + "taught";
            Stream *s = stream_open(path.c_str(), "wb");
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(lines_write(s), 1);
            EXPECT_EQ(stream_close(s), 1);
            std::string member = std::string("@") + track + "/" + g_lines_file_names[skill], shipped;
            s = stream_open(member.c_str(), "rb");
            ASSERT_NE(s, nullptr);
            char piece[65536];
            int32_t n;
            while ((n = stream_read(s, piece, sizeof piece)) > 0)
                shipped.append(piece, size_t(n));
            stream_close(s);
            std::vector<uint8_t> taught = rvtest_read_file(path);
            EXPECT_EQ(std::string(taught.begin(), taught.end()) == shipped, true);
            EXPECT_GT(shipped.size(), 100000u);
        }
        track_free();
    }
    g_track_dir = nullptr;
    physics_world_close();
    riders_shutdown();
}

// Each skill's lines: one robot, then eight (four under the sanitizers,
// for time) of the four personalities from the middle of the start pad.
class CedarcreekSkillTest : public CedarcreekRaceTest, public testing::WithParamInterface<int32_t> {
  protected:
    int32_t skill() const override { return GetParam(); }
};

TEST_P(CedarcreekSkillTest, OneRobotRidesThreeLaps)
{
    ride_robots({add_robot(20)}, lap_bound_ticks(), 1);
}

TEST_P(CedarcreekSkillTest, EightRobotsRideThreeLaps)
{
    const char *names[] = {"slate", "flint", "cobble", "tester"};
    std::vector<Rider *> robots;
    for (int i = 0; i < (RIDE_SANITIZED ? 4 : 8); i++)
        robots.push_back(add_robot(16 + i, names[i % 4]));
    ride_robots(robots, lap_bound_ticks(), 2);
}

INSTANTIATE_TEST_SUITE_P(Skills, CedarcreekSkillTest,
                         testing::ValuesIn(RIDE_SANITIZED ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 1, 2}));
