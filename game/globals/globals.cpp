// The game's globals that the lower modules read, with their start values.
// Start-up replaces most of them from the configuration and the command line.
#include "game/globals/game_globals.h"

#include "riders/riders.h"  // MAX_RIDERS, the slot kinds

// Storage and start values for the settings and race state that the modules share. Everything here
// is initialised from constants or zeroed before any constructor runs, so a test or tool that
// skips the program's start-up still reads defined values: null pointers, zero counts and a hook
// record whose empty slots do nothing.
GameHooks g_game_hooks;

int32_t g_rider_slot_kind[MAX_RIDERS];

LoamWindow *g_window;
LoamAudio *g_audio;
int32_t g_window_width, g_window_height;
int32_t g_mouse_x, g_mouse_y;
int32_t g_menu_key_up, g_menu_key_down, g_menu_key_left, g_menu_key_right, g_menu_key_enter;
int32_t g_menu_key_keypad_enter, g_menu_key_esc, g_menu_key_pause, g_menu_key_click;
int32_t g_menu_key_click_right, g_menu_key_page_up, g_menu_key_page_down;

double g_game_time;
int32_t g_message_lines = 5;
int32_t g_debug_level;

int32_t g_use_shaders = 1;
int32_t g_normal_maps = 1;
int32_t g_render_texture = 2;
int32_t g_texture_detail = 0;
int32_t g_texture_compress = 1;
// 0.125 / 50 gives the 0.0025 that the header quotes as the default.
float g_terrain_detail = 0.125f / 50;  // "ground_detail" 50
int32_t g_ground_texture_detail = 1;   // 10 - "ground_texture_detail" 9
int32_t g_ground_block_resolution = 128;
int32_t g_ground_mipmaps = 1;
int32_t g_have_mmx;
float g_lod_scale = 1.0f;
float g_lod_bias = 0.0f;
int32_t g_reflections = 1;
int32_t g_no_vertex_arrays;
double g_fov = FOV_DEFAULT;
int32_t g_editor_enabled;

const char *g_track_dir;
const char **g_track_dirs;
const char **g_track_names;
int32_t g_track_count;
const char *g_track_name;

dxWorld *g_physics_world;
dxJointGroup *g_contact_group;

int32_t g_tick;
int32_t g_start_tick;
int32_t g_settle_ticks = RACE_SETTLE_TICKS;
int32_t g_laps_to_finish;
// The header leaves the bound open; the size is fixed here, where MAX_RIDERS is known. Only the
// first g_standings_count rows are meaningful.
StandingsEntry g_standings[MAX_RIDERS];
int32_t g_standings_count;
int32_t g_knockout_ticks[16];
int32_t g_viewed_slot;
int32_t g_no_arcade;
int32_t g_net_race_mode;

float g_erode_level;
int32_t g_roost_frequency = 1000;
int32_t g_physics_threads = 1;
int32_t g_learn_lines;
int32_t g_practice;
int32_t g_model_generation;
