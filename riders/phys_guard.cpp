// The guard at the physics library's boundary (see riders_local.h for the
// rules). A bad value usually comes from outside: a setup or shape file, a
// packed state from the network or a demo. It must cost a log line, not
// the game: the installed library aborts on its own assertions.
#include "riders/riders_local.h"

#include <cmath>
#include <mutex>

int32_t g_physics_guard_hits;

constexpr int32_t GUARD_LOG_FIRST = 16;     // these are all logged,
constexpr int32_t GUARD_LOG_EVERY = 1024;   // then one in this many

// Passes on the step's workers may report at once: one at a time.
static std::mutex g_guard_lock;

static void guard_report(const char *call)
{
    std::lock_guard<std::mutex> held(g_guard_lock);
    g_physics_guard_hits++;
    if (g_physics_guard_hits <= GUARD_LOG_FIRST || g_physics_guard_hits % GUARD_LOG_EVERY == 0)
        msg_printf("Physics: a value that is not finite was kept from %s (%d so far)\n", call, (int)g_physics_guard_hits);
}

// Values the solver cannot take, kept out of the step: counted with the
// others, logged as sparingly.
static void solver_report(const char *what)
{
    std::lock_guard<std::mutex> held(g_guard_lock);
    g_physics_guard_hits++;
    if (g_physics_guard_hits <= GUARD_LOG_FIRST || g_physics_guard_hits % GUARD_LOG_EVERY == 0)
        msg_printf("Physics: %s the solver cannot take was kept from the step (%d so far)\n", what,
                   (int)g_physics_guard_hits);
}

static int all_finite(const double *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return 0;
    return 1;
}

// Each bad component becomes 0; 1 when all were good.
static int zero_bad(double v[3])
{
    int good = 1;
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(v[i])) {
            v[i] = 0;
            good = 0;
        }
    return good;
}

// Vector setters and adders: bad components become 0 (a force or velocity
// of 0 is always safe).
static void vector_call(void (*call)(dBodyID, dReal, dReal, dReal), const char *name, dBodyID b, double x, double y,
                        double z)
{
    double v[3] = {x, y, z};
    if (!zero_bad(v))
        guard_report(name);
    call(b, v[0], v[1], v[2]);
}

void physics_body_set_linear_vel(dBodyID b, double x, double y, double z)
{
    vector_call(dBodySetLinearVel, "dBodySetLinearVel", b, x, y, z);
}
void physics_body_set_angular_vel(dBodyID b, double x, double y, double z)
{
    vector_call(dBodySetAngularVel, "dBodySetAngularVel", b, x, y, z);
}
void physics_body_set_force(dBodyID b, double x, double y, double z) { vector_call(dBodySetForce, "dBodySetForce", b, x, y, z); }
void physics_body_set_torque(dBodyID b, double x, double y, double z)
{
    vector_call(dBodySetTorque, "dBodySetTorque", b, x, y, z);
}
void physics_body_add_force(dBodyID b, double x, double y, double z) { vector_call(dBodyAddForce, "dBodyAddForce", b, x, y, z); }
void physics_body_add_torque(dBodyID b, double x, double y, double z)
{
    vector_call(dBodyAddTorque, "dBodyAddTorque", b, x, y, z);
}
void physics_body_add_rel_torque(dBodyID b, double x, double y, double z)
{
    vector_call(dBodyAddRelTorque, "dBodyAddRelTorque", b, x, y, z);
}

// A force at a point: a bad point would move the torque anywhere, so the
// whole force is dropped with it.
static void force_at_call(void (*call)(dBodyID, dReal, dReal, dReal, dReal, dReal, dReal), const char *name,
                          dBodyID b, const double f[3], const double p[3])
{
    double v[3] = {f[0], f[1], f[2]};
    int good = zero_bad(v);
    if (!all_finite(p, 3)) {
        good = 0;
        v[0] = v[1] = v[2] = 0;
    }
    if (!good)
        guard_report(name);
    if (good || v[0] != 0 || v[1] != 0 || v[2] != 0)
        call(b, v[0], v[1], v[2], p[0], p[1], p[2]);
}

void physics_body_add_force_at_pos(dBodyID b, const double f[3], const double p[3])
{
    force_at_call(dBodyAddForceAtPos, "dBodyAddForceAtPos", b, f, p);
}
void physics_body_add_force_at_rel_pos(dBodyID b, const double f[3], const double p[3])
{
    force_at_call(dBodyAddForceAtRelPos, "dBodyAddForceAtRelPos", b, f, p);
}

void physics_body_set_position(dBodyID b, double x, double y, double z)
{
    double v[3] = {x, y, z};
    if (all_finite(v, 3)) {
        dBodySetPosition(b, x, y, z);
        return;
    }
    guard_report("dBodySetPosition");
    const dReal *now = dBodyGetPosition(b);
    if (!all_finite(now, 3))
        dBodySetPosition(b, 0, 0, 0);
}

// The body's own quaternion when it is usable, else the identity.
static void keep_or_reset_quaternion(dBodyID b)
{
    const dReal *now = dBodyGetQuaternion(b);
    double len2 = now[0] * now[0] + now[1] * now[1] + now[2] * now[2] + now[3] * now[3];
    if (!all_finite(now, 4) || !(len2 > 1e-12)) {
        dQuaternion identity = {1, 0, 0, 0};
        dBodySetQuaternion(b, identity);
    }
}

void physics_body_set_quaternion(dBodyID b, const dQuaternion q)
{
    double len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (all_finite(q, 4) && len2 > 1e-12 && std::isfinite(len2)) {
        dBodySetQuaternion(b, q);
        return;
    }
    guard_report("dBodySetQuaternion");
    keep_or_reset_quaternion(b);
}

void physics_body_set_rotation(dBodyID b, const dMatrix3 r)
{
    // Rows of 4, the fourth column unused. A matrix far from a rotation
    // (a zero one, say) would turn into a broken quaternion inside.
    double det = r[0] * (r[5] * r[10] - r[6] * r[9]) - r[1] * (r[4] * r[10] - r[6] * r[8]) +
                 r[2] * (r[4] * r[9] - r[5] * r[8]);
    const double m[9] = {r[0], r[1], r[2], r[4], r[5], r[6], r[8], r[9], r[10]};
    if (all_finite(m, 9) && det > 0.5 && det < 2) {
        dBodySetRotation(b, r);
        return;
    }
    guard_report("dBodySetRotation");
    keep_or_reset_quaternion(b);
}

void physics_body_set_mass(dBodyID b, dMass *m)
{
    dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
    m->c[0] = m->c[1] = m->c[2] = 0;  // exactly: the library's check allows no rounding left over
    const double inertia[9] = {m->I[0], m->I[1], m->I[2], m->I[4], m->I[5], m->I[6], m->I[8], m->I[9], m->I[10]};
    if (!std::isfinite(m->mass) || !(m->mass > 0) || !all_finite(inertia, 9) || !(m->I[0] > 0) || !(m->I[5] > 0) ||
        !(m->I[10] > 0)) {
        guard_report("dBodySetMass");
        return;
    }
    dBodySetMass(b, m);
}

void physics_joint_set_param(dJointID j, int parameter, double value)
{
    if (!std::isfinite(value)) {
        guard_report("a joint parameter");
        return;
    }
    switch (dJointGetType(j)) {
    case dJointTypeHinge: dJointSetHingeParam(j, parameter, value); break;
    case dJointTypeSlider: dJointSetSliderParam(j, parameter, value); break;
    case dJointTypeHinge2: dJointSetHinge2Param(j, parameter, value); break;
    case dJointTypeAMotor: dJointSetAMotorParam(j, parameter, value); break;
    default: break;
    }
}

void physics_joint_set_anchor(dJointID j, double x, double y, double z)
{
    double v[3] = {x, y, z};
    if (!all_finite(v, 3)) {
        guard_report("a joint anchor");
        return;
    }
    switch (dJointGetType(j)) {
    case dJointTypeHinge: dJointSetHingeAnchor(j, x, y, z); break;
    case dJointTypeHinge2: dJointSetHinge2Anchor(j, x, y, z); break;
    default: break;
    }
}

// Finite and long enough to normalise.
static int axis_ok(const double a[3]) { return all_finite(a, 3) && a[0] * a[0] + a[1] * a[1] + a[2] * a[2] > 1e-12; }

void physics_joint_set_axis(dJointID j, double x, double y, double z)
{
    const double a[3] = {x, y, z};
    if (!axis_ok(a)) {
        guard_report("a joint axis");
        return;
    }
    switch (dJointGetType(j)) {
    case dJointTypeHinge: dJointSetHingeAxis(j, x, y, z); break;
    case dJointTypeSlider: dJointSetSliderAxis(j, x, y, z); break;
    default: break;
    }
}

void physics_joint_set_hinge2_axes(dJointID j, const double axis1[3], const double axis2[3])
{
    if (!axis_ok(axis1) || !axis_ok(axis2)) {
        guard_report("dJointSetHinge2Axes");
        return;
    }
    dJointSetHinge2Axes(j, axis1, axis2);
}

void physics_joint_set_amotor_axis(dJointID j, int anum, int rel, double x, double y, double z)
{
    const double a[3] = {x, y, z};
    if (!axis_ok(a)) {
        guard_report("dJointSetAMotorAxis");
        return;
    }
    dJointSetAMotorAxis(j, anum, rel, x, y, z);
}

// A contact the solver can take: a soft ERP within 0..1 and a soft CFM
// below CONTACT_CFM_MAX (far softer holds nothing, and its pivot can
// underflow to 0 in the solver's factor, which aborts the program). The
// normal may have any length (the distance limits scale their rows by it).
constexpr double CONTACT_CFM_MAX = 1e6;

static int contact_solvable(const dContact *c)
{
    const dSurfaceParameters &s = c->surface;
    const bool erp_ok = !(s.mode & dContactSoftERP) || (s.soft_erp >= 0 && s.soft_erp <= 1);
    const bool cfm_ok = !(s.mode & dContactSoftCFM) || (s.soft_cfm >= 0 && s.soft_cfm <= CONTACT_CFM_MAX);
    return erp_ok && cfm_ok;
}

dJointID physics_contact_create(dWorldID w, dJointGroupID g, const dContact *c)
{
    const dContactGeom &geom = c->geom;
    const dSurfaceParameters &s = c->surface;
    const double surface[4] = {s.mu, s.soft_erp, s.soft_cfm, s.bounce};
    if (!all_finite(geom.pos, 3) || !axis_ok(geom.normal) || !std::isfinite(geom.depth) || !all_finite(surface, 4) ||
        ((s.mode & dContactFDir1) && !axis_ok(c->fdir1))) {
        guard_report("dJointCreateContact");
        return nullptr;
    }
    if (!contact_solvable(c)) {
        solver_report("a contact");
        return nullptr;
    }
    return dJointCreateContact(w, g, c);
}

int physics_contact_attach(dJointID j, dBodyID a, dBodyID b)
{
    if (a == b) {  // a body against itself: its rows cancel to nothing
        solver_report("a contact of a body with itself");
        return 0;
    }
    dJointAttach(j, a, b);
    return 1;
}

void physics_bodies_bound(dBodyID *bodies, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        dBodyID b = bodies[i];
        if (!b)
            continue;
        for (int angular = 0; angular < 2; angular++) {
            const dReal *v = angular ? dBodyGetAngularVel(b) : dBodyGetLinearVel(b);
            const double limit = angular ? BODY_SPIN_MAX : BODY_SPEED_MAX;
            const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            if (v2 <= limit * limit)
                continue;
            const double k = std::isfinite(v2) ? limit / std::sqrt(v2) : 0;
            solver_report(angular ? "a spin" : "a speed");
            (angular ? dBodySetAngularVel : dBodySetLinearVel)(b, v[0] * k, v[1] * k, v[2] * k);
        }
    }
}
