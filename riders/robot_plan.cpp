// The robot line planner: a dynamic programme over the track sections with
// the 45 candidate lines of a section as its states. Consecutive lines must
// join (the next line starts on the end curve of the last one, along it,
// and not much slower), and each line costs what its statistics say under
// the planning mode. The normal lap is planned as a cycle back to its first
// line, the first lap as a path into that cycle.
#include "riders/lines_local.h"

#include "loam/loam.h"
#include "riders/robots.h"
#include "state/program.h"
#include "state/race.h"
#include "terrain/track_gates.h"

#include <algorithm>
#include <cstring>

static constexpr int32_t C = LINE_CANDIDATES;

static float horizontal_distance(const float k[3], const LineSample &p) { return std::sqrt(sq(p.x - k[0]) + sq(p.z - k[2])); }

static void sample_array(float out[3], const LineSample &p) { out[0] = p.x, out[1] = p.y, out[2] = p.z; }

// End circle of line a: its centre and radius (count >= 3).
static void end_circle(const LineEntry &a, float k[3], float *radius)
{
    float p0[3], p1[3], p2[3];
    sample_array(p0, a.samples[a.count - 3]);
    sample_array(p1, a.samples[a.count - 2]);
    sample_array(p2, a.samples[a.count - 1]);
    robot_circle_center(k, p0, p1, p2);
    *radius = horizontal_distance(k, a.samples[a.count - 1]);
}

static bool joins(const LineEntry &a, const float k[3], float radius, const LineEntry &b)
{
    if (b.count < 2)
        return false;
    // The cheap speed test first: most pairs fail it, and then no root is needed.
    if (!(std::fabs(a.samples[a.count - 1].speed) <= std::fabs(b.samples[0].speed) + 15.0f))
        return false;
    float d0 = horizontal_distance(k, b.samples[0]);
    float lo = std::max(0.0f, radius - 2.5f), hi = radius + 2.5f;
    if (!(lo * lo <= d0 * d0 && d0 * d0 <= hi * hi))
        return false;
    return std::fabs(horizontal_distance(k, b.samples[1]) - d0) <= 2.0f;
}

static int32_t bit_length(uint32_t v)
{
    int32_t b = 0;
    for (; v; v >>= 1)
        b++;
    return b;
}

void robot_circle_center(float out[3], const float a[3], const float b[3], const float c[3])
{
    float dx = b[0] - a[0], dz = b[2] - a[2];
    float mx = a[0] + dx / 2, mz = a[2] + dz / 2;
    float hx = (c[0] - b[0]) / 2, hz = (c[2] - b[2]) / 2;
    float det = dz * hx - dx * hz;
    out[1] = a[1];
    if (std::fabs(det) > 1e-6f) {
        float t = ((b[0] + hx) * hx + (b[2] + hz) * hz - (hx * mx + hz * mz)) / det;
        out[0] = mx + dz * t;
        out[2] = mz - dx * t;
    } else {
        out[0] = mx + 1000000.0f * dz;
        out[2] = mz - 1000000.0f * dx;
    }
}

int robot_lines_connect(const LineEntry *a, const LineEntry *b)
{
    if (a->count < 3)
        return 0;
    float k[3], r;
    end_circle(*a, k, &r);
    return joins(*a, k, r, *b);
}

int32_t robot_entry_cost(const LineEntry *e, int32_t mode)
{
    const float P = float(5.0 / TICK_DT);
    int32_t s = e->successes, f = e->failures;
    float q = s + f > 0 ? float(f) / float(s + f) : 0.0f;
    float factor;
    switch (mode) {
    case 0:
        factor = 1.0f;
        break;
    case 1:
        factor = 1.1428572f;
        break;
    case 2:
        factor = 4.0f;
        break;
    default: {
        // Exploration: the least tried lines are the cheapest.
        int64_t tries = int64_t(s) + 4 * int64_t(f);
        if (s + f >= 6 && f > 4 * int64_t(s))
            return 100000;
        return tries == 0 ? 0 : 1000 * (bit_length(uint32_t(std::min<int64_t>(tries, UINT32_MAX))) + 4);
    }
    }
    if (s <= (mode == 2 ? 0 : 4))
        return 1000000;
    float cost = float(e->ticks_sum) / float(s) + P * clampf(q * factor, 0, 1);
    return int32_t(std::min(cost, 2e9f));
}

void robot_transition_costs(uint8_t *back, int32_t D[C][C], int32_t s0, int32_t n, int32_t mode)
{
    static uint8_t conn[C][C];
    // For each next line b, the lines k that join it, in rising order: the
    // joins are few, and the search over k visits only them.
    uint8_t into[C][C];
    int32_t into_count[C];
    for (int32_t t = 0; t < n; t++) {
        const LineEntry *cur = lines_section(lines_fold_section(s0 + t));
        const LineEntry *next = lines_section(lines_fold_section(s0 + t + 1));
        if (!cur || !next)
            return;
        int32_t cost[C];
        for (int32_t a = 0; a < C; a++) {
            cost[a] = robot_entry_cost(&cur[a], mode);
            float k[3], r = 0;
            bool ends = cur[a].count >= 3;
            if (ends)
                end_circle(cur[a], k, &r);
            for (int32_t b = 0; b < C; b++)
                conn[a][b] = ends && joins(cur[a], k, r, next[b]);
        }
        if (t == 0) {
            for (int32_t f = 0; f < C; f++)
                for (int32_t b = 0; b < C; b++)
                    D[f][b] = conn[f][b] ? cost[f] : PLAN_NO_CHAIN;
            continue;
        }
        for (int32_t b = 0; b < C; b++) {
            into_count[b] = 0;
            for (int32_t k = 0; k < C; k++)
                if (conn[k][b])
                    into[b][into_count[b]++] = uint8_t(k);
        }
        uint8_t *step = back + size_t(t - 1) * C * C;
        for (int32_t f = 0; f < C; f++) {
            int32_t row[C];
            for (int32_t b = 0; b < C; b++) {
                int64_t best = PLAN_NO_CHAIN;
                int32_t via = PLAN_NO_LINE;
                for (int32_t j = 0; j < into_count[b]; j++) {
                    const int32_t k = into[b][j];
                    int64_t v = int64_t(cost[k]) + D[f][k];
                    if (v < best)
                        best = v, via = k;
                }
                row[b] = int32_t(best);
                step[f * C + b] = uint8_t(via);
            }
            memcpy(D[f], row, sizeof row);
        }
    }
}

static int32_t planned_id(int32_t section, int32_t line)
{
    const LineEntry *e = lines_section(section);
    if (!e || line < 0 || line >= C)
        return 0;
    return e[line].successes > 4 ? e[line].id : 0;
}

// Fills row[first + 1 .. first + n - 1] backwards from line `last` of the
// section after them, along the back pointers of chains that start with
// line `start`; a missing predecessor leaves that section and every earlier
// one of the run at 0.
static void trace(int32_t *row, const uint8_t *back, int32_t first, int32_t n, int32_t start, int32_t last)
{
    int32_t k = last;
    for (int32_t i = n - 1; i >= 1; i--) {
        k = back[size_t(i - 1) * C * C + size_t(start) * C + k];
        if (k >= C) {
            for (int32_t j = i; j >= 1; j--)
                row[first + j] = 0;
            return;
        }
        row[first + i] = planned_id(first + i, k);
    }
}

void robot_plan_mode(int32_t *row, int32_t mode)
{
    int32_t F = g_first_lap_switch_count, N = g_normal_lap_switch_count;
    if (!g_line_library || N <= 0)
        return;
    uint8_t *back = static_cast<uint8_t *>(mem_alloc_or_die(size_t(std::max({F, N, 1})) * C * C));
    static int32_t D[C][C];
    robot_transition_costs(back, D, F, N, mode);
    int32_t a = 0;
    for (int32_t i = 1; i < C; i++)
        if (D[i][i] < D[a][a])
            a = i;
    int32_t normal_cost = D[a][a];
    trace(row, back, F, N, a, a);
    row[F] = planned_id(F, a);
    int32_t first_cost = 0;
    if (F > 0) {
        robot_transition_costs(back, D, 0, F, mode);
        int32_t b = 0;
        for (int32_t f = 1; f < C; f++)
            if (D[f][a] < D[b][a])
                b = f;
        first_cost = D[b][a];
        trace(row, back, 0, F, b, a);
        row[0] = planned_id(0, b);
    }
    if (g_debug_level) {
        loam_log("First lap: %f\n", first_cost * TICK_DT);
        loam_log("Normal lap: %f\n", normal_cost * TICK_DT);
    }
    free(back);
}

void robot_plan_lines()
{
    if (!g_line_library || g_line_sections == 0)
        return;
    for (int32_t m = 0; m < 3; m++)
        robot_plan_mode(g_robot_plan + size_t(m) * g_line_sections, m);
}
