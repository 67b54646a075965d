// The race's own state, with its values before the first race reset.
#include "game/race.h"

int32_t g_lineup[MAX_RIDERS];
int32_t g_race_ticks;
int32_t g_race_laps = 1000;
int32_t g_starter_tick = 640;
int32_t g_time_trial;
// A reset rounds half the laps up, so 5 laps give 3; a timed race leaves it unset.
int32_t g_halfway_lap = LAPS_UNSET;
int32_t g_false_start_hold;
float g_start_position[3];
// 1 is standing, 0 is down; ticks only lower it.
float g_start_gate_lift[MAX_RIDERS];
int32_t g_time_trial_best_lap, g_time_trial_last_lap;
// Cleared before the reload it forces, even if that load fails.
int32_t g_force_track_reload;
int32_t g_robot_skill = 1;
int32_t g_race_paused;
int32_t g_track_choice_index;

int32_t g_local_slot = SLOT_NONE;
int32_t g_net_online;
int64_t g_server_tick;

StandingsEntry g_final_standings[MAX_RIDERS];
int32_t g_results_final;
float g_off_course_bias = 10.0f;
float g_off_course_scale = 1.5f;
