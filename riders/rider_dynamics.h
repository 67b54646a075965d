// Rider dynamics: the engine and drivetrain, crashes and feet, and the
// per-tick bike and rider dynamics with steering and balance.
#pragma once
#include <cstdint>

struct Rider;

// ================================================================ engine and drivetrain

// Engine speed in rpm (engine_speed is rad/s): the rev counter and the
// engine sound read it.
float rider_get_engine_rpm(const Rider *rider);
// Engine torque in ft-lbf at the current engine speed and throttle: the
// model's two curves blended by the throttle; with the stop-wheelies drive
// cut on, a positive torque is 0 while the bike rises on its rear wheel.
float bike_engine_torque(const Rider *rider);

// ================================================================ crashes and feet

// Crash detection, run every tick by the dynamics: the rider body leaving
// the bike faster than 31 ft/s, or feeling more than 43 g, throws him off.
void rider_check_crash(Rider *rider);
// The pull back to the seat while the crash timer is below 512.
void rider_recover(Rider *rider);
// The two foot targets in world coordinates (the drawing's legs, the crash
// start, the collisions, packed states); each weight, where its pointer is
// not null, 0 for a foot on its peg and up to 1 for a foot on the ground or
// flying free. Reads g_terrain while the rider dabs.
void render_rider_limb_targets(const Rider *rider, float left[3], float *left_weight, float right[3],
                               float *right_weight);
// Lowers fall_blend, and while the crash timer runs moves the two free feet
// (gravity, the ground of g_terrain, leg reach, the rider's hip plane).
void rider_feet_tick(Rider *rider);

// ================================================================ rider dynamics, steering and balance

// The slow and fast speeds of the riding assists, ft/s.
constexpr float RIDER_SLOW_SPEED = 5.0f;
constexpr float RIDER_FAST_SPEED = 15.0f;

// Everything a rider does to his bike between two world steps: rider
// springs, fork and shock, steering, drivetrain, brakes and the riding
// assists, crash timer and feet. Runs after the world step (the contact
// group emptied), so what it makes acts in the next step. active: 1 for
// riders simulated here (SLOT_LOCAL, SLOT_ROBOT), 0 for riders posed from
// packed states (only the stopped test runs, and the bodies' force and
// torque accumulators are cleared).
void rider_dynamics_tick(Rider *rider, int active);
// Takes off the frame what the six joints put into the bike as a whole in
// the last step (their feedback summed about the frame's position). Off in
// the first two ticks, during a crash and while any joint is detached.
void rider_cancel_joint_forces(Rider *rider);

// torque (ft-lbf) about the steering axis onto the front wheel, its
// opposite onto the frame.
void rider_apply_steering_torque(Rider *rider, float torque);
// The angle (rad) by which the front wheel's motion deviates from where it
// points, negated; 0 below 1 ft/s in the bike's plane.
float rider_front_slip_angle(Rider *rider);
// A steering torque factor in -2/3..2/3 driving the steering angle towards
// target (rad), with small dead bands.
float rider_steering_servo(Rider *rider, float target);
// The normal steering: the torque that balances and steers the bike,
// within the lock; writes lock_fraction (0 while crashed).
void rider_steering_control(Rider *rider);
// Arcade steering: a motor leans the bike where steer points, the fork
// follows the wheel's path, a drag behind the bike aligns it with its
// travel.
void rider_arcade_steering(Rider *rider);
// The dab: a foot down at low speed rights the bike; raises fall_blend.
// With auto align, on a track with timing gates, a fallen bike is first
// turned towards rider_lookahead_point.
void rider_dab(Rider *rider);
// The point auto align turns the bike to (world, ft): for a rider who is
// not a robot four samples ahead along the fastest learned line of his
// section, for a robot its current sample on the line it follows, else the
// next timing gate of the lap sequence. depth: 0 from callers (the search
// goes one section further near a line's end). 1, or 0 when there is
// nothing to aim at.
int rider_lookahead_point(const Rider *rider, float out[3], int32_t depth);
