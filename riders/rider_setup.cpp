// The setup values a new rider starts with.
#include "riders/riders_local.h"
#include "riders/rider_controls.h"

#include <cmath>

// Fills a new rider's tunable fields directly, gearing and suspension from r->model, which must be
// set beforehand, and assists, brakes and steering locks from constants within the ranges the
// rider_set_ functions clamp to.
void rider_default_setup(Rider *r)
{
    const BikeModel &m = r->model;
    float front = std::floor(m.front_sprocket), rear = std::floor(m.rear_sprocket);
    // At least 3 teeth, so the division cannot meet a zero; 13.7 front and 50.2 rear give 50 / 13,
    // about 3.85, as rider_set_sprocket_adjustments would for two zero adjustments.
    front = front < 3 ? 3 : front;
    rear = rear < 3 ? 3 : rear;
    r->final_ratio = rear / front;
    r->fork_compression = m.fork_compression;
    r->fork_rebound = m.fork_rebound;
    // Midpoint of the model's pair, equal to a spring argument of 0.5 in rider_set_fork_setup.
    r->fork_spring_rate = 0.5f * (m.fork_spring_rate[0] + m.fork_spring_rate[1]);
    r->fork_preload = 0.5f * (m.fork_preload[0] + m.fork_preload[1]);
    // Unlike spring and preload, oil starts at the pair's first value, the setter's 0.
    r->fork_oil_level = m.fork_oil_level[0];
    r->shock_compression = m.shock_compression;
    r->shock_rebound = m.shock_rebound;
    r->shock_spring_rate = 0.5f * (m.shock_spring_rate[0] + m.shock_spring_rate[1]);
    r->shock_preload = 0.5f * (m.shock_preload[0] + m.shock_preload[1]);
    r->rider_yspring = r->rider_ydamping = r->rider_zspring = r->rider_zdamping = 0.5f;
    r->roll_damping = 60;
    r->leveling = 20;
    r->roll_limit_factor = 10;
    r->roll_limit_angle = float(M_PI / 4);
    r->steering_damping = 45;
    r->steering_strength = 75;
    r->max_steering_force = 400;
    r->direct_steering = 1;
    r->slow_damping_speed = 0;
    r->slow_damping_factor = 1;
    r->land_damping_falloff = 0.25f;
    r->land_damping_factor = 2;
    r->auto_clutch_rpms = 5000;
    r->front_brake_torque = 250;
    r->rear_brake_torque = 250;
    r->max_dab_speed = 30;
    r->full_lock_speed = 10;
    r->restricted_lock_speed = 50;
    r->restricted_lock_angle = 0.0872665f;  // 5 degrees
    r->options = RIDER_OPT_NEW_RIDER;
    r->options2 &= uint8_t(~RIDER_OPT2_ARCADE);  // arcade off; the other bits are unused
}
