// Shared by the rider code: the physics library (ODE, double precision) and
// the guard every value handed to it passes through.
#pragma once
#include "riders/riders.h"
#include "riders/shapes.h"

#include <chrono>
#include <cstddef>
#include <ode/ode.h>

struct Terrain;

// Nanoseconds on the steady clock: the harness's timings and the pool's spins.
inline int64_t riders_clock_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Debian's libode is the double-precision build; the record's feedback
// storage and every dReal below rely on it.
static_assert(sizeof(dReal) == sizeof(double), "the physics library must be the double-precision build");
static_assert(sizeof(PhysFeedback) == sizeof(dJointFeedback));
static_assert(offsetof(PhysFeedback, t1) == offsetof(dJointFeedback, t1));
static_assert(offsetof(PhysFeedback, f2) == offsetof(dJointFeedback, f2));
static_assert(offsetof(PhysFeedback, t2) == offsetof(dJointFeedback, t2));

// The library writes joint feedback through its own record type; ours has
// the same layout (checked above).
inline dJointFeedback *physics_feedback(PhysFeedback *f) { return reinterpret_cast<dJointFeedback *>(f); }

// ---------------------------------------------------------------- the step's workers
//
// physics_pool_start makes a pool of workers (2..PHYSICS_THREADS_MAX; the
// thread that waits for the pool is one of them) and returns 1, or 0 for a
// count outside that range; physics_pool_stop ends it (no world may still
// be attached). physics_pool_attach hands the pool (or, with none, the
// library's own one-thread stepping) to a world.
int physics_pool_start(int32_t workers);
void physics_pool_stop();
void physics_pool_attach(dWorldID world);
// Calls fn(context, k) for every k in 0..count-1 on the pool's workers and
// returns when all are done; on the calling thread alone, in order, with no
// pool or from inside a worker. fn must write only what slot k owns.
void physics_pool_for(int32_t count, void (*fn)(void *context, int32_t index), void *context);

// ---------------------------------------------------------------- progress
//
// The tick held for checkpoint i whether or not it is passed now (-1 when
// none is): the gate scan reads the crossing it is crediting before
// checkpoints_passed moves past it, and ticks kept beyond a lost gate.
int32_t rider_recorded_tick(const Rider *rider, int32_t i);

// ---------------------------------------------------------------- shapes

// Reads one ".shp" text from s into a new uncached shape named name (one
// allocation, freed with shape_free); null when the count or a point is
// missing, the count is outside 0..SHAPE_MAX_POINTS, or a value is not
// finite. Does not close s.
[[nodiscard]] Shape *shape_read(Stream *s, const char *name);
// Frees every cached shape (copies keep pointing at their freed sources, so
// only at shutdown or between tests).
void shape_cache_clear();

// ---------------------------------------------------------------- the guard
//
// Every value our code hands to the physics library goes through one of
// these. The library aborts on a non-finite torque, angular velocity, zero
// quaternion or a mass whose centre is off the origin, and lets a
// non-finite force or position spread through a whole island; so each
// wrapper checks its values and, for one that is not finite, logs a line
// (counted in g_physics_guard_hits, the first few and then every 1024th
// logged) and uses a safe value instead:
//   positions, rotations and quaternions: the body's current one (identity
//     when that is broken too); a zero quaternion counts as broken;
//   velocities, forces and torques: 0 in each bad component;
//   joint parameters, anchors and axes: the call is skipped (a zero axis too);
//   masses: the centre is moved to the origin first; a mass that is not
//     finite or not positive is skipped (the body keeps its mass);
//   contacts: a contact with a bad point, normal, depth or surface value is
//     not made (null).

void physics_body_set_position(dBodyID b, double x, double y, double z);
void physics_body_set_quaternion(dBodyID b, const dQuaternion q);  // w, x, y, z; normalised by the library
void physics_body_set_rotation(dBodyID b, const dMatrix3 r);
void physics_body_set_linear_vel(dBodyID b, double x, double y, double z);
void physics_body_set_angular_vel(dBodyID b, double x, double y, double z);
void physics_body_set_force(dBodyID b, double x, double y, double z);
void physics_body_set_torque(dBodyID b, double x, double y, double z);
void physics_body_add_force(dBodyID b, double x, double y, double z);
void physics_body_add_torque(dBodyID b, double x, double y, double z);
void physics_body_add_rel_torque(dBodyID b, double x, double y, double z);
void physics_body_add_force_at_pos(dBodyID b, const double f[3], const double p[3]);
void physics_body_add_force_at_rel_pos(dBodyID b, const double f[3], const double p[3]);
// Moves m's centre to the origin (as the library demands), then sets it.
void physics_body_set_mass(dBodyID b, dMass *m);
// dParamLoStop and the rest, on a hinge, slider, hinge-2 or angular motor
// (for hinge-2 and motors, the axis-2 and -3 parameters too).
void physics_joint_set_param(dJointID j, int parameter, double value);
// Anchor of a hinge or hinge-2 (world).
void physics_joint_set_anchor(dJointID j, double x, double y, double z);
// Axis of a hinge or slider (world, any nonzero length).
void physics_joint_set_axis(dJointID j, double x, double y, double z);
void physics_joint_set_hinge2_axes(dJointID j, const double axis1[3], const double axis2[3]);
// Axis anum of an angular motor, rel as the library takes it.
void physics_joint_set_amotor_axis(dJointID j, int anum, int rel, double x, double y, double z);
// A contact joint in group g; null when the contact was refused: a bad
// value as above, or one the solver cannot take (a soft ERP outside 0..1
// or a soft CFM above 1e6).
dJointID physics_contact_create(dWorldID w, dJointGroupID g, const dContact *c);
// Attaches contact j to a and b; 0 (j left unattached, holding nothing)
// for a body against itself.
int physics_contact_attach(dJointID j, dBodyID a, dBodyID b);
// Before a step: a body moving or spinning faster than any ride (a fall
// through the ground for minutes, a solver gone wild) is slowed to the
// bound, with a log line; the solver's rows stay within range.
constexpr double BODY_SPEED_MAX = 8192;  // ft/s
constexpr double BODY_SPIN_MAX = 2048;   // rad/s
void physics_bodies_bound(dBodyID *bodies, int32_t count);

// ---------------------------------------------------------------- bodies as floats

// The world position of point p, given in body b's frame.
inline void body_point(dBodyID b, const float p[3], float out[3])
{
    dVector3 w;
    dBodyGetRelPointPos(b, p[0], p[1], p[2], w);
    out[0] = float(w[0]), out[1] = float(w[1]), out[2] = float(w[2]);
}
// The world velocity of body b's material at world point p.
inline void body_velocity_at(dBodyID b, const float p[3], float out[3])
{
    dVector3 v;
    dBodyGetPointVel(b, p[0], p[1], p[2], v);
    out[0] = float(v[0]), out[1] = float(v[1]), out[2] = float(v[2]);
}

// ---------------------------------------------------------------- rider building

// The wheel's mass: a hub sphere plus 16 spheres of tyre_mass / 16 on the rim
// circle in the wheel's y-z plane, centre at the origin.
void rider_build_wheel_mass(dMass *out, float rim_radius, float tyre_radius, float tyre_mass, float hub_radius,
                            float hub_mass);
// The rest position of body i (RiderBody) from the rider's model.
const float *rider_rest_position(const Rider *r, int i);
// Body i (RiderBody) to its rest position, identity rotation, no velocity
// and empty force and torque accumulators.
void rider_place_at_rest(Rider *r, int i);
// The frame gets frame_mass + (1 - share) x rider_mass (its box), the rider
// body share x rider_mass (a sphere of radius 1).
void rider_apply_mass_share(Rider *r, float share);
// Empties the force and torque accumulators of every body.
void rider_clear_accumulators(Rider *r);
// Each body's position into saved_positions (where rider_extrapolate
// starts from).
void rider_save_positions(Rider *r);

// ---------------------------------------------------------------- drivetrain and crashes

// Angle a brought into [-pi, pi] by whole turns (single-precision pi). A
// value that is not finite gives 0, and a huge one is reduced in one step,
// so the wrap never runs long.
float rider_wrap_angle(float a);
// Overall ratio of the selected gear (engine turns per rear wheel turn);
// 0 when that gear is missing (a gear index outside 0..5 counts as missing).
float rider_overall_ratio(const Rider *r);
// Automatic shifting (dynamics step 11): every 32nd tick, with auto_shift
// on, the rear loaded and its tyre not spinning on the ground.
void rider_auto_shift(Rider *r);
// The drivetrain (dynamics step 12): engine torque, clutch, crank wind-up,
// the torque between rear wheel and frame, engine speed and crank angle.
void rider_drivetrain_step(Rider *r);

// The most extra knock-out ticks a crash takes from g_knockout_ticks (60 s):
// the server's values are clamped to 0..KNOCKOUT_MAX_TICKS where they are
// used, so a crash always ends.
constexpr int32_t KNOCKOUT_MAX_TICKS = 7680;
constexpr int32_t CRASH_BASE_TICKS = 512;
// The crash timer a crash starts with, for a rider with crash_count earlier
// crashes: 512 + g_knockout_ticks[clamp(crash_count, 0, 15)], clamped.
int32_t rider_crash_ticks(int32_t crash_count);
// Detaching and attaching the rider joint. Both zero the joint's feedback
// record: the library does not write it for a detached joint, and the
// joint-force cancel must not replay a force from before the crash.
void rider_joint_detach(Rider *r);
void rider_joint_attach(Rider *r);
// The rider body onto its seat on the frame with the frame's rotation, and
// the rider joint attached (as rider_joint_attach).
void rider_seat(Rider *r);
// Throws the rider off: detach, the feet start where they are drawn with
// the rider body's velocity there, crash_count + 1, crash timer started.
void rider_crash_start(Rider *r);
// The two free feet start where they are drawn (limb targets at the
// current crash timer), moving with the rider body there.
void rider_feet_start(Rider *r);
// Dynamics step 4 after rider_check_crash, while crash_timer > 0: arm
// limits, hip tether and own-bike contacts while the rider body moves,
// count-down while it is still, rider_recover below 512, back on at 0.
void rider_crash_timer_step(Rider *r);
// A soft maximum distance between body points pa (in a's frame) and pb (in
// b's frame): a contact joint in g_contact_group (spring 5000, damper 500)
// once they are farther apart than length.
void physics_limit_distance(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length);
// The two constraints of a free foot particle, changing pos and vel in
// place: within length of anchor (a world point of body), and on the
// positive side of the plane through p0 with unit normal n.
void foot_limit_reach(dBodyID body, const float anchor[3], float length, float pos[3], float vel[3]);
void foot_limit_plane(dBodyID body, const float p0[3], const float n[3], float pos[3], float vel[3]);

// ---------------------------------------------------------------- ground and shape contacts
//
// Every contact joint goes into g_contact_group of g_physics_world and acts
// in the next world step. Points and normals are world floats; a rotation
// is 3x3, rows first. Shapes are private copies (shape_create): each test
// overwrites the copy's points with world positions from its source.

// The surface of every ground and shape contact (both friction directions
// share mu; rolling friction is never on).
constexpr int CONTACT_SURFACE_MODE = dContactApprox1_1 | dContactApprox1_2 | dContactSoftERP | dContactSoftCFM;
static_assert(CONTACT_SURFACE_MODE == 0x3018);

// Fills c's surface: the mode above, mu, and the soft ERP and CFM of spring
// k (lbf/ft) and damper damper (lbf s/ft) over one tick. 0 when
// TICK_DT k + damper is not positive and finite (such a contact holds
// nothing; the caller makes none).
int contact_set_surface(dContact *c, float mu, float k, float damper);
// While a pass runs on several workers, the contact joints a worker makes
// for a rider wait in that rider's list (contact_defer_to sets the calling
// thread's list; null makes them at once again) and are made afterwards,
// list by list in slot order (contact_defer_flush), so the world gets them
// in the order one thread makes them. A refused contact's feedback record
// is cleared at the flush.
// The dynamics' short-lived angular motors wait in the same lists, in
// their places among the contacts, and so do the attachments of the
// rider's own joints (the bodies' joint lists, which the step walks, then
// hold the joints in one thread's order; attaching twice would not do, as
// each attachment rounds the joint's anchors again).
enum DeferredKind { DEFERRED_CONTACT, DEFERRED_MOTOR, DEFERRED_ATTACH };
struct DeferredContact {
    dContact contact;
    dBodyID a, b;
    PhysFeedback *feedback;  // set on the joint made, cleared when refused; or null
    int kind;                // DeferredKind
    float axis[3], vel, fmax;  // a motor's, on a
    dJointID joint;            // attached again to a and b
};
struct DeferredContacts {
    DeferredContact *items;
    int32_t count, capacity;
};
void contact_defer_to(DeferredContacts *list);
// 1 when the calling thread's contacts are deferred: c (geometry set) went
// to its list.
int contact_defer(const dContact *c, dBodyID a, dBodyID b, PhysFeedback *feedback);
// 1 when the calling thread's joints are deferred: the motor went to its list.
int contact_defer_motor(dBodyID body, const float axis[3], float vel, float fmax);
// A one-axis angular motor from body to the static world, made at once in
// g_contact_group.
void temp_amotor_make(dBodyID body, const float axis[3], float vel, float fmax);
// The joint attached to a and b (either may be null): now, or at the flush
// when the calling thread's joints are deferred; joint_bodies_in_order
// gives its two bodies as they are or as they will be after the flush.
void joint_attach_in_order(dJointID j, dBodyID a, dBodyID b);
void joint_bodies_in_order(dJointID j, dBodyID *b1, dBodyID *b2);
void contact_defer_flush(DeferredContacts *list);
void contact_defer_free(DeferredContacts *list);
// The collision pass's lists freed (physics_world_close).
void race_harness_free_lists();
// Fills c's contact point and normal (world) and its depth.
void contact_set_geom(dContact *c, const float pos[3], const float normal[3], float depth);
// The same, then the contact joint made in g_contact_group and attached to
// a (pushed along the normal) and b (0: the static world); null when the
// guard refused the contact.
dJointID contact_attach(dContact *c, const float pos[3], const float normal[3], float depth, dBodyID a, dBodyID b);
// Body position and 3x3 rotation as floats.
void physics_body_pose(dBodyID b, float pos[3], float rot[9]);
// Writes the copy's points at world positions (rot x source point + pos)
// and returns the count; 0 for a shape without points or without a source
// to take them from.
int32_t shape_place(Shape *s, const float pos[3], const float rot[9]);
// The wheel's axle in the world.
void wheel_world_axle(const Wheel *w, float axle[3]);

// Deepest contact of the wheel's torus with the ground: 1 with the point,
// the unit normal (out of the ground) and the depth; 0 with the outputs
// untouched. No contact for a body whose position is not finite.
int collide_wheel_terrain(const Terrain *t, const Wheel *w, float point[3], float normal[3], float *depth);
// The first contact found from the middle of the area outwards, without
// the edge and vertex case: cheaper, for particles and remote riders.
int collide_wheel_terrain_probe(const Terrain *t, const Wheel *w, float point[3], float normal[3], float *depth);
// Deepest contact of a sphere with the ground, as for the wheel.
int collide_sphere_terrain(const Terrain *t, const float centre[3], float radius, float point[3], float normal[3],
                           float *depth);
// 1 when collide_sphere_terrain would find a contact; stops at the first
// triangle touched.
int collide_sphere_terrain_touches(const Terrain *t, const float centre[3], float radius);
// The tyre model: the wheel's ground contact joint (its feedback into
// contact.feedback), the contact record and the rolling resistance force.
// grip scales the ground's friction (1, less in arcade mode). 1 when the
// wheel touches; 0 with contact.depth set to 0.
int rider_wheel_contact(const Terrain *t, Wheel *w, float grip);
// Its first half: the wheel's contact record written and the contact joint's
// record filled in *out (made by rider_wheel_contact); 0 as above.
int tyre_contact_record(const Terrain *t, Wheel *w, float grip, dContact *out);
// The grip rider_wheel_contact gets from collide_rider_terrain: 1, or in
// arcade mode less the more the bike leans (0.625 from pi/4 of roll).
float rider_ground_grip(const Rider *r);
// Each point of the shape against the ground; a contact joint between body
// and the world for each touching point unless body is 0. 1 when any
// touched.
int collide_shape_terrain(Shape *s, dBodyID body, const float pos[3], const float rot[9], const Terrain *t);
// Two world spheres: q on q_body, p on p_body (either 0 for the static
// world). 1 when they overlap. The normal runs from q towards p; a joint
// has p_body first and pushes it along the normal, a force pair pushes
// p_body along it and q_body against it. out, when not null, gets the
// contact with q_body's velocity at the point and zero feedback.
int collide_point_hull(const ShapePoint *q, dBodyID q_body, const ShapePoint *p, dBodyID p_body, int32_t mode,
                       WheelContact *out);
// Every point of a against every point of b (a's points as q): b's body is
// pushed away from a. Skipped at once when the bounding radii are apart.
int collide_shape_shape(Shape *a, dBodyID a_body, const float a_pos[3], const float a_rot[9], Shape *b,
                        dBodyID b_body, const float b_pos[3], const float b_rot[9], int32_t mode);
// The same with both bodies' current poses (neither body may be 0).
int collide_body_shapes(Shape *a, dBodyID a_body, Shape *b, dBodyID b_body, int32_t mode);
// The shape's points against the wheel's tyre (the tyre point as q:
// spring 25000, damper 2500, friction 1). When the ground left the wheel
// untouched this tick, the deepest touch becomes its contact record, with
// the normal pointing into the wheel.
int collide_shape_wheel(Shape *s, dBodyID body, const float pos[3], const float rot[9], Wheel *w, int32_t mode);

// A rider's body poses as the collision tests take them (floats, read
// once): a collision pass reads them before the ground contacts, since no
// body moves again before the step (the contacts make joints and add
// forces only).
struct RiderPoses {
    float pos[RIDER_BODY_COUNT][3], rot[RIDER_BODY_COUNT][9];
    float reach;  // of every part sphere and tyre from the frame, at these poses
};
void rider_poses_read(const Rider *r, RiderPoses *out);
// rider_collision_reach, collide_shape_rider, collide_riders and
// collide_rider_object with the riders' poses given.
float rider_posed_reach(const Rider *r, const RiderPoses *poses);
int32_t collide_shape_posed_rider(Rider *r, const RiderPoses *poses, Shape *s, dxBody *body, const float pos[3],
                                  const float rot[9], int32_t mode, int front_detect_only);
int32_t collide_posed_riders(Rider *a, const RiderPoses *pa, Rider *b, const RiderPoses *pb, int online);
int32_t collide_posed_rider_object(Rider *r, const RiderPoses *poses, Shape *s, dxBody *body, const float pos[3],
                                   const float rot[9]);
// collide_rider_terrain and trackobj_collide_statues with the rider's poses given.
int collide_posed_rider_terrain(Rider *r, const RiderPoses *poses);
void trackobj_collide_posed_statues(Rider *r, const RiderPoses *poses);

// ---------------------------------------------------------------- controls and packed states

// g clamped to 0..5, then lowered past the gears the bike lacks (ratio
// <= 0); first gear always counts.
int32_t rider_usable_gear(const Rider *r, int32_t g);
// value clamped to lo..hi into *field; a NaN leaves *field as it was, so a
// broken axis or setup value never reaches the physics.
void rider_store_clamped(float *field, float value, float lo, float hi);

// ---------------------------------------------------------------- drawing data

// Models, custom textures with their fallback to the defaults set by set,
// the number plate from r->number with its colours, normal and specular
// maps (rider creation, after the number is copied in). Through the model
// cache and the texture manager, so with or without a window.
void rider_load_drawing(Rider *r, const BikeModel *m, const char *body_texture, const char *head_texture,
                        const char *bike_texture, const char *wheel_texture);
// Card memory of a 128 x 128 number plate with its mip chain, as the
// texture manager counted it when the plate was made (the levels' sum,
// 65536 + 16384 + ... + 4), so freeing riders never drifts the count.
constexpr uint32_t RIDER_PLATE_MEMORY = 87380;
