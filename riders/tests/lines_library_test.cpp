// The line library and its lines files: round trip, damaged files, the
// scaling of oversized statistics, the expected time and weakest entry,
// sections of checkpoints, the crossing test, personalities and pruning.
#include "riders/lines_local.h"
#include "riders/robots.h"
#include "state/program.h"
#include "state/track.h"
#include "terrain/track_gates.h"
#include "testsupport/rvtest.h"
#include "tools/common/oval_track.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

// Checks how ridden lines are kept per track section, saved to a text file and read back,
// including from files damaged in many ways, and the arithmetic that rates, places, crosses and
// prunes them. The fixture builds an oval of 8 sections and sets the globals that the library
// reads, so saves land in the oval folder of the test user directory. The file tests share one
// path: fill slots or write text by hand, empty the library, load, then compare slot by slot.
// Samples have to be copied out before the library is emptied, because a copied entry still points
// at the library's own sample block.
class LinesTest : public testing::Test {
  protected:
    // Ids restart at 0 so that a test can tell loaded entries from filled ones: four fills take
    // ids 1 to 4, and whatever the load hands out lies above them. Learning is switched on because
    // lines_save refuses to write without it.
    void SetUp() override
    {
        oval_make(512, 512);  // 4 + 4 sections
        g_track_dir = "oval";
        g_learn_lines = 1;
        g_line_next_id = 0;
    }
    // The file index goes back to -1 because lines_load(0) leaves it at 0, and the next test must
    // not start with a file that seems loaded.
    void TearDown() override
    {
        oval_free();
        g_track_dir = nullptr;
        g_learn_lines = 0;
        g_lines_file_index = -1;
    }
    // Gives one slot n samples and a full set of statistics. x0 shifts the line sideways, and
    // stats makes the records and successes differ between entries, so a mix-up of slots shows.
    // The sample values are sums of binary fractions (1.5, 30.25, 0.125), which a float holds
    // exactly for the small n used here. With stats 0 the entry has 3 successes to 1 failure and a
    // mean span of 600 / 3 = 200 ticks.
    static void fill(LineEntry &e, int32_t n, float x0, int32_t stats)
    {
        lines_entry_empty(&e);
        e.samples = static_cast<LineSample *>(malloc(sizeof(LineSample) * size_t(n)));
        for (int32_t i = 0; i < n; i++)
            e.samples[i] = {x0 + float(i), 1.5f, float(i) * 0.5f, 30.25f - float(i), -0.125f * float(i)};
        e.count = n;
        e.record_ticks = 100 + stats, e.record_span_ticks = 200 + stats;
        e.successes = 3 + stats, e.best_ticks = 90, e.best_span_ticks = 180;
        e.ticks_sum = 300, e.span_ticks_sum = 600, e.failures = 1;
        e.id = ++g_line_next_id;
        e.last_picked_tick = 77;
    }
    // The file that lines_load(0) reads; tests that write their own text put it here.
    static std::string lines_path() { return rvtest_user_dir() + "oval/lines_novice"; }
};

// Slots 0, 3 and 7 of section 1 come back as 0, 1 and 2, and slot 44 of section 6 as 0: the file
// holds filled entries in order but not their slot numbers. Code that keeps a slot index across a
// save and load would therefore point at another line.
TEST_F(LinesTest, SavedLibraryReadsBackClosedUp)
{
    LineEntry *s1 = lines_section(1), *s6 = lines_section(6);
    fill(s1[0], 3, 10, 0);
    fill(s1[3], 1, 20, 1);
    fill(s1[7], 4, 30, 2);
    fill(s6[44], 2, 40, 3);
    ASSERT_EQ(lines_save("lines_novice"), 1);
    // These are shallow copies, good for the numbers only; the samples are copied separately
    // below, before the library is emptied.
    LineEntry before[4] = {s1[0], s1[3], s1[7], s6[44]};
    std::vector<LineSample> kept[4];
    for (int i = 0; i < 4; i++)
        kept[i].assign(before[i].samples, before[i].samples + before[i].count);
    lines_empty_all();
    ASSERT_EQ(lines_load(0), 1);
    EXPECT_EQ(g_lines_file_index, 0);
    const LineEntry *after[4] = {&s1[0], &s1[1], &s1[2], &s6[0]};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const LineEntry &a = *after[i], &b = before[i];
        ASSERT_EQ(a.count, b.count);
        EXPECT_EQ(a.record_ticks, b.record_ticks);
        EXPECT_EQ(a.record_span_ticks, b.record_span_ticks);
        EXPECT_EQ(a.successes, b.successes);
        EXPECT_EQ(a.failures, b.failures);
        EXPECT_EQ(a.span_ticks_sum, b.span_ticks_sum);
        EXPECT_GT(a.id, 4);  // new ids
        for (int k = 0; k < a.count; k++) {
            EXPECT_NEAR(a.samples[k].x, kept[i][k].x, 1e-6);
            EXPECT_NEAR(a.samples[k].speed, kept[i][k].speed, 1e-6);
            EXPECT_NEAR(a.samples[k].roll, kept[i][k].roll, 1e-6);
        }
    }
    // The old slots must be empty after closing up, or a line would be in the library twice.
    EXPECT_EQ(s1[3].count, 0);
    EXPECT_EQ(s6[44].count, 0);
}

// A save that is turned off and a save that fails both return 0, so a caller can't tell them apart
// by the result alone. The first must also leave no file behind.
TEST_F(LinesTest, SaveNeedsLearningAndReportsAFailedWrite)
{
    fill(lines_section(0)[0], 2, 0, 0);
    g_learn_lines = 0;
    EXPECT_EQ(lines_save("lines_amateur"), 0);
    // Starts at 1 so that the 0 expected below has to come from the read itself.
    int ok = 1;
    rvtest_read_file(rvtest_user_dir() + "oval/lines_amateur", &ok);
    EXPECT_EQ(ok, 0);
    // A folder where the file should go, in both folders a write may use:
    // nothing can be renamed over it, and the save says so.
    g_learn_lines = 1;
    ASSERT_TRUE(rvtest_write_file(rvtest_user_dir() + "oval/lines_expert/keep", "x"));
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "oval/lines_expert/keep", "x"));
    EXPECT_EQ(lines_save("lines_expert"), 0);
    // The failed save must not have cleared the folder away to make room for its file.
    EXPECT_EQ(rvtest_read_file(rvtest_user_dir() + "oval/lines_expert/keep").size(), 1u);
}

// One hand-written file and what a single slot holds after loading it. An entry line reads: sample
// count, record ticks, record span, successes, best ticks, best span, ticks sum, span sum,
// failures. In "one halving", 70000 successes become 35000, the span sum 7000000 becomes 3500000
// and 3 failures become 1, rounded down, so the mean span stays 100.
struct Damaged {
    const char *name;
    const char *text;
    int32_t section, slot, count;  // what slot `slot` of `section` holds afterwards
    // Compared only when count is above 0.
    int32_t successes, failures, span_ticks_sum;
};

// Section 0 holds what a case puts there; the head always names 8 sections.
static const Damaged DAMAGED[] = {
    {"wrong head", "ct02 8\n1\n1 10 20 0 0 0 0 0 0\n[1 2 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"section count differs", "ct03 7\n1\n1 10 20 0 0 0 0 0 0\n[1 2 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"whole entry", "ct03 8\n1\n1 10 20 1 1 1 5 6 2\n[1 2 3] 4 5\n", 0, 0, 1, 1, 2, 6},
    {"short entry line", "ct03 8\n2\n1 10 20 1 1\n[1 2 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"broken sample", "ct03 8\n1\n2 10 20 1 1 1 5 6 2\n[1 2 3] 4 5\n[1 x 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"one halving", "ct03 8\n1\n1 1 1 70000 1 1 700000 7000000 3\n[1 2 3] 4 5\n", 0, 0, 1, 35000, 1, 3500000},
    {"cannot halve", "ct03 8\n1\n1 1 1 1 1 1 5 200000000 262144\n[1 2 3] 4 5\n", 0, 0, 1, 1, 2, 100000000},
    {"negative count", "ct03 8\n2\n-5 10 20 0 0 0 0 0 0\n1 10 20 0 0 0 0 0 0\n[1 2 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"huge count", "ct03 8\n1\n1073741824 10 20 0 0 0 0 0 0\n[1 2 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"negative failures", "ct03 8\n1\n1 10 20 1 1 1 5 6 -1\n[1 2 3] 4 5\n", 0, 0, 0, 0, 0, 0},
    {"huge entry count", "ct03 8\n2147483647\n1 10 20 0 0 0 0 0 0\n[1 2 3] 4 5\n", 0, 0, 1, 0, 0, 0},
    {"next section after a bad entry", "ct03 8\n1\n1 10 20\n", 1, 0, 0, 0, 0, 0},
};

// The result of lines_load is not checked, since the table mixes files with a wrong head and files
// with a single bad entry. What counts is the state left behind: samples is null exactly when
// count is 0, and no slot of the library has negative failures.
TEST_F(LinesTest, DamagedFilesAreReadSafely)
{
    for (const Damaged &d : DAMAGED) {
        SCOPED_TRACE(d.name);
        lines_empty_all();
        ASSERT_TRUE(rvtest_write_file(lines_path(), d.text));
        lines_load(0);
        const LineEntry &e = lines_section(d.section)[d.slot];
        EXPECT_EQ(e.count, d.count);
        EXPECT_EQ(e.count > 0, e.samples != nullptr);
        if (d.count > 0) {
            EXPECT_EQ(e.successes, d.successes);
            EXPECT_EQ(e.failures, d.failures);
            EXPECT_EQ(e.span_ticks_sum, d.span_ticks_sum);
        }
        for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
            EXPECT_GE(g_line_library[i].failures, 0);
    }
}

// A saved library, damaged one way at a time: only the damaged entry is
// lost (its slot left empty); every other entry of its section and of the
// later sections reads as from the whole file.
struct OneDamage {
    const char *name;
    void (*damage)(std::vector<std::string> &lines);  // the file's lines, without their ends
    int32_t section, slot;  // the entry lost; -1 for none
};

// The line of the n-th entry of the file (its nine numbers), in file order.
static size_t entry_line(const std::vector<std::string> &lines, int n)
{
    for (size_t i = 1; i < lines.size(); i++)
        if (lines[i].rfind('[', 0) != 0 && lines[i].find(' ') != std::string::npos && n-- == 0)
            return i;
    ADD_FAILURE() << "no entry " << n;
    return 0;
}

// Entries in file order: 0-2 in section 0 (3, 2 and 2 samples), 3-4 in
// section 1 (2 and 1), 5 in section 7, the last of the file (2).
static const OneDamage ONE_DAMAGE[] = {
    {"whole file", [](std::vector<std::string> &) {}, -1, -1},
    {"CRLF line ends",
     [](std::vector<std::string> &l) {
         for (std::string &x : l)
             x += '\r';
     },
     -1, -1},
    {"short sample list", [](std::vector<std::string> &l) { l.erase(l.begin() + long(entry_line(l, 1)) + 1); }, 0, 1},
    {"junk number in an entry line",
     [](std::vector<std::string> &l) {
         // The x lands in front of the second number, so the sample count still reads well and the
         // fault lies in the statistics.
         std::string &x = l[entry_line(l, 1)];
         x.insert(x.find(' ') + 1, "x");
     },
     0, 1},
    {"junk in a sample", [](std::vector<std::string> &l) { l[entry_line(l, 0) + 2] = "[1 x 3] 4 5"; }, 0, 0},
    {"short entry line", [](std::vector<std::string> &l) { l[entry_line(l, 3)].resize(8); }, 1, 0},
    {"negative statistic",
     [](std::vector<std::string> &l) {
         // The last number of the line is the failures.
         std::string &x = l[entry_line(l, 1)];
         x = x.substr(0, x.rfind(' ') + 1) + "-1";
     },
     0, 1},
    {"huge sample count", [](std::vector<std::string> &l) { l[entry_line(l, 3)].replace(0, 1, "1000000"); }, 1, 0},
    {"sample line too many",
     [](std::vector<std::string> &l) { l.insert(l.begin() + long(entry_line(l, 1)), "[7 7 7] 7 7"); }, -1, -1},
    {"entry cut in a sample at the end", [](std::vector<std::string> &l) { l.back().resize(6); }, 7, 0},
    {"entry cut in its line at the end",
     [](std::vector<std::string> &l) {
         // Drops the samples of the last entry and cuts its line to "2 105", which still promises
         // two samples. The test also removes the final line end, so the file stops in the middle
         // of the entry.
         size_t at = entry_line(l, 5);
         l.resize(at + 1);
         l[at].resize(5);
     },
     7, 0},
    {"huge entry count in the last section",
     [](std::vector<std::string> &l) { l[entry_line(l, 5) - 1] = "2147483647"; }, -1, -1},
};

TEST_F(LinesTest, ADamagedEntryLosesOnlyItself)
{
    LineEntry *s0 = lines_section(0), *s1 = lines_section(1), *s7 = lines_section(7);
    fill(s0[0], 3, 10, 0);
    fill(s0[1], 2, 20, 1);
    fill(s0[2], 2, 30, 2);
    fill(s1[0], 2, 40, 3);
    fill(s1[1], 1, 50, 4);
    fill(s7[0], 2, 60, 5);
    ASSERT_EQ(lines_save("lines_novice"), 1);
    const std::vector<uint8_t> bytes = rvtest_read_file(lines_path());
    std::vector<std::string> whole;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);)
        whole.push_back(line);
    // 1 head, 8 entry counts, 6 entry lines and 3 + 2 + 2 + 2 + 1 + 2 = 12 samples make 27. The
    // damage functions rely on this layout.
    ASSERT_EQ(whole.size(), 27u);

    // What the whole file reads as.
    lines_empty_all();
    ASSERT_EQ(lines_load(0), 1);
    // The reference is the loaded library, not the filled one, so closing up and number formatting
    // can't cause a difference. Empty slots get an empty sample list, which keeps both vectors
    // indexed by library slot.
    std::vector<LineEntry> want(g_line_library, g_line_library + g_line_sections * LINE_CANDIDATES);
    std::vector<std::vector<LineSample>> want_samples;
    for (const LineEntry &e : want)
        want_samples.emplace_back(e.samples, e.samples + e.count);

    for (const OneDamage &d : ONE_DAMAGE) {
        SCOPED_TRACE(d.name);
        std::vector<std::string> lines = whole;
        d.damage(lines);
        std::string text;
        for (const std::string &x : lines)
            text += x + "\n";
        if (d.section == 7)
            text.pop_back();  // cut: no line end after the damage
        lines_empty_all();
        ASSERT_TRUE(rvtest_write_file(lines_path(), text));
        // A lost entry is not a failed load: the result stays 1 for every case in this table.
        ASSERT_EQ(lines_load(0), 1);
        for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++) {
            SCOPED_TRACE(i);
            const LineEntry &a = g_line_library[i], &b = want[size_t(i)];
            // Section 1, slot 0 is library index 45. For cases that lose nothing, section and slot
            // are -1, giving -46, which matches no index, so all slots are compared.
            if (i == d.section * LINE_CANDIDATES + d.slot) {
                EXPECT_EQ(a.count, 0);
                EXPECT_EQ(a.samples, nullptr);
                continue;
            }
            EXPECT_EQ(a.count, b.count);
            // With differing counts the sample loop could run past the end of the shorter list.
            if (a.count != b.count)
                continue;
            EXPECT_EQ(a.record_ticks, b.record_ticks);
            EXPECT_EQ(a.record_span_ticks, b.record_span_ticks);
            EXPECT_EQ(a.successes, b.successes);
            EXPECT_EQ(a.best_ticks, b.best_ticks);
            EXPECT_EQ(a.ticks_sum, b.ticks_sum);
            EXPECT_EQ(a.span_ticks_sum, b.span_ticks_sum);
            EXPECT_EQ(a.failures, b.failures);
            for (int32_t k = 0; k < a.count; k++) {
                const LineSample &p = a.samples[k], &q = want_samples[size_t(i)][size_t(k)];
                // Exact equality is right here, as both sides were parsed from the same digits.
                EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.speed == q.speed && p.roll == q.roll) << k;
            }
        }
    }
}

// The two surplus entries must still be read past, samples included; otherwise section 1 would
// start in the middle of section 0 and its line at x = 99 would be lost. The text also ends after
// two of the 8 sections, which the load accepts.
TEST_F(LinesTest, EntriesBeyondTheFortyFifthAreDropped)
{
    std::string text = "ct03 8\n47\n";
    for (int i = 0; i < 47; i++)
        text += "1 10 20 0 1000000 1000000 0 0 0\n[" + std::to_string(i) + " 0 0] 30 0\n";
    text += "1\n1 10 20 0 1000000 1000000 0 0 0\n[99 0 0] 30 0\n";
    ASSERT_TRUE(rvtest_write_file(lines_path(), text));
    ASSERT_EQ(lines_load(0), 1);
    EXPECT_EQ(lines_section(0)[44].samples[0].x, 44);
    ASSERT_EQ(lines_section(1)[0].count, 1);
    EXPECT_EQ(lines_section(1)[0].samples[0].x, 99);
}

// Without successes the estimate is the recorded span plus a quarter: 1000 gives 1250. The failure
// figures fit 640 ticks times the share of failed tries: 1250 + 640 = 1890 with one failure alone,
// and 4000 / 4 + 640 / 5 = 1128 with four successes beside it.
TEST_F(LinesTest, ExpectedTimeAndWeakestEntry)
{
    LineEntry e = {};
    lines_entry_empty(&e);
    e.record_span_ticks = 1000;
    EXPECT_EQ(lines_entry_expected_time(&e), 1250);
    e.failures = 1;
    EXPECT_EQ(lines_entry_expected_time(&e), 1890);
    e.successes = 4, e.span_ticks_sum = 4000;
    EXPECT_EQ(lines_entry_expected_time(&e), 1128);
    lines_entry_empty(&e);
    EXPECT_EQ(lines_entry_expected_time(&e), 1250000);

    LineEntry *s = lines_section(2);
    EXPECT_EQ(lines_find_weakest(s), -1);
    fill(s[0], 2, 0, 0);    // 3 successes to 1 failure: proven
    fill(s[1], 2, 0.5f, 0); // starts beside s[0]
    fill(s[2], 2, 100, 0);  // apart: discounted
    // Clearing the tries makes both lines unproven, so they are rated by their record alone. The
    // proven s[0] is passed over while few lines are proven.
    for (int i : {1, 2}) {
        s[i].successes = 0, s[i].failures = 0, s[i].record_span_ticks = 1000;
    }
    EXPECT_EQ(lines_find_weakest(s), 1);  // 1250 beside the proven line against 937 apart
    s[2].record_span_ticks = 1400;         // 1750 x 3/4 = 1312 > 1250
    EXPECT_EQ(lines_find_weakest(s), 2);
    s[1].record_span_ticks = 1400 * 3 / 4;  // 1312 both ways: the lower slot wins
    EXPECT_EQ(lines_find_weakest(s), 1);
    // More than 22 proven lines: every filled entry is a candidate.
    for (int i = 3; i < 26; i++)
        fill(s[i], 2, float(i) * 10, 0);
    // Slot 25 now averages 6000000 / 3 = 2000000 ticks. With s[0] and slots 3 to 25 there are 24
    // proven lines, so it may be chosen although it is proven.
    s[25].span_ticks_sum = 6000000;
    EXPECT_EQ(lines_find_weakest(s), 25);
}

// Compares the function with a plain running count: a checkpoint's section is the number of
// switched-on checkpoints before it. With a first lap of on, off and a normal lap of on, on, off,
// checkpoints 0 to 6 give 0, 1, 1, 2, 3, 3, 4. The fixed seed repeats the same 50 layouts in each
// run.
TEST_F(LinesTest, SectionsOfCheckpointsMatchACount)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 50; round++) {
        oval_free();
        int32_t A = 1 + int32_t(rng() % 6), B = 1 + int32_t(rng() % 6);
        static int32_t laps[12];
        g_lap_gates = laps;
        int32_t F = 0, N = 0;
        for (int32_t i = 0; i < A + B; i++) {
            bool sw = rng() % 3 != 0;
            laps[i] = sw ? i : i + AI_SWITCH_OFF;
            (i < A ? F : N) += sw;
        }
        g_first_lap_gate_count = A, g_normal_lap_gate_count = B;
        g_first_lap_switch_count = F, g_normal_lap_switch_count = N;
        int32_t count = 0;
        // Runs through five normal laps, so the wrap back to the first normal gate is tested as
        // well.
        for (int32_t n = 0; n < A + 5 * B; n++) {
            EXPECT_EQ(lines_section_of_checkpoint(n), count) << round << " " << n;
            int32_t v = n < A ? laps[n] : laps[A + (n - A) % B];
            count += v < AI_SWITCH_OFF;
        }
        // The array is static, so the pointer is cleared before the next oval_free, at the top of
        // the loop or in TearDown, can meet it.
        g_lap_gates = nullptr;
    }
}

// The points lie on either side of a line along x, apart in z. A point exactly on the line is
// grouped with the side of down, so a path that touches the line from there has not crossed it.
TEST_F(LinesTest, SidesAndCrossings)
{
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, up[3] = {5, 0, -1}, down[3] = {5, 0, 1}, on[3] = {3, 0, 0};
    EXPECT_EQ(lines_sides_differ(a, b, up, down), 1);
    EXPECT_EQ(lines_sides_differ(a, b, up, up), 0);
    EXPECT_EQ(lines_sides_differ(a, b, on, down), 0);  // exactly 0 is not below
    EXPECT_EQ(lines_sides_differ(a, b, on, up), 1);
    EXPECT_EQ(lines_sides_differ(a, a, up, down), 0);  // a zero line: every side value 0
}

// The zeroed rider makes each result telling, as no expected value is 0.
TEST_F(LinesTest, PersonalitiesByExactName)
{
    Rider r = {};
    robot_set_personality(&r, "cobble");
    EXPECT_EQ(r.personality, 3);
    robot_set_personality(&r, "tester");
    EXPECT_EQ(r.personality, 4);
    robot_set_personality(&r, "Flint");
    EXPECT_EQ(r.personality, 1);
}

TEST_F(LinesTest, CrowdedFirstLapSectionsArePruned)
{
    // 45 lines fanning across each other in section 0, and as many
    // parallel ones in section 5 (a normal-lap section is never pruned).
    LineEntry *s0 = lines_section(0), *s5 = lines_section(5);
    // Line i runs from x = i to x = 44 - i, so at z = 20 all of them pass through x = 22 and each
    // crosses every other. The lines in section 5 start 3 apart and run the same way without
    // meeting.
    for (int i = 0; i < LINE_CANDIDATES; i++) {
        fill(s0[i], 2, 0, 0);
        s0[i].samples[0] = {float(i), 0, 0, 30, 0};
        s0[i].samples[1] = {float(44 - i), 0, 40, 30, 0};
        fill(s5[i], 2, float(i) * 3, 0);
    }
    // Both sections are equally full and have equal statistics, so the 2 lines lost in section 0
    // are due to the crossings and the first lap.
    lines_prune_crowded();
    int n0 = 0, n5 = 0;
    for (int i = 0; i < LINE_CANDIDATES; i++)
        n0 += s0[i].count > 0, n5 += s5[i].count > 0;
    EXPECT_EQ(n0, 43);
    EXPECT_EQ(n5, 45);
}
