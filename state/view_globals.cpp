// The view's and the drawing's shared values with their start values: the
// settings start at their named defaults, the presentation sets the rest as
// it draws.
#include "state/camera.h"
#include "state/graphics.h"

float g_ghost_fade_distance = GHOST_FADE_DISTANCE_DEFAULT;
int32_t g_hide_rider = HIDE_RIDER_DEFAULT;
float g_model_detail = MODEL_DETAIL_DEFAULT;
int32_t g_billboard_lookahead = BILLBOARD_LOOKAHEAD_DEFAULT;
int32_t g_lens_flares = LENS_FLARES_DEFAULT;
int32_t g_stat_model_faces;
int32_t g_stat_model_vertices;

double g_fov = FOV_DEFAULT;
float g_first_person_height = FIRST_PERSON_HEIGHT_DEFAULT;
float g_first_person_angle = FIRST_PERSON_ANGLE_DEFAULT;
float g_third_person_distance = THIRD_PERSON_DISTANCE_DEFAULT;
float g_third_person_height = THIRD_PERSON_HEIGHT_DEFAULT;
int32_t g_rigid_camera = RIGID_CAMERA_DEFAULT;
float g_view_extent_x, g_view_extent_y;
float g_camera_position[3];
float g_camera_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
float g_camera_velocity[3];
