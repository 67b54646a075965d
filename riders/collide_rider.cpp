// How a rider meets the ground and the other riders, once per tick before
// the world step: which shapes meet which and in which mode, and what that
// does to the game state (a crash when the rider is dragged upside down,
// the mishap flag, the collision counters and hit ticks).
//
// Islands: the step's cost grows with the cube of a group of bodies joined
// by joints, so a rider's first rider pair of a tick uses contact joints
// and every later pair that involves him uses force pairs, which join
// nothing. No island ever holds more than two riders.
//
// Broad phase: a pair of riders whose frames are farther apart than the
// two riders' reaches (the farthest any part or tyre gets from the frame,
// plus a margin for rounding) cannot touch, so it is skipped before any
// part is placed; every pair the part tests would reject anyway.
#include "riders/math_local.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_controls.h"
#include "riders/riders_local.h"

#include "terrain/terrain.h"

#include <cmath>

static constexpr float ARCADE_GRIP_LOSS = 0.375f;  // at pi/4 of roll and beyond, the ground grips 0.625
static constexpr float DRAG_CRASH_SPEED2 = 25;     // (ft/s)^2: dragged upside down faster than 5 ft/s
static constexpr float HEAD_ON_COUNTER = 192, RAM_COUNTER = 256, RAMMED_COUNTER = -640;
static constexpr float COUNTER_SPEED2 = 100;       // (ft/s)^2: the hitter's counter needs 10 ft/s
static constexpr float RAMMED_SPEED2 = 25;         // the rammed rider must be riding at 5 ft/s
static constexpr float REACH_MARGIN = 0.01f;       // ft
static constexpr float WHOLE_RIDER_SLACK = 1.0f / 64.0f, WHOLE_RIDER_SLACK_SHARE = 1.0f / 4096.0f;  // ft, share
static constexpr float OBJECT_CRASH_SPEED2 = 400;  // (ft/s)^2: the rider figure striking an object faster than 20 ft/s

static float speed2(dBodyID b)
{
    const dReal *v = dBodyGetLinearVel(b);
    return float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A part shape against the ground at its body's pose (read fresh when no
// poses are given).
static int shape_on_ground(Shape *s, const Rider *r, int32_t k, const RiderPoses *poses)
{
    if (!s)
        return 0;
    dBodyID body = r->bodies[k];
    if (poses)
        return collide_shape_terrain(s, body, poses->pos[k], poses->rot[k], g_terrain);
    float pos[3], rot[9];
    physics_body_pose(body, pos, rot);
    return collide_shape_terrain(s, body, pos, rot, g_terrain);
}

// One of A's parts as collide_riders walks them.
struct RiderPart {
    Shape *Rider::*shape;
    int32_t body;
    int32_t bit;
    int32_t online_detect;  // 1: against B's front it only reports when online
};
static constexpr RiderPart RIDER_PARTS[] = {
    {&Rider::front_wheel_shape, RIDER_BODY_FRONT_WHEEL, RIDER_PART_FRONT_WHEEL, 0},
    {&Rider::rear_wheel_shape, RIDER_BODY_REAR_WHEEL, RIDER_PART_REAR_WHEEL, 1},
    {&Rider::frame_shape, RIDER_BODY_FRAME, RIDER_PART_FRAME, 1},
    {&Rider::fork_upper_shape, RIDER_BODY_FORK_UPPER, RIDER_PART_FORK_UPPER, 0},
    {&Rider::fork_lower_shape, RIDER_BODY_FORK_LOWER, RIDER_PART_FORK_LOWER, 0},
    {&Rider::swingarm_shape, RIDER_BODY_SWINGARM, RIDER_PART_SWINGARM, 1},
    {&Rider::rider_shape, RIDER_BODY_RIDER, RIDER_PART_RIDER, 1},
};

// How far from the frame body's origin any of the rider's part spheres or
// tyres can reach (at most: the farthest body plus the largest radius).
static float reach_from(const Rider *r, const RiderPoses &poses)
{
    const float *frame = poses.pos[RIDER_BODY_FRAME];
    float far2 = 0, radius = fmaxf(r->front_wheel.rim_radius + r->front_wheel.tyre_radius,
                                   r->rear_wheel.rim_radius + r->rear_wheel.tyre_radius);
    for (const RiderPart &part : RIDER_PARTS) {
        if (const Shape *s = r->*part.shape)
            radius = fmaxf(radius, s->radius);
        const float *p = poses.pos[part.body];
        far2 = fmaxf(far2, sq(p[0] - frame[0]) + sq(p[1] - frame[1]) + sq(p[2] - frame[2]));
    }
    return std::sqrt(far2) + radius;
}

// 1 when the pair may touch (or the reach cannot be told: positions that
// are not finite go through the part tests, which reject them).
static int riders_within_reach(const Rider *a, const RiderPoses &pa, const Rider *b, const RiderPoses &pb)
{
    const float *fa = pa.pos[RIDER_BODY_FRAME], *fb = pb.pos[RIDER_BODY_FRAME];
    const float dist2 = sq(fa[0] - fb[0]) + sq(fa[1] - fb[1]) + sq(fa[2] - fb[2]);
    const float reach = pa.reach + pb.reach + REACH_MARGIN;
    return dist2 <= reach * reach || !std::isfinite(dist2) || !std::isfinite(reach);
}

// The rammed rider's counter: only an already negative one is lowered, to
// -640 or below (a negative counter protects a rider from crash tests).
static void lower_rammed_counter(Rider *r)
{
    if (r->collision_counter < 0)
        r->collision_counter = fminf(r->collision_counter, RAMMED_COUNTER);
}

// struck: A's parts that touched; bits: B's parts that were touched.
static void update_counters(Rider *a, Rider *b, int32_t struck, int32_t bits)
{
    const float sa = speed2(a->bodies[RIDER_BODY_FRAME]), sb = speed2(b->bodies[RIDER_BODY_FRAME]);
    if (struck & bits & RIDER_PART_FRONT) {  // head-on: the same front parts of both bikes
        if (sa >= COUNTER_SPEED2)
            a->collision_counter = fmaxf(a->collision_counter, HEAD_ON_COUNTER);
        if (sb >= COUNTER_SPEED2)
            b->collision_counter = fmaxf(b->collision_counter, HEAD_ON_COUNTER);
    } else if (struck & RIDER_PART_FRONT) {  // A's front ran into B
        if (b->crash_timer <= 0 && sb >= RAMMED_SPEED2) {
            if (sa >= COUNTER_SPEED2)
                a->collision_counter = fmaxf(a->collision_counter, RAM_COUNTER);
            lower_rammed_counter(b);
        }
    } else if (bits & RIDER_PART_FRONT) {  // B's front ran into A
        if (a->crash_timer <= 0 && sa >= RAMMED_SPEED2) {
            if (sb >= COUNTER_SPEED2)
                b->collision_counter = fmaxf(b->collision_counter, RAM_COUNTER);
            lower_rammed_counter(a);
        }
    }
}

static void mark_rider_hit(Rider *r)
{
    r->last_rider_hit_tick = g_tick;
    for (int32_t &id : r->followed_ids)
        id = 0;
}

void rider_poses_read(const Rider *r, RiderPoses *out)
{
    for (int32_t k = 0; k < RIDER_BODY_COUNT; k++)
        physics_body_pose(r->bodies[k], out->pos[k], out->rot[k]);
    out->reach = reach_from(r, *out);
}

float rider_collision_reach(const Rider *r)
{
    RiderPoses poses;
    rider_poses_read(r, &poses);
    return rider_posed_reach(r, &poses);
}

float rider_posed_reach(const Rider *, const RiderPoses *poses) { return poses->reach + REACH_MARGIN / 2; }

float rider_ground_grip(const Rider *r)
{
    if (!(r->options2 & RIDER_OPT2_ARCADE))
        return 1.0f;
    const float roll = physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME]);
    return 1.0f - ARCADE_GRIP_LOSS * fminf(1.0f, 4.0f * fabsf(roll) / float(M_PI));
}

int collide_rider_terrain(Rider *r) { return collide_posed_rider_terrain(r, nullptr); }

int collide_posed_rider_terrain(Rider *r, const RiderPoses *poses)
{
    const float grip = rider_ground_grip(r);
    int ground = rider_wheel_contact(g_terrain, &r->front_wheel, grip);
    ground |= rider_wheel_contact(g_terrain, &r->rear_wheel, grip);
    ground |= shape_on_ground(r->frame_shape, r, RIDER_BODY_FRAME, poses);  // the frame touching is no mishap
    int parts = shape_on_ground(r->fork_upper_shape, r, RIDER_BODY_FORK_UPPER, poses);
    parts |= shape_on_ground(r->fork_lower_shape, r, RIDER_BODY_FORK_LOWER, poses);
    parts |= shape_on_ground(r->swingarm_shape, r, RIDER_BODY_SWINGARM, poses);
    dBodyID rider = r->bodies[RIDER_BODY_RIDER];
    if (shape_on_ground(r->rider_shape, r, RIDER_BODY_RIDER, poses)) {
        parts |= 1;
        const bool upside_down = dBodyGetRotation(rider)[5] < 0;  // the rider's up axis points down
        if (upside_down && speed2(rider) > DRAG_CRASH_SPEED2 && r->crash_timer <= 0 && r->collision_counter >= 0)
            rider_crash_start(r);
    }
    if (parts && r->mishap == 0)
        r->mishap = 1;
    return ground | parts;
}

int rider_tick_stub(Rider *) { return 0; }

int32_t collide_shape_rider(Rider *r, Shape *s, dxBody *body, const float pos[3], const float rot[9], int32_t mode,
                            int front_detect_only)
{
    RiderPoses poses;
    rider_poses_read(r, &poses);
    return collide_shape_posed_rider(r, &poses, s, body, pos, rot, mode, front_detect_only);
}

int32_t collide_shape_posed_rider(Rider *r, const RiderPoses *poses, Shape *s, dxBody *body, const float pos[3],
                                  const float rot[9], int32_t mode, int front_detect_only)
{
    // A shape whose bounding sphere is clear of the rider's reach (with
    // slack far above the rounding of the reach and of the parts' own
    // bounds) touches none of his parts or tyres.
    const float *frame = poses->pos[RIDER_BODY_FRAME];
    const float clear = (poses->reach + s->radius) * (1 + WHOLE_RIDER_SLACK_SHARE) + WHOLE_RIDER_SLACK;
    if (!g_collide_plain && sq(pos[0] - frame[0]) + sq(pos[1] - frame[1]) + sq(pos[2] - frame[2]) > clear * clear)
        return 0;
    const int32_t front_mode = front_detect_only ? int32_t(CONTACT_DETECT_ONLY) : mode;
    int32_t bits = 0;
    if (collide_shape_wheel(s, body, pos, rot, &r->front_wheel, front_mode))
        bits |= RIDER_PART_FRONT_WHEEL;
    if (collide_shape_wheel(s, body, pos, rot, &r->rear_wheel, mode))
        bits |= RIDER_PART_REAR_WHEEL;
    // The rider's part is the first shape, so the joints push s's body away.
    struct Own {
        Shape *shape;
        int32_t body, bit, mode;
    };
    const Own own[] = {
        {r->frame_shape, RIDER_BODY_FRAME, RIDER_PART_FRAME, mode},
        {r->fork_upper_shape, RIDER_BODY_FORK_UPPER, RIDER_PART_FORK_UPPER, front_mode},
        {r->fork_lower_shape, RIDER_BODY_FORK_LOWER, RIDER_PART_FORK_LOWER, front_mode},
        {r->swingarm_shape, RIDER_BODY_SWINGARM, RIDER_PART_SWINGARM, mode},
        {r->rider_shape, RIDER_BODY_RIDER, RIDER_PART_RIDER, mode},
    };
    for (const Own &o : own) {
        if (!o.shape)
            continue;
        if (collide_shape_shape(o.shape, r->bodies[o.body], poses->pos[o.body], poses->rot[o.body], s, body, pos, rot,
                                o.mode))
            bits |= o.bit;
    }
    return bits;
}

int32_t collide_rider_object(Rider *r, Shape *s, dxBody *body, const float pos[3], const float rot[9])
{
    RiderPoses poses;
    rider_poses_read(r, &poses);
    return collide_posed_rider_object(r, &poses, s, body, pos, rot);
}

int32_t collide_posed_rider_object(Rider *r, const RiderPoses *poses, Shape *s, dxBody *body, const float pos[3],
                                   const float rot[9])
{
    const int32_t bits = collide_shape_posed_rider(r, poses, s, body, pos, rot, CONTACT_JOINT, 0);
    if ((bits & RIDER_PART_RIDER) && r->crash_timer == 0) {
        const dReal *v = dBodyGetLinearVel(r->bodies[RIDER_BODY_RIDER]);
        double rel[3] = {v[0], v[1], v[2]};
        if (body) {
            const dReal *o = dBodyGetLinearVel(body);
            rel[0] -= o[0], rel[1] -= o[1], rel[2] -= o[2];
        }
        const float v2 = float(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]);
        if (v2 > OBJECT_CRASH_SPEED2 && r->collision_counter >= 0)
            rider_crash_start(r);
    }
    return bits;
}

int32_t collide_riders(Rider *a, Rider *b, int online)
{
    RiderPoses pa, pb;
    rider_poses_read(a, &pa);
    rider_poses_read(b, &pb);
    return collide_posed_riders(a, &pa, b, &pb, online);
}

int32_t collide_posed_riders(Rider *a, const RiderPoses *pa, Rider *b, const RiderPoses *pb, int online)
{
    if (!riders_within_reach(a, *pa, b, *pb))
        return 0;
    const int32_t mode =
        a->last_rider_hit_tick == g_tick || b->last_rider_hit_tick == g_tick ? int32_t(CONTACT_FORCE) : int32_t(CONTACT_JOINT);
    int32_t bits = 0, struck = 0;
    for (const RiderPart &part : RIDER_PARTS) {
        Shape *s = a->*part.shape;
        if (!s)
            continue;
        const int32_t hit = collide_shape_posed_rider(b, pb, s, a->bodies[part.body], pa->pos[part.body],
                                                      pa->rot[part.body], mode, part.online_detect ? online : 0);
        bits |= hit;
        if (hit)
            struck |= part.bit;
    }
    if (!bits)
        return 0;
    update_counters(a, b, struck, bits);
    mark_rider_hit(a);
    mark_rider_hit(b);
    return bits;
}
