// The view: the camera settings in effect and the camera the scene is being
// drawn from. The game's settings_apply writes the settings from their
// records (configuration keys in quotes), each starting at its named
// default as its record does; the presentation sets the rest as it draws.
#pragma once
#include <cstdint>

constexpr double FOV_DEFAULT = 110;    // degrees; the "fov" record starts from it too
extern double g_fov;                   // "fov", degrees
constexpr float FIRST_PERSON_HEIGHT_DEFAULT = 0;
constexpr float FIRST_PERSON_ANGLE_DEFAULT = 0;     // degrees
constexpr float THIRD_PERSON_DISTANCE_DEFAULT = 10; // feet
constexpr float THIRD_PERSON_HEIGHT_DEFAULT = 5;    // feet
constexpr int32_t RIGID_CAMERA_DEFAULT = 0;
extern float g_first_person_height;     // "first_person_height" 0..1
extern float g_first_person_angle;      // "first_person_angle" degrees 0..40
extern float g_third_person_distance;   // "third_person_distance" feet
extern float g_third_person_height;     // "third_person_height" feet
extern int32_t g_rigid_camera;          // "rigid_camera"

// Half the width and half the height of the view frustum at distance 1, for
// the current window and field of view; set by the view projection. The 2D
// pages of the widget kit sit at distance 1 with them.
extern float g_view_extent_x, g_view_extent_y;

// Camera position of the view being drawn (feet), written by the scene
// renderer at the start of each scene; model level of detail is measured
// from it.
extern float g_camera_position[3];
// The same camera's orientation, row by row (column 0 is its right axis),
// and its velocity in ft/s: the engine sound hears the bikes from there.
extern float g_camera_matrix[9];
extern float g_camera_velocity[3];
