// Smooth vertex normals and the baked shading they light.
//
// A vertex's normal is the normalised sum of the unit normals of the eight
// triangles it makes with its neighbour ring; neighbours off the grid keep
// their true horizontal position and take the edge heights. The shading
// byte of a channel is half the light (sun times the unshadowed facing, plus
// ambient) on a 0..255 scale, so 128 is about full brightness.
#include "terrain/shading.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"
#include "terrain/track_lighting.h"

#include <cmath>
#include <cstdlib>

// (column, row) offsets of the neighbour ring, in order.
static const int32_t k_ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

static inline float height_clamped(const Terrain *t, int32_t x, int32_t z)
{
    const int32_t last = t->n - 1;
    x = x < 0 ? 0 : (x > last ? last : x);
    z = z < 0 ? 0 : (z > last ? last : z);
    return t->heights[size_t(z) * size_t(t->n) + size_t(x)];
}

static inline void normalise(float v[3])
{
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

static inline uint8_t shade_byte(float light, float sun, float ambient)
{
    // Clamped as a float first: a lighting file's huge or NaN colour must
    // not reach the integer conversion.
    return uint8_t(terrain_clampf(255.0f * 0.5f * (light * sun + ambient), 0.0f, 255.0f));
}

static inline uint8_t normal_byte(float c) { return uint8_t(128 + int32_t(terrain_clampf(127.0f * c, -127.0f, 127.0f))); }

void terrain_vertex_normal(const Terrain *t, int32_t x, int32_t z, float normal[3])
{
    const float s = t->spacing;
    const float qh = height_clamped(t, x, z);
    float d[8][3];  // ring neighbours relative to the vertex
    for (int k = 0; k < 8; k++) {
        d[k][0] = float(k_ring[k][0]) * s;
        d[k][1] = height_clamped(t, x + k_ring[k][0], z + k_ring[k][1]) - qh;
        d[k][2] = float(k_ring[k][1]) * s;
    }
    float sum[3] = {0, 0, 0};
    for (int k = 0; k < 8; k++) {
        const float *a = d[(k + 1) & 7], *b = d[k];
        float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        normalise(c);
        sum[0] += c[0];
        sum[1] += c[1];
        sum[2] += c[2];
    }
    normalise(sum);
    normal[0] = sum[0];
    normal[1] = sum[1];
    normal[2] = sum[2];
}

void terrain_store_normal_bytes(Terrain *t, size_t vertex, const float normal[3])
{
    uint8_t *out = t->normal_bytes + vertex * 3;
    out[0] = normal_byte(normal[0]);
    out[1] = uint8_t(255 - t->shadow[vertex]);
    out[2] = normal_byte(normal[2]);
}

static void shade_vertex(Terrain *t, int32_t x, int32_t z)
{
    const size_t v = size_t(z) * size_t(t->n) + size_t(x);
    float normal[3];
    terrain_vertex_normal(t, x, z, normal);
    const float facing = terrain_clampf(
        normal[0] * g_sun_vector[0] + normal[1] * g_sun_vector[1] + normal[2] * g_sun_vector[2], 0.0f, 1.0f);
    const float light = facing * (1.0f - float(t->shadow[v]) / 255.0f);
    for (int c = 0; c < 3; c++)
        t->shading[v * 3 + c] = shade_byte(light, g_sun_color[c], g_ambient[c]);
    if (t->normal_layer && t->normal_bytes)
        terrain_store_normal_bytes(t, v, normal);
}

static int32_t clamp_vertex(const Terrain *t, int32_t v) { return v < 0 ? 0 : (v > t->n - 1 ? t->n - 1 : v); }

void terrain_update_shading(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    if (!t->heights)
        return;
    x0 = clamp_vertex(t, x0), z0 = clamp_vertex(t, z0), x1 = clamp_vertex(t, x1), z1 = clamp_vertex(t, z1);
    for (int32_t z = z0; z <= z1; z++)
        for (int32_t x = x0; x <= x1; x++)
            shade_vertex(t, x, z);
    ground_invalidate_rect(t, x0, z0, x1, z1);
}

// Only the flagged vertices are relit, not the rectangles' bounding box:
// a vertex no deformation reached keeps its shading exactly (the loaded
// shading need not be what a pass would give it).
void terrain_shading_defer(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    if (!t->heights)
        return;
    x0 = clamp_vertex(t, x0), z0 = clamp_vertex(t, z0), x1 = clamp_vertex(t, x1), z1 = clamp_vertex(t, z1);
    if (!t->shading_pending_bits)
        t->shading_pending_bits = static_cast<uint8_t *>(calloc((terrain_vertex_count(t) + 7) / 8, 1));
    if (!t->shading_pending_bits) {
        terrain_update_shading(t, x0, z0, x1, z1);
        return;
    }
    if (t->shading_pending_count == TERRAIN_SHADING_PENDING)
        terrain_shading_flush(t);
    int32_t *rect = t->shading_pending[t->shading_pending_count++];
    rect[0] = x0, rect[1] = z0, rect[2] = x1, rect[3] = z1;
    for (int32_t z = z0; z <= z1; z++)
        for (int32_t x = x0; x <= x1; x++) {
            const size_t v = size_t(z) * size_t(t->n) + size_t(x);
            t->shading_pending_bits[v >> 3] = uint8_t(t->shading_pending_bits[v >> 3] | (1 << (v & 7)));
        }
}

void terrain_shading_flush(Terrain *t)
{
    const int32_t count = t->shading_pending_count;
    t->shading_pending_count = 0;
    if (!t->shading_pending_bits || !t->heights)
        return;
    for (int32_t k = 0; k < count; k++) {
        const int32_t *rect = t->shading_pending[k];
        for (int32_t z = rect[1]; z <= rect[3]; z++)
            for (int32_t x = rect[0]; x <= rect[2]; x++) {
                const size_t v = size_t(z) * size_t(t->n) + size_t(x);
                uint8_t &bits = t->shading_pending_bits[v >> 3];
                const uint8_t bit = uint8_t(1 << (v & 7));
                if (!(bits & bit))
                    continue;
                bits = uint8_t(bits & ~bit);
                shade_vertex(t, x, z);
            }
        ground_invalidate_rect(t, rect[0], rect[1], rect[2], rect[3]);
    }
}
