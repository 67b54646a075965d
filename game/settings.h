// What the player sets: the graphics settings the runtime values come
// from, the command line, control bindings and channels, the settings
// screens' records, the configuration file, the bike setup and the
// graphics variants.
//
// Sections: start-up values · command line · control bindings and channels ·
// settings · configuration file · bike setup · graphics variants
#pragma once
#include "riders/rider_controls.h"
#include "riders/riders.h"
#include "ui/ui.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct Rider;
struct Stream;
struct LoamWindow;

// ================================================================ start-up values

// The graphics settings the runtime values are derived from (the
// "Compatibility" preset until the configuration names them).
struct GraphicsSettings {
    double ground_detail;          // 70
    int32_t ground_texture_dim;    // index of "32x32" .. "1024x1024": 1
    double ground_texture_detail;  // 9
    double model_detail;           // 50
    double model_texture_detail;   // 9
    int32_t texture_compress;      // 0 "No"
    double roost_density;          // 1000
    int32_t reflections;           // 1 "Yes"
    int32_t ground_mipmaps;        // 1 "Yes"
    int32_t render_texture;        // index of "Software" .. "Shaders/Direct": 0
};
constexpr GraphicsSettings GRAPHICS_COMPATIBILITY = {70, 1, 9, 50, 9, 0, 1000, 1, 1, 0};
void startup_derive_settings(const GraphicsSettings *settings);

// ================================================================ command line

// The option scan: arguments left, the next one, and whether a lone "--"
// ended the options.
struct OptionCursor {
    int32_t left;
    char **next;
    int32_t ended;
};
// 1 when the current argument is option name (consumed with its value).
// value null: a switch, matching only "--" name exactly. Otherwise
// "--name value" (value null when nothing follows) or "--name=value". A
// value-taking call that meets "--" ends the options and returns 0; once
// ended, or with no arguments left, every call returns 0.
int config_match_option(OptionCursor *cursor, const char *name, const char **value);

// What the start-up options set that is not a global of its own.
struct StartOptions {
    int nosound, warp, record_video, hidden_pause, hidden_hud, glfinish;
    float lock_fps;                  // 0 = off
    const char *record_audio;        // file name, null = none
    int32_t colour_bits, depth_bits; // 0 = unchanged
    int chase_center_set;            // "--chase-center" gave chase_center
    float chase_center[3];           // in the frame body's axes
    int open_home;
    int help;                        // "--help" met
    int unknown_option;              // the error was an option of no row
};
// The start-up globals the options fill (defaults in brackets).
extern int32_t g_fugly;               // [0]
extern float g_detail_distance_near;  // [70]
extern float g_detail_distance_far;   // [75]
extern float g_fake_lag;              // seconds [0]
extern int32_t g_fake_loss;           // percent [0]
extern int32_t g_rotate_lineup;       // [0]
extern int32_t g_xres, g_yres;        // window size [640 x 480]
extern int32_t g_draw_fps, g_draw_time, g_draw_ping, g_draw_render_stats;  // [0, 0, 1, 0]
extern int32_t g_accurate_skip;       // [0]
extern int32_t g_print_orientation;   // [0]
extern const char *g_server_address;  // "--connect", null = none
extern const char *g_server_password; // "--password", null = none
extern const char *g_demo_file_name;  // the plain argument, null = none
// The window sizes start-up accepts; anything else is brought within them
// so a bad setting never keeps the window from opening.
constexpr int32_t WINDOW_SIZE_MIN = 160, WINDOW_SIZE_MAX = 16384;
int32_t options_window_size(int32_t pixels);
// Parses argv[1..] over the settings in force (g_track_dir gets "--track");
// 1, or 0 after one line on standard error (the caller ends with exit
// code 1). "--open-home" and "--help" stop the scan with out->open_home or
// out->help set.
int options_parse(int argc, char **argv, StartOptions *out);
// The usage line and one line per option, in the order they are tried.
void options_print_help(FILE *out);
// 1 when "--help" is one of the options (a value or a file name is none);
// nothing is set or said. Start-up asks before it needs the game data.
int options_help_asked(int argc, char **argv);

// ================================================================ control bindings and channels

// The riding bindings (label, default key) and the actions the main loop
// tests by key code. The records are shared by the controls screen, the
// configuration and the main loop.
extern ControlBinding g_bind_left, g_bind_right, g_bind_throttle, g_bind_front_brake, g_bind_rear_brake;
extern ControlBinding g_bind_upshift, g_bind_downshift, g_bind_clutch, g_bind_sit_dab, g_bind_back_up;
extern ControlBinding g_bind_lean_forward, g_bind_lean_backward;
extern ControlBinding g_bind_screenshot, g_bind_chat, g_bind_prev_bike, g_bind_next_bike;
extern ControlBinding g_bind_skip, g_bind_rewind, g_bind_step, g_bind_pause;

// One row of the channel table: the binding's 0..1 value times scale is
// added to channel. A row with a null binding ends the table.
struct ControlChannel {
    ControlBinding *binding;
    int32_t channel;  // CTRL_STEER .. CTRL_LEAN
    float scale;      // +1 or -1
    float value;      // 0..1
};
constexpr int32_t CONTROL_CHANNEL_ROWS = 12;
extern const ControlChannel g_control_channels[CONTROL_CHANNEL_ROWS + 1];
// The eight actions in the order start-up resolves them.
extern ControlBinding *const g_action_bindings[8];

// Every row whose binding's key code is code follows the event (1 pressed,
// 0 released).
void controls_key_event(ControlChannel *rows, int32_t code, int32_t pressed);
// The rows of open axes take their axis values.
void controls_read_axes(ControlChannel *rows);
// The nine channels summed from the rows.
void controls_sum(const ControlChannel *rows, float out[CONTROL_CHANNELS]);
// Hands the channels to the local rider: steering (reversed when
// reverse_steering), brakes, throttle, sit/dab (latched when sticky),
// back up, lean, the clutch (engaging at most 4 per second) and the shift.
void controls_hand_over(Rider *rider, const float channels[CONTROL_CHANNELS]);
// In time trial, backing up (Back up above half) restarts the attempt while
// "Backing Up Aborts Attempt" is "Yes"; 1 when it did.
int controls_time_trial_abort(const float channels[CONTROL_CHANNELS]);
void controls_reset_latch();
// Start-up: each binding with a key name takes its code (and its name the
// form loam_input_binding_name gives), one without opens its axis; shutdown
// closes every binding's axis.
void controls_resolve(LoamWindow *window, ControlChannel *rows);
void controls_release(ControlChannel *rows);

// Binding by watching: the controls screen starts a watch on binding over
// the window's axes. A press ends it ("esc" keeps the binding; a key without
// a name is ignored); controls_watch_press returns 1 when it took the
// press. After the tick's events an axis beyond half travel is bound.
void controls_watch_start(LoamWindow *window, ControlBinding *binding);
int controls_watch_press(LoamWindow *window, int32_t code);
void controls_watch_check();
void controls_watch_end();
extern ControlBinding *g_axis_watch;  // null = no watch

// ================================================================ settings

// The settings screens' records that the configuration stores. Choices are
// stored by option text, numbers by value, texts as they are.
extern ChoiceControl g_set_record, g_set_skill, g_set_time_trial_abort, g_set_video_mode;
extern ChoiceControl g_set_gates[40];  // "Gate 1" .. "Gate 40"
extern NumberControl g_set_minutes, g_set_laps, g_set_ghost_fade_distance;
extern NumberControl g_set_ground_detail, g_set_ground_texture_detail, g_set_roost_density;
extern ChoiceControl g_set_ground_texture_dim, g_set_ground_mipmaps, g_set_texture_compress;
extern ChoiceControl g_set_render_texture, g_set_use_shader, g_set_lens_flare, g_set_reflections;
extern ChoiceControl g_set_hide_rider, g_set_rigid_camera, g_set_playback_mode;
extern NumberControl g_set_model_detail, g_set_model_texture_detail, g_set_fov;
extern NumberControl g_set_first_person_height, g_set_first_person_angle;
extern NumberControl g_set_third_person_height, g_set_third_person_distance, g_set_volume;
extern TextControl g_set_server_name;  // 127 characters
constexpr int32_t SERVER_HISTORY = 16;
// The longest history entry the configuration takes back: a whole "Server"
// text, so that any address the player typed survives a restart.
constexpr int32_t SERVER_HISTORY_TEXT_MAX = 127;
extern char g_server_history[SERVER_HISTORY][128];
extern int32_t g_spy;                            // "spy" (0)
extern int32_t g_billboard_optimize_lookahead;   // "billboard_optimize_lookahead"
extern const char *g_config_track;               // "track": the folder wanted at start-up ("cedarcreek")
// The graphics settings of the records, for startup_derive_settings.
GraphicsSettings settings_graphics();
// The "Compatibility" column of the graphics presets into the records.
void settings_apply_compatibility();
// Start-up, before anything changes a record: every row's record value is
// kept as its default (once; a reset before it keeps them first).
void settings_init();
// Every setting record back to its default (the tests' fresh start).
void settings_reset_defaults();

// Each row of the configuration's key table says how its record takes
// effect (game/settings_local.h). settings_apply puts every live record
// into the runtime value it feeds; the settings screens and the console
// call it after a change. settings_apply_startup also derives the graphics
// working values that only a restart changes (called once, after the
// configuration and before the command line, whose options override them).
void settings_apply();
void settings_apply_startup();
// 1 when record (a settings screen's NumberControl or ChoiceControl) is
// taken over at start-up alone, so a change waits for the next start.
int settings_wait_for_restart(const void *record);
// 1 when record is the record of a row of the configuration's or the setup
// file's key table (what a settings screen may show).
int settings_has_record(const void *record);
// Once the drawing context is known: 1 when it can run the shader programs
// (vertex and fragment shaders, more than 3 texture units). Builds them when
// "use_shader" asks for them and applies the settings again.
void settings_graphics_context(int shader_capable);
extern int32_t g_shader_capable;  // -1 until a context is known, then 0 or 1

// ================================================================ configuration file

// "@config": read once at start-up (a missing file keeps the defaults),
// written once at shutdown through a temporary renamed over the old file.
void config_read();
// 1 when "@config" now holds the settings; 0 with the old file kept.
int config_write();
// The lines of one configuration text in order (the reader's core).
void config_parse_line(char *line);
// Sets a binding from its stored value: "(k)" + key name, "(lo,hi)" + axis
// name, or a bare key name. 0, the binding unchanged, for axis ends that are
// not finite numbers within -1..1 or too close together to use; else 1.
int config_parse_binding(ControlBinding *binding, const char *text);

// ================================================================ bike setup

// The setup keys' records (the Bike Setup, Suspension and Gearing and
// Advanced Stability screens).
extern ChoiceControl g_setup_bike, g_setup_rider_texture, g_setup_head_texture, g_setup_bike_texture;
extern ChoiceControl g_setup_wheel_texture;
extern TextControl g_setup_name, g_setup_number;  // 63 and 3 characters
extern NumberControl g_setup_stability;
constexpr int32_t STABILITY_SLIDERS = 15;
// leveling, roll_damping, roll_limit_angle, roll_limit_factor,
// steering_damping, steering_strength, direct_steering, max_steering_force,
// slow_damping_speed, slow_damping_factor, land_damping_falloff,
// land_damping_factor, full_lock_speed, restricted_lock_speed,
// restricted_lock: the sliders the Stability presets drive.
extern NumberControl *const g_stability_sliders[STABILITY_SLIDERS];
extern NumberControl g_setup_leveling, g_setup_roll_damping, g_setup_roll_limit_angle, g_setup_roll_limit_factor;
extern NumberControl g_setup_steering_damping, g_setup_steering_strength, g_setup_max_steering_force;
extern NumberControl g_setup_direct_steering, g_setup_slow_damping_speed, g_setup_slow_damping_factor;
extern NumberControl g_setup_land_damping_falloff, g_setup_land_damping_factor, g_setup_full_lock_speed;
extern NumberControl g_setup_restricted_lock_speed, g_setup_restricted_lock;
extern ChoiceControl g_setup_arcade, g_setup_front_brake, g_setup_rear_brake, g_setup_stop_wheelies;
extern ChoiceControl g_setup_auto_shift, g_setup_auto_dab, g_setup_auto_align, g_setup_sticky_dab;
extern ChoiceControl g_setup_reverse_steering, g_setup_lean_indicator;
extern NumberControl g_setup_auto_clutch_rpms, g_setup_brake_torque, g_setup_rear_brake_torque;
extern NumberControl g_setup_max_dab_speed, g_setup_front_sprocket, g_setup_rear_sprocket;
extern NumberControl g_setup_fork[5];   // compression, rebound, spring rate, preload, oil level
extern NumberControl g_setup_shock[4];  // compression, rebound, spring rate, preload
extern NumberControl g_setup_rider_yspring, g_setup_rider_ydamping, g_setup_rider_zspring, g_setup_rider_zdamping;
extern NumberControl g_setup_rider_mass_distribution;
constexpr int32_t SETUP_KEY_COUNT = 53;

// 1 when key is a setup key (its record set from value), else 0.
int setup_parse_key(const char *key, const char *value);
// Every setup key in file order.
void setup_write(Stream *stream);
// The fifteen sliders from the presets at Stability s (0..100).
void setup_set_stability(int32_t s);
// The current setup into a rider, through its setters.
void setup_apply(Rider *rider);
int setup_sticky_dab();        // "Sticky Sit/Dab" is "Yes"
int setup_reverse_steering();  // "Reversed Steering" is "Yes"
// Setup files "@setups/" + name: plain names only (letters, digits, '_',
// '-', '.'; no "..", 1..64 characters). Written through a temporary.
int setup_name_is_safe(const char *name);
int setup_save_file(const char *name);
int setup_load_file(const char *name);
// What a first start gives before "@config" is read: the Stability
// preset, then the first start's own steering strength and damping.
void setup_start_values();
// Every setup record back to its default and the start values applied.
void setup_reset_defaults();

// ================================================================ graphics variants

// One choice's variants: data names ("@...png", null for the built-in
// "default") and the names shown, parallel; names is the choice's options.
struct GraphicsVariants {
    std::vector<const char *> paths, names;
};
// "Riding Gear", "Helmet", "Bike Graphics" (the current bike's prefix) and
// "Wheel Graphics".
extern GraphicsVariants g_rider_variants, g_head_variants, g_bike_variants, g_wheel_variants;
// Per bike of the "Bike" list, its paint prefix ("crf450-"; null when the
// bike has no paint of its own). Several bikes share one. Made with the
// first setup_bike_graphics_prefix (start-up's setup_build_graphics_lists).
extern const char *g_bike_graphics_prefixes[BIKE_MODEL_COUNT];
// Rebuilds one list from the data folders' file names: "default", then in
// file-list order every ".png" or ".png.scram" colour picture (no "_norm" or
// "_spec" map) whose base name begins with prefix, shown without the prefix
// and the extension.
void menu_list_graphics_variants(std::vector<const char *> *paths, std::vector<const char *> *names,
                                 const char *prefix);
// The four lists made the options of their choices (start-up, before the
// configuration is read).
void setup_build_graphics_lists();
// The current bike's list again, its "default" chosen ("bike" key, a bike
// change).
void setup_rebuild_bike_graphics();
const char *setup_bike_graphics_prefix();
// Back to "default" alone, the lists dropped (a fresh start).
void setup_forget_graphics_lists();
// The data name of a variant choice's current option; null for "default"
// or an option outside its list.
const char *setup_variant_path(const ChoiceControl *choice);
