// Building a rider: its bike row, collision shapes, seven bodies with their
// masses and six joints; and taking it apart again.
//
// Order matters to the physics library. Bodies get their rest poses before
// any joint exists, and each joint is attached before its anchor and axes
// are set: the library takes its relative anchors, and the zero of every
// angle and slider position, from the bodies' poses at that moment. Every
// mass goes through physics_body_set_mass, which moves its centre exactly to
// the origin: the wheel's sixteen rotated rim spheres leave rounding there,
// and the library aborts on it.
#include "riders/riders_local.h"

#include "gfx/device.h"
#include "gfx/texture.h"
#include "loam/rv_assert.h"
#include "state/physics.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Builds and frees the physical rider around one heap record that owns the bodies, joints, shapes
// and line arrays. rider_create zeroes the record, loads shapes and drawing data, then copies the
// chosen bike row into r->model, which the later helpers read for rest poses, masses and joint
// geometry. Bodies, masses and joints follow in that order, and default setup, the mass total and
// a reset finish the rider. The record keeps its slot number, but entering it in g_riders is left
// to the caller.
Rider *g_riders[MAX_RIDERS];
int32_t g_rider_slot_kind[MAX_RIDERS];

const float *rider_rest_position(const Rider *r, int i)
{
    // The result points into the rider's own model copy, so it lives as long as the rider. An
    // index without a case gets the frame's position.
    const BikeModel &m = r->model;
    switch (i) {
    case RIDER_BODY_FRONT_WHEEL: return m.front_axle;
    case RIDER_BODY_REAR_WHEEL: return m.rear_axle;
    case RIDER_BODY_FORK_UPPER: return m.steering_head;
    case RIDER_BODY_FORK_LOWER: return m.fork_lower_pos;
    case RIDER_BODY_SWINGARM: return m.swingarm_pos;
    case RIDER_BODY_RIDER: return m.rider_pos;
    default: return m.frame_pos;
    }
}

// ---------------------------------------------------------------- masses

void rider_build_wheel_mass(dMass *out, float rim_radius, float tyre_radius, float tyre_mass, float hub_radius,
                            float hub_mass)
{
    dMassSetSphereTotal(out, hub_mass, hub_radius);
    dMass rim;
    dMassSetSphereTotal(&rim, tyre_mass / 16.0, tyre_radius);
    // Moved up by the rim radius before any turning, so each later turn about the origin carries
    // the sphere around the rim instead of spinning it in place.
    dMassTranslate(&rim, 0, rim_radius, 0);
    dMatrix3 turn;
    // Sixteen turns of pi/8 (22.5 degrees) about the axle direction x make 360 degrees, so the
    // spheres are evenly spaced and the wheel weighs hub_mass + tyre_mass.
    dRFromAxisAndAngle(turn, 1, 0, 0, M_PI / 8);
    for (int i = 0; i < 16; i++) {
        dMassAdd(out, &rim);
        dMassRotate(&rim, turn);
    }
}

static void rotate_about_x(dMass *m, double angle)
{
    // The turn is about the origin, so an off-centre mass has its centre moved as well as its
    // inertia turned.
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, angle);
    dMassRotate(m, turn);
}

// Two legs along the steering axis, half the fork's mass each.
static void build_fork_mass(const BikeModel &m, dMass *out)
{
    // A leg spacing of 0.8, for example, puts the legs at x = -0.4 and +0.4 with a radius of 0.1.
    double half = 0.5 * m.fork_leg_spacing, radius = m.fork_leg_spacing / 8.0, length = m.fork_length * 2.0 / 3.0;
    dMass leg;
    // Direction 2 stands the cylinder along y, which the final turn then tilts onto the steering
    // axis.
    dMassSetCylinderTotal(out, 0.5 * m.fork_mass, 2, radius, length);
    dMassTranslate(out, half, 0, 0);
    dMassSetCylinderTotal(&leg, 0.5 * m.fork_mass, 2, radius, length);
    dMassTranslate(&leg, -half, 0, 0);
    dMassAdd(out, &leg);
    double dy = m.fork_lower_pos[1] - m.steering_head[1], dz = m.fork_lower_pos[2] - m.steering_head[2];
    // Turning y about x by this angle lays it along the line from head to lower fork: dy = -1, dz
    // = -0.5 gives atan(0.5), about 26.6 degrees. The legs are symmetric end to end, so it does
    // not matter which end points up.
    rotate_about_x(out, std::atan(dz / dy));
}

// Two arm boxes from the pivot to the axle, each of the full arm mass.
static void build_swingarm_mass(const BikeModel &m, dMass *out)
{
    double sx = m.rear_axle[0] - m.swingarm_pivot[0], sy = m.rear_axle[1] - m.swingarm_pivot[1],
           sz = m.rear_axle[2] - m.swingarm_pivot[2];
    double length = std::sqrt(sx * sx + sy * sy + sz * sz), side = 0.25 * m.frame_box[0], half = 0.5 * m.frame_box[0];
    dMass arm;
    // The box is long in z, so the turn at the end starts from z, not from y as for the fork.
    dMassSetBoxTotal(out, m.swingarm_arm_mass, side, side, length);
    dMassTranslate(out, half, 0, 0);
    dMassSetBoxTotal(&arm, m.swingarm_arm_mass, side, side, length);
    dMassTranslate(&arm, -half, 0, 0);
    dMassAdd(out, &arm);
    // A positive turn about x carries z towards -y, hence the minus sign: sy = -0.2, sz = 2 gives
    // +5.7 degrees, which tips the far end down to the axle.
    rotate_about_x(out, -std::atan(sy / sz));
}

// Moves rider mass between two bodies with their sum unchanged: with rider_mass 6 and share 1/3
// the rider body gets 2 and the frame gains 4. The share must stay above 0, since the physics
// library needs a positive mass in each body.
void rider_apply_mass_share(Rider *r, float share)
{
    const BikeModel &m = r->model;
    dMass mass;
    dMassSetBoxTotal(&mass, m.frame_mass + (1.0 - share) * m.rider_mass, m.frame_box[0], m.frame_box[1],
                     m.frame_box[2]);
    physics_body_set_mass(r->bodies[RIDER_BODY_FRAME], &mass);
    dMassSetSphereTotal(&mass, share * m.rider_mass, 1);
    physics_body_set_mass(r->bodies[RIDER_BODY_RIDER], &mass);
}

// Needs r->model filled and the bodies created.
static void set_masses(Rider *r)
{
    const BikeModel &m = r->model;
    rider_apply_mass_share(r, 1.0f / 3.0f);
    dMass mass;
    rider_build_wheel_mass(&mass, m.front_rim_radius, m.front_tyre_radius, m.front_tyre_mass, m.front_hub_radius,
                           m.front_hub_mass);
    physics_body_set_mass(r->bodies[RIDER_BODY_FRONT_WHEEL], &mass);
    rider_build_wheel_mass(&mass, m.rear_rim_radius, m.rear_tyre_radius, m.rear_tyre_mass, m.rear_hub_radius,
                           m.rear_hub_mass);
    physics_body_set_mass(r->bodies[RIDER_BODY_REAR_WHEEL], &mass);
    build_fork_mass(m, &mass);
    physics_body_set_mass(r->bodies[RIDER_BODY_FORK_UPPER], &mass);
    build_fork_mass(m, &mass);
    physics_body_set_mass(r->bodies[RIDER_BODY_FORK_LOWER], &mass);
    build_swingarm_mass(m, &mass);
    physics_body_set_mass(r->bodies[RIDER_BODY_SWINGARM], &mass);
}

// ---------------------------------------------------------------- bodies and joints

void rider_place_at_rest(Rider *r, int i)
{
    // Also usable on a body that has already moved: everything that carries motion into the next
    // step is overwritten.
    RV_ASSERT(r && i >= 0 && i < RIDER_BODY_COUNT);
    dBodyID b = r->bodies[i];
    const float *p = rider_rest_position(r, i);
    // The library puts the scalar part first, so this is no rotation.
    const dQuaternion identity = {1, 0, 0, 0};
    physics_body_set_position(b, p[0], p[1], p[2]);
    physics_body_set_quaternion(b, identity);
    physics_body_set_linear_vel(b, 0, 0, 0);
    physics_body_set_angular_vel(b, 0, 0, 0);
    // Forces and torques accumulate until a world step uses them; any left here would push the
    // body in the next step.
    physics_body_set_force(b, 0, 0, 0);
    physics_body_set_torque(b, 0, 0, 0);
}

static void create_bodies(Rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        r->bodies[i] = dBodyCreate(g_physics_world);
    // Finite rotation costs more per step but keeps the orientation of fast-spinning bodies
    // accurate, which the wheels need.
    dBodySetFiniteRotationMode(r->bodies[RIDER_BODY_FRONT_WHEEL], 1);
    dBodySetFiniteRotationMode(r->bodies[RIDER_BODY_REAR_WHEEL], 1);
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        rider_place_at_rest(r, i);
}

// The order of first and second sets the sign of the joint's angle or slider position. Swapping
// them would reverse the one-sided stops of the fork and swingarm.
static dJointID attach(Rider *r, dJointID j, int index, int first, int second)
{
    dJointAttach(j, r->bodies[first], r->bodies[second]);
    // The library keeps a pointer to the feedback storage, not a copy, so the rider record must
    // outlive its joints.
    dJointSetFeedback(j, physics_feedback(&r->feedback[index]));
    r->joints[index] = j;
    return j;
}

static dJointID make_hinge(Rider *r, int index, int first, int second, const float anchor[3], double ax, double ay,
                           double az)
{
    // The joint joins no group, so emptying the contact group leaves it alone and rider_free must
    // destroy it. Anchor and axis are world coordinates, which equal the model's while the bodies
    // stand at rest.
    dJointID j = attach(r, dJointCreateHinge(g_physics_world, nullptr), index, first, second);
    physics_joint_set_anchor(j, anchor[0], anchor[1], anchor[2]);
    physics_joint_set_axis(j, ax, ay, az);
    return j;
}

static void create_joints(Rider *r)
{
    const BikeModel &m = r->model;
    // The steering axis runs from the fork's lower end up to the head.
    double sx = m.steering_head[0] - m.fork_lower_pos[0], sy = m.steering_head[1] - m.fork_lower_pos[1],
           sz = m.steering_head[2] - m.fork_lower_pos[2];
    make_hinge(r, RIDER_JOINT_FRONT_AXLE, RIDER_BODY_FORK_LOWER, RIDER_BODY_FRONT_WHEEL, m.front_axle, 1, 0, 0);
    make_hinge(r, RIDER_JOINT_REAR_AXLE, RIDER_BODY_SWINGARM, RIDER_BODY_REAR_WHEEL, m.rear_axle, 1, 0, 0);

    dJointID steering =
        make_hinge(r, RIDER_JOINT_STEERING, RIDER_BODY_FORK_UPPER, RIDER_BODY_FRAME, m.steering_head, sx, sy, sz);
    // The steering turns at most 45 degrees either way from straight ahead.
    physics_joint_set_param(steering, dParamLoStop, -M_PI / 4);
    physics_joint_set_param(steering, dParamHiStop, M_PI / 4);

    dJointID fork = attach(r, dJointCreateSlider(g_physics_world, nullptr), RIDER_JOINT_FORK, RIDER_BODY_FORK_UPPER,
                           RIDER_BODY_FORK_LOWER);
    physics_joint_set_axis(fork, sx, sy, sz);
    physics_joint_set_param(fork, dParamBounce, 0);
    // The position is upper minus lower along the upward axis, 0 at rest. Compression by 0.25
    // reads -0.25, so the rest pose is full extension and the range runs down to -fork_travel.
    physics_joint_set_param(fork, dParamLoStop, -m.fork_travel);
    physics_joint_set_param(fork, dParamHiStop, 0);

    dJointID swingarm =
        make_hinge(r, RIDER_JOINT_SWINGARM, RIDER_BODY_SWINGARM, RIDER_BODY_FRAME, m.swingarm_pivot, 1, 0, 0);
    physics_joint_set_param(swingarm, dParamBounce, 0);
    // In radians. A negative turn about x lifts an axle behind the pivot, so here too rest is full
    // extension and compression is negative.
    physics_joint_set_param(swingarm, dParamLoStop, -m.swingarm_travel);
    physics_joint_set_param(swingarm, dParamHiStop, 0);

    // Anchored 50 ft ahead at the rider's height: turning about axis 2 moves
    // the rider body almost straight up and down; axis 1 gives only by the
    // suspension softness the dynamics set every tick.
    dJointID rider =
        attach(r, dJointCreateHinge2(g_physics_world, nullptr), RIDER_JOINT_RIDER, RIDER_BODY_RIDER, RIDER_BODY_FRAME);
    // At a radius of about 50 ft, a turn of 0.01 rad moves the body 0.5 ft vertically but only
    // about 0.0025 ft fore and aft.
    physics_joint_set_anchor(rider, 0, m.rider_pos[1], -50);
    const double axis1[3] = {0, 1, 1}, axis2[3] = {1, 0, 0};
    physics_joint_set_hinge2_axes(rider, axis1, axis2);
    // Equal stops hold axis 1 at its rest angle; without them the body could swing sideways about
    // the distant anchor.
    physics_joint_set_param(rider, dParamLoStop, 0);
    physics_joint_set_param(rider, dParamHiStop, 0);
}

static void fill_wheel(Wheel *w, dBodyID body, float rim_radius, float tyre_radius)
{
    // A second handle to a body that r->bodies owns, so it is not destroyed through the wheel. The
    // axle starts along x like the hinge made for it.
    w->body = body;
    w->axle[0] = 1, w->axle[1] = 0, w->axle[2] = 0;
    w->rim_radius = rim_radius;
    w->tyre_radius = tyre_radius;
}

// ---------------------------------------------------------------- drawing data

static void copy_number(Rider *r, const char *number)
{
    // A longer number is cut to leave room for the terminator, and null gives an empty string.
    size_t n = number ? strnlen(number, RIDER_NUMBER_SIZE - 1) : 0;
    memcpy(r->number, number ? number : "", n);
    r->number[n] = 0;
}

// ---------------------------------------------------------------- create and free

static void create_shapes(Rider *r, const BikeModel *m)
{
    // The row is passed in because r->model is still empty when this runs.
    r->frame_shape = shape_create(m->frame_shape_file);
    r->fork_upper_shape = shape_create(m->fork_upper_shape_file);
    r->fork_lower_shape = shape_create(m->fork_lower_shape_file);
    r->swingarm_shape = shape_create(m->swingarm_shape_file);
    r->rider_shape = shape_create(m->rider_shape_file);
    r->front_wheel_shape = shape_create(m->front_wheel_shape_file);
    r->rear_wheel_shape = shape_create(m->rear_wheel_shape_file);
}

Rider *rider_create(const char *model_name, int32_t slot, const char *number, const char *body_texture,
                    const char *head_texture, const char *bike_texture, const char *wheel_texture)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    const BikeModel *m = bike_choose_model(model_name);
    Rider *r = (Rider *)mem_alloc_or_die(sizeof(Rider));
    // Zeroing leaves every handle null or 0, the values rider_free tests before it releases them.
    memset(r, 0, sizeof *r);
    create_shapes(r, m);
    copy_number(r, number);
    rider_load_drawing(r, m, body_texture, head_texture, bike_texture, wheel_texture);
    // Must precede create_bodies, since the rest poses, masses and joints are read from this copy.
    r->model = *m;
    r->engine_inertia = m->engine_inertia;

    create_bodies(r);
    set_masses(r);
    fill_wheel(&r->front_wheel, r->bodies[RIDER_BODY_FRONT_WHEEL], m->front_rim_radius, m->front_tyre_radius);
    fill_wheel(&r->rear_wheel, r->bodies[RIDER_BODY_REAR_WHEEL], m->rear_rim_radius, m->rear_tyre_radius);
    create_joints(r);

    grow_array_init(&r->checkpoint_ticks, sizeof(int32_t));
    grow_array_init(&r->line_samples[0], sizeof(LineSample));
    grow_array_init(&r->line_samples[1], sizeof(LineSample));
    grow_array_init(&r->followed_line, sizeof(LineSample));
    rider_default_setup(r);
    // Summed from the bodies after the default setup, so it reflects the masses the physics
    // actually holds.
    double total = 0;
    for (dBodyID b : r->bodies) {
        dMass mass;
        dBodyGetMass(b, &mass);
        total += mass.mass;
    }
    r->total_mass = (float)total;
    rider_reset(r);
    // Stored last, so none of the calls above may depend on r->slot.
    r->slot = slot;
    return r;
}

void rider_free(Rider *r)
{
    if (!r)
        return;
    // Destroying a body only detaches its joints; they stay allocated and need their own loop.
    for (dBodyID b : r->bodies)
        if (b)
            dBodyDestroy(b);
    for (dJointID j : r->joints)
        if (j)
            dJointDestroy(j);
    grow_array_free(&r->checkpoint_ticks);
    grow_array_free(&r->line_samples[0]);
    grow_array_free(&r->line_samples[1]);
    grow_array_free(&r->followed_line);
    if (r->number_plate_texture) {
        g_gfx_device->texture_delete(r->number_plate_texture);
        // Gives back the plate's share of the texture memory count, only when a plate texture
        // exists.
        g_tex_memory -= RIDER_PLATE_MEMORY;
    }
    Shape *shapes[] = {r->frame_shape, r->fork_upper_shape, r->fork_lower_shape, r->swingarm_shape,
                       r->rider_shape, r->front_wheel_shape, r->rear_wheel_shape};
    for (Shape *s : shapes)
        shape_free(s);
    // Last, because the joints' feedback lies in this record. A pointer left in g_riders is not
    // cleared here.
    free(r);
}
