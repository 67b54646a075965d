// The rider figure's pose: closed-form two-segment limbs from the shoulders
// to the grips and the hips to the feet, the torso along the rider body and
// the head looking along the direction of travel. Plain float values in and
// out; only render_figure_input reads the physics bodies.
#include "present/bike.h"

#include "riders/rider_dynamics.h"
#include "riders/riders.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

// Turns a snapshot of the rider's bodies into nine bone transforms and a head transform, all in
// world space. render_figure_input comes first: it fills the FigureInput and leans its rider body,
// and render_pose_figure then poses arms, legs, torso and head from that one leaned copy, so they
// agree on where the hips and shoulders are. PoseBody and head rotations hold the axes as columns
// of a row-major matrix, while bone rotations store one axis after another, the transpose.
struct V3 {
    float x, y, z;
};

static V3 v(const float *p) { return {p[0], p[1], p[2]}; }
static V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
static V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
static float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
static float length(V3 a) { return sqrtf(dot(a, a)); }

// a / |a|, or fallback for a vector too short to have a direction.
static V3 unit(V3 a, V3 fallback = {0, 1, 0})
{
    const float l = length(a);
    // A NaN length fails the first test, so NaN and infinite input also end in the fallback.
    return l > 1e-12f && std::isfinite(l) ? a * (1 / l) : fallback;
}

static void put(float *out, V3 a) { out[0] = a.x, out[1] = a.y, out[2] = a.z; }

static V3 point(const PoseBody &b, const float *p)
{
    float o[3];
    pose_point(&b, p, o);
    return v(o);
}
static V3 point(const PoseBody &b, V3 p)
{
    const float q[3] = {p.x, p.y, p.z};
    return point(b, q);
}
static V3 vector(const PoseBody &b, V3 p)
{
    const float *r = b.rot;
    return {r[0] * p.x + r[1] * p.y + r[2] * p.z, r[3] * p.x + r[4] * p.y + r[5] * p.z,
            r[6] * p.x + r[7] * p.y + r[8] * p.z};
}
static V3 axis(const PoseBody &b, int i) { return {b.rot[i], b.rot[3 + i], b.rot[6 + i]}; }

// A bone: its centre and the world images of the model's x, y and z axes.
static void bone(float *t, float *r, int i, V3 centre, V3 x, V3 y, V3 z)
{
    put(t + 3 * i, centre);
    put(r + 9 * i, x);
    put(r + 9 * i + 3, y);
    put(r + 9 * i + 6, z);
}

// Any unit vector square to u.
static V3 perpendicular(V3 u)
{
    // The helper axis must not be nearly parallel to u: with |u.x| below 0.9 the cross product
    // keeps a length of at least about 0.43.
    const V3 other = fabsf(u.x) < 0.9f ? V3{1, 0, 0} : V3{0, 1, 0};
    return unit(cross(u, other));
}

void pose_point(const PoseBody *b, const float p[3], float out[3])
{
    // p is read again after out[0] is written, so the two must not overlap.
    const float *r = b->rot;
    for (int i = 0; i < 3; i++)
        out[i] = b->pos[i] + r[3 * i] * p[0] + r[3 * i + 1] * p[1] + r[3 * i + 2] * p[2];
}

// Finds the middle joint, at len1 from a and bent towards pole. If b is out of reach, only the
// length is clamped: the joint still lies on the line's pole side, but the second segment falls
// short of b.
void render_solve_limb(float out[3], const float a[3], float len1, const float b[3], float len2,
                       const float pole[3])
{
    const V3 A = v(a), d = v(b) - A, P = v(pole);
    float l = length(d);
    const V3 u = unit(d, {0, -1, 0});
    // Stopping at 95% keeps a bend in the limb. Two 0.5 segments with ends 1.2 apart are solved at
    // l = 0.95, giving x = 0.475 and h about 0.156.
    const float reach = 0.95f * (len1 + len2);
    if (l >= reach)
        l = reach;
    // An end on the root, or nearer than the two segments can fold, is
    // solved at the shortest length the limb reaches.
    l = std::max(l, std::max(fabsf(len1 - len2), 1e-4f));
    // Law of cosines: x is the joint's distance along the line from a, h its distance off it.
    // Rounding can push the square just below zero when the limb is folded flat, hence the max.
    const float x = (l * l + len1 * len1 - len2 * len2) / (2 * l);
    const float h = sqrtf(std::max(len1 * len1 - x * x, 0.0f));
    const V3 q = P - A;
    const V3 side = q - u * dot(q, u);
    const V3 p = length(side) > 1e-6f ? unit(side) : perpendicular(u);
    put(out, A + u * x + p * h);
}

void render_torso_lean(const BikeModel *m, FigureInput *in)
{
    PoseBody &rb = in->rider;
    const V3 a = point(rb, V3{0, m->shoulder_points[0][1], m->shoulder_points[0][2]});
    const V3 b = point(in->steering, V3{0, m->grip_points[0][1], m->grip_points[0][2]});
    // Full lean at 0.25 or nearer between the shoulder and grip midpoints, none from 1.25; at
    // 0.75, w is 0.5 and the up axis gains 0.1875 of z.
    const float w = std::clamp(1.25f - length(a - b), 0.0f, 1.0f);
    // Written this way round so that a NaN weight also leaves the body as it was.
    if (!(w > 0))
        return;
    const V3 hip = point(rb, m->hip_points[0]);
    const V3 x = axis(rb, 0), yn = unit(axis(rb, 1) + axis(rb, 2) * (0.375f * w)), z = cross(x, yn);
    const V3 cols[3] = {x, yn, z};
    for (int i = 0; i < 3; i++) {
        rb.rot[i] = cols[i].x;
        rb.rot[3 + i] = cols[i].y;
        rb.rot[6 + i] = cols[i].z;
    }
    // The rotation turned about the body's origin; shifting by the hip's drift makes the hip the
    // pivot, which is why hip was taken before the matrix changed.
    const V3 moved = point(rb, m->hip_points[0]);
    put(rb.pos, v(rb.pos) + (hip - moved));
}

void render_pose_arms(const BikeModel *m, const FigureInput *in, float *t, float *r)
{
    const PoseBody &rb = in->rider;
    const float *sl = m->shoulder_points[0], *sr = m->shoulder_points[1], *hl = m->hip_points[0];
    const V3 up = vector(rb, V3{0, sl[1] - hl[1], sl[2] - hl[2]});
    const V3 SL = point(rb, sl), SR = point(rb, sr);
    const V3 GL = point(in->steering, m->grip_points[0]), GR = point(in->steering, m->grip_points[1]);
    const V3 dS = SR - SL, dG = GR - GL;
    // The left elbow aims lower as the right shoulder rises above the left: 0.2 higher gives 1.3
    // below the shoulder instead of 1. Subtracting dG pushes it outwards, away from the other
    // grip.
    const V3 pole_l =
        point(rb, V3{sl[0] - 0.5f, sl[1] - (std::max(dS.y, 0.0f) * 1.5f + 1.0f), sl[2] + 2.0f}) - dG;
    const V3 pole_r = point(rb, V3{sr[0] + 0.5f,
                                   sr[1] - (in->throttle * 0.125f + std::max(-dS.y, 0.0f) * 1.5f + 0.9f),
                                   sr[2] + 2.0f}) + dG;
    float e[2][3], s[2][3], g[2][3], pl[3], pr[3];
    put(s[0], SL), put(s[1], SR), put(g[0], GL), put(g[1], GR), put(pl, pole_l), put(pr, pole_r);
    render_solve_limb(e[0], s[0], m->upper_arm_length, g[0], m->forearm_length, pl);
    render_solve_limb(e[1], s[1], m->upper_arm_length, g[1], m->forearm_length, pr);
    const V3 EL = v(e[0]), ER = v(e[1]);

    // Both arms keep x running from left to right, so the left upper arm points elbow to shoulder
    // and the right one shoulder to elbow.
    V3 x = unit(SL - EL, {1, 0, 0}), z = unit(cross(x, up), {0, 0, 1});
    bone(t, r, 2, SL, x, cross(z, x), z);
    x = unit(ER - SR, {1, 0, 0}), z = unit(cross(x, up), {0, 0, 1});
    bone(t, r, 3, SR, x, cross(z, x), z);
    // Forearms take their roll from the line between the grips, not from the torso, so they follow
    // the steering.
    x = unit(EL - GL, {1, 0, 0});
    V3 y = unit(cross(GL - GR, x), {0, 1, 0});
    bone(t, r, 0, EL, x, y, cross(x, y));
    x = unit(GR - ER, {1, 0, 0}), y = unit(cross(GR - GL, x), {0, 1, 0});
    bone(t, r, 1, ER, x, y, cross(x, y));
}

void render_pose_legs(const BikeModel *m, const FigureInput *in, float *t, float *r)
{
    const PoseBody &rb = in->rider;
    const V3 H[2] = {point(rb, m->hip_points[0]), point(rb, m->hip_points[1])};
    const V3 dH = H[1] - H[0];
    for (int side = 0; side < 2; side++) {
        const float *hp = m->hip_points[side];
        const float out = side ? 0.5f : -0.5f;
        float pole[3], hip[3], knee[3];
        put(pole, point(rb, V3{hp[0] + out, hp[1], hp[2] - 2.0f}));
        put(hip, H[side]);
        render_solve_limb(knee, hip, m->thigh_length, in->feet[side], m->shin_length, pole);
        const V3 K = v(knee), F = v(in->feet[side]);
        V3 y = unit(H[side] - K), z = unit(cross(dH, y), {0, 0, 1});
        bone(t, r, 6 + side, H[side], cross(y, z), y, z);
        y = unit(K - F);
        const V3 n = cross(H[side] - K, F - K);
        V3 s = dH;
        // A nearly straight leg has no reliable bend plane, so the shin keeps the hip line;
        // otherwise foot_weight blends from the hip line (0) to the knee's own hinge axis (1).
        if (dot(n, n) >= 0.001f)
            s = dH + (n - dH) * in->foot_weight[side];
        z = unit(cross(s, y), {0, 0, 1});
        bone(t, r, 4 + side, K, cross(y, z), y, z);
    }
}

void render_pose_pelvis(const BikeModel *m, const FigureInput *in, float *t, float *r)
{
    const PoseBody &rb = in->rider;
    const V3 a = point(rb, V3{0, m->shoulder_points[0][1], m->shoulder_points[0][2]});
    const V3 b = point(rb, V3{0, m->hip_points[0][1], m->hip_points[0][2]});
    const V3 x = axis(rb, 0), y = unit(a - b);
    // The origin is the shoulder midpoint, not the hips; x is already square to y because both
    // points lie at x = 0.
    bone(t, r, 8, b, x, y, cross(x, y));
}

void render_pose_head(const BikeModel *m, const FigureInput *in, float position[3], float rotation[9])
{
    const PoseBody &rb = in->rider;
    put(position, point(rb, m->head_point));
    V3 vel = v(in->rider_velocity);
    const V3 Y = axis(rb, 1), Z = axis(rb, 2);
    const float along = dot(Z, vel);
    // Motion towards +z is dropped, so riding backwards does not turn the head round.
    if (along >= 0)
        vel = vel - Z * along;
    V3 a = Z - vel;
    // Below length 32 the velocity is faded in, so the head rests along the body's z at
    // standstill.
    if (dot(a, a) < 1024)
        a = Z - vel * (length(a) / 32);
    const float h = sqrtf(a.x * a.x + a.z * a.z);
    // Vertical speed is discarded and pitch comes from h alone: the slope is near 0.6 when slow,
    // 0.425 at h = 30 and 0.25 from 60 up.
    a.y = 0.25f * h + std::max(0.0f, h * (60 - h) * 0.35f / 60);
    const V3 look = unit(a, {0, 0, 1});
    // 0.5547002 is 1/sqrt(3.25), which makes both vectors unit length.
    const V3 p1 = (Y * 1.5f - Z) * 0.5547002f, p2 = (Y * 1.5f + Z) * 0.5547002f;
    V3 w0 = {0, 1, 0};
    if (length(w0 - p1) > 0.5f)
        w0 = p1 + (w0 - p1) * (0.5f / length(w0 - p1));
    // The part of look along p1 is tripled before the limit around p2 and cut to a third
    // afterwards, so an unlimited look comes back unchanged while movement along p1 is limited
    // more tightly.
    V3 w = look + p1 * (2 * dot(look, p1));
    if (length(w - p2) > 0.75f)
        w = p2 + (w - p2) * (0.75f / length(w - p2));
    const V3 f = w - p1 * ((2.0f / 3) * dot(w, p1));
    const V3 s = cross(w0, f), u = cross(f, s);
    const V3 cols[3] = {unit(s, {1, 0, 0}), unit(u, {0, 1, 0}), unit(f, {0, 0, 1})};
    for (int i = 0; i < 3; i++) {
        rotation[i] = cols[i].x;
        rotation[3 + i] = cols[i].y;
        rotation[6 + i] = cols[i].z;
    }
}

void render_pose_figure(const BikeModel *m, const FigureInput *in, FigurePose *out)
{
    render_pose_arms(m, in, out->translations, out->rotations);
    render_pose_legs(m, in, out->translations, out->rotations);
    render_pose_pelvis(m, in, out->translations, out->rotations);
    render_pose_head(m, in, out->head_pos, out->head_rot);
}

void pose_read_body(dxBody *b, PoseBody *out)
{
    // ODE pads each rotation row to four values, hence the stride of 4 in and 3 out.
    const dReal *p = dBodyGetPosition(b), *r = dBodyGetRotation(b);
    for (int i = 0; i < 3; i++) {
        out->pos[i] = float(p[i]);
        for (int j = 0; j < 3; j++)
            out->rot[3 * i + j] = float(r[4 * i + j]);
    }
}

void render_figure_input(const Rider *rider, FigureInput *in)
{
    pose_read_body(rider->bodies[RIDER_BODY_RIDER], &in->rider);
    pose_read_body(rider->bodies[RIDER_BODY_FORK_UPPER], &in->steering);
    pose_read_body(rider->bodies[RIDER_BODY_FRAME], &in->frame);
    const dReal *vel = dBodyGetLinearVel(rider->bodies[RIDER_BODY_RIDER]);
    for (int i = 0; i < 3; i++)
        in->rider_velocity[i] = float(vel[i]);
    in->throttle = rider->throttle;
    render_rider_limb_targets(rider, in->feet[0], &in->foot_weight[0], in->feet[1], &in->foot_weight[1]);
    // Must stay last: it needs the rider and steering poses filled in above.
    render_torso_lean(&rider->model, in);
}
