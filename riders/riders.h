// Riders: the rider record and the bike model table, the building of each
// bike, per-tick bike and rider dynamics, the tyre and collision model,
// crashes, ruts and roost, and packed rider states. The robot riders and
// their line library are in riders/robots.h.
//
// Sections: rider slots · collision geometry · bike model table · collision
// shapes · physics library · rider record · engine and drivetrain · crashes
// and feet · collisions · ruts and roost · rider dynamics, steering and
// balance · headless race tick · controls and setup values · body state and
// packed states
#pragma once
#include "files/files.h"                // GrowArray, held by value in Rider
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

// ================================================================ collision geometry

// Closed-form and iterative tests of a wheel's torus, a sphere or a point
// against one ground triangle. Single-precision floats, feet, y up. Vectors
// are float[3]; a triangle is its three vertices V0, V1, V2, ordered so that
// N = (V1 - V0) x (V2 - V0) points up (N is used unnormalised).
//
// The triangle tests return a depth: greater than 0 means penetration, and
// then the contact point and normal are written (the normal points from the
// triangle into the wheel or sphere; callers keep the deepest contact and
// normalise its normal). A depth of 0 or less means no contact; whether the
// outputs were written then does not matter. Degenerate input (a wheel
// lying flat on the triangle, a zero axle or radius, a zero-area triangle,
// values that are not finite) never yields a result that is not finite: the
// tests answer 0 instead.
//
// A circle is its centre M, axle a (any nonzero length) and rim radius R;
// the torus adds the tube (tyre) radius r.

// The point of the circle nearest to x. For x on the axle, some point of
// the circle.
void collide_circle_nearest_point(float out[3], const float m[3], const float a[3], float rim, const float x[3]);
// |(x - o) . d| / |d|: unsigned distance of x from the plane through o with
// normal d; 0 for a zero normal.
float collide_point_plane_distance(const float o[3], const float d[3], const float x[3]);
// Where the line o + t u meets the plane through q with normal m: 1 and the
// point, or 0 and o when the line runs parallel to the plane (or the
// crossing is too far out to represent).
int collide_line_plane(float out[3], const float o[3], const float u[3], const float q[3], const float m[3]);
// Smallest distance between the circle and the triangle's edges and
// vertices (the vertices against the wheel's whole disk); writes the
// contact point and normal that go with it. n is the triangle's N.
float collide_circle_triangle_edges(float point[3], float normal[3], const float m[3], const float a[3], float rim,
                                    float tube, const float tri[3][3], const float n[3]);
// Depth of the torus into the triangle.
float collide_torus_triangle(float point[3], float normal[3], const float m[3], const float a[3], float rim, float tube,
                             const float tri[3][3]);
// The same without the iterative edge and vertex case (which answers 0
// here): cheaper, for probes where a near miss does not matter.
float collide_torus_triangle_probe(float point[3], float normal[3], const float m[3], const float a[3], float rim,
                                   float tube, const float tri[3][3]);
// Depth of the sphere (centre p, radius r) into the triangle. Inside the
// triangle's edges the depth is taken along the plane normal, so a centre
// below the plane gives a depth above 2 r; the contact is then still P - n r
// with the plane normal n, unless the centre is outside the triangle seen
// from above (answer 0).
float collide_sphere_triangle(float point[3], float normal[3], const float p[3], float radius, const float tri[3][3]);

// ================================================================ bike model table

// Every rideable bike is one row of g_bike_models, static read-only data.
// Bike space: x to the rider's right, y up, z backward (a bike faces -z),
// y = 0 the ground under the rest pose. Feet, slugs, radians, rpm,
// foot-pounds. In every left/right pair the left (negative x) comes first.

constexpr int32_t BIKE_MODEL_COUNT = 45;
constexpr int32_t BIKE_CURVE_POINTS = 50;  // torque curve entry i is at i x 500 rpm
constexpr int32_t BIKE_GEARS = 6;
constexpr int32_t BIKE_POSE_POINTS = 9;

struct BikeModel {
    const char *name;        // display name, the lookup key
    const char *bike_class;  // "450f", "250f", "250", "125" or "50": the engine sound set
    float front_axle[3];     // front wheel centre
    float front_rim_radius;  // torus major radius (rim circle)
    float front_tyre_radius; // torus minor radius (tyre tube)
    float front_tyre_mass;   // rim and tyre, spread over 16 spheres on the rim circle
    float front_hub_radius, front_hub_mass;
    float rear_axle[3];
    float rear_rim_radius, rear_tyre_radius, rear_tyre_mass, rear_hub_radius, rear_hub_mass;
    float frame_pos[3];      // frame body position (its centre of mass)
    float frame_mass;        // without the rider's share
    float frame_box[3];      // sides of the frame's mass box; x also spaces the swingarm arms
    float steering_head[3];  // fork upper position, steering hinge anchor, top of the steering axis
    float swingarm_pos[3];
    float swingarm_pivot[3];
    float fork_lower_pos[3]; // fork lower position, bottom of the steering axis
    float fork_leg_spacing, fork_length, fork_mass;
    float fork_spring_rate[2];  // lbf/ft at setting 0 and 1
    float fork_preload[2];
    float fork_oil_level[2];    // air gap above the oil, setting 0 and 1
    float fork_compression, fork_rebound, fork_travel;
    float swingarm_arm_mass;    // each of the two arm boxes
    float shock_spring_rate[2], shock_preload[2];
    float shock_compression, shock_rebound;
    float swingarm_travel;      // radians of hinge travel
    float shock_ratio[2];       // leverage at full extension and full compression
    float primary_ratio;
    float front_sprocket, rear_sprocket;  // teeth
    float gear_ratios[BIKE_GEARS];        // <= 0: the bike lacks that gear
    float engine_inertia;
    float clutch_stiffness;     // torque per radian of wind-up
    float clutch_damping;       // torque per rad/s of slip
    float torque_closed[BIKE_CURVE_POINTS];
    float torque_open[BIKE_CURVE_POINTS];
    float shift_down_rpm, shift_up_rpm, max_rpm;
    float rider_slide_axis[3];  // version-4 packed states move the rider along it (normalised when used)
    float rider_pos[3];         // rider body position at rest
    float rider_slide_range[2];
    float rider_mass;
    // The 23 part files, data names.
    const char *frame_model_file, *frame_shape_file, *bike_texture_file;
    const char *fork_upper_model_file, *fork_upper_shape_file;
    const char *fork_lower_model_file, *fork_lower_shape_file;
    const char *swingarm_model_file, *swingarm_shape_file;
    const char *front_wheel_model_file, *front_wheel_shape_file;
    const char *rear_wheel_model_file, *rear_wheel_shape_file;
    const char *wheel_texture_file;
    const char *head_model_file, *head_texture_file;
    const char *body_model_file, *body_fp_model_file;
    const char *rider_shape_file, *body_texture_file;
    const char *side_plates_model_file, *front_plate_model_file, *rider_plate_model_file;
    float head_point[3];          // rider body frame
    float shoulder_points[2][3];  // rider body frame
    float hip_points[2][3];       // rider body frame
    float grip_points[2][3];      // fork upper frame
    float peg_points[2][3];       // frame body frame
    float upper_arm_length, forearm_length, thigh_length, shin_length;
    // One shared table of the rider figure's rest pose (drawing): elbows,
    // shoulders, knees, hips (left first), pelvis centre.
    const float (*pose_points)[3];
};

// BIKE_MODEL_COUNT rows, then a null pointer.
extern const BikeModel *const g_bike_models[BIKE_MODEL_COUNT + 1];
// The models' names in table order (the "Bike" choice's options); constant
// data, so other globals may point at it from their start.
extern const char *g_bike_model_names[BIKE_MODEL_COUNT];

// The first row whose name equals name exactly (case-sensitive); null when none.
const BikeModel *bike_find_model(const char *name);
// The row rider creation uses: the last exact match; else the first row whose
// name holds "125" (when name does) or "250f", else row 0, after printing
// "bike info for '%.20s' not found using '%.20s' instead". Never null; a
// null name counts as "".
const BikeModel *bike_choose_model(const char *name);

// What the bike setup menu shows for a setting s (clamped to 0..1): the
// model's pair interpolated, in kgf/mm (per fork leg for the fork) or mm.
float bike_display_fork_spring_rate(const BikeModel *m, float s);
float bike_display_fork_preload(const BikeModel *m, float s);
float bike_display_fork_oil_level(const BikeModel *m, float s);
float bike_display_shock_spring_rate(const BikeModel *m, float s);
float bike_display_shock_preload(const BikeModel *m, float s);
float bike_get_front_sprocket(const BikeModel *m);  // teeth
float bike_get_rear_sprocket(const BikeModel *m);

// ================================================================ collision shapes

// A body's collision model: a cloud of spheres in the body's own frame,
// read from a ".shp" text file (a point count, then per point x y z radius
// friction spring damper). Each file is read once into a cache that lives
// until riders_shutdown; callers get private copies, whose points the
// collision code overwrites with world positions on every test.

constexpr int32_t SHAPE_MAX_POINTS = 4096;  // a file with more is refused

struct ShapePoint {
    float x, y, z;   // centre, body frame, feet
    float radius;    // feet
    float friction, spring, damper;  // the surface values of this point's contacts
};
static_assert(sizeof(ShapePoint) == 28);

// One allocation: this header, then the points, then the name.
struct Shape {
    const char *name;     // the file it came from (inside the allocation)
    int32_t count;
    ShapePoint *points;   // right after the header
    Shape *source;        // null in a cached shape; a copy's cached original
    float radius;         // largest |centre| + radius over the points; 0 for none
    int32_t placed;       // 1: points hold the source placed at placed_pose
    float placed_pose[12];  // position, then rotation, of the last placing
};

// The cached shape, read on first request; null when the file cannot be
// opened or read (not remembered: the next request tries again).
Shape *shape_load(const char *name);
// A private copy of the cached shape, owned by the caller (shape_free); null
// when shape_load fails.
[[nodiscard]] Shape *shape_create(const char *name);
void shape_free(Shape *copy);  // null is fine
const char *shape_name(const Shape *s);
float shape_radius(const Shape *s);
// Lets the track loader make and free statue shapes and the robot line
// library: fills those slots of g_game_hooks (the tools and tests that load
// tracks without the program).
void riders_install_track_hooks();

// The seven stock bike-part shapes, in the order their digest runs; the
// same for every bike. Start-up compares the RIPEMD-160 of their contents
// with g_fixed_files_digest, which the build takes from the files our data
// tool makes (lower-case hex).
constexpr int32_t STOCK_SHAPE_COUNT = 7;
extern const char *const g_stock_shape_names[STOCK_SHAPE_COUNT];
extern const char g_fixed_files_digest[41];

// ================================================================ physics library

// The physics library (ODE, double precision) is set up once by
// riders_init, before any world exists, and closed by riders_shutdown,
// which also empties the shape cache. main and the tests call both.
// physics_world_open makes g_physics_world (gravity (0, -32, 0)) and
// g_contact_group (state/physics.h); physics_world_close destroys them.
void riders_init();
void riders_shutdown();
void physics_world_open();
void physics_world_close();
// The world steps its islands on g_physics_threads workers (clamped to
// 1..PHYSICS_THREADS_MAX): our own pool (riders/physics_pool.cpp), which
// steps each island whole on one worker, so the world after a step is the
// same on any count. Made or remade here when the count changed since the
// last call, released at 1 and by physics_world_close. The world step and
// the race tick's per-rider passes call it first.
void physics_world_threads_apply();
int32_t physics_pool_workers();  // the workers now made (1 with no pool)

// Values handed to the physics library pass through one guard (riders/
// riders_local.h): a value that is not finite is logged and replaced by a
// safe one, because the library aborts on some and spreads others through
// a whole island. The count of replacements so far:
extern int32_t g_physics_guard_hits;

// ================================================================ rider record

struct dxBody;    // the physics library's body (dBodyID)
struct dxJoint;   // the physics library's joint (dJointID)
struct Terrain;
struct Model;     // a loaded model (graphics); riders only hold pointers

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

// Shared physics helpers.
// The ground height as terrain_height_at gives it; 0 while no track is
// loaded (t null or without heights).
float physics_terrain_height_at(const Terrain *t, float x, float z);
// The ground's upward normal as terrain_normal_at gives it (not unit);
// straight up while no track is loaded.
void physics_terrain_normal_at(const Terrain *t, float x, float z, float normal[3]);
// The tile-map index of the ground under (x, z) as terrain_tile_at gives
// it; tile 0 while no track is loaded (t null or without a tile map).
int32_t physics_terrain_tile_at(const Terrain *t, float x, float z);
// Roll of a body in -pi/2..pi/2, positive when its up axis tilts to its
// left; 0 when its forward axis points straight up or down.
float physics_body_roll_angle(dxBody *body);
// Pushes the body's velocity towards target with a horizontal force of up
// to limit (nothing within 0.25 ft/s, the whole limit from 1.5 ft/s).
void physics_push_velocity(dxBody *body, float limit, const float target[3]);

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

// ================================================================ collisions

// How a touch between two shapes acts.
enum ContactMode : int32_t {
    CONTACT_DETECT_ONLY = -1,  // reported, nothing pushed
    CONTACT_JOINT = 0,         // a contact joint: both bodies share an island in the step
    CONTACT_FORCE = 1,         // a spring-damper force pair (at most 1000 lbf), no joint
};

// Part bits: which parts of a rider a shape touched.
constexpr int32_t RIDER_PART_FRAME = 0x01;
constexpr int32_t RIDER_PART_FRONT_WHEEL = 0x02;
constexpr int32_t RIDER_PART_REAR_WHEEL = 0x04;
constexpr int32_t RIDER_PART_FORK_UPPER = 0x08;
constexpr int32_t RIDER_PART_FORK_LOWER = 0x10;
constexpr int32_t RIDER_PART_SWINGARM = 0x20;
constexpr int32_t RIDER_PART_RIDER = 0x40;
constexpr int32_t RIDER_PART_FRONT = RIDER_PART_FRONT_WHEEL | RIDER_PART_FORK_LOWER;

// The rider's wheels and part shapes against g_terrain, before the world
// step: contact joints for this tick, the wheels' contact records, the
// mishap flag when the fork, swingarm or rider figure touches, and a crash
// when the rider figure is dragged upside down faster than 5 ft/s. 1 when
// anything touched the ground.
int collide_rider_terrain(Rider *rider);
// What SLOT_REMOTE riders get in the collision pass: nothing; 0.
int rider_tick_stub(Rider *rider);
// The part bits of rider touched by shape (on body, 0 for a static object,
// at world position pos with 3x3 rotation rot, rows first), pushing the two
// apart as mode says; with front_detect_only the rider's front wheel, fork
// upper and fork lower only report.
int32_t collide_shape_rider(Rider *rider, Shape *shape, dxBody *body, const float pos[3], const float rot[9],
                            int32_t mode, int front_detect_only);
// The rider against a track object's shape (body 0 for a static object,
// pose as for collide_shape_rider), pushed apart with contact joints: the
// part bits touched. The rider figure striking it faster than 20 ft/s
// (relative to the object's body) throws the rider off, unless a crash is
// already running or the collision counter protects him.
int32_t collide_rider_object(Rider *rider, Shape *shape, dxBody *body, const float pos[3], const float rot[9]);
// One rider's collision pass with the track: collide_rider_terrain, then
// each statue with a shape within 6 ft of the frame (the object grid's
// candidates, ascending) through collide_rider_object, unturned when it
// faces the camera; a statue touched gets last_contact_tick = g_tick.
void trackobj_collide_rider(Rider *rider);
void trackobj_collide_statues(Rider *rider);  // the statue half alone
// Rider a's parts against rider b: the part bits of b that a touched (0
// when none). A rider's first rider pair of a tick pushes with joints, its
// later pairs with forces, so no island grows beyond two riders. Updates
// both collision counters and hit ticks. online: a's rear wheel, frame,
// swingarm and rider figure only report against b's front parts.
int32_t collide_riders(Rider *a, Rider *b, int online);
// How far from its frame body's position any part or tyre of the rider
// reaches now (ft). Two riders whose frames are farther apart than the sum
// of their reaches cannot touch: collide_riders returns 0 for them without
// testing a part or changing anything, so a collision pass may skip such
// pairs itself (reaches taken once per tick, after the last body moved).
float rider_collision_reach(const Rider *rider);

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

// Progress through the timing gates. Checkpoint c is the c-th gate crossing
// from the start over all laps; with F = g_first_lap_gate_count and N =
// g_normal_lap_gate_count, laps end at checkpoints F - 1, F + N - 1, ...;
// a track without normal-lap gates has one lap, ending at F - 1.
constexpr int32_t RIDER_MAX_CHECKPOINTS = 1 << 20;  // ticks kept per rider, at most
int32_t rider_get_checkpoints_passed(const Rider *rider);
// The tick at which checkpoint i was passed; -1 when it was skipped or is
// not passed now (i outside 0..checkpoints passed - 1: a tick still held
// from before a rider went back to a lost gate does not count).
int32_t rider_get_checkpoint_tick(const Rider *rider, int32_t i);
// Stores tick for checkpoint i, filling the array up to i with -1 (an i
// outside 0..RIDER_MAX_CHECKPOINTS - 1 is ignored).
void rider_set_checkpoint_tick(Rider *rider, int32_t i, int32_t tick);
// Back to n checkpoints passed (replay seek, restarts; a negative n counts
// as 0): later ticks dropped, finished cleared when it goes back, mishap 0.
void rider_rewind_to_checkpoint(Rider *rider, int32_t n);
// Laps completed after passed checkpoints: 0 without timing gates, before
// any checkpoint or before the first lap line; a track without normal-lap
// gates has one lap. The HUD, the standings and the results all ask this.
int32_t rider_laps_after(int32_t passed);
// The checkpoint that ends lap (1 = the first): F - 1 + (lap - 1) N.
int32_t rider_lap_end_checkpoint(int32_t lap);
// rider_laps_after of the rider's checkpoints passed.
int32_t rider_laps_completed(const Rider *rider);
// Seconds of lap (1 = the first, from g_start_tick; below 0 the last lap
// completed); 0 for a lap not completed or a tick not recorded.
float rider_lap_time(const Rider *rider, int32_t lap);
// The finish: 1 when finished is set, or, once the standings' leader has
// passed the final checkpoint (of g_laps_to_finish laps), when this rider
// crossed a lap line at or after the leader's finish tick (then finished
// is set). 0 while there is no leader or the leader's slot is empty.
int rider_has_finished(Rider *rider);

// The rotation matrix (rows first) of the unit quaternion (w, x, y, z).
void physics_quat_to_matrix(float out[9], float w, float x, float y, float z);
// The world angular velocity that turns orientation old_q into new_q
// (w, x, y, z) in one TICK_DT, the shorter way round; 0 for no turn or a
// broken quaternion.
void physics_angular_velocity(float out[3], const double old_q[4], const double new_q[4]);
