// The "decals" file: textured patches laid into the ground texture.
#include "terrain/terrain.h"

#include "gfx/texture.h"
#include "loam/loam.h"
#include "terrain/decals.h"
#include "terrain/terrain_local.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The texture of name with its tail from the last '.' replaced by the
// first suffix that loads; 0 when none does.
static uint32_t load_variant(const char *name, const char *png_suffix, const char *ppm_suffix)
{
    const char *dot = strrchr(name, '.');
    if (!dot)
        return 0;
    uint32_t texture = 0;
    const char *const suffixes[2] = {png_suffix, ppm_suffix};
    for (const char *suffix : suffixes) {
        char *variant = terrain_replace_suffix(name, dot, suffix);
        if (variant && !texture)
            texture = tex_load(variant);
        free(variant);
    }
    return texture;
}

static int load_decal_textures(Terrain *t, Decal *d, const char *name)
{
    // The texture manager judges the name (only data names inside the data folders).
    if (t->texture_mode == TERRAIN_TEXTURE_CPU) {
        if (!tex_load_image(name, &d->cpu_pixels, &d->cpu_width, &d->cpu_height))
            d->cpu_pixels = nullptr, d->cpu_width = d->cpu_height = 0;
    } else {
        d->colour_texture = tex_load(name);
    }
    if (t->normal_layer) {
        d->normal_texture = load_variant(name, "_tnorm.png", "_tnorm.ppm");
        d->specular_texture = load_variant(name, "_tspec.png", "_tspec.ppm");
    }
    return d->colour_texture || d->cpu_pixels;
}

void terrain_load_decals(Terrain *t, Stream *s)
{
    grow_array_init(&t->decals, sizeof(Decal));
    grow_array_init(&t->decal_query_a, sizeof(int32_t));
    grow_array_init(&t->decal_query_b, sizeof(int32_t));
    for (GrowArray &cell : t->decal_grid)
        grow_array_init(&cell, sizeof(int32_t));
    char name[1024];
    for (;;) {
        Decal d = {};
        if (stream_scanf(s, "[ %f %f ] %f %f %f %1023s ", &d.x, &d.z, &d.angle, &d.size, &d.size2, name) != 6)
            break;
        // No extent, or a number that is not one, has no rectangle to draw
        // (and would divide by zero in the composition): dropped.
        if (!(d.size > 0) || !(d.size2 > 0) || !std::isfinite(d.x + d.z + d.angle + d.size * d.size2)) {
            loam_log("Bad decal [%f %f] %f %f %f dropped\n", double(d.x), double(d.z), double(d.angle), double(d.size),
                     double(d.size2));
            continue;
        }
        if (!load_decal_textures(t, &d, name))
            continue;  // a decal whose picture does not load is dropped
        d.sin_angle = sinf(d.angle);
        d.cos_angle = cosf(d.angle);
        grow_array_append(&t->decals, &d);
    }
    for (GrowArray &cell : t->decal_grid)
        cell.count = 0;
    for (int32_t i = 0; i < t->decals.count; i++)
        ground_decal_index_add(t, i);
}
