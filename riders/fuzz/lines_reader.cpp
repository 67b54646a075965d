// Arbitrary bytes as a lines file for a library of 2 + 3 sections. What the
// reader leaves in the library must be safe for the planner and the robots
// as it is: counts within range with samples to match, statistics
// non-negative and capped, samples finite.
#include "riders/fuzz/fuzz_input.h"
#include "riders/lines_local.h"
#include "riders/robots.h"
#include "terrain/track_gates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The library as made, before any read: the planner over it is run once.
static std::vector<LineEntry> g_fresh;

static void make_library()
{
    static int32_t laps[] = {0, 1 + AI_SWITCH_OFF, 2, 0, 1, 2};
    g_lap_gates = laps;
    g_first_lap_gate_count = g_normal_lap_gate_count = 3;
    g_first_lap_switch_count = 2;
    g_normal_lap_switch_count = 3;
    lines_library_create();
    g_fresh.assign(g_line_library, g_line_library + g_line_sections * LINE_CANDIDATES);
    robot_plan_lines();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!g_line_library)
        make_library();
    Stream *s = fuzz_input_stream("lines", data, size);
    if (!s)
        return 0;
    lines_read(s);
    stream_close(s);
    for (int32_t i = 0; i < g_line_sections * LINE_CANDIDATES; i++) {
        const LineEntry &e = g_line_library[i];
        if (e.count < 0 || e.count > LINE_MAX_SAMPLES || (e.count > 0) != (e.samples != nullptr))
            abort();
        if (e.successes < 0 || e.successes > LINE_COUNT_CAP || e.failures < 0 || e.failures > LINE_COUNT_CAP ||
            e.ticks_sum < 0 || e.ticks_sum > LINE_STAT_CAP || e.span_ticks_sum < 0 || e.span_ticks_sum > LINE_STAT_CAP ||
            e.record_ticks < 0 || e.record_span_ticks < 0 || e.best_ticks < 0 || e.best_span_ticks < 0)
            abort();
        for (int32_t k = 0; k < e.count; k++) {
            const LineSample &p = e.samples[k];
            for (float v : {p.x, p.y, p.z, p.speed, p.roll})
                if (!std::isfinite(v))
                    abort();
        }
        (void)lines_entry_expected_time(&e);
    }
    // The planner must take whatever was read. An input that left the library
    // as it was made (most that do not read) has nothing new for it.
    if (memcmp(g_line_library, g_fresh.data(), g_fresh.size() * sizeof(LineEntry)) != 0)
        robot_plan_lines();
    lines_empty_all();
    return 0;
}
