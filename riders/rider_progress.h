// Rider progress: checkpoints passed through the timing gates, laps, lap
// times and the finish.
#pragma once
#include <cstdint>

struct Rider;

// Progress through the timing gates. Checkpoint c is the c-th gate crossing
// from the start over all laps; with F = g_first_lap_gate_count and N =
// g_normal_lap_gate_count, laps end at checkpoints F - 1, F + N - 1, ...;
// a track without normal-lap gates has one lap, ending at F - 1.
constexpr int32_t RIDER_MAX_CHECKPOINTS = 1 << 20;  // ticks kept per rider, at most
int32_t rider_get_checkpoints_passed(const Rider *rider);
// The tick at which checkpoint i was passed; -1 when it was skipped or is
// not passed now (i outside 0..checkpoints passed - 1: a tick still held
// from before a rider went back to a lost gate does not count).
int32_t rider_get_checkpoint_tick(const Rider *rider, int32_t i);
// Stores tick for checkpoint i, filling the array up to i with -1 (an i
// outside 0..RIDER_MAX_CHECKPOINTS - 1 is ignored).
void rider_set_checkpoint_tick(Rider *rider, int32_t i, int32_t tick);
// Back to n checkpoints passed (replay seek, restarts; a negative n counts
// as 0): later ticks dropped, finished cleared when it goes back, mishap 0.
void rider_rewind_to_checkpoint(Rider *rider, int32_t n);
// Laps completed after passed checkpoints: 0 without timing gates, before
// any checkpoint or before the first lap line; a track without normal-lap
// gates has one lap. The HUD, the standings and the results all ask this.
int32_t rider_laps_after(int32_t passed);
// The checkpoint that ends lap (1 = the first): F - 1 + (lap - 1) N.
int32_t rider_lap_end_checkpoint(int32_t lap);
// rider_laps_after of the rider's checkpoints passed.
int32_t rider_laps_completed(const Rider *rider);
// Seconds of lap (1 = the first, from g_start_tick; below 0 the last lap
// completed); 0 for a lap not completed or a tick not recorded.
float rider_lap_time(const Rider *rider, int32_t lap);
// The finish: 1 when finished is set, or, once the standings' leader has
// passed the final checkpoint (of g_laps_to_finish laps), when this rider
// crossed a lap line at or after the leader's finish tick (then finished
// is set). 0 while there is no leader or the leader's slot is empty.
int rider_has_finished(Rider *rider);
