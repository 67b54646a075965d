// What the game shares with the modules below it (files, graphics, terrain,
// riders, tools): the settings and race state they read, with their start
// values in globals.cpp, and the record of hooks through which they call up
// into the game, the presentation and the editor.
//
// The program fills g_game_hooks at start-up. A null slot means "do
// nothing", so the lower modules, their tests and the tools link and run
// without the game. Call through the game_hook_* forwarders at the end of
// this file.
#pragma once
#include <cstdint>

struct LoamWindow;
struct LoamAudio;
struct Rider;
struct Shape;  // riders/riders.h: a statue's collision shape
struct Terrain;
struct dxWorld;       // the physics library's world (dWorldID)
struct dxJointGroup;  // the physics library's joint group (dJointGroupID)

// ================================================================ time

constexpr double TICK_DT = 1.0 / 128;  // seconds per simulation tick

// ================================================================ window, audio, input

extern LoamWindow *g_window;   // null while no window is open
extern LoamAudio *g_audio;     // null while no audio is open
extern int32_t g_window_width, g_window_height;  // client size in pixels, updated each frame
extern int32_t g_mouse_x, g_mouse_y;             // window pixels, y down from the top, once per frame

// Menu key codes, resolved once at start-up (menu_keys_resolve) from the
// key names "up", "down", "left", "right", "enter", "keypad enter", "esc",
// "pause", "cursor-left", "cursor-right", "page up" and "page down"; 0 for
// a name the window does not know.
extern int32_t g_menu_key_up, g_menu_key_down, g_menu_key_left, g_menu_key_right, g_menu_key_enter;
extern int32_t g_menu_key_keypad_enter, g_menu_key_esc, g_menu_key_pause, g_menu_key_click;
extern int32_t g_menu_key_click_right, g_menu_key_page_up, g_menu_key_page_down;
void menu_keys_resolve(LoamWindow *window);
// The key code the main loop hands to an open menu while a mouse button is
// held and the mouse has moved since the last frame.
constexpr int32_t MENU_KEY_DRAG = 16;

// ================================================================ time, messages, debugging

extern double g_game_time;       // game time in seconds, advanced by the main loop
extern int32_t g_message_lines;  // setting "message_lines": most message lines on screen (5)
constexpr int32_t MESSAGE_LINES_MAX = 1000;  // the message ring's lines, the setting's top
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
constexpr double FOV_DEFAULT = 110;    // degrees; the "fov" record starts from it too
extern double g_fov;                   // "fov", degrees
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
extern StandingsEntry g_standings[];  // MAX_RIDERS rows (riders/riders.h)
extern int32_t g_standings_count;    // valid rows; rebuilt by results_update (a hook below)

extern int32_t g_knockout_ticks[16];  // extra crash ticks by earlier crash count; 0 until the server sets them
extern int32_t g_viewed_slot;         // the slot the cameras follow
extern int32_t g_no_arcade;           // the server forbids arcade mode

constexpr int32_t NET_RACE_MODE_WARMUP = 160;
extern int32_t g_net_race_mode;       // NET_RACE_MODE_WARMUP skips rider-rider collisions online

// ================================================================ game settings

extern float g_erode_level;           // 0..100; 0 makes no ruts (0)
extern int32_t g_roost_frequency;     // 0..1000 roost particles per hundred per wheel and tick (1000)
// 1..PHYSICS_THREADS_MAX workers step the world's islands and run the race
// tick's per-rider passes; 1 runs them on the calling thread alone (1 here;
// the game sets the machine's cores, at most PHYSICS_THREADS_GAME, at
// start-up). Each island is stepped whole on one worker and every shared
// write is made in slot order, so a race is the same on any count.
constexpr int32_t PHYSICS_THREADS_GAME = 8;
constexpr int32_t PHYSICS_THREADS_MAX = 64;
extern int32_t g_physics_threads;
extern int32_t g_learn_lines;         // robots learn lines: "--learn" / "--nolearn" (0)
extern int32_t g_practice;            // "--practice" (0)
extern int32_t g_model_generation;    // advanced by each race reset before the track loads (0)

// ================================================================ calls that go up

// The one record of the calls the lower modules (and the race) make up into
// the game, the presentation and the editor. The program fills every slot
// in one place (main_hooks_install, game/main/hooks.cpp); all are null until
// then, and in tests and tools, where a null slot does nothing. Headless
// users fill the share they need: riders_install_track_hooks (the track
// loader's shapes and line library), game_hooks_install (that and the
// standings, for a race without the program).
struct GameHooks {
    // Rebuilds and sorts g_standings; the rider code calls it after every
    // checkpoint a rider passes.
    void (*results_update)();
    // A whole frame of the loading screen showing text, for the progress
    // lines of the race reset and the track loader ("Loading track..."); the
    // text is logged, and only logged while no window is open.
    void (*progress)(const char *text);
    // Sets up the track editor for the track just loaded (with "--editor");
    // editor_free releases it before the track goes.
    void (*editor_load)(LoamWindow *window, Terrain *terrain);
    void (*editor_free)();
    // The engine sound of a slot: set up for the rider just made there (with
    // the bike texture name the race set-up has for it, or null), and freed
    // before the slot's rider goes. The race code runs without them headless.
    void (*engine_sound_create)(int32_t slot, Rider *rider, const char *bike_texture);
    void (*engine_sound_free)(int32_t slot);
    // 1 while a menu is open on which the rider info is being changed (the
    // bike setup and its list chooser): the network client sends it after.
    int (*rider_info_held)();
    // What the track loader needs of the rider code: a statue's collision
    // shape (a private copy, or null when it does not load), its release,
    // name and radius (feet, from the shape's origin); without them a statue
    // has no shape and never collides.
    Shape *(*shape_create)(const char *name);
    void (*shape_free)(Shape *shape);
    const char *(*shape_name)(const Shape *shape);
    float (*shape_radius)(const Shape *shape);
    // The robot line library and plan for the lap sequences just loaded
    // (g_first_lap_switch_count + g_normal_lap_switch_count sections), and
    // their release; without them there is no line library.
    void (*lines_create)();
    void (*lines_free)();
};
extern GameHooks g_game_hooks;

inline void game_hook_results_update()
{
    if (g_game_hooks.results_update)
        g_game_hooks.results_update();
}
inline void game_hook_progress(const char *text)
{
    if (g_game_hooks.progress)
        g_game_hooks.progress(text);
}
inline void game_hook_editor_load(LoamWindow *window, Terrain *terrain)
{
    if (g_game_hooks.editor_load)
        g_game_hooks.editor_load(window, terrain);
}
inline void game_hook_editor_free()
{
    if (g_game_hooks.editor_free)
        g_game_hooks.editor_free();
}
inline void game_hook_engine_sound_create(int32_t slot, Rider *rider, const char *bike_texture)
{
    if (g_game_hooks.engine_sound_create)
        g_game_hooks.engine_sound_create(slot, rider, bike_texture);
}
inline void game_hook_engine_sound_free(int32_t slot)
{
    if (g_game_hooks.engine_sound_free)
        g_game_hooks.engine_sound_free(slot);
}
inline int game_hook_rider_info_held() { return g_game_hooks.rider_info_held ? g_game_hooks.rider_info_held() : 0; }
inline Shape *game_hook_shape_create(const char *name)
{
    return g_game_hooks.shape_create ? g_game_hooks.shape_create(name) : nullptr;
}
inline void game_hook_shape_free(Shape *shape)
{
    if (g_game_hooks.shape_free)
        g_game_hooks.shape_free(shape);
}
// Null without the slot.
inline const char *game_hook_shape_name(const Shape *shape)
{
    return g_game_hooks.shape_name ? g_game_hooks.shape_name(shape) : nullptr;
}
// -1 without the slot (no shape has a negative radius).
inline float game_hook_shape_radius(const Shape *shape)
{
    return g_game_hooks.shape_radius ? g_game_hooks.shape_radius(shape) : -1.0f;
}
inline void game_hook_lines_create()
{
    if (g_game_hooks.lines_create)
        g_game_hooks.lines_create();
}
inline void game_hook_lines_free()
{
    if (g_game_hooks.lines_free)
        g_game_hooks.lines_free();
}
