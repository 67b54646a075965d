// The game: start-up, the main loop with its fixed ticks, races and their
// rules, race reset, demos, results and series, configuration, console and
// the network client.
//
// For now this holds what the lower modules (platform, files, graphics,
// terrain, riders) read or call of the game: the shared constants, the
// settings and race state they depend on, with their start values, and the
// few game calls they make. The code behind those calls comes with the game
// loop itself.
#pragma once
#include <cstdint>

struct LoamWindow;
struct LoamAudio;
struct Rider;
struct dxWorld;       // the physics library's world (dWorldID)
struct dxJointGroup;  // the physics library's joint group (dJointGroupID)

// ================================================================ time and rider slots

constexpr double TICK_DT = 1.0 / 128;  // seconds per simulation tick

constexpr int32_t MAX_RIDERS = 160;          // rider slots 0..159
constexpr int32_t SLOT_NONE = MAX_RIDERS;    // a slot number meaning "no slot"

// What drives the rider of a slot.
enum SlotKind : int32_t {
    SLOT_LOCAL = 0,   // this player
    SLOT_REMOTE = 1,  // the network or a demo
    SLOT_ROBOT = 2,
};
extern int32_t g_rider_slot_kind[MAX_RIDERS];  // a SlotKind per slot

// ================================================================ window, audio, input

extern LoamWindow *g_window;   // null while no window is open
extern LoamAudio *g_audio;     // null while no audio is open
extern int32_t g_window_width, g_window_height;  // client size in pixels, updated each frame
extern int32_t g_mouse_x, g_mouse_y;             // window pixels, y down from the top, once per frame

// Menu key codes, resolved once at start-up from the key names "left",
// "right", "enter", "keypad enter" and "cursor-left".
extern int32_t g_menu_key_left, g_menu_key_right, g_menu_key_enter;
extern int32_t g_menu_key_keypad_enter, g_menu_key_click;
// The key code the main loop hands to an open menu while a mouse button is
// held and the mouse has moved since the last frame.
constexpr int32_t MENU_KEY_DRAG = 16;

// ================================================================ time, messages, debugging

extern double g_game_time;       // game time in seconds, advanced by the main loop
extern int32_t g_message_lines;  // setting "message_lines": most message lines on screen (5)
extern int32_t g_debug_level;    // 0; 1 with "--debug", 2 with "--super-debug"

// ================================================================ graphics settings

extern int32_t g_use_shaders;          // 1 while the shader programs are in use (1)
extern int32_t g_normal_maps;          // the ground may use normal-map layers (1)
// "render_texture": 0 "Software", 1 "Hardware/Copy", 2 "Hardware/Direct",
// 3 "Shaders/Copy", 4 "Shaders/Direct" (2).
extern int32_t g_render_texture;
extern int32_t g_texture_detail;       // top mip levels dropped from large textures, 0..4 (0)
extern int32_t g_texture_compress;     // 0 "No", 1 "Yes", 2 "Always" (1)
extern float g_terrain_detail;         // divides height deviations in the level-of-detail pass (0.0025)
extern int32_t g_ground_texture_detail;  // finest ground tile level, 0..10; above 5 no LOD tiles (1)
extern int32_t g_ground_block_resolution;  // texels per side of a ground block texture (128)
extern int32_t g_ground_mipmaps;       // ground textures get mip levels (1)
extern int32_t g_have_mmx;             // the processor has MMX (set at start-up)
extern float g_lod_scale;              // squared camera distances are scaled by its square (1)
extern float g_lod_bias;               // subtracted from each level-of-detail distance (0)
extern int32_t g_reflections;          // "reflections": reflective model parts are drawn (1)
extern int32_t g_no_vertex_arrays;     // "--novertexarrays": immediate mode only (0)
extern double g_fov;                   // "fov", degrees (110)
extern int32_t g_editor_enabled;       // "--editor" (0)

// ================================================================ tracks

extern const char *g_track_dir;    // folder of the track to load; null after a failed load
extern const char **g_track_dirs;  // the start-up track list: folder names,
extern const char **g_track_names; // display names (first line of "desc", else the folder name)
extern int32_t g_track_count;
extern const char *g_track_name;   // display name of the loaded track; null after a failed load

// ================================================================ physics

// Created once at start-up with gravity (0, -32, 0) ft/s2 and destroyed at
// shutdown; the contact group is emptied after every world step.
extern dxWorld *g_physics_world;
extern dxJointGroup *g_contact_group;

// ================================================================ race state

extern int32_t g_tick;             // simulation ticks since the race reset
extern int32_t g_start_tick;       // tick of the gate drop
constexpr int32_t RACE_SETTLE_TICKS = 640;  // 5 s: robots stand in the gate this long
extern int32_t g_settle_ticks;     // RACE_SETTLE_TICKS, set at every race reset
extern int32_t g_laps_to_finish;   // laps to complete; 0 makes checkpoint 0 the final one

// One row of the standings, leader first.
struct StandingsEntry {
    int32_t slot;    // 0..159
    int32_t passed;  // checkpoints passed
    int32_t tick;    // tick of the last passed checkpoint (0 when none)
};
extern StandingsEntry g_standings[MAX_RIDERS];
extern int32_t g_standings_count;  // valid rows

// Rebuilds and sorts g_standings; the rider code calls it after every
// checkpoint a rider passes.
void results_update();

extern int32_t g_knockout_ticks[16];  // extra crash ticks by earlier crash count; 0 until the server sets them
extern int32_t g_viewed_slot;         // the slot the cameras follow
extern int32_t g_no_arcade;           // the server forbids arcade mode
// Applies the bike setup keys to a rider through the rider setters.
void setup_apply(Rider *rider);

constexpr int32_t NET_RACE_MODE_WARMUP = 160;
extern int32_t g_net_race_mode;       // NET_RACE_MODE_WARMUP skips rider-rider collisions online

// ================================================================ game settings

extern float g_erode_level;           // 0..100; 0 makes no ruts (0)
extern int32_t g_roost_frequency;     // 0..1000 roost particles per hundred per wheel and tick (1000)
extern int32_t g_learn_lines;         // robots learn lines: "--learn" / "--nolearn" (0)
extern int32_t g_practice;            // "--practice" (0)
extern int32_t g_model_generation;    // advanced by each race reset before the track loads (0)
