// The menu screens, one row each: what menu_set_screen, menu_draw,
// menu_handle_key and the hover code know of a screen.
#include "present/menu_local.h"

#include "game/game.h"

#include <array>

namespace {

// New Race's records: track, demo, skill, length, then the forty gates.
constexpr std::array<const void *, 46> new_race_settings()
{
    std::array<const void *, 46> a{&g_menu_track, &g_set_record, &g_set_skill, &g_set_minutes, &g_set_laps};
    for (int32_t i = 0; i < 40; i++)
        a[5 + size_t(i)] = &g_set_gates[i];
    a[45] = nullptr;
    return a;
}
constexpr std::array<const void *, 46> NEW_RACE_SETTINGS = new_race_settings();
const void *const TIME_TRIAL_SETTINGS[] = {&g_menu_track, &g_set_ghost_fade_distance, &g_set_time_trial_abort,
                                           nullptr};
const void *const PLAYBACK_SETTINGS[] = {&g_set_playback_mode, nullptr};

}  // namespace

// In id order.
const MenuScreenRow g_menu_screens[] = {
    {MENU_MAIN, nullptr, menu_draw_main, menu_input_main, menu_main_hover, nullptr},
    {MENU_NEW_RACE, "New Race", menu_draw_new_race, menu_input_new_race, menu_new_race_hover,
     NEW_RACE_SETTINGS.data()},
    {MENU_LIST_CHOOSER, nullptr, menu_draw_list_chooser, menu_input_list_chooser, menu_chooser_hover, nullptr},
    {MENU_PLAYBACK, "Playback Race", menu_draw_playback, menu_input_playback, menu_playback_hover,
     PLAYBACK_SETTINGS},
    {MENU_SERIES_LIST, "Points Series", menu_draw_series_list, menu_input_series_list, menu_series_list_hover,
     nullptr},
    {MENU_SERIES_EVENT, "Points Series", menu_draw_series_event, menu_input_series_event,
     menu_series_event_hover, nullptr},
    {MENU_TIME_TRIAL, "Time Trial", menu_draw_time_trial, menu_input_time_trial, menu_time_trial_hover,
     TIME_TRIAL_SETTINGS},
    {MENU_BIKE_SETUP, "Bike Setup", menu_draw_bike_setup, menu_input_bike_setup, menu_bike_setup_hover, nullptr},
    {MENU_SUSPENSION, "Suspension and Gearing", menu_draw_suspension, menu_input_suspension,
     menu_suspension_hover, nullptr},
    {MENU_STABILITY, "Advanced Stability Setup", menu_draw_stability, menu_input_stability,
     menu_stability_hover, nullptr},
    {MENU_CONTROLS, "Customize Controls", menu_draw_controls, menu_input_controls, menu_controls_hover, nullptr},
    {MENU_GRAPHICS, "Graphics/Sound Setup", menu_draw_graphics, menu_input_graphics, menu_graphics_hover,
     nullptr},
    {MENU_ADVANCED_GRAPHICS, "Advanced Graphics Setup", menu_draw_advanced_graphics,
     menu_input_advanced_graphics, menu_advanced_graphics_hover, nullptr},
    {MENU_MULTIPLAYER, "Multiplayer", menu_draw_multiplayer, menu_input_multiplayer, menu_multiplayer_hover,
     nullptr},
    {MENU_CONSOLE, "Console", menu_draw_console, menu_input_console, menu_console_hover, nullptr},
    {MENU_QUIT, "Rutvane", menu_draw_quit, menu_input_quit, nullptr, nullptr},
};
const int32_t g_menu_screen_count = int32_t(sizeof g_menu_screens / sizeof g_menu_screens[0]);

const MenuScreenRow *menu_screen_row(int32_t id)
{
    for (const MenuScreenRow &s : g_menu_screens)
        if (s.id == id)
            return &s;
    return nullptr;
}

ControlRect *const *menu_hover_list(int32_t screen)
{
    const MenuScreenRow *s = menu_screen_row(screen);
    return s && s->hover ? s->hover() : nullptr;
}
