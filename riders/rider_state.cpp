// Putting a rider back into its rest pose with its state reset.
#include "riders/riders_local.h"

#include <cstring>

// Returns an existing rider to its starting state in place: the bodies go to rest, three helpers
// clear the record's fields, then the rider is seated and the resulting positions are saved.
static void reset_controls(Rider *r)
{
    r->throttle = r->clutch = r->front_brake = r->rear_brake = 0;  // the clutch starts disengaged
    r->steer = r->sit_dab = r->fall_blend = r->back_up = r->lean = 0;
    r->gear = 0;
    r->shift_request = 0;
    r->crank_angle = 0;
    r->engine_speed = 0;
}

static void reset_progress_and_robot(Rider *r)
{
    r->checkpoints_passed = 0;
    // Only the count drops to 0; the array's buffer is not freed here.
    r->checkpoint_ticks.count = 0;
    r->finished = 0;
    r->mishap = 0;
    r->line_samples[0].count = r->line_samples[1].count = r->followed_line.count = 0;
    r->line_cancelled = r->next_section = r->follow_index = r->follow_tick = r->recovery = 0;
    r->launch_time = r->throttle_memory = 0;
    memset(r->followed_ids, 0, sizeof r->followed_ids);
    r->lean_limit_tick = -1000000;
    r->personality = 0;
}

static void reset_crash_state(Rider *r)
{
    r->crash_timer = 0;
    r->crash_count = 0;
    r->last_rider_hit_tick = -1;
    r->collision_counter = 0;
    r->land_damping = 1;
    r->lock_fraction = 0;
    memset(r->rider_velocity_history, 0, sizeof r->rider_velocity_history);
}

void rider_reset(Rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        rider_place_at_rest(r, i);
    reset_controls(r);
    reset_progress_and_robot(r);
    reset_crash_state(r);
    rider_seat(r);  // a thrown rider sits on the bike again
    // Must follow the seating, or rider_extrapolate would start the rider body from a position it
    // no longer has.
    rider_save_positions(r);
    // Seating zeroes just the rider joint's record; this clears all six.
    memset(r->feedback, 0, sizeof r->feedback);
    memset(r->ruts, 0, sizeof r->ruts);
    r->rut_read = r->rut_write = 0;
}
