// Shape contacts: sphere point against sphere point, shape against shape
// and shape against a wheel's tyre, as contact joints, force pairs or a
// plain report.
//
// Naming: a point pair is (q, p) with the normal from q towards p. A joint
// has p's body first, so the step pushes p's body along the normal; in
// force mode p's body gets +F n and q's body -F n. In a shape pair the
// first shape's points are the q's, so the second shape's body is the one
// pushed away; against a wheel the tyre point is q.
//
// Two spheres whose centres coincide (bodies spawned inside each other, a
// posed remote rider on the local one) have no direction between them;
// they are pushed apart straight up rather than along a normal of 0/0.
#include "riders/math_local.h"
#include "riders/collide.h"
#include "riders/collide_geom.h"
#include "riders/race_harness.h"
#include "riders/riders_local.h"
#include "state/physics.h"
#include "state/race.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static constexpr float TYRE_POINT_FRICTION = 1.0f;
static constexpr float TYRE_POINT_SPRING = 25000;
static constexpr float TYRE_POINT_DAMPER = 2500;
static constexpr float FORCE_PAIR_LIMIT = 1000;   // lbf
static constexpr float COINCIDENT_DISTANCE = 1e-6f;  // ft: closer centres are pushed apart along +y
static constexpr float POINT_BOUND_SLACK = 1.0f / 64.0f, POINT_BOUND_SLACK_SHARE = 1.0f / 4096.0f;  // ft, share

// Body b's velocity at world point at; 0 for the static world (b 0).
static void point_velocity(dBodyID b, const float at[3], float out[3])
{
    if (!b) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    body_velocity_at(b, at, out);
}

static void add_force_if_enabled(dBodyID b, float f, const float n[3], const float at[3])
{
    if (!b || !dBodyIsEnabled(b))
        return;
    const double force[3] = {double(f) * n[0], double(f) * n[1], double(f) * n[2]};
    const double point[3] = {at[0], at[1], at[2]};
    physics_body_add_force_at_pos(b, force, point);
}

static void make_point_joint(const ShapePoint *q, dBodyID q_body, const ShapePoint *p, dBodyID p_body, const float at[3],
                             const float n[3], float depth)
{
    dContact c = {};
    const float mu = fminf(q->friction, p->friction);
    if (contact_set_surface(&c, mu, fminf(q->spring, p->spring), fminf(q->damper, p->damper)))
        contact_attach(&c, at, n, depth, p_body, q_body);
}

static void push_point_pair(const ShapePoint *q, dBodyID q_body, const ShapePoint *p, dBodyID p_body, const float at[3],
                            const float n[3], float depth)
{
    float vq[3], vp[3];
    point_velocity(q_body, at, vq);
    point_velocity(p_body, at, vp);
    const float closing = (vq[0] - vp[0]) * n[0] + (vq[1] - vp[1]) * n[1] + (vq[2] - vp[2]) * n[2];
    float f = closing * fminf(q->damper, p->damper) + depth * fminf(q->spring, p->spring);
    f = f < -FORCE_PAIR_LIMIT ? -FORCE_PAIR_LIMIT : (f > FORCE_PAIR_LIMIT ? FORCE_PAIR_LIMIT : f);
    add_force_if_enabled(p_body, f, n, at);
    add_force_if_enabled(q_body, -f, n, at);
}

int contact_set_surface(dContact *c, float mu, float k, float damper)
{
    const double dt_k = TICK_DT * double(k);
    const double sum = dt_k + double(damper);
    if (!(sum > 0) || !std::isfinite(sum))
        return 0;
    c->surface.mode = CONTACT_SURFACE_MODE;
    c->surface.mu = mu;
    c->surface.soft_erp = dt_k / sum;
    c->surface.soft_cfm = 1.0 / sum;
    return 1;
}

void contact_set_geom(dContact *c, const float pos[3], const float normal[3], float depth)
{
    for (int i = 0; i < 3; i++) {
        c->geom.pos[i] = pos[i];
        c->geom.normal[i] = normal[i];
    }
    c->geom.depth = depth;
}


static thread_local DeferredContacts *t_deferred;

void contact_defer_to(DeferredContacts *list) { t_deferred = list; }

// The next free record of the calling thread's list; null when the list
// cannot grow (the joint is lost, as a refused one would be).
static DeferredContact *defer_next(DeferredContacts *list)
{
    if (list->count == list->capacity) {
        const int32_t grown = list->capacity ? 2 * list->capacity : 64;
        void *items = realloc(list->items, size_t(grown) * sizeof(DeferredContact));
        if (!items)
            return nullptr;
        list->items = static_cast<DeferredContact *>(items);
        list->capacity = grown;
    }
    return &list->items[list->count++];
}

int contact_defer(const dContact *c, dBodyID a, dBodyID b, PhysFeedback *feedback)
{
    DeferredContacts *list = t_deferred;
    if (!list)
        return 0;
    if (DeferredContact *d = defer_next(list))
        *d = {*c, a, b, feedback, DEFERRED_CONTACT, {}, 0, 0, nullptr};
    return 1;
}

int contact_defer_motor(dBodyID body, const float axis[3], float vel, float fmax)
{
    DeferredContacts *list = t_deferred;
    if (!list)
        return 0;
    if (DeferredContact *d = defer_next(list)) {
        d->a = body, d->b = nullptr, d->feedback = nullptr, d->kind = DEFERRED_MOTOR, d->joint = nullptr;
        d->axis[0] = axis[0], d->axis[1] = axis[1], d->axis[2] = axis[2];
        d->vel = vel, d->fmax = fmax;
    }
    return 1;
}

void joint_attach_in_order(dJointID j, dBodyID a, dBodyID b)
{
    DeferredContacts *list = t_deferred;
    if (!list) {
        dJointAttach(j, a, b);
        return;
    }
    if (DeferredContact *d = defer_next(list)) {
        d->a = a, d->b = b, d->feedback = nullptr, d->kind = DEFERRED_ATTACH, d->joint = j;
        d->vel = d->fmax = 0;
    }
}

void joint_bodies_in_order(dJointID j, dBodyID *b1, dBodyID *b2)
{
    if (const DeferredContacts *list = t_deferred)
        for (int32_t i = list->count - 1; i >= 0; i--) {
            const DeferredContact &d = list->items[i];
            if (d.kind == DEFERRED_ATTACH && d.joint == j) {
                *b1 = d.a ? d.a : d.b;  // as the library keeps them: a lone body first
                *b2 = d.a ? d.b : nullptr;
                return;
            }
        }
    *b1 = dJointGetBody(j, 0);
    *b2 = dJointGetBody(j, 1);
}

void contact_defer_flush(DeferredContacts *list)
{
    for (int32_t i = 0; i < list->count; i++) {
        const DeferredContact &d = list->items[i];
        if (d.kind == DEFERRED_MOTOR) {
            temp_amotor_make(d.a, d.axis, d.vel, d.fmax);
            continue;
        }
        if (d.kind == DEFERRED_ATTACH) {
            dJointAttach(d.joint, d.a, d.b);
            continue;
        }
        dJointID j = physics_contact_create(g_physics_world, g_contact_group, &d.contact);
        if (j && !physics_contact_attach(j, d.a, d.b))
            j = nullptr;
        if (j) {
            if (d.feedback)
                dJointSetFeedback(j, physics_feedback(d.feedback));
        } else if (d.feedback) {
            memset(d.feedback, 0, sizeof *d.feedback);
        }
    }
    list->count = 0;
}

void contact_defer_free(DeferredContacts *list)
{
    free(list->items);
    *list = {};
}

dJointID contact_attach(dContact *c, const float pos[3], const float normal[3], float depth, dBodyID a, dBodyID b)
{
    contact_set_geom(c, pos, normal, depth);
    if (contact_defer(c, a, b, nullptr))
        return nullptr;
    dJointID j = physics_contact_create(g_physics_world, g_contact_group, c);
    return j && physics_contact_attach(j, a, b) ? j : nullptr;
}

void physics_body_pose(dBodyID b, float pos[3], float rot[9])
{
    const dReal *p = dBodyGetPosition(b), *r = dBodyGetRotation(b);
    for (int row = 0; row < 3; row++) {
        pos[row] = float(p[row]);
        for (int col = 0; col < 3; col++)
            rot[3 * row + col] = float(r[4 * row + col]);
    }
}

// A shape is placed by every test that meets it (the ground, each statue,
// each rider part near it) at the same pose in a tick, so placing it again
// at the bit-identical pose it already holds is skipped.
int32_t shape_place(Shape *s, const float pos[3], const float rot[9])
{
    if (!s->source || s->source->count != s->count)
        return 0;
    if (!g_collide_plain && s->placed && memcmp(s->placed_pose, pos, 3 * sizeof(float)) == 0 &&
        memcmp(s->placed_pose + 3, rot, 9 * sizeof(float)) == 0)
        return s->count;
    memcpy(s->placed_pose, pos, 3 * sizeof(float));
    memcpy(s->placed_pose + 3, rot, 9 * sizeof(float));
    s->placed = 1;
    const ShapePoint *local = s->source->points;
    for (int32_t i = 0; i < s->count; i++) {
        const float x = local[i].x, y = local[i].y, z = local[i].z;
        s->points[i].x = rot[0] * x + rot[1] * y + rot[2] * z + pos[0];
        s->points[i].y = rot[3] * x + rot[4] * y + rot[5] * z + pos[1];
        s->points[i].z = rot[6] * x + rot[7] * y + rot[8] * z + pos[2];
    }
    return s->count;
}

int collide_point_hull(const ShapePoint *q, dBodyID q_body, const ShapePoint *p, dBodyID p_body, int32_t mode,
                       WheelContact *out)
{
    const float d[3] = {p->x - q->x, p->y - q->y, p->z - q->z};
    const float dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(dist2 < sq(q->radius + p->radius)))
        return 0;
    if (q_body == p_body)  // both static (or one body against itself): nothing can move
        return 1;
    const float dist = std::sqrt(dist2);
    float n[3] = {0, 1, 0};
    if (dist >= COINCIDENT_DISTANCE)
        n[0] = d[0] / dist, n[1] = d[1] / dist, n[2] = d[2] / dist;
    const float depth = q->radius + p->radius - dist;
    const float reach = q->radius - depth / 2;  // the middle of the overlap
    const float at[3] = {q->x + n[0] * reach, q->y + n[1] * reach, q->z + n[2] * reach};
    if (out) {
        memset(out, 0, sizeof *out);
        point_velocity(q_body, at, out->velocity);
        for (int i = 0; i < 3; i++) {
            out->point[i] = at[i];
            out->normal[i] = n[i];
        }
        out->depth = depth;
    }
    if (mode == CONTACT_JOINT)
        make_point_joint(q, q_body, p, p_body, at, n, depth);
    else if (mode == CONTACT_FORCE)
        push_point_pair(q, q_body, p, p_body, at, n, depth);
    return 1;
}

int collide_shape_shape(Shape *a, dBodyID a_body, const float a_pos[3], const float a_rot[9], Shape *b,
                        dBodyID b_body, const float b_pos[3], const float b_rot[9], int32_t mode)
{
    const float dist2 = sq(a_pos[0] - b_pos[0]) + sq(a_pos[1] - b_pos[1]) + sq(a_pos[2] - b_pos[2]);
    if (!(dist2 < sq(a->radius + b->radius)))
        return 0;
    if (!shape_place(a, a_pos, a_rot) || !shape_place(b, b_pos, b_rot))
        return 0;
    // A point clear of the other shape's bounding sphere (with slack far
    // above the rounding of placing that shape's points) touches none of its
    // points: b's points are cut to those within a's sphere once, and each
    // of a's points is tested against b's sphere before its pairs. The
    // pairs left are tested in the plain order.
    int32_t near_b[SHAPE_MAX_POINTS];
    int32_t near = 0;
    for (int32_t j = 0; j < b->count; j++) {
        const ShapePoint &p = b->points[j];
        const float reach = (p.radius + a->radius) * (1 + POINT_BOUND_SLACK_SHARE) + POINT_BOUND_SLACK;
        if (g_collide_plain || !(sq(p.x - a_pos[0]) + sq(p.y - a_pos[1]) + sq(p.z - a_pos[2]) > reach * reach))
            near_b[near++] = j;
    }
    int touched = 0;
    for (int32_t i = 0; i < a->count && near > 0; i++) {
        const ShapePoint &q = a->points[i];
        const float reach = (q.radius + b->radius) * (1 + POINT_BOUND_SLACK_SHARE) + POINT_BOUND_SLACK;
        if (!g_collide_plain && sq(q.x - b_pos[0]) + sq(q.y - b_pos[1]) + sq(q.z - b_pos[2]) > reach * reach)
            continue;
        for (int32_t k = 0; k < near; k++)
            touched |= collide_point_hull(&q, a_body, &b->points[near_b[k]], b_body, mode, nullptr);
    }
    return touched;
}

int collide_body_shapes(Shape *a, dBodyID a_body, Shape *b, dBodyID b_body, int32_t mode)
{
    float a_pos[3], a_rot[9], b_pos[3], b_rot[9];
    physics_body_pose(a_body, a_pos, a_rot);
    physics_body_pose(b_body, b_pos, b_rot);
    return collide_shape_shape(a, a_body, a_pos, a_rot, b, b_body, b_pos, b_rot, mode);
}

int collide_shape_wheel(Shape *s, dBodyID body, const float pos[3], const float rot[9], Wheel *w, int32_t mode)
{
    const dReal *cp = dBodyGetPosition(w->body);
    const float c[3] = {float(cp[0]), float(cp[1]), float(cp[2])};
    const float dist2 = sq(c[0] - pos[0]) + sq(c[1] - pos[1]) + sq(c[2] - pos[2]);
    if (!(sq(w->tyre_radius + w->rim_radius + s->radius) > dist2))
        return 0;
    if (!shape_place(s, pos, rot))
        return 0;
    float axle[3];
    wheel_world_axle(w, axle);
    int touched = 0;
    WheelContact best, scratch;
    best.depth = 0;
    const float ring = w->rim_radius + w->tyre_radius;
    for (int32_t i = 0; i < s->count; i++) {
        const ShapePoint &p = s->points[i];
        // The tyre is within rim + tube of the centre: a point's sphere
        // clear of that (with slack far above the rounding of the nearest
        // rim point) touches no tyre point.
        const float reach = (ring + p.radius) * (1 + POINT_BOUND_SLACK_SHARE) + POINT_BOUND_SLACK;
        if (!g_collide_plain && sq(p.x - c[0]) + sq(p.y - c[1]) + sq(p.z - c[2]) > reach * reach)
            continue;
        const float at[3] = {p.x, p.y, p.z};
        float rim_point[3];
        collide_circle_nearest_point(rim_point, c, axle, w->rim_radius, at);
        const ShapePoint tyre = {rim_point[0],        rim_point[1],      rim_point[2],     w->tyre_radius,
                                 TYRE_POINT_FRICTION, TYRE_POINT_SPRING, TYRE_POINT_DAMPER};
        scratch.depth = 0;
        if (!collide_point_hull(&tyre, w->body, &p, body, mode, &scratch))
            continue;
        touched = 1;
        if (scratch.depth > best.depth)
            best = scratch;
    }
    // The wheel's record says where the wheel was touched, its normal
    // pointing into the wheel: the reverse of the pair's, which points from
    // the tyre to the obstacle.
    if (best.depth > 0 && w->contact.depth == 0) {
        for (int i = 0; i < 3; i++)
            best.normal[i] = -best.normal[i];
        w->contact = best;
    }
    return touched;
}
