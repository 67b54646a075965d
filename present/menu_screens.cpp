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
const void *const BIKE_SETUP_SETTINGS[] = {
    &g_setup_bike,         &g_setup_name,         &g_setup_number,        &g_setup_rider_texture,
    &g_setup_head_texture, &g_setup_bike_texture, &g_setup_wheel_texture, &g_setup_stability,
    &g_setup_auto_clutch_rpms, &g_setup_brake_torque, &g_setup_rear_brake_torque, &g_setup_max_dab_speed,
    &g_setup_arcade,       &g_setup_front_brake,  &g_setup_rear_brake,    &g_setup_stop_wheelies,
    &g_setup_auto_shift,   &g_setup_auto_dab,     &g_setup_sticky_dab,    &g_setup_auto_align,
    &g_setup_reverse_steering, &g_setup_lean_indicator, nullptr};
const void *const SUSPENSION_SETTINGS[] = {
    &g_setup_fork[0],  &g_setup_fork[1],  &g_setup_fork[2],  &g_setup_fork[3],        &g_setup_fork[4],
    &g_setup_shock[0], &g_setup_shock[1], &g_setup_shock[2], &g_setup_shock[3],       &g_setup_front_sprocket,
    &g_setup_rear_sprocket, &g_setup_rider_yspring, &g_setup_rider_ydamping, &g_setup_rider_zspring,
    &g_setup_rider_zdamping, &g_setup_rider_mass_distribution, nullptr};
const void *const STABILITY_SETTINGS[] = {
    &g_setup_leveling,           &g_setup_roll_damping,          &g_setup_roll_limit_angle,
    &g_setup_roll_limit_factor,  &g_setup_steering_damping,      &g_setup_steering_strength,
    &g_setup_max_steering_force, &g_setup_direct_steering,       &g_setup_slow_damping_speed,
    &g_setup_slow_damping_factor, &g_setup_land_damping_falloff, &g_setup_land_damping_factor,
    &g_setup_full_lock_speed,    &g_setup_restricted_lock_speed, &g_setup_restricted_lock,
    nullptr};
const void *const CONTROLS_SETTINGS[] = {
    &g_bind_throttle,   &g_bind_front_brake,  &g_bind_rear_brake,    &g_bind_left,   &g_bind_right,
    &g_bind_clutch,     &g_bind_upshift,      &g_bind_downshift,     &g_bind_sit_dab, &g_bind_back_up,
    &g_bind_lean_forward, &g_bind_lean_backward, &g_bind_pause,      &g_bind_step,   &g_bind_rewind,
    &g_bind_skip,       &g_bind_prev_bike,    &g_bind_next_bike,     &g_bind_chat,   &g_bind_screenshot,
    nullptr};
const void *const GRAPHICS_SETTINGS[] = {
    &g_set_video_mode,           &g_set_hide_rider,          &g_set_rigid_camera,        &g_set_fov,
    &g_set_first_person_height,  &g_set_first_person_angle,  &g_set_third_person_height, &g_set_third_person_distance,
    &g_set_volume,
    // the presets set the rendering settings
    &g_set_ground_detail, &g_set_ground_texture_detail, &g_set_ground_texture_dim, &g_set_ground_mipmaps,
    &g_set_texture_compress, &g_set_render_texture, &g_set_use_shader, &g_set_model_detail,
    &g_set_model_texture_detail, &g_set_lens_flare, &g_set_reflections, &g_set_roost_density, nullptr};
const void *const ADVANCED_GRAPHICS_SETTINGS[] = {
    &g_set_ground_detail, &g_set_ground_texture_detail, &g_set_ground_texture_dim, &g_set_ground_mipmaps,
    &g_set_texture_compress, &g_set_render_texture, &g_set_use_shader, &g_set_model_detail,
    &g_set_model_texture_detail, &g_set_roost_density, &g_set_lens_flare, &g_set_reflections, nullptr};

}  // namespace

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
