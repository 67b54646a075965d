// Moving a rider's seven bodies as a whole: start placement, switching the
// bodies of posed riders off and on, keeping their velocities out of a world
// step, emptying their accumulators, and extrapolating a remote rider
// between its states.
#include "riders/riders_local.h"
#include "riders/physics.h"

#include "terrain/terrain.h"

#include <cmath>

void rider_rotate(Rider *r, float ax, float ay, float az, float angle)
{
    // A zero or broken axis, or a broken angle, turns nothing.
    double len = std::sqrt(double(ax) * ax + double(ay) * ay + double(az) * az);
    dQuaternion q = {1, 0, 0, 0};
    if (len > 1e-12 && std::isfinite(len) && std::isfinite(angle)) {
        double s = std::sin(0.5 * angle) / len;
        q[0] = std::cos(0.5 * angle), q[1] = ax * s, q[2] = ay * s, q[3] = az * s;
    }
    dMatrix3 m;
    dRfromQ(m, q);
    for (dBodyID b : r->bodies) {
        const dReal *p = dBodyGetPosition(b);
        double x = p[0], y = p[1], z = p[2];
        physics_body_set_position(b, m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z,
                               m[8] * x + m[9] * y + m[10] * z);
        physics_body_set_quaternion(b, q);
    }
}

void rider_translate(Rider *r, float dx, float dy, float dz)
{
    for (dBodyID b : r->bodies) {
        const dReal *p = dBodyGetPosition(b);
        physics_body_set_position(b, p[0] + dx, p[1] + dy, p[2] + dz);
    }
}

void rider_disable_bodies(Rider *r)
{
    for (dBodyID b : r->bodies)
        dBodyDisable(b);
}

void rider_enable_bodies(Rider *r)
{
    for (dBodyID b : r->bodies)
        dBodyEnable(b);
}

void rider_save_velocities(Rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const dReal *v = dBodyGetLinearVel(r->bodies[i]), *w = dBodyGetAngularVel(r->bodies[i]);
        for (int k = 0; k < 3; k++) {
            r->saved_linear_velocities[i][k] = float(v[k]);
            r->saved_angular_velocities[i][k] = float(w[k]);
        }
    }
}

void rider_restore_velocities(Rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const float *v = r->saved_linear_velocities[i], *w = r->saved_angular_velocities[i];
        physics_body_set_linear_vel(r->bodies[i], v[0], v[1], v[2]);
        physics_body_set_angular_vel(r->bodies[i], w[0], w[1], w[2]);
    }
}

void rider_save_positions(Rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const dReal *p = dBodyGetPosition(r->bodies[i]);
        for (int k = 0; k < 3; k++)
            r->saved_positions[i][k] = float(p[k]);
    }
}

void rider_clear_accumulators(Rider *r)
{
    for (dBodyID b : r->bodies) {
        physics_body_set_force(b, 0, 0, 0);
        physics_body_set_torque(b, 0, 0, 0);
    }
}

// From the last applied state along the frame's velocity; the rear wheel's
// rim bottom is kept out of the ground. Orientations and velocities stay.
void rider_extrapolate(Rider *r, int32_t ticks)
{
    const dReal *v = dBodyGetLinearVel(r->bodies[RIDER_BODY_FRAME]);
    float t = float(ticks * TICK_DT);
    float d[3] = {float(v[0]) * t, float(v[1]) * t, float(v[2]) * t};
    dVector3 down;
    dBodyVectorToWorld(r->bodies[RIDER_BODY_FRAME], 0, -r->rear_wheel.rim_radius, 0, down);
    const float *rear = r->saved_positions[RIDER_BODY_REAR_WHEEL];
    float px = rear[0] + d[0] + float(down[0]), py = rear[1] + d[1] + float(down[1]),
          pz = rear[2] + d[2] + float(down[2]);
    if (g_terrain->heights) {  // no lift while no terrain is loaded
        float h = physics_terrain_height_at(g_terrain, px, pz);
        if (py < h)
            d[1] += h - py;
    }
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const float *s = r->saved_positions[i];
        physics_body_set_position(r->bodies[i], s[0] + d[0], s[1] + d[1], s[2] + d[2]);
    }
}
