// What the presentation shares with the modules below it (graphics,
// terrain, riders): the view and frame statistics globals, with their start
// values in globals.cpp. The presentation sets them as it draws.
#pragma once
#include <cstdint>

// ================================================================ view

// Half the width and half the height of the view frustum at distance 1, for
// the current window and field of view; set by the view projection (the
// view_set_projection hook). The 2D pages of the widget kit sit at distance
// 1 with them.
extern float g_view_extent_x, g_view_extent_y;

// ================================================================ scene

// Camera position of the view being drawn (feet), written by the scene
// renderer at the start of each scene; model level of detail is measured
// from it.
extern float g_camera_position[3];

// ================================================================ frame statistics

// Zeroed by the scene renderer at the start of each frame; model drawing adds
// the face and vertex counts of each part it draws. The render statistics
// show the faces as "Model polygons - %d max=%d". (This one counter is the
// "model polygons" statistic too: there is no separate polygon count.)
extern int32_t g_stat_model_faces;
extern int32_t g_stat_model_vertices;
