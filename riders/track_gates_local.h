// The timing gates and lap sequences the robot and line code read. They
// belong to the track folder loader; until it is in this build they are
// defined here (riders/track_gates.cpp), with the same names and meaning,
// so the line code and its tests can run on gates a test or tool sets up.
#pragma once
#include <cstdint>

constexpr int32_t MAX_TIMING_GATES = 256;
constexpr int32_t AI_SWITCH_OFF = 100000;  // added to a lap entry that is not a robot switch point

// One checkpoint across the track. A rider at (px, pz) is at or past it
// when (px - x)^2 + (pz - z)^2 <= radius^2 and (px - x) dir_x + (pz - z)
// dir_z >= 0.
struct TimingGate {
    float x, y, z;
    float dir_x, dir_y, dir_z;
    float radius;
    int32_t flag;
};

extern TimingGate *g_timing_gates;
extern int32_t g_timing_gate_count;
// The first-lap sequence followed by the normal-lap sequence: gate indices,
// + AI_SWITCH_OFF where the gate is not a switch point.
extern int32_t *g_lap_gates;
extern int32_t g_first_lap_gate_count, g_normal_lap_gate_count;
extern int32_t g_first_lap_switch_count, g_normal_lap_switch_count;
