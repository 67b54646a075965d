// The headless race tick: the rider half of the race tick and its passes
// (which the game's race tick shares), for tests, tools and benchmarks.
#pragma once
#include <cstdint>

struct Rider;

// ================================================================ headless race tick

// The rider half of the race tick, for tests, tools and benchmarks (the
// game's own race tick comes with the game loop). Over g_riders: the
// collision pass of every present rider against g_terrain and the statues
// (trackobj_collide_rider; SLOT_REMOTE riders get rider_tick_stub), then
// every pair fastest first; the roost (riders_roost_pass); one world step;
// the contact group emptied; the ruts (riders_ruts_pass); each rider's
// dynamics in slot order (active unless SLOT_REMOTE), each SLOT_ROBOT
// rider's controller just before its dynamics and every rider's line
// recorder just after; particles_step; g_tick + 1. Other riders' controls
// are what the caller set before the call. times, when not null, gets the
// nanoseconds of the world step, of the robots' own work and of the rest of
// the tick added to it.
struct RaceTickTimes {
    int64_t step_ns;   // dWorldStep alone
    int64_t rider_ns;  // our part: contacts, collisions, dynamics, group emptying
    int64_t robot_ns;  // robot controllers (planning, driving) and the line recorder (learning)
    int32_t ticks;
};
void race_harness_tick(RaceTickTimes *times);
// The passes of that tick, which the game's race tick runs too (one order
// for both). The collision pass: each present rider against g_terrain in
// slot order (SLOT_REMOTE riders get rider_tick_stub), then every pair of
// the others fastest first, pairs too far apart to touch skipped.
void race_harness_collision_pass();
// For the tests that hold the fast collision pass to the plain one: 1 makes
// the pass test every pair of riders, part against part, every shape
// sphere against the ground and every tyre triangle with no whole-shape or
// box bound first, every point of a shape against every point of another,
// every shape against a rider or a tyre with no bound on the whole, places
// a shape again at every test, and has a robot look at every other rider's
// box with no loose reach first (0: the bounds skip only what cannot
// touch).
extern int32_t g_collide_plain;
// With several workers, a field of at least this many riders simulated
// here meets the ground on the workers (a smaller one costs more to share
// out than to do on one thread); the result is the same either way (64).
extern int32_t g_ground_parallel_min;
// One world step with the full stepper (its nanoseconds added to
// times->step_ns when times is not null), then the contact group emptied.
void race_harness_world_step(RaceTickTimes *times);
// Each present rider in slot order: a robot's controller plan, before
// (when not null), the robot's drive, its dynamics (active unless
// SLOT_REMOTE), after (when not null). With several workers and a field of
// at least g_dynamics_parallel_min riders, the drives and dynamics of runs
// of riders go to the workers with the result of one thread: before and
// after must then write nothing another rider's plan, drive or dynamics
// reads, apart from what the line recorder writes (a robot's line marked
// failed, a gate crossing: the runs break for those). 64 by default, as
// the ground pass: in a 160-robot race the runs are long (about 4 a tick)
// and the pass pays on 8 workers.
extern int32_t g_dynamics_parallel_min;
// 1 when the line recorder may mark the line of the rider in slot failed
// in this tick's dynamics pass (asked before his dynamics): the runs break
// for a robot picking a line after such a rider.
int race_harness_may_fail_a_line(int32_t slot);
// Riders whose drive and dynamics went to the workers, since the start.
extern int64_t g_dynamics_parallel_riders;
typedef void (*RiderTickFn)(Rider *rider, int32_t slot);
void race_harness_dynamics_pass(RiderTickFn before, RiderTickFn after);
// Puts rider at rest on g_terrain at (x, z) facing heading (radians about
// the world vertical; 0 faces -z): the rest pose turned and moved there,
// then raised 0.25 ft at a time until collide_rider_terrain finds nothing
// (at most 400 times), the contacts of the search dropped. 1, or 0 when it
// never came free (then left at the last height tried).
int race_harness_place(Rider *rider, float x, float z, float heading);
// The world step alone, with no contacts or dynamics around it (the contact
// group, which holds the last tick's springs and motors, emptied first):
// what the physics library costs for the riders' bodies and joints alone.
void race_harness_bare_step();
// The frame's position (ft, world) and heading (as race_harness_place
// takes it), for scripted controls.
void race_harness_frame_pose(const Rider *rider, float pos[3], float *heading);
