// Every call the lower modules and the race make up into the program, in one
// record.
#include "game/main/main_local.h"

#include "editor/editor.h"
#include "game/race.h"
#include "riders/robots.h"
#include "riders/shapes.h"
#include "state/hooks.h"

void main_hooks_install()
{
    g_game_hooks = GameHooks{
        .results_update = results_update,
        .progress = main_draw_progress,
        .editor_load = editor_load,
        .editor_free = editor_free,
        .engine_sound_create = main_sound_create,
        .engine_sound_free = main_sound_free,
        .rider_info_held = main_menu_rider_info_held,
        .shape_create = shape_create,
        .shape_free = shape_free,
        .shape_name = shape_name,
        .shape_radius = shape_radius,
        .lines_create = lines_library_create,
        .lines_free = lines_library_free,
    };
}
