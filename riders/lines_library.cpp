// The robot line library: its sections, the judgements made on its entries
// (expected time, weakest entry), the segment crossing test, the thinning
// of crowded sections, and the robot personalities.
#include "riders/lines_local.h"

#include "loam/loam.h"
#include "riders/robots.h"
#include "terrain/track_gates.h"

#include <algorithm>
#include <cstring>

// Keeps a table of candidate lines per track section, stored as one flat array with
// LINE_CANDIDATES slots per section. The table is created from the lap switch counts, filled by
// the lines reader, and judged by expected time to find entries worth dropping. Emptying a slot
// releases its samples and bumps the library version, as does reading an entry into it. Creation
// must come first: without a library, section lookup gives null and folding gives -1.
LineEntry *g_line_library;
int32_t g_line_sections;
int32_t *g_robot_plan;
// Raised before use when an entry is read, so ids start at 1 and 0 marks an emptied slot.
int32_t g_line_next_id;
uint32_t g_line_library_version;
int32_t g_lines_file_index = -1;
const char *const g_lines_file_names[3] = {"lines_novice", "lines_amateur", "lines_expert"};

const RobotPersonality g_robot_personalities[ROBOT_PERSONALITY_COUNT] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},  {"slate", 0, 0, 1.0f, 0.2f, 0.4f}, {"flint", 2, 1, 10.0f, 0.2f, 0.4f},
    {"cobble", 1, 0, 10.0f, 0.0f, 0.1f}, {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

// The entry owns its samples, so the pointer must be null or a live heap block here.
// last_picked_tick is left alone and outlives the emptying.
void lines_entry_empty(LineEntry *e)
{
    g_line_library_version++;
    free(e->samples);
    e->samples = nullptr;
    e->count = 0;
    e->record_ticks = e->record_span_ticks = LINE_NO_TIME;
    e->successes = 0;
    e->best_ticks = e->best_span_ticks = LINE_NO_TIME;
    e->ticks_sum = e->span_ticks_sum = e->failures = 0;
    e->id = 0;
}

void lines_library_free()
{
    if (g_line_library)
        for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
            free(g_line_library[i].samples);
    free(g_line_library);
    free(g_robot_plan);
    g_line_library = nullptr;
    g_robot_plan = nullptr;
    g_line_sections = 0;
}

// Any earlier library is released first, so pointers into it die here. Without normal-lap switches
// no library is made, which leaves the section count at 0.
void lines_library_create()
{
    lines_library_free();
    g_line_next_id = 0;
    int32_t sections = g_first_lap_switch_count + g_normal_lap_switch_count;
    if (sections <= 0 || g_normal_lap_switch_count <= 0)
        return;
    size_t n = size_t(sections) * LINE_CANDIDATES;
    g_line_library = static_cast<LineEntry *>(mem_alloc_or_die(n * sizeof(LineEntry)));
    // The zeroing must precede lines_entry_empty, which frees whatever samples pointer it finds.
    memset(g_line_library, 0, n * sizeof(LineEntry));
    for (size_t i = 0; i < n; i++) {
        lines_entry_empty(&g_line_library[i]);
        g_line_library[i].last_picked_tick = -1000000;
    }
    g_robot_plan = static_cast<int32_t *>(mem_alloc_or_die(3 * size_t(sections) * sizeof(int32_t)));
    memset(g_robot_plan, 0, 3 * size_t(sections) * sizeof(int32_t));
    g_line_sections = sections;
}

void lines_empty_all()
{
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++)
        lines_entry_empty(&g_line_library[i]);
}

// Maps an ever-growing section number onto the stored ones by repeating the normal lap. With F = 2
// and N = 3, sections 0 to 4 stay as they are, 5 becomes 2 and 7 becomes 4.
int32_t lines_fold_section(int32_t s)
{
    int32_t F = g_first_lap_switch_count, N = g_normal_lap_switch_count;
    if (!g_line_library || N <= 0 || s < 0)
        return -1;
    return s < F ? s : F + (s - F) % N;
}

// The result points at LINE_CANDIDATES adjacent entries, not at a single one.
LineEntry *lines_section(int32_t section)
{
    if (!g_line_library || section < 0 || section >= g_line_sections)
        return nullptr;
    return g_line_library + size_t(section) * LINE_CANDIDATES;
}

static bool is_switch(int32_t entry) { return entry < AI_SWITCH_OFF; }

static int32_t switches_in(int32_t from, int32_t to)  // lap entries from..to-1
{
    int32_t n = 0;
    for (int32_t i = from; i < to; i++)
        n += is_switch(g_lap_gates[i]);
    return n;
}

// Counts the switches passed before checkpoint n, over as many laps as n spans. With 3 gates in
// each lap and 2 and 3 switches, n = 7 gives d = 4, q = 1, r = 1: 2 + 3 plus the switches in lap
// entry 3. The result is not folded, so it can exceed the stored sections.
int32_t lines_section_of_checkpoint(int32_t n)
{
    int32_t A = g_first_lap_gate_count, B = g_normal_lap_gate_count;
    if (n <= 0 || !g_lap_gates)
        return 0;
    if (n < A)
        return switches_in(0, n);
    if (B <= 0)
        return g_first_lap_switch_count;
    int32_t d = n - A, q = d / B, r = d % B;
    int64_t s = int64_t(g_first_lap_switch_count) + int64_t(q) * g_normal_lap_switch_count + switches_in(A, A + r);
    return int32_t(std::min<int64_t>(s, INT32_MAX));
}

int32_t lines_entry_expected_time(const LineEntry *e)
{
    // In 64 bits: the statistics are kept non-negative and capped, but a
    // sum of them must not overflow either.
    int64_t s = e->successes, f = e->failures, t;
    // The mean span time plus the penalty weighted by the failure share: 4 successes, 1 failure
    // and a span sum of 4000 give 1000 plus a fifth of the penalty. Without a success, the
    // recorded span grows by a quarter and one failure brings the whole penalty.
    if (s >= 1)
        t = int64_t(e->span_ticks_sum) / s + (f * LINE_FAIL_PENALTY) / (s + f);
    else
        t = (int64_t(e->record_span_ticks) * 5) / 4 + (f > 0 ? LINE_FAIL_PENALTY : 0);
    return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

// Picks the filled entry with the highest expected time, the lower index winning a tie; -1 when
// none qualifies. Expects a whole section's array.
int32_t lines_find_weakest(const LineEntry *e)
{
    int32_t E[LINE_CANDIDATES];
    int32_t proven = 0;
    for (int32_t i = 0; i < LINE_CANDIDATES; i++) {
        E[i] = lines_entry_expected_time(&e[i]);
        proven += e[i].successes > e[i].failures;
    }
    for (int32_t i = 0; i < LINE_CANDIDATES; i++) {
        bool near = false;
        for (int32_t j = 0; j < LINE_CANDIDATES && !near && e[i].count != 0; j++) {
            if (j == i || e[j].count == 0)
                continue;
            const LineSample &p = e[i].samples[0], &q = e[j].samples[0];
            // Only the first samples are compared; near means less than 2 units apart, since the
            // distance stays squared.
            near = sq(p.x - q.x) + sq(p.y - q.y) + sq(p.z - q.z) < 4.0f;
        }
        if (!near)
            E[i] = int32_t((int64_t(E[i]) * 3) / 4);  // a line apart from the others is worth keeping
    }
    int32_t best = -1;
    for (int32_t i = 0; i < LINE_CANDIDATES; i++) {
        // While at most 22 entries have more successes than failures, those entries are exempt.
        if (e[i].count == 0 || (proven <= 22 && e[i].successes > e[i].failures))
            continue;
        if (best < 0 || E[i] > E[best])
            best = i;
    }
    return best;
}

// 1 when some segment of a crosses some segment of b.
static bool lines_cross(const LineEntry &a, const LineEntry &b)
{
    // A line with fewer than two samples has no segment and so crosses nothing.
    for (int32_t k = 0; k + 1 < a.count; k++) {
        const float p1[3] = {a.samples[k].x, a.samples[k].y, a.samples[k].z};
        const float p2[3] = {a.samples[k + 1].x, a.samples[k + 1].y, a.samples[k + 1].z};
        for (int32_t m = 0; m + 1 < b.count; m++) {
            const float q1[3] = {b.samples[m].x, b.samples[m].y, b.samples[m].z};
            const float q2[3] = {b.samples[m + 1].x, b.samples[m + 1].y, b.samples[m + 1].z};
            if (lines_sides_differ(q1, q2, p1, p2) && lines_sides_differ(p1, p2, q1, q2))
                return true;  // the first crossing settles the pair
        }
    }
    return false;
}

// Whether entry i should replace the current choice c at an equal count.
static bool better_to_drop(const LineEntry &i, const LineEntry &c)
{
    bool ti = i.successes > 0, tc = c.successes > 0;
    if (ti != tc)
        return ti;
    if (ti)
        return i.span_ticks_sum / i.successes < c.span_ticks_sum / c.successes;
    return i.record_span_ticks < c.record_span_ticks;
}

// Thins first-lap sections holding more than 43 lines. Each round empties the most crossed line,
// then the weakest of those left; crossings are recounted every round because the drops change
// them.
void lines_prune_crowded()
{
    for (int32_t s = 0; s < g_first_lap_switch_count; s++) {
        LineEntry *e = lines_section(s);
        if (!e)
            return;
        int32_t L = 0;
        for (int32_t i = 0; i < LINE_CANDIDATES; i++)
            L += e[i].count > 0;
        while (L > 43) {
            int32_t cross[LINE_CANDIDATES] = {};
            for (int32_t i = 0; i < LINE_CANDIDATES; i++)
                for (int32_t j = i + 1; j < LINE_CANDIDATES; j++)
                    if (e[i].count > 1 && e[j].count > 1 && lines_cross(e[i], e[j]))
                        cross[i]++, cross[j]++;
            int32_t chosen = -1;
            for (int32_t i = 0; i < LINE_CANDIDATES; i++) {
                if (cross[i] <= 0)
                    continue;
                if (chosen < 0 || cross[i] > cross[chosen] ||
                    (cross[i] == cross[chosen] && better_to_drop(e[i], e[chosen])))
                    chosen = i;
            }
            if (chosen >= 0)
                lines_entry_empty(&e[chosen]);
            int32_t w = lines_find_weakest(e);
            if (w >= 0)
                lines_entry_empty(&e[w]);
            // Lowered by two even if fewer were emptied, so the loop always ends: 46 takes two
            // rounds.
            L -= 2;
        }
    }
}

// The search starts at 1, so the name "empty" is never matched; like null or an unknown name it is
// logged and gives personality 1.
void robot_set_personality(Rider *r, const char *name)
{
    for (int32_t i = 1; i < ROBOT_PERSONALITY_COUNT; i++)
        if (name && strcmp(name, g_robot_personalities[i].name) == 0) {
            r->personality = i;
            return;
        }
    loam_log("auto pilot personality '%s' not found\n", name ? name : "");
    r->personality = 1;
}
