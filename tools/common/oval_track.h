// A small test track for the robot code: an oval of two 200 ft straights
// joined by two half circles of 60 ft radius (777 ft a lap) on the flat
// ground of g_terrain, with eight timing gates around it, every second one
// a robot switch point, and start points in rows across the start
// straight. For tests and benchmarks.
#pragma once
#include <cstdint>

struct OvalStart {
    float x, z, heading;
};

constexpr int32_t OVAL_GATES = 8;
constexpr float OVAL_LAP_FT = 2 * 200 + 2 * 3.14159265f * 60;

// The gates and lap sequences of the oval in the gate globals (the library
// made for them); centre (cx, cz). oval_free releases them.
void oval_make(float cx, float cz);
void oval_free();
// Start point i (rows of four, 4 ft apart, rows 10 ft apart, behind the
// first gate).
OvalStart oval_start(int32_t i);
