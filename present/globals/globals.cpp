// The presentation globals that the lower modules read or raise, with their
// start values. The presentation sets them as it draws.
#include "present/globals/present_globals.h"

float g_view_extent_x, g_view_extent_y;
float g_camera_position[3];
int32_t g_stat_model_faces;
int32_t g_stat_model_vertices;
