// The tyre model: one wheel's ground contact joint and rolling resistance.
//
// The contact is as soft as the tyre is squashed: with x the depth over the
// tyre's tube radius (at most 1), spring 24000 x^3 + 1000 and damper
// 2300 x^3 + 200, so a lightly loaded tyre is soft and a flattened one
// stiff. Friction comes from the ground tile's curve, looked up by the
// squared sliding speed, times the grip. The first friction direction is
// across the slide (normal x slide velocity); a wheel that barely slides
// takes its rolling direction (normal x axle) instead.
//
// Rolling resistance drags the wheel centre against its velocity along the
// ground, by the tile's rolling curve at that speed, from a (no squash) to
// b (full squash); below 1 ft/s the drag fades with the speed.
#include "riders/math_local.h"
#include "riders/physics.h"
#include "riders/riders_local.h"
#include "terrain/terrain.h"

#include "state/physics.h"
#include "terrain/tile_info.h"

#include <cmath>
#include <cstring>

static constexpr float TYRE_SPRING_BASE = 1000, TYRE_SPRING_SQUASH = 24000;
static constexpr float TYRE_DAMPER_BASE = 200, TYRE_DAMPER_SQUASH = 2300;
static constexpr float SLIDE_DIR_MIN2 = 1.0f / 1024.0f;  // squared length below which the slide gives no direction

static inline void cross3(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The first friction direction; 0 when neither the slide nor the axle gives one.
static int friction_direction(const float normal[3], const float slide[3], const float axle[3], float out[3])
{
    cross3(out, normal, slide);
    if (!(dot3(out, out) >= SLIDE_DIR_MIN2))
        cross3(out, normal, axle);
    const float len2 = dot3(out, out);
    if (!(len2 > 0) || !std::isfinite(len2))
        return 0;
    const float inv = 1.0f / std::sqrt(len2);
    out[0] *= inv, out[1] *= inv, out[2] *= inv;
    return 1;
}

static void apply_rolling_resistance(const Terrain *t, const Wheel *w, int32_t tile, float squash)
{
    const dReal *v = dBodyGetLinearVel(w->body);
    const float *n = w->contact.normal;
    const float u[3] = {float(v[0]), float(v[1]), float(v[2])};
    const float along = dot3(u, n);
    float ut[3] = {u[0] - along * n[0], u[1] - along * n[1], u[2] - along * n[2]};
    const float speed = std::sqrt(dot3(ut, ut));
    float a, b;
    tile_roll_resist_at(t, tile, speed, &a, &b);
    if (speed > 1)
        ut[0] /= speed, ut[1] /= speed, ut[2] /= speed;
    const float drag = -(a + (b - a) * squash);
    physics_body_add_force(w->body, drag * ut[0], drag * ut[1], drag * ut[2]);
}

// Depth over the tube radius, 0..1 (a zero radius counts as full squash).
static float tyre_squash(const Wheel *w)
{
    const float x = w->contact.depth / w->tyre_radius;
    return x < 1 ? (x > 0 ? x : 0.0f) : 1.0f;
}

int tyre_contact_record(const Terrain *t, Wheel *w, float grip, dContact *out)
{
    WheelContact &wc = w->contact;
    float point[3], normal[3], depth;
    if (!collide_wheel_terrain(t, w, point, normal, &depth)) {
        wc.depth = 0;
        return 0;
    }
    dVector3 v;
    dBodyGetPointVel(w->body, point[0], point[1], point[2], v);
    for (int i = 0; i < 3; i++) {
        wc.point[i] = point[i];
        wc.velocity[i] = float(v[i]);
        wc.normal[i] = normal[i];
    }
    wc.depth = depth;

    const int32_t tile = physics_terrain_tile_at(t, point[0], point[2]);
    float mu = tile_friction_at(t, tile, dot3(wc.velocity, wc.velocity)) * grip;
    if (!(mu >= 0) || !std::isfinite(mu))  // a broken curve or grip holds nothing rather than poisoning the step
        mu = 0;
    const float x = tyre_squash(w), x3 = x * x * x;
    *out = dContact{};
    contact_set_surface(out, mu, TYRE_SPRING_SQUASH * x3 + TYRE_SPRING_BASE, TYRE_DAMPER_SQUASH * x3 + TYRE_DAMPER_BASE);
    float axle[3], fdir[3];
    wheel_world_axle(w, axle);
    if (friction_direction(normal, wc.velocity, axle, fdir)) {
        out->surface.mode |= dContactFDir1;
        out->fdir1[0] = fdir[0], out->fdir1[1] = fdir[1], out->fdir1[2] = fdir[2];
    }
    contact_set_geom(out, point, normal, depth);
    return 1;
}

int rider_wheel_contact(const Terrain *t, Wheel *w, float grip)
{
    dContact c;
    if (!tyre_contact_record(t, w, grip, &c))
        return 0;
    WheelContact &wc = w->contact;
    if (contact_defer(&c, w->body, nullptr, &wc.feedback)) {
        apply_rolling_resistance(t, w, physics_terrain_tile_at(t, wc.point[0], wc.point[2]), tyre_squash(w));
        return 1;
    }
    dJointID j = physics_contact_create(g_physics_world, g_contact_group, &c);
    if (j && physics_contact_attach(j, w->body, nullptr)) {
        dJointSetFeedback(j, physics_feedback(&wc.feedback));
    } else {  // refused by the guard: nothing writes the feedback this step
        memset(&wc.feedback, 0, sizeof wc.feedback);
    }
    apply_rolling_resistance(t, w, physics_terrain_tile_at(t, wc.point[0], wc.point[2]), tyre_squash(w));
    return 1;
}
