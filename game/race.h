// The race: its state, the race reset with the roster, the race tick,
// standings and results, demos and time trial, and the track list.
//
// This is the game library's race interface, for the game, its program,
// tests, benchmarks and tools. What the lower modules read of the race
// (settings, race state) and the hooks through which they call up into it
// live in state/ (state/race.h, state/hooks.h ...); the lower modules
// include those, never this.
//
// Nothing here touches the window, the picture or the sound: a race runs
// headless in tests, benchmarks and tools exactly as it runs in the game.
//
// Sections: race state · race reset · race tick · standings and results ·
// demos · track list
#pragma once
#include "demo/demo.h"
#include "riders/race_harness.h"
#include "riders/riders.h"
#include "state/race.h"
#include "terrain/track_cameras.h"

#include <cstdint>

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
// The Pause key holds an offline ride (the main loop runs no race tick);
// every race reset clears it, so an event starts running.
extern int32_t g_race_paused;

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
// g_tick, rebuilds the standings, stands the start gate up and clears the
// pause. race_ticks 0 = a laps race of laps laps; robot_skill 0..2 (other
// values are clamped). Returns with no riders when the track does not load.
void race_reset(const int32_t *slots, int play_demo, int record, int32_t race_ticks, int32_t laps,
                int32_t robot_skill);
// The free camera of the trackside view (flown while spectating); every
// race reset puts it 5 ft above the viewed rider.
struct TrackCamera;
extern TrackCamera g_free_camera;
// Frees every rider (and its engine voice) and leaves every slot empty.
void race_free_riders();
// Seats rider on the ground at (x, z) facing heading the way the race
// harness does; 1, or 0 when it never came clear (bounded search).
int race_seat_rider(Rider *rider, float x, float z, float heading);
// Every bike lifted clear of the ground the editor changed under it (the
// main loop, leaving the editor view).
void race_reseat_after_editor();
// The folder the track choice selects (g_track_choice_index into
// g_track_dirs), or null with no tracks.
const char *race_chosen_track();
extern int32_t g_track_choice_index;  // the "Track" choice
// Loads the track of folder as the current one (g_track_dir); 1, or 0
// after "Can't load track '<folder>': <the loader's reason>" in the message
// lines. race_free_track releases it (fine with none).
int race_load_track(const char *folder);
// 1 when a race reset could load folder: it is the loaded track, or its
// ground files are whole. 0 after the same message; the running track and
// race are untouched either way.
int race_track_check(const char *folder);
void race_free_track();
int race_track_loaded();
// Warp mode's races: race_warp_start starts one of the New Race settings
// ("Minutes", "Laps", "Robot Skill", "Record Demo") on g_lineup;
// race_warp_rotation, once the leader has ridden the laps to finish,
// moves every line-up entry one gate on and starts the next (1), else 0.
void race_warp_start();
int race_warp_rotation();
// A rider lost to the race (beyond the ground's edge or fallen through it,
// or holding Back up 2 s however he moves; a player more than 60 ft from
// the course for 10 s; a racing robot getting nowhere 3 ft for 10 s, or
// locked to another rider for 10 s) is put back at the gate of his last
// passed checkpoint (his start slot before the first), progress kept, a
// player told "Put back at gate N" (its number in the lap, 0 for the
// start) in the message line; a robot drives on from there. race_put_back_pass runs over the simulated riders
// once per tick; race_put_back_clear forgets the holds (race reset).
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
// Fills the slots of g_game_hooks a race needs without the program: the
// standings and the track loader's (tests and benchmarks; the program fills
// the whole record in main_hooks_install).
void game_hooks_install();
// More checkpoints first, then the earlier tick, then the lower slot.
int results_compare_standings(const void *a, const void *b);
// The reference time (ticks) of the checkpoint stretch a (-1 = the start)
// to b over the riders of the standings.
int32_t results_reference_time(int32_t a, int32_t b);
// The cut-track penalty of one rider in ticks.
int64_t results_cut_penalty(const Rider *rider);
// Checkpoint indices a rider of this event can reach: the first lap, the
// laps to finish of normal laps and a small margin (a timed race's laps
// from its length). Timing from the server beyond it is dropped.
int32_t results_checkpoint_limit();
// The best lap (2..laps completed, the fastest, ties to the earlier; a zero
// time never wins); 0 when the rider completed at most one lap.
int32_t results_best_lap(const Rider *rider);
int race_is_off_course(const Rider *rider, int32_t c);
// The off-course rule: out of the running (finished, no checkpoint, or off
// course at one of its last four checkpoints) once the race has run the
// bias time with more than one rider.
int race_rider_out_of_running(const Rider *rider);
// Writes "@results.txt" from g_final_standings through a temporary file; 1,
// or 0 when it could not be written.
int results_write_file(const char *name);

// Whether the rider record says finished (rider_has_finished may set it).
// Checkpoints, laps and lap times are the rider module's (riders.h).
int race_rider_finished(const Rider *rider);

// ================================================================ demos

// One recording and one playback at a time. A recording goes to
// "@demos/default.rvdemo" (in time trial "@<track>/lastlap.rvdemo"): its
// header through a temporary put in place at once, then each block flushed
// into the file itself, so a crash keeps it up to its last block. Playback
// reads g_demo_file_name, or in time trial the track's "fastlap.rvdemo", or
// "@demos/default.rvdemo"; a demo that was already playing keeps its own
// file while a recording of the same name replaces it.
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
// Closes the recording (a failure is told loudly); a "namedemo" name then
// moves it to "@demos/" + that name, unless a demo of that name exists
// already.
void demo_close_recording();
// Opens the playback demo and reads its header: 1, or 0 when it is missing
// or damaged or names a track not in the track list (nothing is open then,
// and g_demo_refusal says why).
int demo_open_read();
extern char g_demo_refusal[192];  // the last refusal's reason for the player, "" after a success
// "Can't play '<name>': <reason>" in the message line and the log.
void demo_report_refusal(const char *name);
void demo_close_playback();
// The per-tick steps: the recorded riders' states appended (offline; online
// the states of SNAPSHOT_DELAY ticks ago), and one block read onto the
// playback riders. Where the data ends the riders stay, silent; when that
// comes before the race it holds is over (no block at all, or results not
// final while one of its riders has not finished; never a time trial's
// ghost) "Demo ends early at tick N" is shown, once per playback.
void demo_write_block();
void demo_write_online_frame();
void demo_read_block();
// Skip (+seconds) and Rewind (-seconds) while only demo riders ride.
void demo_seek(float seconds);
// 1 when the slot's rider is recorded (offline: local and robots; online:
// remote riders, robots and the local one while it races).
int demo_records_slot(int32_t slot);
// Playback Race's entry point: plays the named demo (null = the default
// one) as an event of its own; 1, or 0 with g_demo_refusal saying why. A
// demo that can't be read starts no event: the old one stays.
int demo_play(const char *name);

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
