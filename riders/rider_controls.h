// Rider controls and setup values: the control channels and their
// setters, the option bits, and the setup and option setters.
#pragma once
#include <cstdint>

struct Rider;

// ================================================================ controls and setup values

// The nine control channels that bindings, robots, demos and the network
// feed, and the setter that takes each.
enum ControlChannelId : int32_t {
    CTRL_STEER = 0,        // rider_set_steer: Left +1, Right -1
    CTRL_THROTTLE = 1,     // rider_set_throttle
    CTRL_FRONT_BRAKE = 2,  // rider_set_front_brake
    CTRL_REAR_BRAKE = 3,   // rider_set_rear_brake
    CTRL_SHIFT = 4,        // rider_shift: Upshift +1, Downshift -1
    CTRL_CLUTCH = 5,       // the lever, 0 = released; rider_set_clutch takes the engagement
    CTRL_SIT_DAB = 6,      // rider_set_sit_dab
    CTRL_BACK_UP = 7,      // rider_set_back_up
    CTRL_LEAN = 8,         // rider_set_lean: Forward -1, Backward +1
};
constexpr int32_t CONTROL_CHANNELS = 9;

// Bits of Rider.options (0x8d for a new rider) and Rider.options2.
constexpr uint8_t RIDER_OPT_AIR_STEERING = 0x01;     // no setting changes it
constexpr uint8_t RIDER_OPT_STOP_WHEELIES = 0x06;    // both stop-wheelie bits:
constexpr uint8_t RIDER_OPT_WHEELIE_CUT_DRIVE = 0x02;     // cuts the drive
constexpr uint8_t RIDER_OPT_WHEELIE_FREE_FRONT = 0x04;    // releases the front brake
constexpr uint8_t RIDER_OPT_FRONT_ANTILOCK = 0x08;
constexpr uint8_t RIDER_OPT_REAR_ANTILOCK = 0x10;
constexpr uint8_t RIDER_OPT_AUTO_SHIFT = 0x20;
constexpr uint8_t RIDER_OPT_AUTO_DAB = 0x40;         // dab when stopped
constexpr uint8_t RIDER_OPT_AUTO_ALIGN = 0x80;       // realign after a fall
constexpr uint8_t RIDER_OPT_NEW_RIDER =             // 0x8d
    RIDER_OPT_AIR_STEERING | RIDER_OPT_WHEELIE_FREE_FRONT | RIDER_OPT_FRONT_ANTILOCK | RIDER_OPT_AUTO_ALIGN;
static_assert(RIDER_OPT_NEW_RIDER == 0x8d);
constexpr uint8_t RIDER_OPT2_ARCADE = 0x01;

// Control setters: each clamps to the field's range (steer and lean
// -1..1, the rest 0..1). While the rider is down (crash_timer >= 1) the
// throttle, sit/dab, back-up and lean setters store 0. A NaN changes
// nothing; infinities clamp to the ends.
void rider_set_steer(Rider *rider, float value);
void rider_set_throttle(Rider *rider, float value);
void rider_set_front_brake(Rider *rider, float value);
void rider_set_rear_brake(Rider *rider, float value);
void rider_set_clutch(Rider *rider, float value);  // 1 = engaged
void rider_set_sit_dab(Rider *rider, float value);
void rider_set_back_up(Rider *rider, float value);
void rider_set_lean(Rider *rider, float value);
// request -1, 0 or +1; shifts on a change of request only (a held key
// shifts once), never while down, never to a gear the bike lacks.
void rider_shift(Rider *rider, int32_t request);

// Setup setters, each clamping to its range: a NaN keeps the value in use.
void rider_set_roll_damping(Rider *rider, float value);         // 0..100
void rider_set_leveling(Rider *rider, float value);             // 0..100
void rider_set_roll_limit_factor(Rider *rider, float value);    // 0..64
void rider_set_roll_limit_angle(Rider *rider, float radians);   // 0..pi
void rider_set_steering_damping(Rider *rider, float value);     // 0..100
void rider_set_steering_strength(Rider *rider, float value);    // 0..100
void rider_set_max_steering_force(Rider *rider, float value);   // 0..1000
void rider_set_direct_steering(Rider *rider, float value);      // 0..1
void rider_set_slow_damping_speed(Rider *rider, float value);   // 0..100
void rider_set_slow_damping_factor(Rider *rider, float value);  // 1..10
void rider_set_land_damping_falloff(Rider *rider, float value); // 0..0.5
void rider_set_land_damping_factor(Rider *rider, float value);  // 1..3
void rider_set_auto_clutch_rpms(Rider *rider, float value);     // 0..5000
void rider_set_front_brake_torque(Rider *rider, float value);   // 0..500 ft-lbf
void rider_set_rear_brake_torque(Rider *rider, float value);    // 0..500 ft-lbf
void rider_set_max_dab_speed(Rider *rider, float ft_per_s);     // 7..100
void rider_set_full_lock_speed(Rider *rider, float value);      // 1..100
void rider_set_restricted_lock_speed(Rider *rider, float value);  // 1..100
void rider_set_restricted_lock_angle(Rider *rider, float radians); // 0..pi/4
// final_ratio from the model's sprockets with each adjustment (-2..2
// teeth) added, floored and kept at 3 teeth or more. A NaN in either
// keeps the ratio in use.
void rider_set_sprocket_adjustments(Rider *rider, float front, float rear);
// compression and rebound: factors 0.5..2 of the model's values; spring,
// preload, oil level: 0..1 along the model's pairs.
void rider_set_fork_setup(Rider *rider, float compression, float rebound, float spring, float preload,
                          float oil_level);
void rider_set_shock_setup(Rider *rider, float compression, float rebound, float spring, float preload);
void rider_set_rider_springs(Rider *rider, float vertical, float forward);   // each 0..1
void rider_set_rider_damping(Rider *rider, float vertical, float forward);   // each 0..1
// The rider body's share of the rider mass (0.33..0.5; the frame carries
// the rest); the total stays the same.
void rider_set_mass_distribution(Rider *rider, float share);

// Option setters: bit 0 of value into the option's bit (stop wheelies:
// value & 3, 0 none, 3 both, 2 front brake only); the other bits stay.
void rider_set_stop_wheelies(Rider *rider, int32_t value);
void rider_set_front_brake_antilock(Rider *rider, int32_t value);
void rider_set_rear_brake_antilock(Rider *rider, int32_t value);
void rider_set_auto_shift(Rider *rider, int32_t value);
void rider_set_auto_dab(Rider *rider, int32_t value);
void rider_set_auto_align(Rider *rider, int32_t value);
void rider_set_arcade(Rider *rider, int32_t value);  // setup_apply passes 0 while g_no_arcade
