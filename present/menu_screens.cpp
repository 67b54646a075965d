// The menu screens, one row each: what menu_set_screen, menu_draw,
// menu_handle_key and the hover code know of a screen.
#include "present/menu_local.h"

#include "game/settings.h"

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

// In id order. The screens not built yet name the placeholder page's
// functions in their own files (menu_bike_setup.cpp ...), which the screens
// will fill.
const MenuScreenRow g_menu_screens[] = {
    {.id = MENU_MAIN,
     .title = nullptr,
     .draw = menu_draw_main,
     .input = menu_input_main,
     .hover = menu_main_hover,
     .settings = nullptr},
    {.id = MENU_NEW_RACE,
     .title = "New Race",
     .draw = menu_draw_new_race,
     .input = menu_input_new_race,
     .hover = menu_new_race_hover,
     .settings = NEW_RACE_SETTINGS.data()},
    {.id = MENU_LIST_CHOOSER,
     .title = nullptr,
     .draw = menu_draw_list_chooser,
     .input = menu_input_list_chooser,
     .hover = menu_chooser_hover,
     .settings = nullptr},
    {.id = MENU_PLAYBACK,
     .title = "Playback Race",
     .draw = menu_draw_playback,
     .input = menu_input_playback,
     .hover = menu_playback_hover,
     .settings = PLAYBACK_SETTINGS},
    {.id = MENU_SERIES_LIST,
     .title = "Points Series",
     .draw = menu_draw_series_list,
     .input = menu_input_series_list,
     .hover = menu_series_list_hover,
     .settings = nullptr},
    {.id = MENU_SERIES_EVENT,
     .title = "Points Series",
     .draw = menu_draw_series_event,
     .input = menu_input_series_event,
     .hover = menu_series_event_hover,
     .settings = nullptr},
    {.id = MENU_TIME_TRIAL,
     .title = "Time Trial",
     .draw = menu_draw_time_trial,
     .input = menu_input_time_trial,
     .hover = menu_time_trial_hover,
     .settings = TIME_TRIAL_SETTINGS},
    {.id = MENU_BIKE_SETUP,
     .title = "Bike Setup",
     .draw = menu_draw_bike_setup,
     .input = menu_input_bike_setup,
     .hover = menu_bike_setup_hover,
     .settings = nullptr},
    {.id = MENU_SUSPENSION,
     .title = "Suspension and Gearing",
     .draw = menu_draw_suspension,
     .input = menu_input_suspension,
     .hover = menu_suspension_hover,
     .settings = nullptr},
    {.id = MENU_STABILITY,
     .title = "Advanced Stability Setup",
     .draw = menu_draw_stability,
     .input = menu_input_stability,
     .hover = menu_stability_hover,
     .settings = nullptr},
    {.id = MENU_CONTROLS,
     .title = "Customize Controls",
     .draw = menu_draw_controls,
     .input = menu_input_controls,
     .hover = menu_controls_hover,
     .settings = nullptr},
    {.id = MENU_GRAPHICS,
     .title = "Graphics/Sound Setup",
     .draw = menu_draw_graphics,
     .input = menu_input_graphics,
     .hover = menu_graphics_hover,
     .settings = nullptr},
    {.id = MENU_ADVANCED_GRAPHICS,
     .title = "Advanced Graphics Setup",
     .draw = menu_draw_advanced_graphics,
     .input = menu_input_advanced_graphics,
     .hover = menu_advanced_graphics_hover,
     .settings = nullptr},
    {.id = MENU_MULTIPLAYER,
     .title = "Multiplayer",
     .draw = menu_draw_multiplayer,
     .input = menu_input_multiplayer,
     .hover = menu_multiplayer_hover,
     .settings = nullptr},
    {.id = MENU_CONSOLE,
     .title = "Console",
     .draw = menu_draw_console,
     .input = menu_input_console,
     .hover = nullptr,  // one input line: nothing to point at
     .settings = nullptr},
    {.id = MENU_QUIT,
     .title = "Rutvane",
     .draw = menu_draw_quit,
     .input = menu_input_quit,
     .hover = nullptr,
     .settings = nullptr},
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
