// Robots: the line library the robot riders follow and its lines files,
// the robot personalities, the line planner, the robot driving controller,
// and the line recording and learning that feed the library.
//
// Sections: robot line library and lines files · robot personalities ·
// robot line planner · robot driving and controller · line recording and
// learning
#pragma once
#include "riders/riders.h"

#include <cstdint>

struct Stream;

// ================================================================ robot line library and lines files

// Robots replay racing lines that riders drove. The lap is cut into
// sections at the robot switch points of the lap sequences (F in the first
// lap, N in every later one); the library holds LINE_CANDIDATES lines per
// section, F + N sections, section s at entry LINE_CANDIDATES x s. Sections
// counted over the whole race (unfolded) fold into the library as s when
// s < F, else F + (s - F) mod N.
constexpr int32_t LINE_CANDIDATES = 45;
constexpr int32_t LINE_NO_TIME = 1000000;
constexpr int32_t LINE_FAIL_PENALTY = 640;   // ticks (5 s) a failure share adds
constexpr int32_t LINE_SAMPLE_TICKS = 32;    // a line is sampled every 32 ticks
// A lines file entry with more samples than this (about 4.5 hours of
// riding) is damaged: it is read past and dropped.
constexpr int32_t LINE_MAX_SAMPLES = 65536;
constexpr int32_t LINE_STAT_CAP = 100000000;  // ticks_sum, span_ticks_sum
constexpr int32_t LINE_COUNT_CAP = 65535;     // successes, failures

struct LineEntry {
    LineSample *samples;      // owned; null when empty
    int32_t count;            // samples; 0 = empty entry
    int32_t record_ticks;     // the recording rider's time through the section
    int32_t record_span_ticks;  // ... through this and the following section
    int32_t successes;        // robot runs that ended well
    int32_t best_ticks, best_span_ticks;  // best successful robot times; LINE_NO_TIME
    int32_t ticks_sum, span_ticks_sum;    // sums over the successful runs
    int32_t failures;         // robot runs that failed
    int32_t last_picked_tick; // g_tick when a robot last took it
    int32_t id;               // from g_line_next_id; 0 when empty
};

extern LineEntry *g_line_library;  // null without a track with switch points
extern int32_t g_line_sections;    // F + N while the library exists
extern int32_t *g_robot_plan;      // 3 rows of g_line_sections line ids (0 = none)
extern int32_t g_line_next_id;     // incremented before each use
// Advanced by every change to the library's lines or their statistics; the
// robots keep their look-ahead costs per section and version.
extern uint32_t g_line_library_version;
extern int32_t g_lines_file_index; // 0 novice, 1 amateur, 2 expert, -1 none
extern const char *const g_lines_file_names[3];  // "lines_novice", "lines_amateur", "lines_expert"

// The library and plan for the loaded gates (F + N sections, every entry
// empty, ids from 0), or none when F + N is 0; frees the old ones first. The
// timing-gate reader calls it once it has the lap sequences.
void lines_library_create();
void lines_library_free();
LineEntry *lines_section(int32_t section);  // folded section's 45 entries; null when out of range
int32_t lines_fold_section(int32_t unfolded);  // library section of an unfolded one (-1 without a library)

// The unfolded section of a rider that has passed n checkpoints.
int32_t lines_section_of_checkpoint(int32_t n);
// 1 when c and d lie on different sides of the line through a and b, seen
// from above (x and z only; a side value of exactly 0 is not below). Inline:
// the robots' look-ahead asks it for the edges of every near rider's box.
inline int32_t lines_sides_differ(const float a[3], const float b[3], const float c[3], const float d[3])
{
    const float ux = b[0] - a[0], uz = b[2] - a[2];
    const float sc = ux * (c[2] - a[2]) - uz * (c[0] - a[0]);
    const float sd = ux * (d[2] - b[2]) - uz * (d[0] - b[0]);
    return (sc < 0) != (sd < 0);
}
// Samples freed, statistics back to none, id 0; last_picked_tick stays.
void lines_entry_empty(LineEntry *entry);
// Ticks a robot can expect on the line: the successful runs' mean span
// plus the failures' share of LINE_FAIL_PENALTY; an untested line counts
// 5/4 of its recorded span.
int32_t lines_entry_expected_time(const LineEntry *entry);
// The entry of a section's 45 that a new line should replace, or -1.
int32_t lines_find_weakest(const LineEntry *entries);
// One entry of a lines file into entry (null: read and dropped). 1 when the
// entry was whole; 0 when it was damaged (entry left as it was, or emptied
// when its samples broke off), the stream then at the next entry's line;
// -1 when the file ended before the entry.
int lines_read_entry(Stream *s, LineEntry *entry);
// A lines file from s into the (empty) library; 1 when its head matched
// the library's sections.
int lines_read(Stream *s);
// The lines file of skill (0..2) of "@" g_track_dir into the library (it
// should be empty); sets g_lines_file_index. 1 when a file matching the
// gates was read.
int lines_load(int32_t skill);
// Writes the library to "@" g_track_dir "/" name when g_learn_lines is set,
// through the safe rewrite. 1 when written, 0 when not (learning off, no
// library or track, or the write failed, which the rewrite reports).
int lines_save(const char *name);
// Writes the library as a lines file to stream s (no learning check).
int lines_write(Stream *s);
// Event start: every entry of every section emptied.
void lines_empty_all();
// Thins crowded first-lap sections (more than 43 lines): while so, the line
// crossing the most others and the weakest line go.
void lines_prune_crowded();

// ================================================================ robot personalities

struct RobotPersonality {
    const char *name;
    int32_t mode, mode_leading;  // planning mode, and while leading by more than lead_seconds
    float lead_seconds;
    float reaction_min, reaction_max;  // launch delay after the gate drop, s
};
constexpr int32_t ROBOT_PERSONALITY_COUNT = 5;
extern const RobotPersonality g_robot_personalities[ROBOT_PERSONALITY_COUNT];
// Row 1..4 by exact name; an unknown name logs and gives row 1.
void robot_set_personality(Rider *rider, const char *name);

// ================================================================ robot line planner

constexpr int32_t PLAN_NO_CHAIN = 100000000;  // cost of no connected chain
constexpr int32_t PLAN_NO_LINE = LINE_CANDIDATES;  // back pointer: no predecessor
constexpr int32_t PLAN_LOOKAHEAD = 8;         // sections the controller plans ahead

// The centre of the circle through a, b and c seen from above (y = a.y);
// nearly straight points give a far point on the bisector of ab.
void robot_circle_center(float out[3], const float a[3], const float b[3], const float c[3]);
// 1 when line b may follow line a in the next section.
int robot_lines_connect(const LineEntry *a, const LineEntry *b);
// The cost of entry e under planning mode mode.
int32_t robot_entry_cost(const LineEntry *e, int32_t mode);
// One dynamic-programming run over n sections from s0 (folded as the
// library folds): D[f][b] = the cheapest chain from line f of s0 into line
// b of s0 + n; back holds n - 1 steps of 45 x 45 back pointers (45 = none)
// and must have room for them.
void robot_transition_costs(uint8_t *back, int32_t D[LINE_CANDIDATES][LINE_CANDIDATES], int32_t s0, int32_t n,
                            int32_t mode);
void robot_plan_mode(int32_t *row, int32_t mode);
// The three plan rows (modes 0, 1, 2); after the library was read and pruned.
void robot_plan_lines();

// ================================================================ robot driving and controller

// One tick of a robot (personality not 0), before its dynamics: start
// phase, line picking, driving along the followed line, recovery.
void robot_autopilot_tick(Rider *rider);
// The same tick in two halves: the plan (start phase, following and
// picking the line: every random draw and every write to the line library
// is here) and, when the plan returns 1, the drive along the line or the
// recovery, which reads the rider's own state and the other riders' bodies
// only and writes the rider alone.
int robot_autopilot_plan(Rider *rider);
void robot_autopilot_drive(Rider *rider);
// 1 when this tick's plan may pick a line (and so read the library and the
// standings and write the library); 0 only when it certainly will not.
int robot_autopilot_may_pick(const Rider *rider);
// Launch controls t seconds into the launch; the clutch engagement.
float robot_launch(Rider *rider, float t);
// A robot seated afresh during a race (put back on the course; the seating
// reset it): personality row personality again, and the line of unfolded
// section section, followed from the sample after the one nearest the bike,
// the stall clocks starting now.
void robot_resume(Rider *rider, int32_t personality, int32_t section);
// Normal driving along followed_line (also enters recovery when stuck).
void robot_drive(Rider *rider);
// Throttle, brakes and clutch to hold wanted speed at speed (ft/s).
void robot_drive_throttle(Rider *rider, float speed, float wanted);
// Progress along followed_line: the index of the first sample ahead of the
// bike plus how much of the gap before it is covered.
float robot_line_progress(const Rider *rider);
// The velocity frame of a rider: a0 sideways, a1 up, a2 against the motion.
void robot_velocity_frame(const Rider *rider, float a0[3], float a1[3], float a2[3]);
// Signed radius of the circle through the bike, tangent to its motion,
// that corrects towards target; h is the current radius.
float robot_turn_radius(const Rider *rider, const float target[3], float h, const float a0[3], const float a1[3],
                        const float a2[3]);
void robot_box_corners(float out[4][3], const float origin[3], const float a0[3], const float a2[3], float x0, float z0,
                       float x1, float z1);
// The wanted speed given way to the other rider ahead.
float robot_avoid_speed(Rider *rider, float h, const float a0[3], const float a2[3], float v, float wanted,
                        const Rider *other);

// ================================================================ line recording and learning

// After a rider's dynamics: gate crossings, checkpoint ticks, laps and the
// finish, line sampling and learning for riders that are not robots, and
// the robots' success and failure reports.
void lines_record_tick(Rider *rider);
// 1 when this tick's lines_record_tick will credit a gate crossing (and so
// rebuild the standings): the same answer before the rider's dynamics as
// after them.
int lines_record_crossing_due(const Rider *rider);
