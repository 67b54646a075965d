// The one way up: the record of the calls the lower modules (and the race)
// make into the game, the presentation and the editor. A null slot means "do
// nothing", so the lower modules, their tests and the tools link and run
// without the game. Call through the game_hook_* forwarders below.
#pragma once
#include <cstdint>

struct LoamWindow;
struct Rider;
struct Shape;  // riders/riders.h: a statue's collision shape
struct Terrain;

// The program fills every slot in one place (main_hooks_install,
// game/main/hooks.cpp); all are null until then, and in tests and tools.
// Headless users fill the share they need: riders_install_track_hooks (the
// track loader's shapes and line library), game_hooks_install (that and the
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
