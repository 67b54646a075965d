// Flag marshals: the start and lap flaggers and the trackside ones.
#pragma once
#include "files/files.h"  // GrowArray, held by value

#include <cstdint>

// ================================================================ flag marshals

struct StartFlagger {
    int32_t billboard;    // g_billboards index, -1 when the track has none
    uint32_t images[5];   // texture names
    float from[3];        // x, y offset above the ground, z
    float to[3];
    float duration;       // seconds (1)
};
struct LapFlagger {
    int32_t billboard;    // -1 when none
    uint32_t images[4];
};
struct Flagger {
    int32_t billboard;
    uint32_t texture_a, texture_b;  // its two flag images
    int32_t gates[4];               // timing gates it watches, -1 for none
};
extern StartFlagger g_start_flagger;
extern LapFlagger g_lap_flagger;
extern GrowArray g_flaggers;  // of Flagger
