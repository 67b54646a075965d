// Shared inside the race code: what it reads of the loaded track's gate
// lists and start slots, behind one small set of functions.
#pragma once
#include <cstdint>

int32_t race_first_lap_gates();   // checkpoints of the first lap
int32_t race_normal_lap_gates();  // checkpoints of every later lap
int32_t race_start_slot_count();
// Start slot j (0..count-1): position (ft) and heading (radians).
void race_start_slot(int32_t j, float *x, float *z, float *heading);
// The gate piece statue of start slot j: 1 with its resting orientation
// source (angle, x, z) and its hit tick, or 0 when the slot has none.
int race_gate_piece(int32_t j, float **orientation, float *angle, float *x, float *z, int32_t *hit_tick);
// 1 while the start gate stands or falls (until ten seconds after the
// drop); every start slot's gate piece turned to its slot's lift.
int race_gate_runs();
void race_gate_pose();
