// What the track loader, below this module, calls of it.
#include "riders/shapes.h"
#include "riders/robots.h"
#include "state/hooks.h"

void riders_install_track_hooks()
{
    g_game_hooks.shape_create = shape_create;
    g_game_hooks.shape_free = shape_free;
    g_game_hooks.shape_name = shape_name;
    g_game_hooks.shape_radius = shape_radius;
    g_game_hooks.lines_create = lines_library_create;
    g_game_hooks.lines_free = lines_library_free;
}
