// The figure's pose on plain values: hands on the grips, feet on the pegs,
// limbs as long as their bones, the head's look and the torso lean.
#include "present/bike.h"
#include "riders/bike_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

static const BikeModel &bike() { return *g_bike_models[0]; }

// A rotation about the given axis (0 x, 1 y, 2 z), row by row.
static void rotation(float *r, int axis, float angle)
{
    const float c = cosf(angle), s = sinf(angle);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (int i = 0; i < 9; i++)
        r[i] = i % 4 == 0;
    r[3 * a + a] = c, r[3 * a + b] = -s, r[3 * b + a] = s, r[3 * b + b] = c;
}

static void multiply(float *out, const float *a, const float *b)
{
    float t[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    for (int i = 0; i < 9; i++)
        out[i] = t[i];
}

// The bike in its rest pose turned as a whole by rot and moved by offset,
// its steering turned by steer about the world up axis (near enough for a
// test), the rider body moved by rider_shift in bike space.
static FigureInput pose_input(int axis, float angle, float steer, float rider_shift_y)
{
    const BikeModel &m = bike();
    FigureInput in{};
    float whole[9], st[9];
    rotation(whole, axis, angle);
    rotation(st, 1, steer);
    const float offset[3] = {10, 2, -30};
    auto place = [&](PoseBody &b, const float *rest, const float *own) {
        const PoseBody turned = {{0, 0, 0}, {whole[0], whole[1], whole[2], whole[3], whole[4], whole[5], whole[6],
                                             whole[7], whole[8]}};
        pose_point(&turned, rest, b.pos);
        for (int i = 0; i < 3; i++)
            b.pos[i] += offset[i];
        multiply(b.rot, whole, own);
    };
    float identity[9];
    rotation(identity, 0, 0);
    const float rider_rest[3] = {m.rider_pos[0], m.rider_pos[1] + rider_shift_y, m.rider_pos[2]};
    place(in.rider, rider_rest, identity);
    place(in.steering, m.steering_head, st);
    place(in.frame, m.frame_pos, identity);
    pose_point(&in.frame, m.peg_points[0], in.feet[0]);
    pose_point(&in.frame, m.peg_points[1], in.feet[1]);
    in.throttle = 0.5f;
    return in;
}

static float distance(const float *a, const float *b)
{
    return sqrtf((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The world point of a bone's rest-pose vertex at offset d from its centre.
static void bone_point(const FigurePose &p, int b, const float d[3], float out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = p.translations[3 * b + i] + d[0] * p.rotations[9 * b + i] + d[1] * p.rotations[9 * b + 3 + i] +
                 d[2] * p.rotations[9 * b + 6 + i];
}

TEST(FigurePose, HandsOnGripsFeetOnPegsOverPoses)
{
    const BikeModel &m = bike();
    struct Case {
        int axis;
        float angle, steer, shift;
    };
    const Case cases[] = {{0, 0, 0, 0},      {1, 1.2f, 0.3f, 0},   {2, 0.6f, -0.4f, 0.1f},
                          {0, -0.5f, 0.2f, -0.2f}, {1, 3.0f, -0.45f, 0.2f}, {2, -1.0f, 0.5f, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " angle " << c.angle << " steer " << c.steer);
        FigureInput in = pose_input(c.axis, c.angle, c.steer, c.shift);
        FigurePose p{};
        render_pose_figure(&m, &in, &p);
        for (float f : p.translations)
            ASSERT_TRUE(std::isfinite(f));
        float grip[2][3], hand[3];
        pose_point(&in.steering, m.grip_points[0], grip[0]);
        pose_point(&in.steering, m.grip_points[1], grip[1]);
        const float left_hand[3] = {-m.forearm_length, 0, 0}, right_hand[3] = {m.forearm_length, 0, 0};
        bone_point(p, 0, left_hand, hand);
        EXPECT_LT(distance(hand, grip[0]), 0.01f);
        bone_point(p, 1, right_hand, hand);
        EXPECT_LT(distance(hand, grip[1]), 0.01f);
        const float foot[3] = {0, -m.shin_length, 0};
        for (int s = 0; s < 2; s++) {
            float f[3];
            bone_point(p, 4 + s, foot, f);
            EXPECT_LT(distance(f, in.feet[s]), 0.01f);
            // The knee is one thigh from the hip, the elbow one upper arm from the shoulder.
            EXPECT_NEAR(distance(p.translations + 3 * (4 + s), p.translations + 3 * (6 + s)), m.thigh_length, 1e-3f);
            EXPECT_NEAR(distance(p.translations + 3 * s, p.translations + 3 * (2 + s)), m.upper_arm_length, 1e-3f);
        }
        // Every bone's axes are square and of unit length.
        for (int b = 0; b < FIGURE_BONES; b++)
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) {
                    const float *a = p.rotations + 9 * b + 3 * i, *o = p.rotations + 9 * b + 3 * j;
                    EXPECT_NEAR(a[0] * o[0] + a[1] * o[1] + a[2] * o[2], i == j, 1e-3f) << "bone " << b;
                }
    }
}

TEST(FigurePose, LimbOutOfReachStaysBentAndDegenerateLimbsStayFinite)
{
    const float a[3] = {0, 0, 0}, far[3] = {5, 0, 0}, pole[3] = {0, 1, 0};
    float out[3];
    render_solve_limb(out, a, 0.9f, far, 1.15f, pole);
    // Solved as if the end were 1.9475 ft away: the joint bends toward the pole.
    EXPECT_NEAR(distance(out, a), 0.9f, 1e-4f);
    EXPECT_GT(out[1], 0.1f);
    const float end_from_joint = sqrtf((1.9475f - out[0]) * (1.9475f - out[0]) + out[1] * out[1]);
    EXPECT_NEAR(end_from_joint, 1.15f, 1e-3f);

    struct Case {
        float b[3], pole[3];
    };
    const Case bad[] = {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {2, 0, 0}}, {{0.1f, 0, 0}, {0, 1, 0}}};
    for (const Case &c : bad) {
        float p[3] = {c.pole[0], c.pole[1], c.pole[2]};
        render_solve_limb(p, a, 0.9f, c.b, 1.15f, p);  // out the same array as the pole
        for (float f : p)
            EXPECT_TRUE(std::isfinite(f));
        EXPECT_NEAR(distance(p, a), 0.9f, 1e-3f);
    }
}

TEST(FigurePose, HeadLooksForwardAndDownAndIgnoresBackwardMotion)
{
    const BikeModel &m = bike();
    FigureInput in = pose_input(0, 0, 0, 0);
    float pos[3], rot[9];
    render_pose_head(&m, &in, pos, rot);
    const float n = sqrtf(1 + 0.5942f * 0.5942f);
    EXPECT_NEAR(rot[2], 0, 1e-3f);
    EXPECT_NEAR(rot[5], 0.5942f / n, 1e-3f);
    EXPECT_NEAR(rot[8], 1 / n, 1e-3f);
    float neck[3];
    pose_point(&in.rider, m.head_point, neck);
    EXPECT_LT(distance(pos, neck), 1e-5f);
    // Riding backward (along the body's +z) looks the same as standing still.
    in.rider_velocity[2] = 40;
    float back[9];
    render_pose_head(&m, &in, pos, back);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(back[i], rot[i], 1e-4f);
    // Fast forward: the face looks flatter.
    in.rider_velocity[2] = -60;
    render_pose_head(&m, &in, pos, back);
    EXPECT_LT(back[5], rot[5]);
}

TEST(FigurePose, TorsoLeansBackOnlyNearTheBarsAndKeepsTheHip)
{
    const BikeModel &m = bike();
    FigureInput in = pose_input(0, 0, 0, 0);
    in.rider.pos[2] += 0.2f;  // sitting back, far from the bars: nothing changes
    const FigureInput before = in;
    render_torso_lean(&m, &in);
    EXPECT_EQ(0, memcmp(&before, &in, sizeof in));
    // Move the rider body forward until the shoulders are at the bars.
    float s[3], g[3];
    const float shoulder[3] = {0, m.shoulder_points[0][1], m.shoulder_points[0][2]};
    const float grip[3] = {0, m.grip_points[0][1], m.grip_points[0][2]};
    pose_point(&in.rider, shoulder, s);
    pose_point(&in.steering, grip, g);
    in = pose_input(0, 0, 0, 0);
    for (int i = 0; i < 3; i++)
        in.rider.pos[i] += g[i] - s[i];
    float hip[3], hip_after[3];
    pose_point(&in.rider, m.hip_points[0], hip);
    render_torso_lean(&m, &in);
    pose_point(&in.rider, m.hip_points[0], hip_after);
    EXPECT_LT(distance(hip, hip_after), 1e-4f);
    // Full tilt: the up axis gains 0.375 of the backward axis.
    EXPECT_NEAR(in.rider.rot[7] / in.rider.rot[4], 0.375f, 1e-4f);
}
