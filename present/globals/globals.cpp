// The presentation globals that the lower modules read or raise, with their
// start values. The presentation sets them as it draws.
#include "present/globals/present_globals.h"

float g_view_extent_x, g_view_extent_y;
float g_camera_position[3];
int32_t g_stat_model_faces;
int32_t g_stat_model_vertices;
float g_camera_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
float g_camera_velocity[3];

float g_ghost_fade_distance = 10;
int32_t g_hide_rider;
float g_model_detail = 50;
int32_t g_billboard_lookahead = 8;
int32_t g_lens_flares = 1;
float g_first_person_height;
float g_first_person_angle;
float g_third_person_distance = 10;
float g_third_person_height = 5;
int32_t g_rigid_camera;
