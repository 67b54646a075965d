// Presentation: drawing the bikes and their riders, and the rider figure's
// pose worked out from the physics bodies.
#pragma once
#include <cstdint>

struct Rider;

// ================================================================ bikes and riders

// The rider figure is one skinned model of nine bones (forearms, upper
// arms, shins, thighs left then right, then pelvis and torso) posed every
// frame from the physics bodies: the hands on the grips, the feet on the
// pegs or the ground, the head looking where the bike goes. The pose is
// worked out on plain values copied from the bodies, so drawing never moves
// a body.
struct BikeModel;

constexpr int32_t FIGURE_BONES = 9;

// A body's pose: position and rotation stored row by row (element 3i+j is
// row i, column j; the columns are the body's x, y and z axes in the world).
struct PoseBody {
    float pos[3];
    float rot[9];
};

// What the figure is posed from.
struct FigureInput {
    PoseBody rider, steering, frame;  // bodies 6, 3 and 0
    float rider_velocity[3];          // ft/s
    float throttle;                   // 0..1
    float feet[2][3];                 // foot targets (world), left first
    float foot_weight[2];             // 0 on the peg, up to 1 on the ground
};

// The nine bones (centre translations, and the world images of the model's
// x, y and z axes one after another) and the head's pose.
struct FigurePose {
    float translations[FIGURE_BONES * 3];
    float rotations[FIGURE_BONES * 9];
    float head_pos[3];
    float head_rot[9];  // row by row, as PoseBody
};

// The middle joint of a two-segment limb from root a (segment len1) to end
// b (segment len2), bent toward pole; out may be pole. The limb never
// straightens fully: beyond 0.95 of its reach the end falls short. Stays
// finite for an end on the root, a pole on the limb's line or an end too
// near the root.
void render_solve_limb(float out[3], const float a[3], float len1, const float b[3], float len2,
                       const float pole[3]);
// The torso lean: when the shoulders come within 1.25 ft of the handlebar
// the rider pose is pitched back about the left hip (fully at 0.25 ft).
// Changes only the copy in in->rider.
void render_torso_lean(const BikeModel *m, FigureInput *in);
// Bones 0..3, 4..7 and 8, and the head.
void render_pose_arms(const BikeModel *m, const FigureInput *in, float *translations, float *rotations);
void render_pose_legs(const BikeModel *m, const FigureInput *in, float *translations, float *rotations);
void render_pose_pelvis(const BikeModel *m, const FigureInput *in, float *translations, float *rotations);
void render_pose_head(const BikeModel *m, const FigureInput *in, float position[3], float rotation[9]);
// All of it: the bodies' poses read into in (the torso lean applied to its
// copy), then every bone and the head.
void render_figure_input(const Rider *rider, FigureInput *in);
void render_pose_figure(const BikeModel *m, const FigureInput *in, FigurePose *out);

// A point given in a pose's frame, in the world.
void pose_point(const PoseBody *b, const float p[3], float out[3]);
// A physics body's pose as floats.
struct dxBody;
void pose_read_body(dxBody *body, PoseBody *out);

// The model draws the bike drawing goes through (the gfx ones; a test puts
// a recorder in their place).
struct Model;
struct RenderModelOps {
    void (*draw)(Model *m, const float *eye, const float *position, const float *orientation);
    void (*draw_reflection)(Model *m, const float *eye, const float *position, const float *orientation);
    void (*draw_skinned)(Model *m, const float *eye, const float *position, const float *orientation,
                         const float *centres, const float *translations, const float *rotations, int32_t count);
    void (*draw_reflection_skinned)(Model *m, const float *eye, const float *position, const float *orientation,
                                    const float *centres, const float *translations, const float *rotations,
                                    int32_t count);
    int (*has_reflection)(const Model *m);
};
extern const RenderModelOps *g_render_model_ops;

// One rider slot's bike and rider, lit then reflected. mode 0: seen from
// outside; 1: the first-person rider with "Hide 1st Person Rider" (no
// figure, no head); 2: the first-person rider shown (the first-person
// figure, no head). In first person, while riding, the parts behind and
// below the rider are left out. eye: the camera position. Reads
// g_draw_alpha once. Leaves lighting off, additive blending and the
// environment map bound on unit 0.
void render_draw_bike(const Rider *rider, int32_t mode, const float eye[3]);
// Bikes of one frame, all drawn as one: the same pixels as one call each
// (the order between bikes aside), with fewer texture and program switches.
struct BikeDraw {
    const Rider *rider;  // null: skipped
    int32_t mode;        // as render_draw_bike's
};
void render_draw_bikes(const BikeDraw *bikes, int32_t count, const float eye[3]);
// Pushes the modelview matrix and multiplies in the body's pose, written to
// pos and rot (row by row). The caller pops.
void render_push_body_matrix(dxBody *body, float pos[3], float rot[9]);
// A part's colour, normal and specular maps and the program that goes with
// them ("norm_spec_lit", "norm_lit" or "lit"); without shader programs the
// colour alone.
void render_bind_part_textures(uint32_t colour, uint32_t normal, uint32_t specular);
// The reflection pass's normal map on unit 1 and "norm_env" (or none and "env").
void render_bind_texture_unit1(uint32_t texture);
// A robot line sample's squares, inside an open GL_QUADS block.
void render_draw_marker(const float point[3], const float colour[3], float h);
