// Pieces shared by the procedural tracks: the fixed-seed hash and noise, the
// baked light (shadows and shading) and the writers of the ground files.
// Everything is computed from fixed numbers, so the files come out the same
// every time.
#include "terrain/track_gen.h"

#include "terrain/terrain_local.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"
#include "terrain/track_lighting.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Builds the ground in stages on one shared Terrain record. Hashed lattice noise and the hill sum
// supply heights; quantising rounds them to what the file can hold and sets the height range;
// lighting then marches over those heights to fill shadow and shading; the writers save the
// result. Quantising has to come before lighting, because the shadow march stops at max_height.
// The hash itself multiplies and shifts in unsigned arithmetic, so overflow wraps and negative
// coordinates are valid.
uint32_t terrain_gen_hash(int32_t x, int32_t z, uint32_t seed)
{
    uint32_t h = seed ^ (uint32_t(x) * 0x9e3779b1u) ^ (uint32_t(z) * 0x85ebca77u);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Clamps x to the range, then eases with zero slope at both ends: a quarter of the way gives
// 0.15625. The edges must differ, since their difference is the divisor.
float terrain_gen_smoothstep(float e0, float e1, float x)
{
    const float u = terrain_clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

float terrain_gen_noise(float x, float z, float cell, uint32_t seed)
{
    const float fx = x / cell, fz = z / cell;
    // floorf rather than a plain cast, so that -0.5 falls in cell -1 and the pattern does not
    // mirror around zero.
    const int32_t ix = int32_t(floorf(fx)), iz = int32_t(floorf(fz));
    const float u = terrain_gen_smoothstep(0, 1, fx - float(ix)), v = terrain_gen_smoothstep(0, 1, fz - float(iz));
    // Dropping 8 bits leaves 24, which a float holds exactly, so a corner value stays below 1.
    auto at = [&](int32_t a, int32_t b) { return float(terrain_gen_hash(a, b, seed) >> 8) / 16777216.0f; };
    const float top = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * u;
    const float bottom = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * u;
    return top + (bottom - top) * v;
}

float terrain_gen_hills(const TerrainGenHills *g, float x, float z)
{
    // Both noise terms run from 0 to 1, not around zero, so positive amplitudes only lift the
    // ground. The second uses seed + 1 to get an unrelated pattern.
    float h = g->base + g->wave * sinf(x / g->wave_x) * cosf(z / g->wave_z) +
              g->ridge * sinf((x + z) / g->ridge_period + g->ridge_phase) +
              g->noise * terrain_gen_noise(x, z, g->noise_cell, g->seed) +
              g->grain * terrain_gen_noise(x, z, g->grain_cell, g->seed + 1);
    for (int32_t i = 0; i < g->mound_count; i++) {
        const float *m = g->mounds[i];
        // Scaled by the mound's width, where the height has dropped to about 37%: a 14 ft mound of
        // width 24 adds about 5.2 ft at 24 ft from its centre.
        const float dx = (x - m[0]) / m[3], dz = (z - m[1]) / m[3];
        h += m[2] * expf(-(dx * dx + dz * dz));
    }
    return h;
}

// A vertex is shadowed when the ground rises above the ray from it towards
// the sun; the edges are then softened and a shadow keeps a quarter of the light.
static void cast_shadows(Terrain *t, const float sun[3])
{
    const int32_t n = t->n;
    // Horizontal length of the sun vector. With the sun straight overhead it is 0, and the loop
    // below is skipped, which avoids dividing by it and leaves no shadows.
    const float flat = hypotf(sun[0], sun[2]);
    uint8_t *hard = static_cast<uint8_t *>(terrain_alloc_zero(terrain_vertex_count(t), 1));
    for (int32_t z = 0; z < n && flat > 0; z++)
        for (int32_t x = 0; x < n; x++) {
            float px = float(x) * t->spacing, pz = float(z) * t->spacing;
            float ray = t->heights[size_t(z) * n + x];
            const float step = t->spacing * 0.5f;
            // Once the ray reaches max_height no ground can block it. The 400 half-spacing steps
            // also limit a shadow's reach to 200 spacings.
            for (int k = 0; k < 400 && ray < t->max_height; k++) {
                px += sun[0] / flat * step;
                pz += sun[2] / flat * step;
                ray += sun[1] / flat * step;
                if (px < 0 || pz < 0 || px > t->side || pz > t->side)
                    break;
                // The 0.05 slack keeps rounding from making a slope shadow itself.
                if (terrain_height_at(t, px, pz) > ray + 0.05f) {
                    hard[size_t(z) * n + x] = 255;
                    break;
                }
            }
        }
    for (int32_t z = 0; z < n; z++)
        for (int32_t x = 0; x < n; x++) {
            int sum = 0, count = 0;
            for (int dz = -1; dz <= 1; dz++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int32_t a = x + dx, b = z + dz;
                    if (a >= 0 && b >= 0 && a < n && b < n)
                        sum += hard[size_t(b) * n + a], count++;
                }
            // Divides by the neighbours actually inside the grid, so borders are not lightened.
            // Nine shadowed cells give 2295 * 3 / 36 = 191, three of nine give 63.
            t->shadow[size_t(z) * n + x] = uint8_t(sum * 3 / (count * 4));
        }
    free(hard);
}

// Swaps the given light into the globals for the duration of the work, since the shading call is
// handed none, then restores the caller's values. The sun is normalised here, so it may have any
// length but zero.
void terrain_gen_light(Terrain *t, const float sun[3], const float sun_color[3], const float ambient[3])
{
    float saved_sun[3], saved_colour[3], saved_ambient[3];
    memcpy(saved_sun, g_sun_vector, sizeof saved_sun);
    memcpy(saved_colour, g_sun_color, sizeof saved_colour);
    memcpy(saved_ambient, g_ambient, sizeof saved_ambient);
    const float len = sqrtf(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (int c = 0; c < 3; c++) {
        g_sun_vector[c] = sun[c] / len;
        g_sun_color[c] = sun_color[c];
        g_ambient[c] = ambient[c];
    }
    cast_shadows(t, g_sun_vector);
    terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    memcpy(g_sun_vector, saved_sun, sizeof saved_sun);
    memcpy(g_sun_color, saved_colour, sizeof saved_colour);
    memcpy(g_ambient, saved_ambient, sizeof saved_ambient);
}

// Returns the samples, which the caller must free. max_height must be above 0, and heights outside
// 0 to max_height are clamped.
uint16_t *terrain_gen_quantise(Terrain *t, float max_height)
{
    const size_t nn = terrain_vertex_count(t);
    uint16_t *samples = static_cast<uint16_t *>(terrain_alloc_zero(nn, sizeof(uint16_t)));
    for (size_t v = 0; v < nn; v++) {
        const float h = terrain_clampf(t->heights[v], 0.0f, max_height);
        samples[v] = uint16_t(terrain_float_to_index(h / max_height * 65535 + 0.5f, 0, 65535));
        // Keeps the decoded sample instead of the exact height, so light is baked on the ground as
        // stored. At 48 ft one sample step is about 0.0007 ft.
        t->heights[v] = 0.0f + float(samples[v]) * max_height / 65535.0f;
    }
    t->min_height = 0;
    t->max_height = max_height;
    return samples;
}

// ---------------------------------------------------------------- files

static Stream *open_out(const char *folder, const char *name)
{
    char *full = terrain_file_name(folder, name);
    Stream *s = stream_open(full, "wb");
    if (!s)
        msg_printf("Can't open '%.900s': %s\n", full, strerror(errno));
    free(full);
    return s;
}

// The writers ignore the results of single writes and report success from this close alone.
static int close_out(Stream *s, const char *name)
{
    if (!stream_close(s)) {
        msg_printf("Error writing '%.512s': %s\n", name, strerror(errno));
        return 0;
    }
    return 1;
}

int terrain_gen_write_text(const char *folder, const char *name, const char *text)
{
    Stream *s = open_out(folder, name);
    if (!s)
        return 0;
    stream_puts(s, text);
    return close_out(s, name);
}

// The caller must make n match the header: width * height bytes for P5, three times that for P6.
int terrain_gen_write_pnm(const char *folder, const char *name, const char *magic, int32_t width, int32_t height,
                          const uint8_t *bytes, size_t n)
{
    Stream *s = open_out(folder, name);
    if (!s)
        return 0;
    stream_printf(s, "%s\n%d %d\n255\n", magic, width, height);
    stream_write(s, bytes, n);
    return close_out(s, name);
}

// Stops at the first failure and leaves files already written in place.
int terrain_gen_write_ground(const char *folder, const Terrain *t, const uint16_t *samples)
{
    Stream *s = open_out(folder, "terrain.hf");
    if (!s)
        return 0;
    stream_printf(s, "%d %f %f %f\n:", t->level, double(t->spacing), double(t->min_height), double(t->max_height));
    const size_t nn = terrain_vertex_count(t);
    uint8_t *bytes = static_cast<uint8_t *>(mem_alloc_or_die(nn * 2));
    for (size_t i = 0; i < nn; i++) {
        // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
        bytes[2 * i] = uint8_t(samples[i] & 0xff);
        bytes[2 * i + 1] = uint8_t(samples[i] >> 8);
    }
    stream_write(s, bytes, nn * 2);
    free(bytes);
    if (!close_out(s, "terrain.hf"))
        return 0;
    if (!terrain_gen_write_pnm(folder, "shadingx2.ppm", "P6", t->n, t->n, t->shading, nn * 3))
        return 0;
    uint8_t *lit = static_cast<uint8_t *>(mem_alloc_or_die(nn));
    // The file counts light and memory counts shadow, so a full shadow of 191 is written as 64.
    for (size_t i = 0; i < nn; i++)
        lit[i] = uint8_t(255 - t->shadow[i]);
    const int ok = terrain_gen_write_pnm(folder, "shadows.pgm", "P5", t->n, t->n, lit, nn);
    free(lit);
    if (!ok || !(s = open_out(folder, "tilemap")))
        return 0;
    stream_write(s, t->tile_map, size_t(terrain_map_side(t)) * size_t(terrain_map_side(t)));
    return close_out(s, "tilemap");
}
