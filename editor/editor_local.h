// Shared inside the editor: the terrain's sizes, the view's feet per pixel
// and the fixed status texts.
#pragma once
#include "editor/editor.h"

#include "terrain/terrain.h"

#include <cstddef>

inline size_t editor_vertex_count(const Terrain *t) { return size_t(t->n) * size_t(t->n); }
inline int editor_has_normal_layer(const Terrain *t) { return t->normal_layer && t->normal_bytes; }

// Feet per window pixel of the map view: side / (2^Zoom x window height);
// 0 while the window height is not known.
float editor_feet_per_pixel();
// The map point under the mouse.
void editor_mouse_map(float out[2]);
// The tools whose strokes leave an anchor behind.
int editor_is_anchor_tool(int32_t tool);
int editor_is_brush_tool(int32_t tool);  // Raise, Lower, Smooth, Smudge, Snap
// The selected gradient, or null.
Gradient *editor_selected_gradient();
