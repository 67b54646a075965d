// Placeholders until the track folder code is in.
#include "terrain/terrain.h"

// Answers the track, sprite, statue, object grid and particle calls without loading, storing or
// saving anything, mostly by returning 0.
int32_t trackobj_billboard_add(float, float, float, float, float, const char *) { return 0; }
int32_t trackobj_statue_add(float, float, float, float, const char *, const char *, const char *) { return 0; }
void trackobj_statue_reseat(Statue *) {}
void trackobj_orient(float orientation[9], float, float, float)
{
    // Indices 0, 4 and 8 are the diagonal, so this is the identity: an unturned object, whatever
    // the position and angle.
    for (int i = 0; i < 9; i++)
        orientation[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}
uint32_t trackobj_load_texture_variant(const char *, const char *, const char *) { return 0; }
int32_t trackobj_grid_cell(float) { return 0; }
void trackobj_grid_insert(int32_t) {}
void trackobj_grid_rebuild() {}
// Hands out the shared list's address, so callers get a real array to walk rather than null.
const GrowArray *trackobj_grid_candidates(float, float, float) { return &g_object_query_a; }
int particles_spawn(const float[3], const float[3], const RoostParams *) { return 0; }
void particles_step() {}
void particles_reset() {}
int track_load() { return 0; }
void track_free() {}
void track_lighting_load(const char *) {}
void track_cameras_load(const char *) {}
void track_timing_gates_load(const char *) {}
void track_digest_statue_shapes(Rmd160Context *) {}
int track_timing_gates_save() { return 0; }
int trackobj_billboards_save() { return 0; }
int trackobj_statues_save() { return 0; }
// Returns the caller's own pointer, valid only as long as that string.
const char *track_display_name(const char *folder) { return folder; }
