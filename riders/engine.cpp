// The engine's torque from the bike's two curves, and its speed in rpm.
#include "riders/riders_local.h"
#include "riders/rider_controls.h"

#include <cmath>

constexpr float RAD_S_TO_RPM = 9.549296f;  // 60 / 2 pi

float rider_get_engine_rpm(const Rider *r) { return r->engine_speed * RAD_S_TO_RPM; }

// Curve position in 500-rpm steps, 0..49; a value that is not a number
// counts as 0, so the index below is always in range.
static float curve_position(float rpm)
{
    float x = rpm * 0.002f;
    if (!(x > 0))
        return 0;
    return x < float(BIKE_CURVE_POINTS - 1) ? x : float(BIKE_CURVE_POINTS - 1);
}

static float curve_at(const float *curve, int i, int j, float f) { return curve[i] + (curve[j] - curve[i]) * f; }

// The stop-wheelies drive cut: front wheel off the ground, rear on it, and
// the frame not pitching nose-down (its rate about its own x axis above
// -1/32 rad/s).
static int wheelie_cut(const Rider *r)
{
    if (!(r->options & RIDER_OPT_WHEELIE_CUT_DRIVE) || r->front_wheel.contact.depth > 0 || !(r->rear_wheel.contact.depth > 0))
        return 0;
    dBodyID frame = r->bodies[RIDER_BODY_FRAME];
    const dReal *w = dBodyGetAngularVel(frame);
    dVector3 local;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], local);
    return float(local[0]) > -0.03125f;
}

float bike_engine_torque(const Rider *r)
{
    const float x = curve_position(rider_get_engine_rpm(r));
    const int i = int(std::floor(x));
    const int j = i + 1 < BIKE_CURVE_POINTS ? i + 1 : BIKE_CURVE_POINTS - 1;
    const float f = x - float(i);
    const float closed = curve_at(r->model.torque_closed, i, j, f);
    const float open = curve_at(r->model.torque_open, i, j, f);
    const float t = closed + (open - closed) * r->throttle;
    if (t > 0 && wheelie_cut(r))
        return 0;
    return t;
}
