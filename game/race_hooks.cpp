// The share of the calls that go up which a race needs without the program
// (tests, benchmarks, the fuzz targets): the standings after each checkpoint
// and what the track loader asks of the rider code.
#include "game/race.h"

#include "riders/shapes.h"
#include "state/hooks.h"

void game_hooks_install()
{
    g_game_hooks.results_update = results_update;
    riders_install_track_hooks();
}
