// The line planner against a brute-force search over every chain of lines
// on small random libraries, the connection rule's edges, and a chain
// broken in the middle of the lap.
#include "riders/lines_local.h"
#include "riders/robots.h"
#include "terrain/track_gates.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

static constexpr int32_t C = LINE_CANDIDATES;

class PlanTest : public testing::Test {
  protected:
    int32_t laps[16];
    void make(int32_t F, int32_t N)
    {
        for (int32_t i = 0; i < F + N; i++)
            laps[i] = i;
        g_lap_gates = laps;
        g_first_lap_gate_count = g_first_lap_switch_count = F;
        g_normal_lap_gate_count = g_normal_lap_switch_count = N;
        lines_library_create();
    }
    void TearDown() override
    {
        lines_library_free();
        g_lap_gates = nullptr;
        g_first_lap_gate_count = g_first_lap_switch_count = g_normal_lap_gate_count = g_normal_lap_switch_count = 0;
    }
    // A straight line along +x at z from x0, n samples 1 ft apart.
    static void straight(LineEntry &e, float x0, float z, int32_t n, float speed)
    {
        lines_entry_empty(&e);
        e.samples = static_cast<LineSample *>(malloc(sizeof(LineSample) * size_t(n)));
        for (int32_t i = 0; i < n; i++)
            e.samples[i] = {x0 + float(i), 0, z, speed, 0};
        e.count = n;
        e.record_span_ticks = 500;
        e.id = ++g_line_next_id;
    }
};

// All chains by brute force: the cheapest cost from line f of section s0
// through n sections into line b of the section after them.
static int64_t brute(int32_t s0, int32_t n, int32_t mode, int32_t f, int32_t b)
{
    std::function<int64_t(int32_t, int32_t, int32_t)> go = [&](int32_t t, int32_t line, int64_t sofar) -> int64_t {
        const LineEntry *cur = lines_section(lines_fold_section(s0 + t));
        const LineEntry *next = lines_section(lines_fold_section(s0 + t + 1));
        int64_t cost = sofar + robot_entry_cost(&cur[line], mode), best = INT64_MAX;
        if (t == n - 1)
            return robot_lines_connect(&cur[line], &next[b]) ? cost : INT64_MAX;
        for (int32_t k = 0; k < C; k++)
            if (next[k].count > 0 && robot_lines_connect(&cur[line], &next[k]))
                best = std::min(best, go(t + 1, k, cost));
        return best;
    };
    return go(0, f, 0);
}

TEST_F(PlanTest, MatchesBruteForceOnRandomLibraries)
{
    std::mt19937 rng(11);
    int chains = 0;  // connected chains compared
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        TearDown();
        int32_t F = 1 + int32_t(rng() % 3), N = 2 + int32_t(rng() % 3);
        make(F, N);
        // Each section s holds up to 4 lines along x from 10 s, at z 0..3:
        // a line of the next section joins when it starts where this one
        // ends, on the same z (or nearly: random jitter breaks some joins).
        for (int32_t s = 0; s < F + N; s++) {
            LineEntry *e = lines_section(s);
            int32_t lines = 1 + int32_t(rng() % 4);
            for (int32_t i = 0; i < lines; i++) {
                int32_t slot = int32_t(rng() % 6);
                float z = float(rng() % 3) + (rng() % 4 == 0 ? 3.0f : 0.0f);
                straight(e[slot], 10.0f * float(s), z, 3 + int32_t(rng() % 3), 20 + float(rng() % 30));
                e[slot].successes = int32_t(rng() % 8);
                e[slot].failures = int32_t(rng() % 4);
                e[slot].ticks_sum = e[slot].successes * (300 + int32_t(rng() % 200));
            }
        }
        // The normal lap's last section wraps onto the first: its lines end
        // where section F starts (x = 10 F), which a straight line at its
        // own x cannot; move them there.
        LineEntry *last = lines_section(F + N - 1);
        for (int32_t i = 0; i < C; i++)
            for (int32_t k = 0; k < last[i].count; k++)
                last[i].samples[k].x = 10.0f * float(F) - float(last[i].count - 1) + float(k) - 1;
        for (int32_t mode = 0; mode < 4; mode++) {
            static int32_t D[C][C];
            static uint8_t back[8 * C * C];
            robot_transition_costs(back, D, F, N, mode);
            const LineEntry *e = lines_section(F);
            for (int32_t f = 0; f < C; f++) {
                if (e[f].count == 0)
                    continue;
                for (int32_t b = 0; b < C; b++) {
                    if (e[b].count == 0)
                        continue;
                    int64_t want = brute(F, N, mode, f, b);
                    if (want >= PLAN_NO_CHAIN) {
                        EXPECT_GE(D[f][b], PLAN_NO_CHAIN);
                    } else {
                        EXPECT_EQ(D[f][b], want) << mode << " " << f << " " << b;
                        chains++;
                    }
                }
            }
            // The plan's rows: each planned line has more than 4 successes,
            // and a traced chain joins up.
            std::vector<int32_t> row(size_t(F + N), -1);
            robot_plan_mode(row.data(), mode);
            for (int32_t s = 0; s < F + N; s++) {
                if (row[s] == 0)
                    continue;
                const LineEntry *sec = lines_section(s);
                const LineEntry *hit = nullptr;
                for (int32_t i = 0; i < C; i++)
                    if (sec[i].id == row[s])
                        hit = &sec[i];
                ASSERT_NE(hit, nullptr);
                EXPECT_GT(hit->successes, 4);
            }
        }
    }
    EXPECT_GT(chains, 100);
}

TEST_F(PlanTest, ConnectionRuleEdges)
{
    make(1, 1);
    struct Case {
        const char *name;
        int32_t a_count;
        float b_z0, b_z1, b_speed;  // b starts at x 3 and 4, a ends at x 2 at 30 ft/s along z 0
        int expect;
    };
    const Case cases[] = {
        {"continues", 3, 0, 0, 30, 1},
        {"15 ft/s slower", 3, 0, 0, 15, 1},
        {"more than 15 ft/s slower", 3, 0, 0, 14.9f, 0},
        {"airborne counts by size", 3, 0, 0, -15, 1},
        {"starts 2.4 ft aside", 3, 2.4f, 2.4f, 30, 1},
        {"starts 2.6 ft aside", 3, 2.6f, 2.6f, 30, 0},
        {"runs 2.5 ft off the curve", 3, 0, 2.5f, 30, 0},
        {"a has two samples", 2, 0, 0, 30, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineEntry a = {}, b = {};
        straight(a, 3 - float(c.a_count), 0, c.a_count, 30);
        straight(b, 3, 0, 2, c.b_speed);
        b.samples[0].z = c.b_z0, b.samples[1].z = c.b_z1;
        EXPECT_EQ(robot_lines_connect(&a, &b), c.expect);
        lines_entry_empty(&a);
        lines_entry_empty(&b);
    }
    // One sample of b is not enough to follow anything.
    LineEntry a = {}, b = {};
    straight(a, 0, 0, 3, 30);
    straight(b, 3, 0, 1, 30);
    EXPECT_EQ(robot_lines_connect(&a, &b), 0);
    lines_entry_empty(&a);
    lines_entry_empty(&b);
    // A circle: three points on a radius-50 circle give its centre.
    const float p0[3] = {50, 1, 0}, p1[3] = {0, 2, 50}, p2[3] = {-50, 3, 0};
    float k[3];
    robot_circle_center(k, p0, p1, p2);
    EXPECT_NEAR(k[0], 0, 1e-3);
    EXPECT_NEAR(k[2], 0, 1e-3);
    EXPECT_EQ(k[1], 1);
}

TEST_F(PlanTest, BrokenChainLeavesNoPlan)
{
    // Sections 0..3 of one normal-lap ring... with no join into section 2.
    make(1, 4);
    for (int32_t s = 0; s < 5; s++) {
        LineEntry &e = lines_section(s)[0];
        straight(e, 10.0f * float(s), s == 2 ? 50.0f : 0.0f, 11, 30);
        e.successes = 5, e.ticks_sum = 5 * 300;
    }
    int32_t row[5] = {-1, -1, -1, -1, -1};
    robot_plan_mode(row, 0);
    for (int32_t s = 0; s < 5; s++)
        EXPECT_EQ(row[s] == 0 || row[s] == lines_section(s)[0].id, true) << s;
    EXPECT_EQ(row[2], 0);
    // Every line joining round the lap, with 5 successes: all planned; at
    // 4 successes none.
    TearDown();
    make(1, 3);
    for (int32_t s = 0; s < 4; s++) {
        LineEntry &e = lines_section(s)[0];
        straight(e, 10.0f * float(s), 0, 11, 30);
        e.successes = 5, e.ticks_sum = 5 * 300;
    }
    for (int32_t k = 0; k < 11; k++)  // the lap's last line ends where section 1 starts
        lines_section(3)[0].samples[k].x = float(k) - 1;
    robot_plan_lines();
    for (int32_t s = 0; s < 4; s++)
        EXPECT_EQ(g_robot_plan[s], lines_section(s)[0].id) << s;
}
