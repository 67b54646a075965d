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
// The same camera's orientation, row by row (column 0 is its right axis),
// and its velocity in ft/s: the engine sound hears the bikes from there.
extern float g_camera_matrix[9];
extern float g_camera_velocity[3];

// ================================================================ frame statistics

// Zeroed by the scene renderer at the start of each frame; model drawing adds
// the face and vertex counts of each part it draws. The render statistics
// show the faces as "Model polygons - %d max=%d". (This one counter is the
// "model polygons" statistic too: there is no separate polygon count.)
extern int32_t g_stat_model_faces;
extern int32_t g_stat_model_vertices;

// ================================================================ settings in effect

// Written by the game's settings_apply from the setting records (their
// configuration keys in quotes); read while drawing. Each starts at its
// default, which its record starts from too.
constexpr float GHOST_FADE_DISTANCE_DEFAULT = 10;   // feet
constexpr int32_t HIDE_RIDER_DEFAULT = 0;
constexpr float MODEL_DETAIL_DEFAULT = 50;
constexpr int32_t BILLBOARD_LOOKAHEAD_DEFAULT = 8;
constexpr int32_t LENS_FLARES_DEFAULT = 1;
constexpr float FIRST_PERSON_HEIGHT_DEFAULT = 0;
constexpr float FIRST_PERSON_ANGLE_DEFAULT = 0;     // degrees
constexpr float THIRD_PERSON_DISTANCE_DEFAULT = 10; // feet
constexpr float THIRD_PERSON_HEIGHT_DEFAULT = 5;    // feet
constexpr int32_t RIGID_CAMERA_DEFAULT = 0;
extern float g_ghost_fade_distance;     // "ghost_fade_distance", feet 0..40
extern int32_t g_hide_rider;            // "hide_rider": 1 leaves out the first-person rider's body
extern float g_model_detail;            // "model_detail" 0..100: at 10 or below far objects are culled
extern int32_t g_billboard_lookahead;   // "billboard_optimize_lookahead"
extern int32_t g_lens_flares;           // "lens_flare"
extern float g_first_person_height;     // "first_person_height" 0..1
extern float g_first_person_angle;      // "first_person_angle" degrees 0..40
extern float g_third_person_distance;   // "third_person_distance" feet
extern float g_third_person_height;     // "third_person_height" feet
extern int32_t g_rigid_camera;          // "rigid_camera"
