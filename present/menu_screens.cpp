// The menu screens, one row each: what menu_set_screen, menu_draw,
// menu_handle_key and the hover code know of a screen.
#include "present/menu_local.h"

#include "game/settings.h"

#include <array>

// Each screen's settings in cursor order, ended by a null record. The
// screen draws, takes keys and hovers from its list; a setting joins a
// screen by its place here.
static constexpr UiItem END = {UI_ITEM_CHOICE, nullptr};

// New Race's records after the track: demo, skill, length, then the forty gates.
static constexpr std::array<UiItem, 45> new_race_settings()
{
    // The size is 4 settings, 40 gates and the closing END, 45 in all. Adding a setting before the
    // gates means raising the size, the offset in the loop and the place of END together, or a
    // gate would be overwritten or the end lost.
    std::array<UiItem, 45> a{ui_item(&g_set_record), ui_item(&g_set_skill), ui_item(&g_set_minutes),
                             ui_item(&g_set_laps)};
    // Gate i lands at index 4 + i, so the gates fill places 4 to 43. The New Race screen finds the
    // first of them by its record's address, not by this offset.
    for (int32_t i = 0; i < 40; i++)
        a[4 + size_t(i)] = ui_item(&g_set_gates[i]);
    a[44] = END;
    return a;
}
// Built at compile time and kept as a static object, because the screen table stores a pointer to
// its data.
static constexpr std::array<UiItem, 45> NEW_RACE_SETTINGS = new_race_settings();
// On the Time Trial screen these follow back, Start and the track, so they sit at cursor positions
// 3 and 4.
static const UiItem TIME_TRIAL_SETTINGS[] = {ui_item(&g_set_ghost_fade_distance), ui_item(&g_set_time_trial_abort), END};
// Playback has neither Start nor track choice, so this one setting sits at cursor 1 and the demo
// list begins at 2.
static const UiItem PLAYBACK_SETTINGS[] = {ui_item(&g_set_playback_mode), END};
// The closing END matters in each of these lists: no length is passed along with them, and the
// loops stop at the first null record. Without it they would read past the array.
static const UiItem BIKE_SETUP_SETTINGS[] = {
    ui_item(&g_setup_bike),           ui_item(&g_setup_name),           ui_item(&g_setup_number),
    ui_item(&g_setup_rider_texture),  ui_item(&g_setup_head_texture),   ui_item(&g_setup_bike_texture),
    ui_item(&g_setup_wheel_texture),  ui_item(&g_setup_stability),      ui_item(&g_setup_auto_clutch_rpms),
    ui_item(&g_setup_brake_torque),   ui_item(&g_setup_rear_brake_torque), ui_item(&g_setup_max_dab_speed),
    ui_item(&g_setup_arcade),         ui_item(&g_setup_front_brake),    ui_item(&g_setup_rear_brake),
    ui_item(&g_setup_stop_wheelies),  ui_item(&g_setup_auto_shift),     ui_item(&g_setup_auto_dab),
    ui_item(&g_setup_sticky_dab),     ui_item(&g_setup_auto_align),     ui_item(&g_setup_reverse_steering),
    ui_item(&g_setup_lean_indicator), END};
// Array elements appear as separate entries: five fork values, then four shock values. Each entry
// points to a single record, so an element added to one of those arrays shows up here once it is
// listed too.
static const UiItem SUSPENSION_SETTINGS[] = {
    ui_item(&g_setup_fork[0]),        ui_item(&g_setup_fork[1]),         ui_item(&g_setup_fork[2]),
    ui_item(&g_setup_fork[3]),        ui_item(&g_setup_fork[4]),         ui_item(&g_setup_shock[0]),
    ui_item(&g_setup_shock[1]),       ui_item(&g_setup_shock[2]),        ui_item(&g_setup_shock[3]),
    ui_item(&g_setup_front_sprocket), ui_item(&g_setup_rear_sprocket),   ui_item(&g_setup_rider_yspring),
    ui_item(&g_setup_rider_ydamping), ui_item(&g_setup_rider_zspring),   ui_item(&g_setup_rider_zdamping),
    ui_item(&g_setup_rider_mass_distribution), END};
static const UiItem STABILITY_SETTINGS[] = {
    ui_item(&g_setup_leveling),            ui_item(&g_setup_roll_damping),          ui_item(&g_setup_roll_limit_angle),
    ui_item(&g_setup_roll_limit_factor),   ui_item(&g_setup_steering_damping),      ui_item(&g_setup_steering_strength),
    ui_item(&g_setup_max_steering_force),  ui_item(&g_setup_direct_steering),       ui_item(&g_setup_slow_damping_speed),
    ui_item(&g_setup_slow_damping_factor), ui_item(&g_setup_land_damping_falloff),  ui_item(&g_setup_land_damping_factor),
    ui_item(&g_setup_full_lock_speed),     ui_item(&g_setup_restricted_lock_speed), ui_item(&g_setup_restricted_lock),
    END};
static const UiItem CONTROLS_SETTINGS[] = {
    ui_item(&g_bind_throttle), ui_item(&g_bind_front_brake),   ui_item(&g_bind_rear_brake),    ui_item(&g_bind_left),
    ui_item(&g_bind_right),    ui_item(&g_bind_clutch),        ui_item(&g_bind_upshift),       ui_item(&g_bind_downshift),
    ui_item(&g_bind_sit_dab),  ui_item(&g_bind_back_up),       ui_item(&g_bind_lean_forward),  ui_item(&g_bind_lean_backward),
    ui_item(&g_bind_pause),    ui_item(&g_bind_step),          ui_item(&g_bind_rewind),        ui_item(&g_bind_skip),
    ui_item(&g_bind_prev_bike), ui_item(&g_bind_next_bike),    ui_item(&g_bind_chat),          ui_item(&g_bind_screenshot),
    END};
// The presets set the rendering settings too (the Advanced screen's).
static const UiItem GRAPHICS_SETTINGS[] = {
    ui_item(&g_set_video_mode),          ui_item(&g_set_hide_rider),          ui_item(&g_set_rigid_camera),
    ui_item(&g_set_fov),                 ui_item(&g_set_first_person_height), ui_item(&g_set_first_person_angle),
    ui_item(&g_set_third_person_height), ui_item(&g_set_third_person_distance), ui_item(&g_set_volume),
    END};
static const UiItem ADVANCED_GRAPHICS_SETTINGS[] = {
    ui_item(&g_set_ground_detail),      ui_item(&g_set_ground_texture_detail), ui_item(&g_set_ground_texture_dim),
    ui_item(&g_set_ground_mipmaps),     ui_item(&g_set_texture_compress),      ui_item(&g_set_render_texture),
    ui_item(&g_set_use_shader),         ui_item(&g_set_model_detail),          ui_item(&g_set_model_texture_detail),
    ui_item(&g_set_roost_density),      ui_item(&g_set_lens_flare),            ui_item(&g_set_reflections),
    END};

// In id order. The screens not built yet name the placeholder page's
// functions in their own files, which the screens will fill.
const MenuScreenRow g_menu_screens[] = {
    {.id = MENU_MAIN,
     .title = nullptr,
     .draw = menu_draw_main,
     .input = menu_input_main,
     .hover = menu_main_hover,
     .settings = nullptr,
     .open = nullptr},
    {.id = MENU_NEW_RACE,
     .title = "New Race",
     .draw = menu_draw_new_race,
     .input = menu_input_new_race,
     .hover = menu_new_race_hover,
     .settings = NEW_RACE_SETTINGS.data(),
     .open = nullptr},
    {.id = MENU_LIST_CHOOSER,
     .title = nullptr,
     .draw = menu_draw_list_chooser,
     .input = menu_input_list_chooser,
     .hover = menu_chooser_hover,
     .settings = nullptr,
     .open = nullptr},
    {.id = MENU_PLAYBACK,
     .title = "Playback Race",
     .draw = menu_draw_playback,
     .input = menu_input_playback,
     .hover = menu_playback_hover,
     .settings = PLAYBACK_SETTINGS,
     .open = menu_build_demo_list},
    {.id = MENU_SERIES_LIST,
     .title = "Points Series",
     .draw = menu_draw_series_list,
     .input = menu_input_series_list,
     .hover = menu_series_list_hover,
     .settings = nullptr,
     .open = nullptr},
    {.id = MENU_SERIES_EVENT,
     .title = "Points Series",
     .draw = menu_draw_series_event,
     .input = menu_input_series_event,
     .hover = menu_series_event_hover,
     .settings = nullptr,
     .open = nullptr},
    {.id = MENU_TIME_TRIAL,
     .title = "Time Trial",
     .draw = menu_draw_time_trial,
     .input = menu_input_time_trial,
     .hover = menu_time_trial_hover,
     .settings = TIME_TRIAL_SETTINGS,
     .open = nullptr},
    {.id = MENU_BIKE_SETUP,
     .title = "Bike Setup",
     .draw = menu_draw_bike_setup,
     .input = menu_input_bike_setup,
     .hover = menu_bike_setup_hover,
     .settings = BIKE_SETUP_SETTINGS,
     .open = nullptr},
    {.id = MENU_SUSPENSION,
     .title = "Suspension and Gearing",
     .draw = menu_draw_suspension,
     .input = menu_input_suspension,
     .hover = menu_suspension_hover,
     .settings = SUSPENSION_SETTINGS,
     .open = nullptr},
    {.id = MENU_STABILITY,
     .title = "Advanced Stability Setup",
     .draw = menu_draw_stability,
     .input = menu_input_stability,
     .hover = menu_stability_hover,
     .settings = STABILITY_SETTINGS,
     .open = nullptr},
    {.id = MENU_CONTROLS,
     .title = "Customize Controls",
     .draw = menu_draw_controls,
     .input = menu_input_controls,
     .hover = menu_controls_hover,
     .settings = CONTROLS_SETTINGS,
     .open = nullptr},
    {.id = MENU_GRAPHICS,
     .title = "Graphics/Sound Setup",
     .draw = menu_draw_graphics,
     .input = menu_input_graphics,
     .hover = menu_graphics_hover,
     .settings = GRAPHICS_SETTINGS,
     .open = nullptr},
    {.id = MENU_ADVANCED_GRAPHICS,
     .title = "Advanced Graphics Setup",
     .draw = menu_draw_advanced_graphics,
     .input = menu_input_advanced_graphics,
     .hover = menu_advanced_graphics_hover,
     .settings = ADVANCED_GRAPHICS_SETTINGS,
     .open = nullptr},
    {.id = MENU_MULTIPLAYER,
     .title = "Multiplayer",
     .draw = menu_draw_multiplayer,
     .input = menu_input_multiplayer,
     .hover = menu_multiplayer_hover,
     .settings = nullptr,
     .open = nullptr},
    {.id = MENU_CONSOLE,
     .title = "Console",
     .draw = menu_draw_console,
     .input = menu_input_console,
     .hover = nullptr,  // one input line: nothing to point at
     .settings = nullptr,
     .open = nullptr},
    {.id = MENU_QUIT,
     .title = "Rutvane",
     .draw = menu_draw_quit,
     .input = menu_input_quit,
     .hover = nullptr,
     .settings = nullptr,
     .open = nullptr},
};
// Worked out from the table itself, so a new row is counted without a change here.
const int32_t g_menu_screen_count = int32_t(sizeof g_menu_screens / sizeof g_menu_screens[0]);

// Searches by id rather than using the id as an index, so a row out of place is still found. An id
// without a row, such as MENU_NONE, gives null, and callers have to test for it; both lookups
// below do.
const MenuScreenRow *menu_screen_row(int32_t id)
{
    for (const MenuScreenRow &s : g_menu_screens)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Gives null both for an unknown id and for a screen without a hover method, such as Console or
// Quit, so the caller must take null to mean nothing to point at. The hover method is called on
// each request, so its list is put together from the state at that moment.
ControlRect *const *menu_hover_list(int32_t screen)
{
    const MenuScreenRow *s = menu_screen_row(screen);
    return s && s->hover ? s->hover() : nullptr;
}

const UiItem *menu_screen_settings(int32_t id)
{
    // Static, since a pointer to it is returned. Callers loop over the result without a null test,
    // so a screen without settings gets a list that holds just the end mark, and their loops run
    // zero times.
    static constexpr UiItem NONE[] = {END};
    const MenuScreenRow *s = menu_screen_row(id);
    return s && s->settings ? s->settings : NONE;
}

// Appends the areas of the listed items from out on and returns where the closing null was
// written, so a caller can go on from there, as Playback does with its list rows. There must be
// room for at least one pointer, because the null is written even for an empty list.
ControlRect **menu_items_hover(const UiItem *items, ControlRect **out, ControlRect **end)
{
    // Stops one place before end to leave room for the null: with 5 places, at most 4 items are
    // stored and later ones are left out of the hover list, though they can still be drawn and
    // reached by key.
    for (int32_t i = 0; items[i].record && out < end - 1; i++)
        *out++ = ui_item_rect(&items[i]);
    *out = nullptr;
    return out;
}
