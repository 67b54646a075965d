// Ruts and roost: what the tyres do to the ground.
#pragma once
#include <cstdint>

struct Rider;
struct Wheel;

// ================================================================ ruts and roost

// What the tyres do to the ground. Ruts: each tick both wheels' ground
// contacts go into the rider's rut ring with the horizontal force the tyre
// put into the ground (scaled by a speed ramp, from the tile's erosion
// values); once the bike is 10 ft past an entry, ground is dug at the
// contact and piled up behind it along the push (terrain_deform). Roost:
// each wheel on the ground throws dirt particles chosen by its tile.
// Random draws come from the shared generator (mt_next), so a race is the
// same for the same seed and settings.

// Pushes the wheel's contact of this tick into the ring (nothing in the
// air, into a full ring, or below the tile's force threshold).
void rider_record_rut(Rider *rider, Wheel *wheel);
// After the world step, when g_erode_level > 0: records both wheels, then
// works off up to four of the oldest entries that the frame has left 10 ft
// behind, each moving g_erode_level / 2048 times the tile's depth of ground.
void rider_apply_ruts(Rider *rider);
// The race tick's ruts, after the world step: rider_apply_ruts for every
// present rider that is not SLOT_REMOTE, only while g_erode_level > 0.
void riders_ruts_pass();

// Before the world step: both wheels' roost, each wheel's budget per spray
// kind g_roost_frequency / 100 particles, one more with the chance of the
// remainder in 100. active 0 for a rider posed from states (its wheels are
// probed against the ground first; it has no contacts of its own).
void rider_emit_roost(Rider *rider, int active);
// One wheel's spray into the particle pool: at most budget particles per
// kind of its tile, a roost spread no wider than spread_limit radians.
void rider_emit_wheel_roost(Wheel *wheel, int active, int32_t budget, float spread_limit);
// The race tick's roost: rider_emit_roost for every present rider in slot
// order, starting at the (g_tick mod count)-th and wrapping round (active
// unless SLOT_REMOTE).
void riders_roost_pass();
