// The oval test track (see oval_track.h). Travel runs along -z on the
// straight at x = cx - 60, round the far half circle to the straight at
// x = cx + 60 along +z, and back: clockwise seen from above.
#include "tools/common/oval_track.h"

#include "riders/lines_local.h"
#include "riders/robots.h"
#include "terrain/track_gates.h"

#include <cstdlib>

static float g_cx, g_cz;

// The point and direction of travel at arc length s along the lap; s = 0
// is the middle of the start straight.
static void oval_at(float s, float p[2], float d[2])
{
    const float R = 60, H = 100, arc = PI_F * R;
    s = std::fmod(s, OVAL_LAP_FT);
    if (s < 0)
        s += OVAL_LAP_FT;
    if (s < H) {  // first half of the start straight, along -z
        p[0] = g_cx - R, p[1] = g_cz - s, d[0] = 0, d[1] = -1;
    } else if (s < H + arc) {  // far half circle round (cx, cz - H)
        float a = (s - H) / R;
        p[0] = g_cx - R * std::cos(a), p[1] = g_cz - H - R * std::sin(a);
        d[0] = std::sin(a), d[1] = -std::cos(a);
    } else if (s < 3 * H + arc) {  // back straight along +z
        p[0] = g_cx + R, p[1] = g_cz - H + (s - H - arc), d[0] = 0, d[1] = 1;
    } else if (s < 3 * H + 2 * arc) {  // near half circle round (cx, cz + H)
        float a = (s - 3 * H - arc) / R;
        p[0] = g_cx + R * std::cos(a), p[1] = g_cz + H + R * std::sin(a);
        d[0] = -std::sin(a), d[1] = std::cos(a);
    } else {  // back onto the start straight
        p[0] = g_cx - R, p[1] = g_cz + H - (s - 3 * H - 2 * arc), d[0] = 0, d[1] = -1;
    }
}

void oval_make(float cx, float cz)
{
    oval_free();
    g_cx = cx, g_cz = cz;
    g_timing_gates = static_cast<TimingGate *>(calloc(OVAL_GATES, sizeof(TimingGate)));
    g_lap_gates = static_cast<int32_t *>(calloc(2 * OVAL_GATES, sizeof(int32_t)));
    for (int32_t k = 0; k < OVAL_GATES; k++) {
        float p[2], d[2];
        oval_at(20 + k * OVAL_LAP_FT / OVAL_GATES, p, d);
        g_timing_gates[k] = {p[0], 0, p[1], d[0], 0, d[1], 15, 0};
        int32_t v = k % 2 == 0 ? k : k + AI_SWITCH_OFF;
        g_lap_gates[k] = g_lap_gates[OVAL_GATES + k] = v;
    }
    g_timing_gate_count = OVAL_GATES;
    g_first_lap_gate_count = g_normal_lap_gate_count = OVAL_GATES;
    g_first_lap_switch_count = g_normal_lap_switch_count = OVAL_GATES / 2;
    lines_library_create();
}

void oval_free()
{
    lines_library_free();
    free(g_timing_gates);
    free(g_lap_gates);
    g_timing_gates = nullptr;
    g_lap_gates = nullptr;
    g_timing_gate_count = g_first_lap_gate_count = g_normal_lap_gate_count = 0;
    g_first_lap_switch_count = g_normal_lap_switch_count = 0;
}

OvalStart oval_start(int32_t i)
{
    int32_t row = i / 4, col = i % 4;
    return {g_cx - 60 + (float(col) - 1.5f) * 4, g_cz + 10 + float(row) * 10, 0};
}
