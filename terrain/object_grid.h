// The object grid: which statues reach into each cell, for the collision
// queries.
#pragma once
#include "files/files.h"  // GrowArray, held by value

#include <cstdint>

// ================================================================ object grid

// 8 x 8 cells over the middle three quarters of the terrain, each listing
// (ascending) the statues whose shape reaches into it; cells outside the
// band take everything beyond it. Cell (cx, cz) is number cz * 8 + cx.
constexpr int32_t OBJECT_GRID_SIDE = 8;
extern GrowArray g_object_grid[OBJECT_GRID_SIDE * OBJECT_GRID_SIDE];  // of int32
extern GrowArray g_object_query_a, g_object_query_b;  // scratch of trackobj_grid_candidates

// The grid column (from x) or row (from z) of a coordinate, 0..7 (NaN gives 0).
int32_t trackobj_grid_cell(float p);
void trackobj_grid_insert(int32_t statue);  // a statue without a shape is not registered
void trackobj_grid_rebuild();               // empties every cell and registers every statue
// The statues listed in the cells of the square radius feet around (x, z):
// ascending, each once. Read-only; valid until the next call or grid change.
const GrowArray *trackobj_grid_candidates(float x, float z, float radius);
