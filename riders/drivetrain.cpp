// Automatic shifting and the drivetrain: the engine is not a physics body
// but two floats of the rider (speed and crank angle), coupled to the rear
// wheel's hinge angle through the gearbox and a clutch that is a spring
// and damper. The crank angle is counted in rear-wheel turns, so the
// clutch's wind-up is simply crank angle minus wheel angle. The coupling
// torque turns the rear wheel, reacts on the frame (lifting the nose), and
// its share through the gearbox slows the engine.
//
// Everything is single precision, as the rest of the per-tick rider code.
#include "riders/math_local.h"
#include "riders/rider_controls.h"
#include "riders/rider_dynamics.h"
#include "riders/riders_local.h"

#include <cmath>

constexpr float TWO_PI_F = 2 * PI_F;
constexpr float QUARTER_PI_F = 0.7853982f;
constexpr float DT = float(TICK_DT);
constexpr float RAD_S_TO_RPM = 9.549296f;

// Beyond this the wrap takes the (exact) remainder instead of stepping by
// whole turns: in float, a + 2 pi == a from about 1e8 on, so stepping would
// never end, and long before that each step adds rounding. In play the
// crank leaves [-pi, pi] by a fraction of a turn.
constexpr float WRAP_STEP_LIMIT = 3 * PI_F;

float rider_wrap_angle(float a)
{
    if (!std::isfinite(a))
        return 0;
    if (std::fabs(a) > WRAP_STEP_LIMIT)
        a = std::remainder(a, TWO_PI_F);
    while (a < -PI_F)
        a += TWO_PI_F;
    while (a > PI_F)
        a -= TWO_PI_F;
    return a;
}

static int gear_index(int32_t gear) { return gear < 0 ? 0 : (gear >= BIKE_GEARS ? BIKE_GEARS - 1 : gear); }

float rider_overall_ratio(const Rider *r)
{
    if (r->gear < 0 || r->gear >= BIKE_GEARS)
        return 0;
    float n = r->model.gear_ratios[r->gear] * r->model.primary_ratio * r->final_ratio;
    return n > 0 && std::isfinite(n) ? n : 0;
}

// ---------------------------------------------------------------- shifting

// The rear tyre spins on the ground: touching it and sliding faster than
// 2 ft/s. Its own speed then says nothing of the bike's.
static int rear_spinning(const Rider *r)
{
    const WheelContact &c = r->rear_wheel.contact;
    if (!(c.depth > 0))
        return 0;
    return c.velocity[0] * c.velocity[0] + c.velocity[1] * c.velocity[1] + c.velocity[2] * c.velocity[2] > 4;
}

// The engine speed (rpm) that the rear hub's speed along the frame's
// forward axis implies in gear g: the rear wheel as if it rolled.
static float rolling_rpm(const Rider *r, int g)
{
    const BikeModel &m = r->model;
    const dReal *v = dBodyGetLinearVel(r->bodies[RIDER_BODY_REAR_WHEEL]);
    const dReal *R = dBodyGetRotation(r->bodies[RIDER_BODY_FRAME]);
    const float along = -float(v[0] * R[2] + v[1] * R[6] + v[2] * R[10]);
    const float radius = r->rear_wheel.rim_radius + r->rear_wheel.tyre_radius;
    if (!(radius > 0))
        return 0;
    return m.gear_ratios[g] * m.primary_ratio * r->final_ratio * (along / radius) * RAD_S_TO_RPM;
}

// With the rear tyre spinning (the throttle held wide open on dirt) the
// wheel's speed is the engine's, whatever the bike does, so it cannot be
// judged, and left unjudged the bike stays in its gear at the limiter for
// as long as the tyre spins. The revs and the ground speed judge the
// up-shift instead: up when the engine is past the up-shift speed and the
// ground speed holds the down-shift speed in this gear (so the taller gear
// does not bog once the tyre grips, and a spinning start does not climb
// through every gear). A spinning tyre never shifts down.
static int spinning_shift(const Rider *r, int gear)
{
    const BikeModel &m = r->model;
    if (rider_get_engine_rpm(r) > m.shift_up_rpm && rolling_rpm(r, gear) >= m.shift_down_rpm)
        return gear + 1;
    return gear;
}

void rider_auto_shift(Rider *r)
{
    if (!(r->options & RIDER_OPT_AUTO_SHIFT) || (g_tick & 31) != 0)
        return;
    if (!(float(dJointGetHingeAngle(r->joints[RIDER_JOINT_SWINGARM])) < -0.01f))
        return;
    const BikeModel &m = r->model;
    const int gear = gear_index(r->gear);
    int g = gear;
    if (rear_spinning(r)) {
        g = spinning_shift(r, gear);
    } else {
        // The engine speed the rear wheel implies in the current gear.
        const float rate = float(dJointGetHingeAngleRate(r->joints[RIDER_JOINT_REAR_AXLE]));
        const float w = m.gear_ratios[gear] * m.primary_ratio * r->final_ratio * rate * RAD_S_TO_RPM;
        if (w < m.shift_down_rpm)
            g = gear - 1;
        else if (w > m.shift_up_rpm)
            g = gear + 1;
    }
    g = gear_index(g);
    while (g > 0 && m.gear_ratios[g] <= 0)  // an up-shift into a missing gear stays put
        g--;
    r->gear = g;
}

// ---------------------------------------------------------------- drivetrain

// The clutch's engagement: the automatic clutch is fully open at
// auto_clutch_rpms and closes over the next 2000 rpm.
static float effective_clutch(const Rider *r, float rpm)
{
    if (rpm <= r->auto_clutch_rpms + 2000)
        return std::fmin(r->clutch, clampf((rpm - r->auto_clutch_rpms) / 2000, 0, 1));
    return r->clutch;
}

// The engine speeds up by its own torque te less load, what the clutch
// takes from it at the crank (ft-lbf).
static void spin_engine(Rider *r, float te, float load)
{
    r->engine_speed += DT * (te - load) / r->engine_inertia;
    if (!std::isfinite(r->engine_speed))  // a broken state must not stall the engine for good
        r->engine_speed = 0;
}

void rider_drivetrain_step(Rider *r)
{
    const BikeModel &m = r->model;
    const float te = bike_engine_torque(r);
    const float aw = float(dJointGetHingeAngle(r->joints[RIDER_JOINT_REAR_AXLE]));
    const float rw = float(dJointGetHingeAngleRate(r->joints[RIDER_JOINT_REAR_AXLE]));
    const float n = rider_overall_ratio(r);
    if (n <= 0) {  // a missing gear passes nothing: the crank follows the wheel, as with the clutch pulled
        spin_engine(r, te, 0);
        r->crank_angle = rider_wrap_angle(aw);
        return;
    }
    // Wind-up of the clutch spring, within one turn.
    float e = r->crank_angle - aw;
    if (e < -PI_F)
        e += TWO_PI_F;
    else if (e > PI_F)
        e -= TWO_PI_F;

    float c = effective_clutch(r, rider_get_engine_rpm(r));
    float tc = clampf((r->engine_speed - n * rw) * m.clutch_damping, -500, 500) + m.clutch_stiffness * e;
    if (tc < 0)  // the wheel drives the engine: the automatic clutch stays shut under engine braking
        c = r->clutch;
    tc = clampf(tc, -1000000, 1000000);

    // Beyond c pi/4 of wind-up the clutch slips and the crank is carried along.
    const float slack = c * QUARTER_PI_F;
    if (e > slack)
        r->crank_angle = aw + slack;
    else if (e < -slack)
        r->crank_angle = aw - slack;

    const float t = c * c * tc;
    physics_body_add_rel_torque(r->bodies[RIDER_BODY_REAR_WHEEL], -t, 0, 0);
    physics_body_add_rel_torque(r->bodies[RIDER_BODY_FRAME], t, 0, 0);

    spin_engine(r, te, t / n);
    r->crank_angle = rider_wrap_angle(r->crank_angle + DT * r->engine_speed / n);
}
