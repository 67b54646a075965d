// The race's clock, its rider slots and standings, and what the server
// decides about the race.
#pragma once
#include <cstdint>

constexpr double TICK_DT = 1.0 / 128;  // seconds per simulation tick

constexpr int32_t MAX_RIDERS = 160;          // rider slots 0..159
constexpr int32_t SLOT_NONE = MAX_RIDERS;    // a slot number meaning "no slot"

extern int32_t g_tick;             // simulation ticks since the race reset
extern int32_t g_start_tick;       // tick of the gate drop
constexpr int32_t RACE_SETTLE_TICKS = 640;  // 5 s: robots stand in the gate this long
extern int32_t g_settle_ticks;     // RACE_SETTLE_TICKS, set at every race reset
extern int32_t g_laps_to_finish;   // laps to complete; 0 makes checkpoint 0 the final one
extern int32_t g_model_generation; // advanced by each race reset before the track loads (0)

// One row of the standings, leader first.
struct StandingsEntry {
    int32_t slot;    // 0..159
    int32_t passed;  // checkpoints passed
    int32_t tick;    // tick of the last passed checkpoint (0 when none)
};
extern StandingsEntry g_standings[MAX_RIDERS];  // leader first
extern int32_t g_standings_count;  // valid rows; rebuilt by results_update (the results_update hook)

extern int32_t g_knockout_ticks[16];  // extra crash ticks by earlier crash count; 0 until the server sets them
extern int32_t g_viewed_slot;         // the slot the cameras follow
extern int32_t g_no_arcade;           // the server forbids arcade mode

constexpr int32_t NET_RACE_MODE_WARMUP = 160;
extern int32_t g_net_race_mode;       // NET_RACE_MODE_WARMUP skips rider-rider collisions online
