// Where auto align turns a fallen rider's bike to. A rider who is not a
// robot looks four samples ahead of where he is along the fastest learned
// line of his section (into the next section's near its end); a robot at
// the sample of the line it follows that it is heading for. Without such
// a line: the next timing gate of the lap sequence.
#include "riders/dynamics_local.h"
#include "riders/rider_dynamics.h"

#include "riders/robots.h"
#include "terrain/track_gates.h"

#include <algorithm>

// The lap-sequence entry of checkpoint c, folded into the normal lap after
// the first, without the switch-point mark; -1 when there is none.
static int32_t lap_gate(int32_t c)
{
    const int32_t f = g_first_lap_gate_count, n = g_normal_lap_gate_count;
    if (!g_lap_gates || c < 0 || f + n <= 0)
        return -1;
    if (c >= f)
        c = n > 0 ? f + (c - f) % n : f - 1;  // no normal lap: the last first-lap gate
    int32_t g = g_lap_gates[c];
    if (g > 99999)
        g -= AI_SWITCH_OFF;
    return g >= 0 && g < g_timing_gate_count ? g : -1;
}

// The fastest recorded line of an unfolded section (the first of equal
// times); null without a library.
static const LineEntry *best_line(int32_t section)
{
    const LineEntry *e = lines_section(lines_fold_section(section));
    if (!e)
        return nullptr;
    const LineEntry *best = &e[0];
    for (int32_t i = 1; i < LINE_CANDIDATES; i++)
        if (e[i].count > 0 && (best->count < 1 || e[i].record_ticks < best->record_ticks))
            best = &e[i];
    return best;
}

static void put(float out[3], const LineSample &s) { out[0] = s.x, out[1] = s.y, out[2] = s.z; }

// Along the best line of the rider's section (depth sections ahead): 1
// with the point, 0 to fall back on the gate.
static int along_learned_line(const Rider *r, float out[3], int32_t depth)
{
    const int32_t section = lines_section_of_checkpoint(r->checkpoints_passed) + depth;
    const LineEntry *best = best_line(section);
    if (!best || best->count < 2 || !best->samples || depth > 1)
        return 0;
    const Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
    int32_t k = 0;
    float nearest = 0;
    for (int32_t i = 0; i < best->count; i++) {
        const LineSample &s = best->samples[i];
        const float d2 = sq(s.x - p.x) + sq(s.y - p.y) + sq(s.z - p.z);
        if (i == 0 || d2 < nearest)
            k = i, nearest = d2;
    }
    if (k == best->count - 1)
        return rider_lookahead_point(r, out, depth + 1);
    put(out, best->samples[k]);
    const int32_t j = k + 4;
    if (j < best->count) {
        put(out, best->samples[j]);
    } else {
        const LineEntry *next = best_line(section + 1);
        if (next && next->count > 0 && next->samples)
            put(out, next->samples[std::min(j - best->count, next->count - 1)]);
    }
    return 1;
}

int rider_lookahead_point(const Rider *r, float out[3], int32_t depth)
{
    if (r->personality == 0 && along_learned_line(r, out, depth))
        return 1;
    if (r->personality != 0) {
        const GrowArray &line = r->followed_line;
        if (line.data && line.count > 0 && r->follow_index < line.count) {
            const int32_t i = r->follow_index < 0 ? 0 : r->follow_index;
            const LineSample &s = static_cast<const LineSample *>(line.data)[i];
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            return 1;
        }
    }
    const int32_t g = lap_gate(r->checkpoints_passed);
    if (g < 0)
        return 0;
    const TimingGate &gate = g_timing_gates[g];
    out[0] = gate.x, out[1] = gate.y, out[2] = gate.z;
    return 1;
}
