// The race tests' way to the next track: the last event's riders and track
// freed and the Track choice moved, so that the next reset loads it.
#pragma once
#include "game/race.h"

// 1 with the choice on the listed track called name, 0 when the list has none.
inline int race_test_choose_track(const char *name)
{
    race_free_riders();
    race_free_track();
    g_track_choice_index = track_list_find(name);
    return g_track_choice_index >= 0;
}
