// Presentation: the view projection, the 3D scene with bikes, riders and
// objects, sky, shadows and lens flare, the cameras, screenshots, the HUD,
// race overlays, menu screens and the engine sound.
//
// For now this holds what the lower modules (graphics, terrain, riders) read
// or call of the presentation: the view and frame statistics globals and the
// loading-screen calls of the track loader. The code behind those calls
// comes with the presentation itself.
#pragma once
#include <cstdint>

// ================================================================ view

// Half the width and half the height of the view frustum at distance 1, for
// the current window and field of view; set by view_set_projection. The 2D
// pages of the widget kit sit at distance 1 with them.
extern float g_view_extent_x, g_view_extent_y;

// Sets the GL viewport and projection for a window of width x height pixels
// and a field of view in degrees, and g_view_extent_x / g_view_extent_y.
void view_set_projection(float width, float height, float fov_degrees);
// Draws the loading screen with a progress text ("Loading track...") and
// logs the text; called between loam_frame_begin and loam_frame_end.
void view_draw_progress(const char *text);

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
