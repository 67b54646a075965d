// The loaded track's state outside the ground: lighting, cameras, gates and
// start slots, flag marshals, sprites, statues, the object grid and the
// particle pool, at their values before any track is loaded.
#include "terrain/track_lighting.h"
#include "terrain/flaggers.h"
#include "terrain/object_grid.h"
#include "terrain/particles.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

// Defines the storage that track_load fills for one track at a time. The arrays have no
// initialiser and so start as zero bytes, and a zero element size is what track_arrays_init takes
// to mean not yet set up. Entries refer to each other by index: particles and flaggers keep
// positions in g_billboards, grid cells keep positions in g_statues.
float g_sun_vector[3] = {0.57735026f, 0.57735026f, 0.57735026f};  // (1, 1, 1) normalised
float g_sun_color[3] = {1, 1, 1};
float g_ambient[3] = {0.5f, 0.5f, 0.5f};
float g_global_ambient[3] = {0.2f, 0.2f, 0.2f};
float g_near_plane = 0.25f;
float g_far_plane = 5000;
int32_t g_dynamic_lighting = 0;
float g_fog_color[4] = {1, 1, 1, 1};
float g_fog_density = 0;
uint32_t g_sky_textures[SKY_SLOTS];
GrowArray g_flares;

GrowArray g_cameras;
// The macro gives 16 entries and is used 16 times, so all 256 start at -1; a shorter list would
// leave zeros at the end.
int32_t g_gate_cameras[256] = {
#define RV_M1_16 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1
    RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16,
    RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16, RV_M1_16,
#undef RV_M1_16
};

TimingGate *g_timing_gates;
int32_t g_timing_gate_count;
int32_t *g_lap_gates;
int32_t g_first_lap_gate_count, g_normal_lap_gate_count;
int32_t g_first_lap_switch_count, g_normal_lap_switch_count;
float g_start_positions[MAX_START_SLOTS][3];
float g_start_angles[MAX_START_SLOTS];
int32_t g_start_statues[MAX_START_SLOTS];
int32_t g_start_slot_count;

StartFlagger g_start_flagger = {-1, {}, {}, {}, 1};
LapFlagger g_lap_flagger = {-1, {}};
GrowArray g_flaggers;

GrowArray g_billboards;
GrowArray g_billboard_draw_list;
GrowArray g_statues;
int32_t g_file_billboards_start, g_file_statues_start;
uint32_t g_map_texture;
uint8_t g_track_digest[20];

GrowArray g_object_grid[OBJECT_GRID_SIDE * OBJECT_GRID_SIDE];
// Two scratch lists for trackobj_grid_candidates, which merges from one into the other by turns
// and may return either.
GrowArray g_object_query_a, g_object_query_b;

Particle g_particle_pool[MAX_PARTICLES];
Particle *g_free_particles;
Particle *g_particles;
