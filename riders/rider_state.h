// Rider body state and packed states: placing, enabling and saving the
// bodies, and packing and applying per-tick rider states.
#pragma once
#include <cstdint>

struct Rider;

// ================================================================ body state and packed states

// The packed state of one rider at one tick. Version 5 (39 bytes) is the
// only one written; version 4 (26 bytes, older demos) is read too. The
// frame position is packed relative to the loaded terrain (0..side across,
// min_height..min_height + side up), so both ends need the same track.
constexpr int32_t PACKED_STATE_VERSION = 5;
constexpr int32_t PACKED_STATE_SIZE = 39;
constexpr int32_t PACKED_STATE_V4_SIZE = 26;
struct PackedRiderState {
    uint8_t bytes[PACKED_STATE_SIZE];
};
static_assert(sizeof(PackedRiderState) == PACKED_STATE_SIZE);

// No bike moves faster (ft/s, about 200 mph): an applied state whose frame
// moved faster than this since the last one was put there, and its bodies
// get no velocity; other bodies are capped at it.
constexpr double RIDER_STATE_MAX_SPEED = 300;

// Every body's rotation SET to the turn by angle about the axis (a zero
// axis turns nothing) and its position turned about the world origin:
// start placement, right after rider_reset.
void rider_rotate(Rider *rider, float axis_x, float axis_y, float axis_z, float angle);
// Adds the offset (feet) to every body's position.
void rider_translate(Rider *rider, float dx, float dy, float dz);
// For riders posed from states instead of simulated.
void rider_disable_bodies(Rider *rider);
void rider_enable_bodies(Rider *rider);
// Around a world step: the seven bodies' velocities kept and put back.
void rider_save_velocities(Rider *rider);
void rider_restore_velocities(Rider *rider);

// Writes a version-5 state of the rider into out (all 39 bytes, always).
// 1; 0 when no terrain is loaded (the position then packs as 0, min_height
// taken as 0).
int rider_pack_state(const Rider *rider, uint8_t out[PACKED_STATE_SIZE]);
// Poses the rider's seven bodies from a version-4 or version-5 state of
// length bytes, takes its status (gear, throttle, feet, crash: the rider
// joint follows it), and, when ticks >= 1 and g_tick >= 1, sets velocities
// from the moves since the last applied state over ticks ticks. 1; 0 after
// logging when the version is neither 4 nor 5 or length is too short (the
// rider is not touched).
int rider_apply_state(Rider *rider, const uint8_t *bytes, int32_t length, int32_t version, int32_t ticks);
// Moves every body from the last applied state along the frame's velocity
// for ticks ticks, lifting the bike when the rear rim's bottom would be in
// the ground of g_terrain. Orientations and velocities stay.
void rider_extrapolate(Rider *rider, int32_t ticks);
