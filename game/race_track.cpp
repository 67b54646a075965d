// What the race reads of the loaded track: the terrain, and the timing
// gates and start slots of the track folder.
#include "game/race_local.h"

#include "game/race.h"
#include "files/files.h"
#include "riders/riders.h"
#include "state/track.h"
#include "terrain/terrain.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <cstdlib>
#include <cstring>

static char *g_loaded_folder;  // owned copy of the folder loaded, null = none

int32_t race_first_lap_gates() { return g_first_lap_gate_count; }
int32_t race_normal_lap_gates() { return g_normal_lap_gate_count; }

int32_t race_start_slot_count()
{
    return g_start_slot_count < 0 ? 0 : g_start_slot_count > MAX_START_SLOTS ? MAX_START_SLOTS : g_start_slot_count;
}

void race_start_slot(int32_t j, float *x, float *z, float *heading)
{
    *x = g_start_positions[j][0];
    *z = g_start_positions[j][2];
    *heading = g_start_angles[j];
}

int race_gate_piece(int32_t j, float **orientation, float *angle, float *x, float *z, int32_t *hit_tick)
{
    Statue *s = static_cast<Statue *>(grow_array_at(&g_statues, g_start_statues[j]));
    if (!s)
        return 0;  // no piece, or an index outside the statue list
    *orientation = s->orientation;
    *angle = s->angle;
    *x = s->x;
    *z = s->z;
    *hit_tick = s->last_contact_tick;
    return 1;
}

// The loader's own reason, with the track it refused, where the player
// reads it (the message lines) and in the log.
static void report_refused_track(const char *folder)
{
    const char *why = terrain_load_failure();
    msg_printf("Can't load track '%.200s': %s\n", folder, why[0] ? why : "its files can't be read");
}

int race_load_track(const char *folder)
{
    race_free_track();
    g_loaded_folder = strdup(folder);
    g_track_dir = g_loaded_folder;
    if (!track_load()) {
        report_refused_track(folder);
        free(g_loaded_folder);
        g_loaded_folder = nullptr;
        g_track_dir = nullptr;
        return 0;
    }
    return 1;
}

int race_track_check(const char *folder)
{
    if (race_track_loaded() && strcmp(g_loaded_folder, folder) == 0)
        return 1;  // the reset keeps it
    if (track_check(folder))
        return 1;
    report_refused_track(folder);
    return 0;
}

void race_free_track()
{
    if (g_loaded_folder)
        track_free();
    free(g_loaded_folder);
    g_loaded_folder = nullptr;
    g_track_dir = nullptr;
    g_track_name = nullptr;
}

int race_track_loaded() { return g_loaded_folder != nullptr; }
