// The decal index: the grid of decals touching each cell and its queries.
#pragma once
#include <cstdint>

struct GrowArray;
struct Terrain;

// ================================================================ decal index

// The 8 x 8 grid over the terrain that lists, per cell, the decals touching
// it (ascending indices). Without a "decals" file nothing is indexed.
void ground_decal_index_add(Terrain *t, int32_t i);
void ground_decal_index_remove(Terrain *t, int32_t i);   // before moving, turning or resizing decal i
void ground_decal_index_shift(Terrain *t, int32_t first, int32_t delta);  // after a list insert (+1) or delete (-1)
// Decal indices of every cell the world rectangle touches, ascending and
// unique; read-only, valid until the next query or index change. Null when
// the track has no decals.
const GrowArray *ground_decal_query(Terrain *t, float x0, float z0, float x1, float z1);
void ground_invalidate_decal(Terrain *t, int32_t i);
