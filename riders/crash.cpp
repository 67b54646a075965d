// Crashes: the rider thrown off his bike, knocked out, and put back on.
//
// A crash detaches the rider joint. While the rider body moves (2 ft/s or
// faster) the crash timer stands still: soft arm limits keep him near the
// handlebars, a loose tether keeps him within reach of the bike in the
// first ticks, and contacts keep him out of his own bike. Once he lies
// still the timer counts down; below 512 soft limits pull him back to the
// seat with a shrinking slack, below 320 one foot is guided back over the
// bike, and at 0 he is placed on the seat and the joint attached again.
//
// The knock-out time comes partly from outside (the race server's
// g_knockout_ticks); it is clamped where it is used, so that no value can
// keep a rider off his bike for good or overflow the timer. The rider
// joint's feedback record is zeroed on every detach and attach: the
// library does not write it while the joint is detached, and the
// joint-force cancel of the dynamics would otherwise replay the force of
// the tick before the crash on the first tick after it.
#include "riders/math_local.h"
#include "riders/collide.h"
#include "riders/physics.h"
#include "riders/rider_dynamics.h"
#include "riders/riders_local.h"

#include <cmath>
#include <cstring>

constexpr float DT = float(TICK_DT);

// ---------------------------------------------------------------- the rider joint

int32_t rider_crash_ticks(int32_t crash_count)
{
    const int32_t k = crash_count < 0 ? 0 : (crash_count > 15 ? 15 : crash_count);
    int32_t extra = g_knockout_ticks[k];
    extra = extra < 0 ? 0 : (extra > KNOCKOUT_MAX_TICKS ? KNOCKOUT_MAX_TICKS : extra);
    return CRASH_BASE_TICKS + extra;
}

void rider_joint_detach(Rider *r)
{
    joint_attach_in_order(r->joints[RIDER_JOINT_RIDER], nullptr, nullptr);
    memset(&r->feedback[RIDER_JOINT_RIDER], 0, sizeof r->feedback[RIDER_JOINT_RIDER]);
}

void rider_joint_attach(Rider *r)
{
    joint_attach_in_order(r->joints[RIDER_JOINT_RIDER], r->bodies[RIDER_BODY_RIDER], r->bodies[RIDER_BODY_FRAME]);
    memset(&r->feedback[RIDER_JOINT_RIDER], 0, sizeof r->feedback[RIDER_JOINT_RIDER]);
}

void rider_seat(Rider *r)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], rider = r->bodies[RIDER_BODY_RIDER];
    dVector3 seat;
    dBodyGetRelPointPos(frame, m.rider_pos[0] - m.frame_pos[0], m.rider_pos[1] - m.frame_pos[1],
                        m.rider_pos[2] - m.frame_pos[2], seat);
    physics_body_set_position(rider, seat[0], seat[1], seat[2]);
    physics_body_set_rotation(rider, dBodyGetRotation(frame));
    rider_joint_attach(r);
}

void rider_crash_start(Rider *r)
{
    rider_joint_detach(r);
    // The feet start where they are drawn (the timer is still 0 here), moving
    // with the rider body.
    rider_feet_start(r);
    const int32_t before = r->crash_count;
    if (r->crash_count < INT32_MAX)
        r->crash_count++;
    r->crash_timer = rider_crash_ticks(before);
}

// ---------------------------------------------------------------- detection

void rider_check_crash(Rider *r)
{
    if (r->crash_timer != 0)
        return;
    dBodyID rider = r->bodies[RIDER_BODY_RIDER];
    const dReal *pv = dBodyGetLinearVel(rider);
    const dReal *pp = dBodyGetPosition(rider);
    const float v[3] = {float(pv[0]), float(pv[1]), float(pv[2])};
    const float p[3] = {float(pp[0]), float(pp[1]), float(pp[2])};

    // Leaving the bike faster than 31 ft/s.
    float vf[3];
    body_velocity_at(r->bodies[RIDER_BODY_FRAME], p, vf);
    const float rel[3] = {v[0] - vf[0], v[1] - vf[1], v[2] - vf[2]};
    if (dot3(rel, rel) > 961 && r->crash_timer < 1 && r->collision_counter >= 0)
        rider_crash_start(r);

    // Felt acceleration over the last four ticks, gravity added back so that
    // free fall feels nothing: above 1376 ft/s2 (43 g).
    const float *old = r->rider_velocity_history[g_tick & 3];
    const float s = 0.25f / DT;
    const float a[3] = {(v[0] - old[0]) * s, (v[1] - old[1]) * s + 32, (v[2] - old[2]) * s};
    if (dot3(a, a) > 1893376 && r->crash_timer < 1 && r->collision_counter >= 0)
        rider_crash_start(r);
}

// ---------------------------------------------------------------- limits

void physics_limit_distance(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length)
{
    float wa[3], wb[3];
    body_point(a, pa, wa);
    body_point(b, pb, wb);
    const float d[3] = {wb[0] - wa[0], wb[1] - wa[1], wb[2] - wa[2]};
    const float d2 = dot3(d, d);
    // The second test leaves out points that (nearly) coincide: with no
    // direction to pull along there is nothing to do, and a zero normal is
    // no contact the library can take.
    if (d2 <= length * length || !(d2 > 1e-12f))
        return;
    const double k = TICK_DT * 5000, c = 500;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = 0;
    contact.surface.soft_erp = k / (k + c);
    contact.surface.soft_cfm = 1 / (k + c);
    // The normal keeps its length (the current distance): the library scales
    // the constraint row by it.
    contact_attach(&contact, wa, d, std::sqrt(d2) - length, a, b);
}

// ---------------------------------------------------------------- the crash timer

// Contacts of the thrown rider against his own frame and fork (bike shape
// first), with every body's current pose.
static void own_bike_contacts(Rider *r)
{
    if (!r->rider_shape)
        return;
    if (r->frame_shape)
        collide_body_shapes(r->frame_shape, r->bodies[RIDER_BODY_FRAME], r->rider_shape, r->bodies[RIDER_BODY_RIDER],
                            CONTACT_JOINT);
    if (r->fork_upper_shape)
        collide_body_shapes(r->fork_upper_shape, r->bodies[RIDER_BODY_FORK_UPPER], r->rider_shape,
                            r->bodies[RIDER_BODY_RIDER], CONTACT_JOINT);
}

// While the rider body moves: the hands stay near the grips, and in the
// first ticks the hips within 8 ft of a point 10 ft behind the bars.
static void moving_rider_limits(Rider *r)
{
    const BikeModel &m = r->model;
    dBodyID rider = r->bodies[RIDER_BODY_RIDER], fork = r->bodies[RIDER_BODY_FORK_UPPER];
    const float reach = (m.upper_arm_length + m.forearm_length) * 0.875f;
    physics_limit_distance(rider, m.shoulder_points[0], fork, m.grip_points[0], reach);
    physics_limit_distance(rider, m.shoulder_points[1], fork, m.grip_points[1], reach);
    if (r->crash_timer > CRASH_BASE_TICKS - 1) {
        const float hip[3] = {0, m.hip_points[1][1], m.hip_points[1][2]};
        const float behind[3] = {0, m.grip_points[1][1], m.grip_points[1][2] + 10};
        physics_limit_distance(rider, hip, fork, behind, 8.0f);
    }
    own_bike_contacts(r);
}

void rider_crash_timer_step(Rider *r)
{
    if (r->crash_timer <= 0)
        return;
    const dReal *v = dBodyGetLinearVel(r->bodies[RIDER_BODY_RIDER]);
    const float vx = float(v[0]), vy = float(v[1]), vz = float(v[2]);
    if (vx * vx + vy * vy + vz * vz >= 4)
        moving_rider_limits(r);  // the timer does not run while he moves
    else
        r->crash_timer--;
    if (r->crash_timer < CRASH_BASE_TICKS)
        rider_recover(r);
    if (r->crash_timer == 0)
        rider_seat(r);  // keeping his velocity
}

// ---------------------------------------------------------------- recovery

// Below 320 ticks: the foot on the upper side (left when the bike leans
// right) moves at up to 4 ft/s towards 3 ft above and 1 ft behind its peg.
static void guide_foot(Rider *r)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    const int side = physics_body_roll_angle(frame) < 0 ? 0 : 1;
    const float *peg = m.peg_points[side];
    const float above[3] = {peg[0], peg[1] + 3, peg[2] + 1};
    float target[3];
    body_point(frame, above, target);
    float *foot = r->limb_points[2 * side], *vel = r->limb_points[2 * side + 1];
    float d[3] = {target[0] - foot[0], target[1] - foot[1], target[2] - foot[2]};
    const float d2 = dot3(d, d);
    if (!(d2 > 0))
        return;
    for (float &x : d)
        x *= 32;
    const float len = 32 * std::sqrt(d2);
    const float s = len > 1 ? 4 / len : 4;
    for (int i = 0; i < 3; i++)
        vel[i] = d[i] * s;
}

void rider_recover(Rider *r)
{
    const BikeModel &m = r->model;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], rider = r->bodies[RIDER_BODY_RIDER];
    // Slack: 5 ft at 512, none from 128 down.
    const float slack = 5 * clampf(float(r->crash_timer - 128) * 0.0026041667f, 0, 1);
    const float q[3] = {m.rider_pos[0] - m.frame_pos[0], m.rider_pos[1] - m.frame_pos[1],
                        m.rider_pos[2] - m.frame_pos[2]};
    // The centre to the seat; two far points bring the orientation back.
    const float centre[3] = {0, 0, 0}, left[3] = {-5, 10, 0}, right[3] = {5, 10, 0};
    const float seat_left[3] = {q[0] - 5, q[1] + 10, q[2]}, seat_right[3] = {q[0] + 5, q[1] + 10, q[2]};
    physics_limit_distance(frame, q, rider, centre, slack);
    physics_limit_distance(frame, seat_left, rider, left, slack);
    physics_limit_distance(frame, seat_right, rider, right, slack);
    if (r->crash_timer > 319)
        return;
    guide_foot(r);
}
