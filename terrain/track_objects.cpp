// Sprites and statues standing on the ground: adding them (a sprite's
// colour tag, a statue's model, textures and shape), re-seating a moved
// statue and its orientation on the slope under it.
#include "gfx/model.h"
#include "gfx/texture.h"
#include "state/graphics.h"
#include "state/hooks.h"
#include "terrain/flaggers.h"
#include "terrain/object_grid.h"
#include "terrain/track_cameras.h"
#include "terrain/track_lighting.h"
#include "terrain/track_local.h"
#include "terrain/track_objects.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Puts sprites and statues into g_billboards and g_statues and works out how they stand on the
// ground. Each add function first sets up arrays whose element size is still 0, passes the names
// through track_ref, loads what they name, reads the ground height and returns the new entry's
// index. The terrain must be loaded before, or heights count as 0. Adding or moving a statue does
// not touch the object grid; that is left to the trackobj_grid functions.
static void ensure(GrowArray *a, size_t elem_size)
{
    if (!a->elem_size)
        grow_array_init(a, int32_t(elem_size));
}

void track_arrays_init()
{
    ensure(&g_billboards, sizeof(Billboard));
    ensure(&g_billboard_draw_list, sizeof(int32_t));
    ensure(&g_statues, sizeof(Statue));
    ensure(&g_flaggers, sizeof(Flagger));
    ensure(&g_flares, sizeof(Flare));
    ensure(&g_cameras, sizeof(TrackCamera));
    for (GrowArray &cell : g_object_grid)
        ensure(&cell, sizeof(int32_t));
    ensure(&g_object_query_a, sizeof(int32_t));
    ensure(&g_object_query_b, sizeof(int32_t));
}

// "#rrggbb#" at the start of a sprite's name: 1 with the colour.
static int colour_tag(const char *name, Billboard *b)
{
    if (!name || strlen(name) < 8 || name[0] != '#' || name[7] != '#')
        return 0;
    char digits[7];
    for (int i = 0; i < 6; i++) {
        // Testing each digit keeps out signs and spaces, which strtoul would accept. The cast
        // matters because isxdigit is undefined for negative char values.
        if (!isxdigit(static_cast<unsigned char>(name[1 + i])))
            return 0;
        digits[i] = name[1 + i];
    }
    digits[6] = 0;
    // "#ff8000#" gives 0xff8000, and the shifts with the cut to 8 bits leave 255, 128 and 0.
    const unsigned long v = strtoul(digits, nullptr, 16);
    b->r = uint8_t(v >> 16), b->g = uint8_t(v >> 8), b->b = uint8_t(v);
    return 1;
}

int32_t trackobj_billboard_add(float x, float y_offset, float z, float size, float size2, const char *name)
{
    track_arrays_init();
    Billboard b = {};
    b.r = b.g = b.b = b.a = 255;
    // The tag is 8 characters long and is skipped before the name is looked up; without one the
    // sprite stays white. Alpha is 255 either way.
    if (colour_tag(name, &b))
        name += 8;
    const char *ref = track_ref(name);
    b.texture = ref ? tex_load(ref) : 0;
    b.x = x, b.z = z, b.size = size, b.y_offset = y_offset, b.size2 = size2;
    b.y = track_ground_at(x, z) + y_offset;
    const int32_t zero = 0;
    grow_array_append(&g_billboard_draw_list, &zero);
    grow_array_append(&g_billboard_draw_list, &zero);
    grow_array_append(&g_billboards, &b);
    return g_billboards.count - 1;
}

uint32_t trackobj_load_texture_variant(const char *name, const char *tail, const char *replacement)
{
    char *variant = str_replace_suffix(name, tail, replacement);
    if (!variant)
        return 0;
    const uint32_t texture = tex_load(variant);
    free(variant);
    return texture;
}

// The first of name's tail replaced by stem + each ending that loads.
static uint32_t first_variant(const char *name, const char *tail, const char *stem, const char *const endings[3])
{
    for (int i = 0; i < 3; i++) {
        const std::string replacement = std::string(stem) + endings[i];
        if (uint32_t t = trackobj_load_texture_variant(name, tail, replacement.c_str()))
            return t;
    }
    return 0;
}

static int ends_with(const char *s, const char *tail)
{
    const size_t a = strlen(s), b = strlen(tail);
    return a >= b && strcmp(s + a - b, tail) == 0;
}

// The normal (stem "_norm") or specular ("_spec") map beside a statue's
// texture, else beside its model.
static uint32_t statue_map(const char *texture_name, const char *model_name, const char *stem)
{
    static const char *const plain[3] = {".seq", ".png", ".ppm"};
    static const char *const repeat[3] = {"-repeat.seq", "-repeat.png", "-repeat.ppm"};
    const int repeating =
        ends_with(texture_name, "-repeat.png") || ends_with(texture_name, "-repeat.ppm") ||
        ends_with(texture_name, "-repeat.seq");
    // The cut points into texture_name, so it serves as the tail to replace. With the stem
    // "_norm", "wall.png" is cut at the dot and tries "wall_norm.seq" first; "wall-repeat.png" is
    // cut at the dash and tries "wall_norm-repeat.seq".
    const char *cut = strrchr(texture_name, repeating ? '-' : '.');
    if (!cut)
        return 0;
    if (uint32_t t = first_variant(texture_name, cut, stem, repeating ? repeat : plain))
        return t;
    const char *model_cut = model_name ? strrchr(model_name, '.') : nullptr;
    return model_cut ? first_variant(model_name, model_cut, stem, plain) : 0;
}

// A model or shape that does not load gives a warning and the statue is still added, so indices
// keep the order of the file. An angle of 5 gives a facing distance of 2^5 = 32; below 3.25 it is
// 0. The shape is held until track_release_objects frees it.
int32_t trackobj_statue_add(float x, float y_offset, float z, float angle, const char *model_name,
                            const char *texture_name, const char *shape_name)
{
    track_arrays_init();
    Statue s = {};
    // Angles past 64 give the same camera-facing statue; 2^angle stays finite.
    s.facing_distance = angle >= 3.25f ? exp2f(angle < 64 ? angle : 64) : 0;
    model_name = track_ref(model_name);
    texture_name = track_ref(texture_name);
    shape_name = track_ref(shape_name);
    if (model_name) {
        s.model = model_get(model_name);
        if (!s.model)
            msg_printf("Warning: Can't load %.900s", model_name);
    }
    if (s.model && texture_name) {
        s.texture = tex_load(texture_name);
        if (g_use_shaders) {
            s.normal_texture = statue_map(texture_name, model_name, "_norm");
            s.specular_texture = statue_map(texture_name, model_name, "_spec");
        }
    }
    if (shape_name) {
        s.shape = game_hook_shape_create(shape_name);
        if (!s.shape)
            msg_printf("Warning: missing shape file %.900s", shape_name);
    }
    s.x = x, s.z = z, s.y_offset = y_offset, s.angle = angle;
    trackobj_statue_reseat(&s);
    grow_array_append(&g_statues, &s);
    return g_statues.count - 1;
}

// Call it after changing x, z, y_offset or angle, as y and the orientation are derived from them.
void trackobj_statue_reseat(Statue *statue)
{
    statue->y = track_ground_at(statue->x, statue->z) + statue->y_offset;
    trackobj_orient(statue->orientation, statue->x, statue->z, statue->angle);
}

// v scaled to unit length; 0 (v untouched) when it has none.
static int normalise(float v[3])
{
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated test also catches a length that is not a number; an overflowed one fails
    // isfinite.
    if (!(len > 0) || !std::isfinite(len))
        return 0;
    for (int i = 0; i < 3; i++)
        v[i] /= len;
    return 1;
}

static void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Stores three perpendicular unit vectors as the columns of the matrix. The angle picks the case:
// from 3.25 up the identity, at -2 pi or below upright but turned, between them tilted with the
// slope. Angle 0 on level ground gives the identity too.
void trackobj_orient(float orientation[9], float x, float z, float angle)
{
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (angle >= 3.25f) {
        memcpy(orientation, identity, sizeof identity);
        return;
    }
    const float r0[3] = {cosf(angle), 0, -sinf(angle)};
    float u[3] = {0, 1, 0};
    if (!(angle <= float(-2 * M_PI))) {
        const float h0 = track_ground_at(x, z);
        const float h1 = track_ground_at(x + 1, z);
        const float h2 = track_ground_at(x, z + 1);
        // The steps are measured after rounding, since x + 1 in float can lie at a distance other
        // than 1 from x; the slope then matches the points sampled.
        const float dx = (x + 1) - x, dz = (z + 1) - z;
        // Where the ground rises by 1 over a step of 1 in x and is level in z, u is (-1, 1, 0),
        // scaled below to (-0.707, 0.707, 0).
        u[0] = -(h1 - h0) * dz, u[1] = dx * dz, u[2] = -(h2 - h0) * dx;
        // Far out, where x + 1 == x, the samples give no plane: stand upright.
        if (!normalise(u))
            u[0] = 0, u[1] = 1, u[2] = 0;
    }
    float f[3], r[3];
    cross(r0, u, f);
    if (!normalise(f)) {  // an angle that is not a number
        memcpy(orientation, identity, sizeof identity);
        return;
    }
    // r0 is level and so not always square to u on a slope; this second product lays it in the
    // slope. In the example above, angle 0 gives r = (0.707, 0.707, 0), pointing uphill.
    cross(u, f, r);
    normalise(u);
    for (int i = 0; i < 3; i++) {
        orientation[i * 3 + 0] = r[i];
        orientation[i * 3 + 1] = u[i];
        orientation[i * 3 + 2] = f[i];
    }
}
