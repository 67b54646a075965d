// Collision shapes: ".shp" files read through the stream scanner, kept in a
// cache by name and handed out as private copies.
//
// A file is refused before anything is allocated when its point count is
// negative or above SHAPE_MAX_POINTS (any track's statue file is read this
// way, so a count must never size an allocation unchecked), and refused
// after reading when a value or the bounding radius is not finite: such a
// point would put NaN into contact joints. Failures are not cached, and the
// stream is closed on every path.
#include "riders/riders_local.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

static GrowArray g_shape_cache;   // of Shape *, in load order
static int g_shape_cache_ready;

static int point_is_finite(const ShapePoint *p)
{
    const float v[7] = {p->x, p->y, p->z, p->radius, p->friction, p->spring, p->damper};
    for (float f : v)
        if (!std::isfinite(f))
            return 0;
    return 1;
}

static Shape *shape_alloc(int32_t count, const char *name)
{
    size_t name_size = strlen(name) + 1;
    size_t bytes = sizeof(Shape) + (size_t)count * sizeof(ShapePoint) + name_size;
    Shape *s = (Shape *)mem_alloc_or_die(bytes);
    s->count = count;
    s->points = (ShapePoint *)(s + 1);
    s->source = nullptr;
    s->radius = 0;
    s->placed = 0;
    char *name_copy = (char *)(s->points + count);
    memcpy(name_copy, name, name_size);
    s->name = name_copy;
    return s;
}

static int read_point(Stream *s, ShapePoint *p)
{
    if (stream_scanf(s, "%f", &p->x) != 1 || stream_scanf(s, "%f", &p->y) != 1 || stream_scanf(s, "%f", &p->z) != 1)
        return 0;
    return stream_scanf(s, "%f %f %f %f", &p->radius, &p->friction, &p->spring, &p->damper) == 4;
}

Shape *shape_read(Stream *stream, const char *name)
{
    int32_t count;
    if (stream_scanf(stream, "%d", &count) != 1)
        return nullptr;
    if (count < 0 || count > SHAPE_MAX_POINTS) {
        msg_printf("Bad point count %d in '%.900s'\n", count, name);
        return nullptr;
    }
    Shape *shape = shape_alloc(count, name);
    double radius = 0;
    for (int32_t i = 0; i < count; i++) {
        ShapePoint *p = &shape->points[i];
        if (!read_point(stream, p)) {
            if (stream_error(stream))
                msg_printf("Error reading '%.512s'\n", name);
            free(shape);
            return nullptr;
        }
        double reach = std::sqrt((double)p->x * p->x + (double)p->y * p->y + (double)p->z * p->z) + p->radius;
        if (!point_is_finite(p) || !(reach <= FLT_MAX)) {
            msg_printf("Bad point %d in '%.900s'\n", i, name);
            free(shape);
            return nullptr;
        }
        if (reach > radius)
            radius = reach;
    }
    shape->radius = (float)radius;
    return shape;
}

Shape *shape_load(const char *name)
{
    if (!g_shape_cache_ready) {
        grow_array_init(&g_shape_cache, sizeof(Shape *));
        g_shape_cache_ready = 1;
    }
    for (int32_t i = 0; i < g_shape_cache.count; i++) {
        Shape *cached = *(Shape **)grow_array_at(&g_shape_cache, i);
        if (strcmp(cached->name, name) == 0)
            return cached;
    }
    Stream *stream = stream_open(name, "rb");
    if (!stream)
        return nullptr;
    Shape *shape = shape_read(stream, name);
    stream_close(stream);
    if (shape)
        grow_array_append(&g_shape_cache, &shape);
    return shape;
}

Shape *shape_create(const char *name)
{
    if (!name)
        return nullptr;
    Shape *s = shape_load(name);
    if (!s)
        return nullptr;
    Shape *copy = shape_alloc(s->count, s->name);
    memcpy(copy->points, s->points, (size_t)s->count * sizeof(ShapePoint));
    copy->radius = s->radius;
    copy->source = s;
    return copy;
}

void shape_free(Shape *copy) { free(copy); }
const char *shape_name(const Shape *s) { return s->name; }
float shape_radius(const Shape *s) { return s->radius; }

void shape_cache_clear()
{
    if (!g_shape_cache_ready)
        return;
    for (int32_t i = 0; i < g_shape_cache.count; i++)
        free(*(Shape **)grow_array_at(&g_shape_cache, i));
    grow_array_free(&g_shape_cache);
    g_shape_cache_ready = 0;
}

const char *const g_stock_shape_names[STOCK_SHAPE_COUNT] = {
    "@generic_frame.shp", "@generic_fork_upper.shp", "@generic_fork_lower.shp", "@generic_swingarm.shp",
    "@front_wheel.shp",   "@rear_wheel.shp",         "@generic_rider.shp",
};
