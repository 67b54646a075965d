// The rider dynamics tick: everything a rider does to his bike's seven
// bodies between two world steps.
//
// It runs after the race tick's world step, with the contact group already
// emptied, so every force, torque, motor setting and short-lived joint made
// here acts in the next step, and the wheels' contact fields read here are
// those of the collision pass before the last step. The order of the steps
// is fixed (later steps read what earlier ones changed): stopped test,
// collision counter, crash, assists (back up, dab when stopped), rider
// springs, fork, shock, steering, shifting, drivetrain, brakes, steering
// damping, joint-force cancel, dab, then the controls the assists changed
// are put back.
//
// The fork and the shock are motors on their joints, not added forces: a
// target velocity of 100 (extension) with the force limit |F| when F pushes
// the suspension open, and a target velocity of 0 with the limit |F| when
// it does not (a brake against motion, never a pull). The library then
// solves them together with the contacts, which keeps a stiff suspension
// stable at 128 ticks per second.
#include "riders/dynamics_local.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "state/physics.h"
#include "state/race.h"

#include <cstring>

int rider_frame_slow(const Rider *r)
{
    return vlen2(body_vel(r->bodies[RIDER_BODY_FRAME])) < RIDER_SLOW_SPEED * RIDER_SLOW_SPEED;
}

// 1: the stopped test (every rider, active or not): more than 2 s after
// the start and slower than 5 ft/s counts as a mishap.
static void stopped_test(Rider *r)
{
    constexpr float DT = float(TICK_DT);
    if (r->mishap != 0 || !(float(g_tick) * DT > float(g_start_tick) * DT + 2.0f))
        return;
    if (rider_frame_slow(r))
        r->mishap = 1;
}

// 3: one step towards 0.
static void collision_counter_step(Rider *r)
{
    if (r->collision_counter < -1)
        r->collision_counter += 1;
    else if (r->collision_counter > 1)
        r->collision_counter -= 1;
    else
        r->collision_counter = 0;
}

// 6, first case: walking the bike backwards, one pulse per 128 ticks.
static void back_up(Rider *r)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    float w = (1 - std::cos(0.0494739f * float(g_tick & 127))) * 0.5f;
    if (g_tick < ((g_start_tick + 128) & ~127) && (g_tick & 0x180) != 0)
        w = 0;  // before the start: only one second in four
    r->sit_dab = r->crash_timer > 0 ? 0.0f : 1.0f;
    Vec3f push = body_axis(frame, 2) * (4 * w);
    const float target[3] = {push.x, push.y, push.z};
    physics_push_velocity(frame, 2000, target);
    rider_temp_amotor(frame, {0, 1, 0}, -r->steer * w * PI_F / 2, 2000);
}

// 6, second case: a foot down when slow, and the bike held when stopped
// with the drive off.
static void dab_when_stopped(Rider *r, float s2, float s)
{
    const float lim = rider_dab_speed_limit(r);
    if (s2 > lim * lim)
        return;
    float roll = 0;
    bool have_roll = false;
    if (s2 > 225) {
        roll = physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME]);
        have_roll = true;
        if (std::fabs(roll) < clamp01((s - 15) / 15) * (PI_F / 4))
            return;  // at speed only a bike that already leans far
    }
    bool drive_off = r->throttle == 0 || r->clutch == 0;
    if (!drive_off && !(s2 < 25)) {
        if (!have_roll)
            roll = physics_body_roll_angle(r->bodies[RIDER_BODY_FRAME]);
        if (!(std::fabs(roll) > 0.19634954f))
            return;
    }
    float want = lim > 0 ? clamp01(1 - s / lim) : 0.0f;  // lim >= 7 through the setter
    r->sit_dab = clamp01(r->crash_timer > 0 ? 0.0f : std::fmax(r->sit_dab, want));
    if (s2 < 25 && drive_off && both_wheels_touch(r)) {
        r->front_brake = r->rear_brake = 1;
        const float still[3] = {0, 0, 0};
        physics_push_velocity(r->bodies[RIDER_BODY_FRAME], 1000, still);
    }
}

// 7: the rider held on the bike by two spring contacts (fore-aft and
// vertical, both from the rider body to the frame) and the rider joint's
// softness along its first axis.
static void rider_springs(Rider *r)
{
    dBodyID frame = r->bodies[RIDER_BODY_FRAME], rider = r->bodies[RIDER_BODY_RIDER];
    const BikeModel &m = r->model;
    Vec3f y = body_axis(frame, 1), z = body_axis(frame, 2);
    Vec3f p = body_pos(rider);
    Vec3f q = body_rel_point_pos(frame, vec_of(m.rider_pos) - vec_of(m.frame_pos));
    Vec3f d = q - p;
    float dz = vdot(d, z), dy = vdot(d, y);
    float tz = clampf((0.5f * r->sit_dab + 0.5f) * dy - r->lean, -0.75f, 0.75f);
    float ez = dz - tz;
    float ey = dy + 0.125f - 0.5f * r->sit_dab;
    float weight = m.rider_mass * 0.21333334f;

    float k, c;
    if (dz < -0.75f || dz >= 0.75f)
        k = c = 2500;
    else
        k = std::fabs(ez) * 100 + r->rider_zspring * 600, c = 0;
    if (k * weight > 0)
        rider_spring_contact(rider, frame, p, ez < 0 ? -z : z, std::fabs(ez), k * weight, c * weight);

    if (dy > 0.5f || dy < -0.75f)
        k = c = 2500;
    else
        k = r->rider_yspring * 400, c = r->rider_ydamping * 100;
    if (k * weight + c * weight > 0)
        rider_spring_contact(rider, frame, p, ey < 0 ? -y : y, std::fabs(ey), k * weight, c * weight);

    dJointID j = r->joints[RIDER_JOINT_RIDER];
    physics_joint_set_param(j, dParamSuspensionERP, 0);
    physics_joint_set_param(j, dParamSuspensionCFM, 1 / ((r->rider_zdamping * 30 + 5) * weight));
}

// Full force from 1/32 of the travel, none at full extension (position 0).
static float top_out_fade(float position, float travel) { return travel > 0 ? clamp01(-position / (travel / 32)) : 0.0f; }

// 8: the fork's spring, air column and damping as the slider's motor.
static void fork_motor(Rider *r)
{
    dJointID j = r->joints[RIDER_JOINT_FORK];
    float p = float(dJointGetSliderPosition(j)), v = float(dJointGetSliderPositionRate(j));
    float travel = r->model.fork_travel;
    float b = v >= 0 ? r->fork_rebound : r->fork_compression;
    float x = clampf(-p, 0, travel);
    float a = travel + r->fork_oil_level;
    // The gap above the oil never closes while the oil level is above 0;
    // without one the air column adds nothing.
    float air = a - x > 0 ? (std::pow(a / (a - x), 1.4f) - 1) * 82.4616928f : 0.0f;
    float f = air + (r->fork_preload - p) * r->fork_spring_rate - v * b;
    f *= top_out_fade(p, travel);
    physics_joint_set_param(j, dParamVel, f >= 0 ? 100 : 0);
    physics_joint_set_param(j, dParamFMax, std::fabs(f));
}

// 9: the shock through its rising-rate linkage as the swingarm's motor.
static void shock_motor(Rider *r)
{
    dJointID j = r->joints[RIDER_JOINT_SWINGARM];
    const BikeModel &m = r->model;
    float a = float(dJointGetHingeAngle(j)), w = float(dJointGetHingeAngleRate(j));
    float travel = m.swingarm_travel;
    float x = travel > 0 ? -a / travel : 0.0f;
    float r0 = m.shock_ratio[0], dr = m.shock_ratio[1] - m.shock_ratio[0];
    float lever = r0 + dr * x;
    float stroke = r0 * x + dr * x * x / 2;
    float fd = w >= 0 ? -w * r->shock_rebound : -w * r->shock_compression;
    float t = (fd * lever * lever + (stroke + r->shock_preload) * r->shock_spring_rate * lever) * top_out_fade(a, travel);
    physics_joint_set_param(j, dParamVel, t >= 0 ? 100 : 0);
    physics_joint_set_param(j, dParamFMax, std::fabs(t));
}

// Antilock: the contact is sliding faster than 2 ft/s.
static bool sliding(const Wheel &w) { return w.contact.depth > 0 && vlen2(vec_of(w.contact.velocity)) > 4; }

// 13: the brakes as motors holding the wheel hinges still.
static void brakes(Rider *r)
{
    float front = r->front_brake_torque * r->front_brake;
    if ((r->options & RIDER_OPT_FRONT_ANTILOCK) && sliding(r->front_wheel))
        front = 0;
    if ((r->options & RIDER_OPT_WHEELIE_FREE_FRONT) && r->front_wheel.contact.depth > 0 && !(r->rear_wheel.contact.depth > 0))
        front = 0;  // stop-wheelies: no front brake on the front wheel alone
    float rear = r->rear_brake_torque * r->rear_brake;
    if ((r->options & RIDER_OPT_REAR_ANTILOCK) && sliding(r->rear_wheel))
        rear = 0;
    dJointID fj = r->joints[RIDER_JOINT_FRONT_AXLE], rj = r->joints[RIDER_JOINT_REAR_AXLE];
    physics_joint_set_param(fj, dParamVel, 0);
    physics_joint_set_param(fj, dParamFMax, front);
    physics_joint_set_param(rj, dParamVel, 0);
    physics_joint_set_param(rj, dParamFMax, rear);
}

// 14: damps the front wheel's rotation other than its spin.
static void steering_damping(Rider *r)
{
    dBodyID wheel = r->bodies[RIDER_BODY_FRONT_WHEEL];
    Vec3f w = body_avel(wheel);
    Vec3f a = body_to_world(wheel, {1, 0, 0});
    Vec3f t = (a * vdot(a, w) - w) * r->steering_damping;
    body_add_torque(wheel, t);
    body_add_torque(r->bodies[RIDER_BODY_FRAME], -t);
}

static Vec3f feedback_vec(const double v[4]) { return {float(v[0]), float(v[1]), float(v[2])}; }

// 17: the rider body's velocity, read back four ticks later by the crash test.
static void store_velocity_history(Rider *r)
{
    Vec3f v = body_vel(r->bodies[RIDER_BODY_RIDER]);
    float *slot = r->rider_velocity_history[g_tick & 3];
    slot[0] = v.x, slot[1] = v.y, slot[2] = v.z;
}

// ---------------------------------------------------------------- short-lived joints

void rider_spring_contact(dBodyID a, dBodyID b, Vec3f pos, Vec3f n, float depth, float k, float c)
{
    float dt = float(TICK_DT);
    float denom = dt * k + c;
    // A contact of no depth between bodies at rest relative to each other
    // holds nothing, and the library's solver stalls on it (its pivot step
    // comes out exactly 0, and it then drops every force of the step).
    if (!(denom > 0) || depth == 0)
        return;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = 0;
    contact.surface.soft_erp = dt * k / denom;
    contact.surface.soft_cfm = 1 / denom;
    const float at[3] = {pos.x, pos.y, pos.z}, normal[3] = {n.x, n.y, n.z};
    contact_attach(&contact, at, normal, depth, a, b);
}

void temp_amotor_make(dBodyID body, const float axis[3], float vel, float fmax)
{
    dJointID j = dJointCreateAMotor(g_physics_world, g_contact_group);
    dJointAttach(j, body, nullptr);
    dJointSetAMotorNumAxes(j, 1);
    physics_joint_set_amotor_axis(j, 0, 0, axis[0], axis[1], axis[2]);
    physics_joint_set_param(j, dParamVel, vel);
    physics_joint_set_param(j, dParamFMax, fmax);
}

void rider_temp_amotor(dBodyID body, Vec3f axis, float vel, float fmax)
{
    const float a[3] = {axis.x, axis.y, axis.z};
    if (!contact_defer_motor(body, a, vel, fmax))
        temp_amotor_make(body, a, vel, fmax);
}

// ---------------------------------------------------------------- the tick

void rider_cancel_joint_forces(Rider *r)
{
    if (g_tick <= 1 || r->crash_timer > 0)
        return;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    Vec3f c = body_pos(frame);
    Vec3f f = {0, 0, 0}, m = {0, 0, 0};
    for (int i = 0; i < RIDER_JOINT_COUNT; i++) {
        dJointID j = r->joints[i];
        dBodyID b1, b2;
        joint_bodies_in_order(j, &b1, &b2);
        if (!b1 || !b2)
            return;  // a detached joint: nothing is applied at all
        const PhysFeedback &fb = r->feedback[i];
        Vec3f f1 = feedback_vec(fb.f1), f2 = feedback_vec(fb.f2);
        f = f + f1 + f2;
        m = m + feedback_vec(fb.t1) + feedback_vec(fb.t2) + vcross(body_pos(b1) - c, f1) +
            vcross(body_pos(b2) - c, f2);
    }
    body_add_force(frame, -f);
    body_add_torque(frame, -m);
}

void rider_dynamics_tick(Rider *r, int active)
{
    stopped_test(r);
    if (!active) {
        rider_clear_accumulators(r);
        return;
    }
    collision_counter_step(r);
    rider_check_crash(r);
    if (r->crash_timer > 0)
        rider_crash_timer_step(r);

    const float sit_dab = r->sit_dab, front_brake = r->front_brake, rear_brake = r->rear_brake;
    float s2 = vlen2(body_vel(r->bodies[RIDER_BODY_FRAME])), s = std::sqrt(s2);
    if (r->back_up > 0 && s2 < 25)
        back_up(r);
    else if (r->options & RIDER_OPT_AUTO_DAB)
        dab_when_stopped(r, s2, s);

    rider_springs(r);
    fork_motor(r);
    shock_motor(r);
    if (!(r->options2 & RIDER_OPT2_ARCADE))
        rider_steering_control(r);
    else if (r->crash_timer < 1)
        rider_arcade_steering(r);
    rider_auto_shift(r);
    rider_drivetrain_step(r);
    brakes(r);
    steering_damping(r);
    rider_cancel_joint_forces(r);
    rider_dab(r);

    r->sit_dab = sit_dab, r->front_brake = front_brake, r->rear_brake = rear_brake;
    rider_feet_tick(r);
    store_velocity_history(r);
}
