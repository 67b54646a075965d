// Read-only accessors of the rider record, custom part file names, and the
// small physics helpers the rider code shares.
#include "riders/riders_local.h"

#include "gfx/texture.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstring>

int rider_has_mishap(const Rider *r) { return r->mishap && !r->finished ? 1 : 0; }
float rider_get_clutch(const Rider *r) { return r->clutch; }
dxBody *rider_get_rider_body(const Rider *r) { return r->bodies[RIDER_BODY_RIDER]; }
dxBody *rider_get_frame_body(const Rider *r) { return r->bodies[RIDER_BODY_FRAME]; }
int32_t rider_get_gear(const Rider *r) { return r->gear; }
float rider_get_throttle(const Rider *r) { return r->throttle; }
const char *rider_get_model_name(const Rider *r) { return r->model.name; }
const char *rider_get_bike_class(const Rider *r) { return r->model.bike_class; }
const char *rider_get_number(const Rider *r) { return r->number; }

void rider_get_frame_motion(const Rider *r, float pos[3], float vel[3])
{
    const dReal *p = dBodyGetPosition(r->bodies[RIDER_BODY_FRAME]);
    const dReal *v = dBodyGetLinearVel(r->bodies[RIDER_BODY_FRAME]);
    for (int i = 0; i < 3; i++) {
        pos[i] = (float)p[i];
        vel[i] = (float)v[i];
    }
}

// The texture manager names its textures; a rider without one (texture 0)
// has no name to give.
static const char *texture_name(uint32_t texture)
{
    return tex_name(texture);
}

const char *rider_get_body_texture_name(const Rider *r) { return texture_name(r->body_texture); }
const char *rider_get_head_texture_name(const Rider *r) { return texture_name(r->head_texture); }
const char *rider_get_bike_texture_name(const Rider *r) { return texture_name(r->bike_texture); }
const char *rider_get_wheel_texture_name(const Rider *r) { return texture_name(r->wheel_texture); }

char *bike_custom_file_name(const char *d, const char *q, const char *extension)
{
    const char *dot = strrchr(d, '.');
    if (!dot || strchr(dot, '/'))
        return nullptr;
    const char *slash = strrchr(q, '/');
    const char *first = strchr(slash ? slash + 1 : q, '-');
    const char *second = first ? strchr(first + 1, '-') : nullptr;
    if (!second)
        return nullptr;
    size_t stem = (size_t)(dot - d), middle = (size_t)(second - first), tail = strlen(extension);
    char *out = (char *)mem_alloc_or_die(stem + middle + tail + 1);
    memcpy(out, d, stem);
    memcpy(out + stem, first, middle);
    memcpy(out + stem + middle, extension, tail + 1);
    return out;
}

// With no track loaded (a state applied before the first load, a dab in an
// empty world) the ground is at 0.
float physics_terrain_height_at(const Terrain *t, float x, float z)
{
    if (!t || !t->heights)
        return 0;
    return terrain_height_at(t, x, z);
}

void physics_terrain_normal_at(const Terrain *t, float x, float z, float normal[3])
{
    if (!t || !t->heights) {
        normal[0] = 0, normal[1] = 1, normal[2] = 0;
        return;
    }
    terrain_normal_at(t, x, z, normal);
}

int32_t physics_terrain_tile_at(const Terrain *t, float x, float z)
{
    if (!t || !t->tile_map || !(t->tile_size > 0))
        return 0;
    return terrain_tile_at(t, x, z);
}

float physics_body_roll_angle(dxBody *body)
{
    const dReal *p = dBodyGetPosition(body);
    dVector3 up, ahead;
    dBodyGetRelPointPos(body, 0, 1, 0, up);
    dBodyGetRelPointPos(body, 0, 0, -1, ahead);
    float fx = float(ahead[0] - p[0]), fz = float(ahead[2] - p[2]);
    float len2 = fx * fx + fz * fz;
    // Pointing straight up or down (a looped wheelie, a tumbling crash) the
    // heading is undefined; call that no roll rather than divide by zero.
    if (!(len2 >= 1e-6f))
        return 0;
    float len = std::sqrt(len2), a = fx / len, b = fz / len;
    float s = float(up[2] - p[2]) * a - float(up[0] - p[0]) * b;
    s = s < -1 ? -1 : (s > 1 ? 1 : s);
    return std::acos(s) - float(M_PI / 2);
}

void physics_push_velocity(dxBody *body, float limit, const float target[3])
{
    const dReal *v = dBodyGetLinearVel(body);
    float d[3] = {float(v[0]) - target[0], float(v[1]) - target[1], float(v[2]) - target[2]};
    float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(len2 > 0.0625f))
        return;
    float len = std::sqrt(len2);
    float strength = (len - 0.25f) * 0.8f;
    float f = -limit * (strength < 1 ? strength : 1) / len;
    physics_body_add_force(body, f * d[0], 0, f * d[2]);
}
