// Riders: the rider slots and the rider record, its creation, reset and
// accessors, and the custom part files. The rest of the module is in
// headers by job beside this one: riders/bike_models.h, riders/shapes.h,
// riders/collide_geom.h, riders/collide.h, riders/physics.h,
// riders/rider_dynamics.h, riders/ruts_roost.h, riders/race_harness.h,
// riders/rider_controls.h, riders/rider_state.h, riders/rider_progress.h;
// the robot riders and their line library are in riders/robots.h.
//
// Sections: rider slots · rider record
#pragma once
#include "files/files.h"                // GrowArray, held by value in Rider
#include "riders/bike_models.h"         // BikeModel, held by value in Rider
#include "state/race.h"                 // MAX_RIDERS, SLOT_NONE

#include <cstdint>
#include <type_traits>

// ================================================================ rider slots

// What drives the rider of a slot.
enum SlotKind : int32_t {
    SLOT_LOCAL = 0,   // this player
    SLOT_REMOTE = 1,  // the network or a demo
    SLOT_ROBOT = 2,
};
extern int32_t g_rider_slot_kind[MAX_RIDERS];  // a SlotKind per slot, set by the race reset

// ================================================================ rider record

struct dxBody;    // the physics library's body (dBodyID)
struct dxJoint;   // the physics library's joint (dJointID)
struct Model;     // a loaded model (graphics); riders only hold pointers
struct Shape;

constexpr int32_t RIDER_BODY_COUNT = 7;
constexpr int32_t RIDER_JOINT_COUNT = 6;
constexpr int32_t RUT_RING_SIZE = 1024;
constexpr int32_t RIDER_NUMBER_SIZE = 8;  // plate text: 7 characters and a NUL

enum RiderBody : int32_t {
    RIDER_BODY_FRAME,
    RIDER_BODY_FRONT_WHEEL,
    RIDER_BODY_REAR_WHEEL,
    RIDER_BODY_FORK_UPPER,  // the steering body
    RIDER_BODY_FORK_LOWER,
    RIDER_BODY_SWINGARM,
    RIDER_BODY_RIDER,
};

// First body, second body: the order decides the sign of every angle.
enum RiderJoint : int32_t {
    RIDER_JOINT_FRONT_AXLE,  // hinge: fork lower, front wheel
    RIDER_JOINT_REAR_AXLE,   // hinge: swingarm, rear wheel
    RIDER_JOINT_STEERING,    // hinge: fork upper, frame; +-pi/4
    RIDER_JOINT_FORK,        // slider: fork upper, fork lower; -fork_travel..0
    RIDER_JOINT_SWINGARM,    // hinge: swingarm, frame; -swingarm_travel..0
    RIDER_JOINT_RIDER,       // hinge-2: rider, frame; detached during a crash
};

// The layout of the physics library's joint feedback record (checked in
// riders_local.h): force and torque on the first body, then on the second.
struct PhysFeedback {
    double f1[4], t1[4], f2[4], t2[4];
};

struct WheelContact {
    float point[3];     // world point of the last contact
    float velocity[3];  // wheel body velocity at that point
    float normal[3];    // unit, out of the ground into the wheel
    float depth;        // > 0: touching this tick
    PhysFeedback feedback;  // forces of the wheel's ground contact joint
};

struct Wheel {
    dxBody *body;
    float axle[3];      // in the wheel's frame: (1, 0, 0)
    float rim_radius;   // the model's front/rear_rim_radius
    float tyre_radius;  // the model's front/rear_tyre_radius
    WheelContact contact;
};

// One sample of a racing line.
struct LineSample {
    float x, y, z;  // frame position, feet
    float speed;    // ft/s; negated while neither wheel touches
    float roll;     // physics_body_roll_angle of the frame
};
static_assert(sizeof(LineSample) == 20);

// One entry of the rut ring.
struct RutEntry {
    float x, z;              // world point of a wheel contact
    float force_x, force_z;  // horizontal contact force times the speed ramp
};
static_assert(sizeof(RutEntry) == 16);

// One bike with its rider. Made only by rider_create on the heap and never
// copied or moved afterwards: the physics library keeps pointers to the
// feedback records inside it. Reals are floats, counters int32.
struct Rider {
    BikeModel model;  // copy of the bike's row; every bike parameter is read from here
    dxBody *bodies[RIDER_BODY_COUNT];     // RiderBody order
    dxJoint *joints[RIDER_JOINT_COUNT];   // RiderJoint order
    PhysFeedback feedback[RIDER_JOINT_COUNT];  // registered with each joint
    Wheel front_wheel, rear_wheel;
    // Controls.
    float throttle;      // 0..1
    float clutch;        // 0..1, 1 = engaged
    float front_brake, rear_brake;  // 0..1
    float steer;         // -1..1, +1 = left
    float sit_dab;       // 0..1
    float fall_blend;    // 0..1: how far the feet have gone from the pegs to the ground
    float back_up;       // 0..1
    float lean;          // -1..1, -1 = forward
    int32_t gear;        // 0..5, 0 = first
    int32_t shift_request;  // -1, 0, +1: the last request taken
    // Engine.
    float crank_angle;   // -pi..pi
    float engine_speed;  // rad/s
    float engine_inertia;
    float final_ratio;   // rear teeth / front teeth
    // Applied suspension setup.
    float fork_compression, fork_rebound, fork_spring_rate, fork_preload, fork_oil_level;
    float shock_compression, shock_rebound, shock_spring_rate, shock_preload;
    float rider_yspring, rider_ydamping, rider_zspring, rider_zdamping;  // 0..1
    // Progress.
    int32_t checkpoints_passed;
    GrowArray checkpoint_ticks;   // of int32: tick of checkpoint i, -1 when none
    // Robot and line learning.
    GrowArray line_samples[2];    // of LineSample, one per section parity
    int32_t line_cancelled;       // bit p: line_samples[p] belongs to a section with a mishap
    GrowArray followed_line;      // of LineSample
    int32_t next_section, follow_index, follow_tick, recovery;
    int32_t personality;          // robot personality row; 0 = not a robot
    float launch_time, throttle_memory;
    int32_t lean_limit_tick;
    int32_t followed_ids[4];
    float total_mass;             // of the seven bodies at creation, slugs
    // Setup values.
    float roll_damping, leveling, roll_limit_factor, roll_limit_angle;
    float steering_damping, steering_strength, max_steering_force, direct_steering;
    float slow_damping_speed, slow_damping_factor, land_damping_falloff, land_damping_factor;
    float auto_clutch_rpms, front_brake_torque, rear_brake_torque, max_dab_speed;
    float full_lock_speed, restricted_lock_speed, restricted_lock_angle;
    // Drawing and collision. Models belong to the model cache (null = none);
    // textures are texture names (0 = none); shapes are private copies (null
    // = none, skipped by the collision code).
    Model *frame_model;
    Shape *frame_shape;
    uint32_t bike_texture, bike_normal_map, bike_specular_map;
    Model *fork_upper_model;
    Shape *fork_upper_shape;
    Model *fork_lower_model;
    Shape *fork_lower_shape;
    Model *swingarm_model;
    Shape *swingarm_shape;
    Model *front_wheel_model;
    Shape *front_wheel_shape;
    Model *rear_wheel_model;
    Shape *rear_wheel_shape;
    uint32_t wheel_texture, wheel_normal_map, wheel_specular_map;
    Model *head_model, *body_model, *body_fp_model;  // body_fp: the body seen in first person
    Shape *rider_shape;
    uint32_t head_texture, head_normal_map, head_specular_map;
    uint32_t body_texture, body_normal_map, body_specular_map;
    Model *side_plates_model, *front_plate_model, *rider_plate_model;
    uint32_t number_plate_texture;   // made for this rider
    char number[RIDER_NUMBER_SIZE];  // plate text
    int32_t slot;                    // the slot it was created for
    // Contacts and crashes.
    int32_t last_rider_hit_tick;     // -1 = none
    int32_t mishap;                  // 0; 1 a part touched the ground or the bike stopped; 2 seen by the line recorder
    float land_damping;              // >= 1
    int32_t crash_timer;             // ticks left of a crash, 0 = riding
    int32_t crash_count;
    float limb_points[4][3];         // left foot, its velocity, right foot, its velocity (world)
    float rider_velocity_history[4][3];  // rider body velocity, slot g_tick & 3
    int32_t finished;
    float collision_counter;
    float lock_fraction;             // 0..1
    // Body state kept for packed states and around world steps.
    float saved_positions[RIDER_BODY_COUNT][3];
    float saved_linear_velocities[RIDER_BODY_COUNT][3];
    float saved_angular_velocities[RIDER_BODY_COUNT][3];
    RutEntry ruts[RUT_RING_SIZE];
    int32_t rut_read, rut_write;     // 0..RUT_RING_SIZE-1; empty when equal
    uint8_t options;                 // option bits, 0x8d for a new rider
    uint8_t options2;                // bit 0: arcade
};
static_assert(std::is_trivially_copyable_v<Rider>);  // a plain record, zeroed and filled by rider_create

extern Rider *g_riders[MAX_RIDERS];  // null for an empty slot

// A rider of the bike named model_name (the fallback of bike_choose_model
// when there is none), with its seven bodies and six joints in
// g_physics_world at the rest pose. number: the plate text (first 7
// characters; null = ""). The four textures are data names of custom
// textures (riding gear, helmet, bike graphics, wheels), null for the
// bike's defaults. Never null: running out of memory is fatal.
[[nodiscard]] Rider *rider_create(const char *model_name, int32_t slot, const char *number, const char *body_texture,
                                  const char *head_texture, const char *bike_texture, const char *wheel_texture);
// Destroys the bodies and joints and frees what the record owns, then the
// record. Never between the collision pass and the world step: the contact
// joints made in between point into the record. The caller clears the slot.
void rider_free(Rider *rider);

// The new-rider setup values (rider_create calls it).
void rider_default_setup(Rider *rider);
// Rest pose and reset state: bodies at rest with zero velocities, controls,
// progress, crash and rut state cleared, the rider joint attached.
void rider_reset(Rider *rider);

// Accessors.
int rider_has_mishap(const Rider *rider);  // mishap set and not finished
float rider_get_clutch(const Rider *rider);
dxBody *rider_get_rider_body(const Rider *rider);
dxBody *rider_get_frame_body(const Rider *rider);
int32_t rider_get_gear(const Rider *rider);
float rider_get_throttle(const Rider *rider);
const char *rider_get_model_name(const Rider *rider);
const char *rider_get_bike_class(const Rider *rider);
const char *rider_get_number(const Rider *rider);
// The frame body's position (ft) and velocity (ft/s), for listeners and cameras.
void rider_get_frame_motion(const Rider *rider, float pos[3], float vel[3]);
// The name of the texture in use; null when none.
const char *rider_get_body_texture_name(const Rider *rider);
const char *rider_get_head_texture_name(const Rider *rider);
const char *rider_get_bike_texture_name(const Rider *rider);
const char *rider_get_wheel_texture_name(const Rider *rider);

// Custom part files: default D with the text of custom name Q between the
// first two '-' after Q's last '/', then extension E, in place of D's
// suffix ("@crf450v2013_frame.qm", "@paint/crf-blue-1.png", ".qm" gives
// "@crf450v2013_frame-blue.qm"). Caller frees; null when D has no '.', a
// '/' follows D's last '.', or Q lacks the two '-'.
char *bike_custom_file_name(const char *default_name, const char *custom_name, const char *extension);
// 1 when name, a custom texture from outside (a demo header, a server, the
// options), is a local graphics variant of the family of default_texture:
// an '@' data name whose base is the default's base name, '-', then any
// text, ending in ".png" (no "_norm" or "_spec"), held by the data folders.
int rider_texture_name_is_local(const char *default_texture, const char *name);
