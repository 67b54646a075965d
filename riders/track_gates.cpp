// Storage of the timing gates until the track folder loader provides it
// (see riders/track_gates_local.h).
#include "riders/track_gates_local.h"

TimingGate *g_timing_gates;
int32_t g_timing_gate_count;
int32_t *g_lap_gates;
int32_t g_first_lap_gate_count, g_normal_lap_gate_count;
int32_t g_first_lap_switch_count, g_normal_lap_switch_count;
