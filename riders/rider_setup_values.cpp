// The setup values of a rider: riding assists, brakes, steering locks,
// sprockets, suspension, the rider's attachment and his mass share.
//
// The values come from bike setup files and menus (setup_apply converts the
// keys). Each setter clamps to its range; an argument that is not a number
// keeps the field as it was, because a NaN setup value would reach the
// physics library as a NaN force or mass and abort the game.
#include "riders/riders_local.h"

#include <cmath>

// clamp(t, 0, 1) along the model's pair; a NaN t keeps *field.
static void store_lerp(float *field, const float pair[2], float t)
{
    if (std::isnan(t))
        return;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    *field = pair[0] + (pair[1] - pair[0]) * t;
}

// clamp(factor, 0.5, 2) times the model's value; a NaN factor keeps *field.
static void store_factor(float *field, float model_value, float factor)
{
    if (std::isnan(factor))
        return;
    factor = factor < 0.5f ? 0.5f : factor > 2 ? 2 : factor;
    *field = factor * model_value;
}

void rider_set_roll_damping(Rider *r, float v) { rider_store_clamped(&r->roll_damping, v, 0, 100); }
void rider_set_leveling(Rider *r, float v) { rider_store_clamped(&r->leveling, v, 0, 100); }
void rider_set_roll_limit_factor(Rider *r, float v) { rider_store_clamped(&r->roll_limit_factor, v, 0, 64); }
void rider_set_roll_limit_angle(Rider *r, float v) { rider_store_clamped(&r->roll_limit_angle, v, 0, float(M_PI)); }
void rider_set_steering_damping(Rider *r, float v) { rider_store_clamped(&r->steering_damping, v, 0, 100); }
void rider_set_steering_strength(Rider *r, float v) { rider_store_clamped(&r->steering_strength, v, 0, 100); }
void rider_set_max_steering_force(Rider *r, float v) { rider_store_clamped(&r->max_steering_force, v, 0, 1000); }
void rider_set_direct_steering(Rider *r, float v) { rider_store_clamped(&r->direct_steering, v, 0, 1); }
void rider_set_slow_damping_speed(Rider *r, float v) { rider_store_clamped(&r->slow_damping_speed, v, 0, 100); }
void rider_set_slow_damping_factor(Rider *r, float v) { rider_store_clamped(&r->slow_damping_factor, v, 1, 10); }
void rider_set_land_damping_falloff(Rider *r, float v) { rider_store_clamped(&r->land_damping_falloff, v, 0, 0.5f); }
void rider_set_land_damping_factor(Rider *r, float v) { rider_store_clamped(&r->land_damping_factor, v, 1, 3); }
void rider_set_auto_clutch_rpms(Rider *r, float v) { rider_store_clamped(&r->auto_clutch_rpms, v, 0, 5000); }
void rider_set_front_brake_torque(Rider *r, float v) { rider_store_clamped(&r->front_brake_torque, v, 0, 500); }
void rider_set_rear_brake_torque(Rider *r, float v) { rider_store_clamped(&r->rear_brake_torque, v, 0, 500); }
void rider_set_max_dab_speed(Rider *r, float v) { rider_store_clamped(&r->max_dab_speed, v, 7, 100); }
void rider_set_full_lock_speed(Rider *r, float v) { rider_store_clamped(&r->full_lock_speed, v, 1, 100); }
void rider_set_restricted_lock_speed(Rider *r, float v) { rider_store_clamped(&r->restricted_lock_speed, v, 1, 100); }
void rider_set_restricted_lock_angle(Rider *r, float v)
{
    rider_store_clamped(&r->restricted_lock_angle, v, 0, float(M_PI / 4));
}

// Teeth are whole: the adjusted count is floored, and never below 3.
static float adjusted_teeth(float teeth, float adjustment)
{
    adjustment = adjustment < -2 ? -2 : adjustment > 2 ? 2 : adjustment;
    float t = std::floor(teeth + adjustment);
    return t < 3 ? 3 : t;
}

void rider_set_sprocket_adjustments(Rider *r, float front, float rear)
{
    if (std::isnan(front) || std::isnan(rear))
        return;  // the ratio needs both; keep the one in use
    r->final_ratio = adjusted_teeth(r->model.rear_sprocket, rear) / adjusted_teeth(r->model.front_sprocket, front);
}

void rider_set_fork_setup(Rider *r, float compression, float rebound, float spring, float preload, float oil_level)
{
    const BikeModel &m = r->model;
    store_factor(&r->fork_compression, m.fork_compression, compression);
    store_factor(&r->fork_rebound, m.fork_rebound, rebound);
    store_lerp(&r->fork_spring_rate, m.fork_spring_rate, spring);
    store_lerp(&r->fork_preload, m.fork_preload, preload);
    store_lerp(&r->fork_oil_level, m.fork_oil_level, oil_level);
}

void rider_set_shock_setup(Rider *r, float compression, float rebound, float spring, float preload)
{
    const BikeModel &m = r->model;
    store_factor(&r->shock_compression, m.shock_compression, compression);
    store_factor(&r->shock_rebound, m.shock_rebound, rebound);
    store_lerp(&r->shock_spring_rate, m.shock_spring_rate, spring);
    store_lerp(&r->shock_preload, m.shock_preload, preload);
}

void rider_set_rider_springs(Rider *r, float vertical, float forward)
{
    rider_store_clamped(&r->rider_yspring, vertical, 0, 1);
    rider_store_clamped(&r->rider_zspring, forward, 0, 1);
}

void rider_set_rider_damping(Rider *r, float vertical, float forward)
{
    rider_store_clamped(&r->rider_ydamping, vertical, 0, 1);
    rider_store_clamped(&r->rider_zdamping, forward, 0, 1);
}

// Moves rider mass between the frame and the rider body; their sum, and so
// total_mass, stays the same.
void rider_set_mass_distribution(Rider *r, float share)
{
    if (std::isnan(share))
        return;
    share = share < 0.33f ? 0.33f : share > 0.5f ? 0.5f : share;
    rider_apply_mass_share(r, share);
}
