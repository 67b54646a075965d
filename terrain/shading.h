// Normals, shading and deformation of the ground: vertex normals, the
// shading and its upload, height edits and dents, and the background work
// that follows them.
#pragma once
#include <cstddef>
#include <cstdint>

struct Terrain;

// ================================================================ normals, shading, deformation

// Unit normal of vertex (x, z) from its eight neighbours (indices outside
// the grid take the edge heights).
void terrain_vertex_normal(const Terrain *t, int32_t x, int32_t z, float normal[3]);
// Recomputes shading (and normal_bytes) over vertex columns x0..x1 and rows
// z0..z1 (bounds included, clamped to the grid), then flags what is drawn
// from them as out of date.
void terrain_update_shading(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
// Flags the ground textures (mode 1) or shading chunks (modes 2, 3) drawn
// from the vertex rectangle as out of date.
void ground_invalidate_rect(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
// Re-uploads up to count dirty shading chunks (0: all of them).
void terrain_shading_upload_step(Terrain *t, int32_t count);
// Ground edits: every change of heights after loading goes through these
// two, so the edit lock, the modified flag, the height range and the change
// serial keep one rule.
// Sets vertex index (row * n + col) to h, widening the height range and
// marking the ground modified; 0 and nothing changes while the ground is
// edit-locked or for a non-finite h.
int terrain_set_height(Terrain *t, size_t index, float h);
// What terrain_heights_changed redoes besides moving the change serial on
// (the LOD errors follow it): the shading now, the shading at the next
// terrain_shading_flush, or only what is drawn (the shading came with the
// heights, as in an undo).
enum TerrainRedo : int32_t { TERRAIN_REDO_SHADING, TERRAIN_REDO_SHADING_LATER, TERRAIN_REDO_DRAWN };
// After heights changed over vertex columns x0..x1 and rows z0..z1 (cut to
// the grid), locked or not.
void terrain_heights_changed(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1, TerrainRedo redo);
// Raises (amount > 0, feet) or lowers the ground around world (x, z) within
// radius feet, with a smooth falloff. Non-finite arguments do nothing. The
// heights change at once; the shading over them waits for the next
// terrain_shading_flush, so dents that overlap (a wheel's ruts, tick after
// tick) relight each vertex once.
void terrain_deform(Terrain *t, float x, float z, float radius, float amount);
// Recomputes the shading the deformations since the last flush left out of
// date, each vertex once, and flags what is drawn from it. The drawing, the
// chunk upload and the save call it before they read the shading.
void terrain_shading_flush(Terrain *t);
// Per-frame background work: a slice of the LOD error pass, one chunk upload.
void terrain_background_step(Terrain *t);
// Finishes the LOD error pass and lets every LOD tile be re-centred.
void terrain_background_finish(Terrain *t);
