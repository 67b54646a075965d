// Level of detail and drawing: the LOD tile windows, the LOD error pass,
// the terrain draw and the ground texture update that goes before it.
#pragma once
#include <cstdint>

struct Terrain;

// ================================================================ level of detail and drawing

// First column (from lod_centre_x) or row (from lod_centre_z) of the 4 x 4
// window of LOD tile slots of level l (0..5), in slots of 2^(l+1) spacings.
int32_t terrain_lod_window_start(const Terrain *t, int32_t centre, int32_t l);
// Advances the LOD error pass by about budget units; 1 when the error table
// is current for change_serial.
int terrain_lod_error_step(Terrain *t, int32_t budget);

// Drawing the terrain each frame: the caller sets camera_pos and view_dir
// (a zero direction culls nothing), runs ground_update, then terrain_draw,
// with the same camera. Both need the frame's GL context only for what they
// hand to the card; headless (the null device) they make every choice and
// compose every texture just the same and draw nothing.

// Draws the height field as a quadtree of triangle fans whose density
// follows the camera; advances frame_stamp.
void terrain_draw(Terrain *t);
// Brings the ground textures up to date: every forced block, then at most
// one more (a LOD tile slot with nothing drawn yet, else the oldest change).
void ground_update(Terrain *t);
