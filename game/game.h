// The game: start-up, the main loop with its fixed ticks, races and their
// rules, race reset, demos, results and series, configuration, console and
// the network client.
//
// This is the game loop's own interface, for the game and its program.
// What the lower modules read of the game (settings, race state) and the
// hooks through which they call up into it live in
// game/globals/game_globals.h; the lower modules include that, never this.
//
// Nothing here touches the window, the picture or the sound: a race runs
// headless in tests, benchmarks and tools exactly as it runs in the game.
//
// Sections: race state · race reset · race tick · standings and results ·
// demos · network client · track list · start-up values · main loop clock · command line
#pragma once
#include "game/globals/game_globals.h"
#include "demo/demo.h"
#include "riders/riders.h"
#include "ui/ui.h"

#include <cstdint>
#include <vector>

struct Rider;
struct Stream;
struct RaceTickTimes;

// ================================================================ race state

// Slot table values (one int per slot) of race_reset.
enum LineupEntry : int32_t {
    LINEUP_EMPTY = 0,         // empty, or the next recorded rider of a demo
    LINEUP_LOCAL = 1,         // the local player; only the first counts
    LINEUP_ROBOT = 2,         // the next roster robot
    LINEUP_ROBOT_125 = 3,     // a roster robot on a bike whose name holds "125"
    LINEUP_ROBOT_250 = 4,     // ... "250"
    LINEUP_PEER = 5,          // another player on the server
    LINEUP_ROSTER_NUMBER = 1000,  // 1000 + n: the roster robot numbered n
};

extern int32_t g_lineup[MAX_RIDERS];  // the New Race line-up; start-up puts one robot on gate 0
extern int32_t g_race_ticks;          // race length in ticks; 0 = a laps race
extern int32_t g_race_laps;           // laps (extra laps after the time in a timed race)
extern int32_t g_starter_tick;        // 640: when the starter walks off
extern int32_t g_time_trial;          // 1 in time trial
extern int32_t g_halfway_lap;         // lap on which the race is half run
extern int32_t g_false_start_hold;    // ticks the local rider is still held (online)
extern float g_start_position[3];     // the local rider's frame at its start slot
extern float g_start_gate_lift[MAX_RIDERS];  // per start slot: 1 up .. 0 down
extern int32_t g_time_trial_best_lap, g_time_trial_last_lap;  // ticks; 0 = none
extern int32_t g_force_track_reload;  // the next reset reloads the track
extern int32_t g_robot_skill;         // the "Robot Skill" choice, 0..2

// Online state the race reads (the network client sets it; offline values).
extern int32_t g_local_slot;          // SLOT_NONE offline
extern int32_t g_net_online;          // 1 while a race server socket is open
extern int64_t g_server_tick;         // the server's tick, 0 offline

// ================================================================ race reset

constexpr int32_t ROSTER_SIZE = 80;
struct RosterRow {
    const char *number;       // "20" .. "99"
    const char *personality;  // "flint", "slate" or "cobble"
    const char *bike;         // bike model name
    const char *body_texture, *head_texture, *bike_texture, *wheel_texture;  // null = the bike's default
};
const RosterRow *race_roster_row(int32_t row);  // row 0..79

// Starts an event: frees the riders of the last one, (re)loads the track
// of g_track_choice when needed, builds every rider of the slot table
// (null = time trial) on its start slot, draws the start tick from
// g_tick, rebuilds the standings. race_ticks 0 = a laps race of laps
// laps; robot_skill 0..2 (other values are clamped). Returns with no
// riders when the track does not load.
void race_reset(const int32_t *slots, int play_demo, int record, int32_t race_ticks, int32_t laps,
                int32_t robot_skill);
// Frees every rider (and its engine voice) and leaves every slot empty.
void race_free_riders();
// Shows a progress line while a reset runs (start-up fills it once a window
// exists; null draws nothing).
extern void (*g_race_progress)(const char *text);
// Seats rider on the ground at (x, z) facing heading the way the race
// harness does; 1, or 0 when it never came clear (bounded search).
int race_seat_rider(Rider *rider, float x, float z, float heading);
// The folder the track choice selects (g_track_choice_index into
// g_track_dirs), or null with no tracks.
const char *race_chosen_track();
extern int32_t g_track_choice_index;  // the "Track" choice
// Loads the track of folder as the current one (g_track_dir); 1, or 0
// after reporting why. race_free_track releases it (fine with none).
int race_load_track(const char *folder);
void race_free_track();
int race_track_loaded();
// Warp mode's races: race_warp_start starts one of the New Race settings
// ("Minutes", "Laps", "Robot Skill", "Record Demo") on g_lineup;
// race_warp_rotation, once the leader has ridden the laps to finish,
// moves every line-up entry one gate on and starts the next (1), else 0.
void race_warp_start();
int race_warp_rotation();
// A rider lost to the race (beyond the ground's edge or fallen through it,
// or holding Back up 2 s without getting 3 ft) is put back at the gate of
// his last passed checkpoint (his start slot before the first), progress
// kept. race_put_back_pass runs over the simulated riders once per tick;
// race_put_back_clear forgets the Back up holds (race reset).
int race_rider_off_ground(const Rider *rider);
int race_put_back_rider(int32_t slot);
void race_put_back_pass();
void race_put_back_clear();

// ================================================================ race tick

// One tick of the whole race (no window needed). times, when not null,
// gets the world step's nanoseconds and the rest of the tick added.
void race_tick();
void race_tick_timed(RaceTickTimes *times);
// 1 when the slot's newest state from the server is a second old or more
// (or none came).
int race_slot_silent(int32_t slot);
// Online, 1 for a remote rider left out of collisions and out of hearing:
// silent for a second, or out of the running while the local rider is not.
int race_rider_out_of_play(int32_t slot);
// The per-slot gate piece rotation for a lift 0..1 (3 pi / 16 at lift 1)
// applied to the piece's resting orientation (rows first).
void race_gate_orientation(float out[9], const float rest[9], float lift);
// The demo record size of a demo version: 26 for 4, 39 for 5, else 0.
int32_t demo_state_size(int32_t version);

// Copies the lap demo from over to (data names) in time trial, through a
// temporary file renamed over to once whole: 1, or 0 with to unchanged.
int race_copy_lap_demo(const char *from, const char *to);

// ================================================================ standings and results

constexpr int32_t REFERENCE_TIME_DEFAULT = 7680;  // 60 s in ticks
constexpr int32_t LAPS_UNSET = 1000000;

extern StandingsEntry g_final_standings[MAX_RIDERS];
extern int32_t g_results_final;       // 1 once the event's results are final
extern float g_off_course_bias;       // seconds (10)
extern float g_off_course_scale;      // factor (1.5)

// Rebuilds and sorts g_standings and, once every rider is done, the final
// standings, "@results.txt" and the series (the riders' hook calls it after
// every checkpoint).
void results_update();
// Fills g_game_hooks with the game's calls (start-up, and the tools and
// tests that race without the program).
void game_hooks_install();
// More checkpoints first, then the earlier tick, then the lower slot.
int results_compare_standings(const void *a, const void *b);
// The reference time (ticks) of the checkpoint stretch a (-1 = the start)
// to b over the riders of the standings.
int32_t results_reference_time(int32_t a, int32_t b);
// The cut-track penalty of one rider in ticks.
int32_t results_cut_penalty(const Rider *rider);
// The best lap (2..laps completed, the fastest, ties to the earlier; a zero
// time never wins); 0 when the rider completed at most one lap.
int32_t results_best_lap(const Rider *rider);
// Laps completed after p checkpoints (0 for a track without normal laps).
int32_t results_laps_after(int32_t passed);
int race_is_off_course(const Rider *rider, int32_t c);
// The off-course rule: out of the running (finished, no checkpoint, or off
// course at one of its last four checkpoints) once the race has run the
// bias time with more than one rider.
int race_rider_out_of_running(const Rider *rider);
// Writes "@results.txt" from g_final_standings through a temporary file; 1,
// or 0 when it could not be written.
int results_write_file(const char *name);

// Checkpoint progress, read from the rider record.
int32_t race_checkpoints_passed(const Rider *rider);
int32_t race_checkpoint_tick(const Rider *rider, int32_t i);  // -1 when skipped or out of range
int race_rider_finished(const Rider *rider);
float race_lap_time(const Rider *rider, int32_t lap);         // seconds; 0 when not completed

// ================================================================ demos

// One recording and one playback at a time. A recording goes to
// "@demos/default.rvdemo" (in time trial "@<track>/lastlap.rvdemo") through
// a temporary renamed into place when it closes; playback reads
// g_demo_file_name, or in time trial the track's "fastlap.rvdemo", or
// "@demos/default.rvdemo".
extern Stream *g_demo_out, *g_demo_in;
extern char g_demo_save_name[1024];      // "namedemo": the recording's final name, "" = none
extern int32_t g_demo_version, g_demo_rider_count;
extern int64_t g_demo_header_size;
extern const char *g_demo_track_dir;     // the playback demo's track (one of the track list)
extern DemoRiderEntry g_demo_riders[MAX_RIDERS];
// Per slot: 1 while its demo rider has states, 0 once its file ran out
// (the engine sound multiplies its volume by it).
extern float g_demo_playback_gain[MAX_RIDERS];

// Opens the recording target and writes its header; nothing is recorded
// when the open fails.
void demo_open_write();
// Closes the recording; a "namedemo" name then moves it to "@demos/" +
// that name, unless a demo of that name exists already.
void demo_close_recording();
// Opens the playback demo and reads its header: 1, or 0 when it is missing
// or damaged or names a track not in the track list (nothing is open then).
int demo_open_read();
void demo_close_playback();
// The per-tick steps: the recorded riders' states appended (offline; online
// the states of SNAPSHOT_DELAY ticks ago), and one block read onto the
// playback riders.
void demo_write_block();
void demo_write_online_frame();
void demo_read_block();
// Skip (+seconds) and Rewind (-seconds) while only demo riders ride.
void demo_seek(float seconds);
// 1 when the slot's rider is recorded (offline: local and robots; online:
// remote riders, robots and the local one while it races).
int demo_records_slot(int32_t slot);
// Playback Race's entry point: plays the named demo (null = the default
// one) as an event of its own.
void demo_play(const char *name);

// Time trial. Restarts the attempt: the demos closed, the ghosts gone, the
// player set at the last gate but one of the first lap (race reset in time
// trial, and backing up while "Backing Up Aborts Attempt" is "Yes").
void race_restart_time_trial();
// The race tick's two steps: the laps of the player and the ghost noted as
// the tick begins, and at its end the lap end: "lastlap.rvdemo" kept as
// "fastlap.rvdemo" when it beat the ghost (or there is none), the fast lap
// played again as the ghost, both set back to the finish line.
void race_time_trial_note_laps();
void race_time_trial_lap_end();
// The bike texture of asked that rider took (a local graphics variant), or
// null when it took its default: the name its engine sound is made from.
const char *race_rider_bike_variant(const Rider *rider, const char *asked);

// ================================================================ network client

// The client's connection to a race server, driven once per tick by
// client_tick (before the race tick). Setting g_server_address connects at
// the next tick. Datagrams are taken only from the resolved server address
// (family, address and port compared); everything from the wire is
// bounded before it indexes or sizes anything.
enum ClientState : int32_t {
    CLIENT_CONTACT = 0,
    CLIENT_SEND_INFO = 3,
    CLIENT_TRACK_ACK = 5,
    CLIENT_BIKE_ACK = 7,
    CLIENT_READY = 9,
    CLIENT_CONNECTED = 11,
    CLIENT_RESTART = 14,
    CLIENT_DISCONNECT = 15,
};
enum NetSlotKind : int32_t { NET_SLOT_PLAYER = 1, NET_SLOT_PEER = 5 };

// Connects to address ("host" or "host:port"; g_server_address, null =
// offline). The password is kept with the address it was given for and is
// never proved to another; neither it nor its proof is ever logged.
void client_set_server(const char *address, const char *password);
extern int32_t g_net_socket;             // -1 offline
extern ClientState g_client_state;
extern double g_client_last_send;        // game time of the state machine's last send
extern uint32_t g_session_id, g_race_serial, g_newest_server_tick;
extern int32_t g_last_info_slot;         // SLOT_NONE = none this race
extern int32_t g_net_slot_kinds[MAX_RIDERS];
extern int32_t g_net_race_ticks, g_net_race_laps, g_net_start_tick;
extern uint8_t g_server_track_digest[20];
extern const char *g_server_track_dir;
extern int32_t g_rider_info_dirty, g_timing_reported, g_record_demo;
// Per-slot rider info the server announced (interned; null = unset).
extern const char *g_slot_bike_name[MAX_RIDERS], *g_slot_gear_name[MAX_RIDERS],
    *g_slot_bike_graphics[MAX_RIDERS], *g_slot_wheel_graphics[MAX_RIDERS], *g_slot_helmet_name[MAX_RIDERS],
    *g_slot_rider_name[MAX_RIDERS];
extern char g_slot_rider_number[MAX_RIDERS][4];
// With "--fake-lag" or "--fake-loss" received datagrams pass through a
// delay queue and are dropped at random.
extern int32_t g_send_file_ready;
extern Stream *g_send_file;
extern char g_send_file_text[300];

void client_tick();
void client_receive();
// Queues a reliable message (at most 466 data bytes): 1, or 0 when offline
// ("Not connected to server") or the send queue is full.
int client_queue_reliable(uint8_t sub_type, const void *data, int32_t length);
// 1 when the send queue has room for another message.
int client_queue_has_room();
// Leaves the server: the socket closed, every connection variable back to
// its offline value, the reliable lists and any file transfer dropped.
void client_reset();
// One goodbye datagram, then client_reset (offline events, shutdown).
void client_leave();
void client_parse_rider_info(int32_t slot, const uint8_t *text, int32_t length);
// The local rider's info text from the bike setup: the bike, the four
// graphics variants (their data names, empty for a default), number, name.
void client_build_info(char *buffer, int32_t room);
void client_apply_timing(const uint8_t *data, int32_t length);
void client_handle_text(const char *text);
// A texture name from a server, a peer or a demo header, or null when it is
// not a plain name (folders climbed, absolute, unprintable).
const char *race_safe_texture_name(const char *name);

// ================================================================ track list

// Builds the track list from a file-name list (sorted case-insensitively,
// null-terminated): each folder holding any variant of "terrain.hf" once,
// named by the first line of its "desc" (read through desc_reader, which
// fills buffer and returns 1, or 0 when there is none), ordered by display
// name case-insensitively and stably. Replaces g_track_dirs, g_track_names
// and g_track_count; returns the count.
typedef int (*TrackDescReader)(const char *folder, char *buffer, int32_t size);
int32_t track_list_build(const char *const *names, TrackDescReader desc_reader);
int track_desc_from_data(const char *folder, char *buffer, int32_t size);  // "@<folder>/desc"
void track_list_free();
// The index of the folder in g_track_dirs (exact), or -1.
int32_t track_list_find(const char *folder);

// ================================================================ start-up values

// 1 when the seven stock shape files match the digest the build expects;
// the network client refuses to connect while it is 0.
extern int32_t g_fixed_files_ok;
// Digests the shapes (a missing file adds nothing) against expected_hex
// (40 lower-case hex digits); sets g_fixed_files_ok and returns it.
int client_check_fixed_files(const char *expected_hex);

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
};
constexpr GraphicsSettings GRAPHICS_COMPATIBILITY = {70, 1, 9, 50, 9, 0, 1000, 1};
void startup_derive_settings(const GraphicsSettings *settings);

// ================================================================ main loop views and clock

// The main loop's view modes (there is no 1).
enum ViewMode : int32_t {
    VIEW_FIRST_PERSON = 0,
    VIEW_EDITOR = 2,
    VIEW_CHASE = 3,
    VIEW_TRACKSIDE = 4,
    VIEW_TITLE = 5,
};
// The view a pass draws: a loaded track leaves the title; a local viewed
// rider outside the editor is seen first person or chased; no viewed rider
// is seen from the trackside; no track shows the title. viewed_kind is the
// viewed slot's SlotKind, or -1 when it holds no rider.
int32_t game_view_fixup(int32_t view, int track_loaded, int32_t viewed_kind);
// Tab: first person, the editor (with "--editor") or the chase view,
// trackside, first person again; the title stays.
int32_t game_view_next(int32_t view, int editor_enabled);
// The trackside camera a typed digit selects among cameras: '0' the free
// camera (-1), higher digits clamped to the last camera.
int32_t game_trackside_camera_of_digit(int32_t digit, int32_t cameras);
// Previous (-1) / Next (+1) Bike: the slot one place ahead or behind the
// viewed one in the standings (from past the end when it has no row). A
// local viewed rider keeps the view unless may_look (online in warm-up, or
// "spy").
int32_t game_switch_viewed_slot(int32_t viewed, int32_t step, int may_look);


// The game time (seconds) a pass of the main loop advances by, from the
// time measured since the last pass: "--lock-fps" (lock_fps > 0) and
// "--warp" fix it offline; otherwise it is clamped to 0.125 s, and online
// stretched to follow the server's tick (faster behind it, down to half
// speed ahead of it).
double game_pass_elapsed(double elapsed, int online, float lock_fps, int warp, int64_t server_tick, int32_t tick,
                         int32_t start_tick);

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
// code 1). "--open-home" stops the scan with out->open_home set.
int options_parse(int argc, char **argv, StartOptions *out);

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
// Start-up: each binding with a key name takes its code, one without opens
// its axis; shutdown closes every binding's axis.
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
extern char g_server_history[SERVER_HISTORY][128];
extern int32_t g_spy;                            // "spy" (0)
extern int32_t g_billboard_optimize_lookahead;   // "billboard_optimize_lookahead" (8)
extern const char *g_config_track;               // "track": the folder wanted at start-up ("cedarcreek")
// The graphics settings of the records, for startup_derive_settings.
GraphicsSettings settings_graphics();
// The "Compatibility" column of the graphics presets into the records.
void settings_apply_compatibility();
// Every setting record back to its default (the tests' fresh start).
void settings_reset_defaults();

// ================================================================ configuration file

// "@config": read once at start-up (a missing file keeps the defaults),
// written once at shutdown through a temporary renamed over the old file.
void config_read();
// 1 when "@config" now holds the settings; 0 with the old file kept.
int config_write();
// The lines of one configuration text in order (the reader's core).
void config_parse_line(char *line);
// Sets a binding from its stored value: "(k)" + key name, "(lo,hi)" + axis
// name, or a bare key name. Always 1.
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
// Every setup record back to its default, Stability 100 applied.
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
// bike has no paint of its own). Several bikes share one.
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
