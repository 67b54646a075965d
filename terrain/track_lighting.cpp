// The loaded track's lighting, at its start values until a track sets it.
#include "terrain/terrain.h"

float g_sun_vector[3] = {0.57735026f, 0.57735026f, 0.57735026f};  // (1, 1, 1) normalised
float g_sun_color[3] = {1, 1, 1};
float g_ambient[3] = {0.5f, 0.5f, 0.5f};
int32_t g_dynamic_lighting = 0;
