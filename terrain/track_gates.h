// Timing gates, lap sequences and start slots of the loaded track.
#pragma once
#include <cstdint>

// ================================================================ timing gates and start slots

constexpr int32_t MAX_TIMING_GATES = 256;
constexpr int32_t MAX_LAP_GATES = 256;      // entries of each lap sequence, at most
constexpr int32_t MAX_START_SLOTS = 160;
constexpr int32_t AI_SWITCH_OFF = 100000;   // added to a lap entry that is not a robot switch point

// A checkpoint across the track. A rider at (px, pz) is at or past it when
// (px - x)^2 + (pz - z)^2 <= radius^2 and (px - x) dir_x + (pz - z) dir_z >= 0.
struct TimingGate {
    float x, y, z;
    float dir_x, dir_y, dir_z;  // the direction riders pass it in
    float radius;               // feet
    int32_t flag;               // set by the flagger update: a downed rider's next gate
};

extern TimingGate *g_timing_gates;   // g_timing_gate_count gates in file order; null when none
extern int32_t g_timing_gate_count;  // 0..MAX_TIMING_GATES
// The first-lap sequence followed by the normal-lap sequence: gate indices
// (each below g_timing_gate_count), + AI_SWITCH_OFF where the gate is not a
// robot switch point. Null when the track has no gates.
extern int32_t *g_lap_gates;
extern int32_t g_first_lap_gate_count, g_normal_lap_gate_count;    // 0..MAX_LAP_GATES each
extern int32_t g_first_lap_switch_count, g_normal_lap_switch_count;  // entries <= 99999 of each
extern float g_start_positions[MAX_START_SLOTS][3];  // x, y, z as written in the file
extern float g_start_angles[MAX_START_SLOTS];        // headings, radians in [-pi, pi]
extern int32_t g_start_statues[MAX_START_SLOTS];     // g_statues index of each slot's gate piece
extern int32_t g_start_slot_count;                   // 0..MAX_START_SLOTS
