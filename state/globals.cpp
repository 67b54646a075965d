// The shared state's start values. Start-up replaces most of them from the
// configuration and the command line.
#include "state/graphics.h"
#include "state/physics.h"
#include "state/program.h"
#include "state/race.h"
#include "state/track.h"
#include "state/window.h"

// Objects here without an initialiser have static storage, so they start as zero or null; only a
// nonzero start value has to be written out.
LoamWindow *g_window;
LoamAudio *g_audio;
int32_t g_window_width, g_window_height;
int32_t g_mouse_x, g_mouse_y;
double g_game_time;

int32_t g_debug_level;
int32_t g_editor_enabled;
int32_t g_learn_lines;
int32_t g_practice;
int32_t g_message_lines = 5;

int32_t g_use_shaders = 1;
int32_t g_normal_maps = 1;
int32_t g_render_texture = 2;
int32_t g_texture_detail = 0;
int32_t g_texture_compress = 1;
// Equals 0.0025. Height deviations are divided by it, so halving it to 0.00125 doubles each
// quotient.
float g_terrain_detail = 0.125f / 50;  // "ground_detail" 50
int32_t g_ground_texture_detail = 1;   // 10 - "ground_texture_detail" 9
int32_t g_ground_block_resolution = 128;
int32_t g_ground_mipmaps = 1;
int32_t g_have_mmx;
// With scale 1 and bias 0, level-of-detail distances pass through unchanged; a scale of 2
// multiplies squared distances by 4.
float g_lod_scale = 1.0f;
float g_lod_bias = 0.0f;
int32_t g_reflections = 1;
int32_t g_no_vertex_arrays;

const char *g_track_dir;
const char **g_track_dirs;
const char **g_track_names;
int32_t g_track_count;
const char *g_track_name;

// Null at start; rider_wheel_contact passes both pointers on for each contact it does not defer.
dxWorld *g_physics_world;
dxJointGroup *g_contact_group;
int32_t g_physics_threads = 1;
float g_erode_level;
int32_t g_roost_frequency = 1000;

int32_t g_tick;
int32_t g_start_tick;
int32_t g_settle_ticks = RACE_SETTLE_TICKS;
int32_t g_laps_to_finish;
int32_t g_model_generation;
StandingsEntry g_standings[MAX_RIDERS];
int32_t g_standings_count;
// Sized separately from g_standings, so valid indices are 0 to 15 whatever MAX_RIDERS is.
int32_t g_knockout_ticks[16];
int32_t g_viewed_slot;
int32_t g_no_arcade;
int32_t g_net_race_mode;
