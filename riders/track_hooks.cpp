// What the track loader, below this module, calls of it.
#include "riders/riders.h"
#include "terrain/terrain.h"

void riders_install_track_hooks()
{
    g_track_hooks.shape_create = shape_create;
    g_track_hooks.shape_free = shape_free;
    g_track_hooks.shape_name = shape_name;
    g_track_hooks.shape_radius = shape_radius;
    // lines_create / lines_free: set here to the robot line library's
    // create and free once it is in this build.
}
