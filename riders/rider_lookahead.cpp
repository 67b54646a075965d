// Where auto align turns a fallen rider's bike to: for a robot the sample
// of the line it follows that it is heading for, else the next timing gate
// of the lap sequence.
//
// A rider who is not a robot would look along the best learned line of his
// section first; the line library is not part of this build yet, so he
// aims at the next gate, as on a track without learned lines.
#include "riders/dynamics_local.h"

#include "terrain/terrain.h"

namespace {

// The lap-sequence entry of checkpoint c, folded into the normal lap after
// the first, without the switch-point mark; -1 when there is none.
int32_t lap_gate(int32_t c)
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

}  // namespace

int rider_lookahead_point(const Rider *r, float out[3], int32_t depth)
{
    (void)depth;  // the learned-line search goes one section ahead at most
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
