// Standings, the cut-track penalty and "@results.txt", on rider records
// with scripted checkpoint ticks (no physics).
#include "game/race.h"

#include "files/files.h"
#include "game/race_local.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/track_gates.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class ResultsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        g_timing_gate_count = 3;  // only counted: no lap without gates
        g_first_lap_gate_count = 3;
        g_normal_lap_gate_count = 3;
        g_start_tick = 1280;
        g_tick = 100000;
        g_race_ticks = 0;
        g_race_laps = 2;
        g_laps_to_finish = 2;
        g_halfway_lap = 1;
        g_results_final = 0;
        g_net_online = 0;
        g_track_dir = "testtrack";
    }
    void TearDown() override
    {
        for (Rider *&r : g_riders) {
            if (r) {
                grow_array_free(&r->checkpoint_ticks);
                free(r);
            }
            r = nullptr;
        }
        g_standings_count = 0;
        g_timing_gate_count = g_first_lap_gate_count = g_normal_lap_gate_count = 0;
        g_track_dir = nullptr;
    }
    // A rider record holding only what the standings read: checkpoint
    // ticks in seconds after the start (-1 = skipped), finished or not.
    static Rider *rider(int slot, const char *number, std::vector<double> seconds, int finished)
    {
        Rider *r = static_cast<Rider *>(calloc(1, sizeof(Rider)));
        r->model.name = "cr125";
        snprintf(r->number, sizeof r->number, "%s", number);
        grow_array_init(&r->checkpoint_ticks, sizeof(int32_t));
        for (double s : seconds) {
            int32_t t = s < 0 ? -1 : g_start_tick + int32_t(s * 128);
            grow_array_append(&r->checkpoint_ticks, &t);
        }
        r->checkpoints_passed = int32_t(seconds.size());
        r->finished = finished;
        r->slot = slot;
        g_riders[slot] = r;
        return r;
    }
    // The same with raw ticks.
    static Rider *rider_ticks(int slot, std::vector<int32_t> ticks, int finished)
    {
        Rider *r = rider(slot, "9", {}, finished);
        for (int32_t t : ticks)
            grow_array_append(&r->checkpoint_ticks, &t);
        r->checkpoints_passed = int32_t(ticks.size());
        return r;
    }
};

// More checkpoints first, then the earlier tick, and the lower slot on a tie.
TEST_F(ResultsTest, StandingsOrder)
{
    rider(4, "4", {10, 20}, 0);
    rider(2, "2", {10, 21}, 0);
    rider(7, "7", {10, 20}, 0);
    rider(1, "1", {10, 20, 30}, 0);
    rider(9, "9", {}, 0);
    results_update();
    ASSERT_EQ(g_standings_count, 5);
    const int32_t order[] = {1, 4, 7, 2, 9};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(g_standings[i].slot, order[i]) << i;
    EXPECT_EQ(g_standings[4].tick, 0);
    EXPECT_EQ(g_results_final, 0);  // nobody has finished
}

// Skipping checkpoints 3 and 4 and reaching 5 in 10 s where the field took
// 20 s costs 20 + 1 - 10 = 11 s; nobody clean on a stretch gives 60 s.
TEST_F(ResultsTest, CutTrackPenalty)
{
    rider(0, "1", {10, 20, 30, 37, 44, 50}, 1);
    rider(1, "2", {11, 21, 31, 38, 45, 51}, 1);
    Rider *cutter = rider(2, "3", {10, 20, 30, -1, -1, 40}, 1);
    results_update();
    EXPECT_EQ(results_cut_penalty(cutter), 11 * 128);
    EXPECT_EQ(results_cut_penalty(g_riders[0]), 0);
    EXPECT_EQ(results_reference_time(2, 5), 20 * 128);
    EXPECT_EQ(g_results_final, 1);
    // The cutter finished first on the road but ends behind both (level
    // with slot 1 on time, so behind it by slot).
    EXPECT_EQ(g_final_standings[2].slot, 2);
}

// A long race whose cutter skips every lap-end gate of laps 2 to 59, as
// fast as the field: each skip costs the grace second, found the same by
// the final pass (its skip index) as by the plain walk afterwards.
TEST_F(ResultsTest, ManySkipsOverManyLapsCostTheirSeconds)
{
    const int laps = 60, n = 3 + (laps - 1) * 3;
    g_race_laps = g_laps_to_finish = laps;
    std::vector<double> clean, cut;
    for (int i = 0; i < n; i++) {
        clean.push_back(i + 1);
        cut.push_back(i >= 5 && i < n - 1 && (i - 5) % 3 == 0 ? -1 : i + 1);
    }
    rider(0, "1", clean, 1);
    rider(1, "2", clean, 1);
    Rider *cutter = rider(2, "3", cut, 1);
    results_update();
    ASSERT_EQ(g_results_final, 1);
    const int32_t last = g_start_tick + n * 128;
    ASSERT_EQ(g_final_standings[2].slot, 2);
    EXPECT_EQ(g_final_standings[2].tick, last + (laps - 2) * 128);
    EXPECT_EQ(g_final_standings[2].passed, n);
    EXPECT_EQ(results_cut_penalty(cutter), (laps - 2) * 128);
}

// Ticks far apart (2^31 - 16, then 1) give a penalty beyond 32 bits: summed
// in 64 bits, and the penalised tick kept within its type.
TEST_F(ResultsTest, PenaltyOfFarTicksDoesNotOverflow)
{
    rider(0, "1", {10, 20, 30}, 1);
    Rider *odd = rider_ticks(1, {INT32_MAX - 15, -1, 1}, 1);
    results_update();
    ASSERT_EQ(g_results_final, 1);
    EXPECT_EQ(results_cut_penalty(odd), int64_t(20 * 128 + 128) - (1 - int64_t(INT32_MAX - 15)));
    EXPECT_EQ(g_final_standings[1].slot, 1);
    EXPECT_EQ(g_final_standings[1].tick, INT32_MAX);
    // Its total time of 194 days is written as such, not wrapped negative.
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(rvtest_user_dir() + "results.txt", &ok);
    ASSERT_TRUE(ok);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("   9 |        cr125 |    1 | 279620:"), std::string::npos) << text;
}

TEST_F(ResultsTest, ReferenceWithoutCleanTimes)
{
    rider(0, "1", {10, -1, 30}, 0);
    rider(1, "2", {11, -1, 31}, 0);
    results_update();
    EXPECT_EQ(results_reference_time(0, 2), REFERENCE_TIME_DEFAULT);
}

// A timed race: the time runs out while the leader is on his 7th lap (6
// done) with 2 extra laps: 9 laps to finish.
TEST_F(ResultsTest, TimedRaceLapsToFinish)
{
    g_first_lap_gate_count = 1;
    g_normal_lap_gate_count = 1;
    g_race_ticks = 128 * 60;
    g_race_laps = 2;
    g_laps_to_finish = LAPS_UNSET;
    g_tick = g_race_ticks;
    rider(0, "1", {8, 16, 24, 32, 40, 48}, 0);  // 6 checkpoints: 6 laps
    results_update();
    EXPECT_EQ(g_laps_to_finish, 9);
}

// A track with checkpoints but no normal-lap gates neither divides by zero
// nor hangs; a skipped lap-end gate does not cost every lap.
TEST_F(ResultsTest, GuardedLapArithmetic)
{
    g_normal_lap_gate_count = 0;
    rider(0, "1", {10, 20, 30, 40}, 1);
    rider(1, "2", {10, -1, 15, 45}, 1);
    results_update();
    EXPECT_EQ(rider_laps_after(4), 1);
    EXPECT_EQ(g_results_final, 1);
    TearDown();
    SetUp();
    // Lap ends at checkpoints 2, 5, 8: the cutter skipped 5 and 6.
    rider(0, "1", {10, 20, 30, 40, 50, 60, 70, 80, 90}, 1);
    Rider *c = rider(1, "2", {10, 20, 30, 40, -1, -1, 45, 55, 65}, 1);
    results_update();
    ASSERT_EQ(g_results_final, 1);
    const StandingsEntry *row = g_final_standings[0].slot == 1 ? &g_final_standings[0] : &g_final_standings[1];
    EXPECT_EQ(row->passed, rider_get_checkpoints_passed(c));
}

// The lap count and best lap the HUD shows (rider_laps_completed,
// rider_lap_time) and the results row agree on the edges: a track without
// gates, one whose normal lap is empty, and ticks held beyond the
// checkpoints passed (left by going back to a lost gate).
TEST_F(ResultsTest, LapEdgesAgreeWithTheHud)
{
    static const struct {
        const char *what;
        int32_t gates, first, normal;
        std::vector<double> seconds;
        int32_t passed, laps;
        float best_seconds;
        const char *row;
    } cases[] = {
        {"no gates", 0, 0, 0, {10, 20}, 2, 0, 0, "   1 |        cr125 |    0 |   0:20.000 |    0 |   0:00.000"},
        {"first lap only", 3, 3, 0, {10, 20, 30, 40}, 4, 1, 0,
         "   1 |        cr125 |    1 |   0:40.000 |    0 |   0:00.000"},
        {"three laps", 3, 3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 95}, 9, 3, 30,
         "   1 |        cr125 |    3 |   1:35.000 |    2 |   0:30.000"},
        {"ticks past the passed", 3, 3, 3, {10, 20, 30, 40, 50}, 4, 1, 0,
         "   1 |        cr125 |    1 |   0:40.000 |    0 |   0:00.000"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        g_timing_gate_count = c.gates, g_first_lap_gate_count = c.first, g_normal_lap_gate_count = c.normal;
        Rider *r = rider(0, "1", c.seconds, 1);
        r->checkpoints_passed = c.passed;
        results_update();
        ASSERT_EQ(g_results_final, 1) << c.what;
        EXPECT_EQ(rider_laps_completed(r), c.laps) << c.what;
        EXPECT_FLOAT_EQ(rider_lap_time(r, results_best_lap(r)), c.best_seconds) << c.what;
        EXPECT_EQ(rider_get_checkpoint_tick(r, c.passed), -1) << c.what;
        int ok = 0;
        std::vector<uint8_t> bytes = rvtest_read_file(rvtest_user_dir() + "results.txt", &ok);
        ASSERT_TRUE(ok) << c.what;
        std::string text(bytes.begin(), bytes.end());
        size_t at = text.find("\r\n", text.find("Best Time")) + 2;
        EXPECT_EQ(text.substr(at, text.find("\r\n", at) - at), c.row) << c.what;
        EXPECT_NE(text.find("\r\n\r\n" + std::to_string(c.passed) + "\r\n"), std::string::npos) << c.what;
    }
}

// "@results.txt": header, one row per finisher in the final order (the
// second rider's skipped gate cost him 1 s, still ahead), then each
// finisher's split times a lap to a line; "\r\n" line ends; a skipped gate
// is -1.
TEST_F(ResultsTest, ResultsFile)
{
    rider(0, "12", {10, 20, 30, 40, 50, 65.5}, 1);
    rider(3, "7", {11, -1, 31, 41, 51, 61}, 1);
    results_update();
    ASSERT_EQ(g_results_final, 1);
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(rvtest_user_dir() + "results.txt", &ok);
    ASSERT_TRUE(ok);
    std::string text(bytes.begin(), bytes.end());
    std::string head = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(head.rfind("Time=0.00|Laps=2|Track=testtrack|Date=", 0), 0u) << head;
    const char *expected =
        "\r\n No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
        "   7 |        cr125 |    2 |   1:02.000 |    2 |   0:30.000\r\n"
        "  12 |        cr125 |    2 |   1:05.500 |    2 |   0:35.500\r\n"
        "\r\n6\r\n  11.000       -1   31.000\r\n  41.000   51.000   61.000\r\n"
        "\r\n6\r\n  10.000   20.000   30.000\r\n  40.000   50.000   65.500\r\n";
    EXPECT_EQ(text.substr(head.size()), expected);
}

// The time trial's lap copy: a whole copy replaces the fast lap; a last lap
// that cannot be read leaves the old fast lap as it was.
TEST(LapCopy, KeepsTheOldFastLapOnFailure)
{
    const std::string dir = rvtest_user_dir() + "laptrack/";
    ASSERT_TRUE(rvtest_write_file(dir + "fastlap.rvdemo", "old fast lap"));
    std::string last(5000, 'x');
    ASSERT_TRUE(rvtest_write_file(dir + "lastlap.rvdemo", last));
    EXPECT_EQ(race_copy_lap_demo("@laptrack/nosuch.rvdemo", "@laptrack/fastlap.rvdemo"), 0);
    int ok = 0;
    std::vector<uint8_t> kept = rvtest_read_file(dir + "fastlap.rvdemo", &ok);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old fast lap");
    EXPECT_EQ(race_copy_lap_demo("@laptrack/lastlap.rvdemo", "@laptrack/fastlap.rvdemo"), 1);
    std::vector<uint8_t> copied = rvtest_read_file(dir + "fastlap.rvdemo", &ok);
    EXPECT_EQ(std::string(copied.begin(), copied.end()), last);
}
