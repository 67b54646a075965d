// The bike model table: every rideable bike's parameters and part files,
// its lookup and what the bike setup menu shows of it.
#pragma once
#include <cstdint>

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
