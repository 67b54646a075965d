// The procedural starter track: a level-7 height field (257 x 257 vertices,
// 4 ft apart, 1024 ft a side) of rolling hills with a closed loop of track
// cut into it, three jumps, a tabletop and bermed turns at the two tight
// ends, with its tile map, tile information, tile pictures, shading and
// shadows. Our own data, made by our own code.
//
// The loop is a superellipse around the middle of the terrain, sampled at
// LOOP_SAMPLES points. Each vertex finds its nearest point on the loop
// (distance d, arc length s, inside or outside); within the track's half
// width the ground is the track bed at s, over the shoulder it blends back
// into the hills. Features are profiles along s; berms raise the outside of
// the bed where the loop bends hardest. Everything is computed from fixed
// numbers and a fixed-seed hash, so the files come out the same every time.
#include "terrain/terrain.h"

#include "terrain/terrain_local.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t GEN_LEVEL = 7;
constexpr float GEN_SPACING = 4.0f;
constexpr float GEN_MAX_HEIGHT = 48.0f;
constexpr int LOOP_SAMPLES = 1024;
constexpr float TRACK_HALF_WIDTH = 15.0f;  // flat bed either side of the centre line, ft
constexpr float TRACK_SHOULDER = 10.0f;    // blend back into the hills, ft
constexpr float DIRT_HALF_WIDTH = 19.0f;   // tile map: dirt this close to the centre line
constexpr uint32_t GEN_SEED = 0x5eed7a11u;
constexpr float GEN_SUN[3] = {0.75f, 0.32f, 0.45f};  // low, from the south-east: long shadows
constexpr float GEN_SUN_COLOR[3] = {1.0f, 0.95f, 0.85f};
constexpr float GEN_AMBIENT[3] = {0.45f, 0.45f, 0.5f};

float smoothstep(float e0, float e1, float x)
{
    const float u = terrain_clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

uint32_t hash(int32_t x, int32_t z, uint32_t seed)
{
    uint32_t h = seed ^ (uint32_t(x) * 0x9e3779b1u) ^ (uint32_t(z) * 0x85ebca77u);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in 0..1 with cells of `cell` feet.
float value_noise(float x, float z, float cell, uint32_t seed)
{
    const float fx = x / cell, fz = z / cell;
    const int32_t ix = int32_t(floorf(fx)), iz = int32_t(floorf(fz));
    const float u = smoothstep(0, 1, fx - float(ix)), v = smoothstep(0, 1, fz - float(iz));
    auto at = [&](int32_t a, int32_t b) { return float(hash(a, b, seed) >> 8) / 16777216.0f; };
    const float top = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * u;
    const float bottom = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * u;
    return top + (bottom - top) * v;
}

// Mounds standing off the track: centre x, z, height and width in feet.
const float k_mounds[][4] = {
    {150, 150, 14, 24}, {880, 170, 16, 26}, {512, 512, 12, 40}, {130, 860, 15, 22}, {890, 880, 13, 28}, {620, 420, 9, 18},
};

float hills(float x, float z)
{
    float h = 10.0f + 4.0f * sinf(x / 97.0f) * cosf(z / 131.0f) + 3.0f * sinf((x + z) / 61.0f + 1.3f) +
              6.0f * value_noise(x, z, 96.0f, GEN_SEED) + 1.5f * value_noise(x, z, 24.0f, GEN_SEED + 1);
    for (const float *m : k_mounds) {
        const float dx = (x - m[0]) / m[3], dz = (z - m[1]) / m[3];
        h += m[2] * expf(-(dx * dx + dz * dz));
    }
    return h;
}

// A piecewise profile along the loop: height h[i] at arc length s[i], eased
// between the points, 0 outside them.
struct Feature {
    int count;
    float s[6], h[6];
};
const Feature k_features[] = {
    {6, {300, 325, 331, 352, 357, 392}, {0, 6, 0, 0, 5, 0}},  // double: take-off, gap, landing
    {4, {780, 800, 840, 870}, {0, 5, 5, 0}},                  // tabletop
    {4, {1320, 1338, 1400, 1440}, {0, 4, 4, 0}},              // step-up and its run-out
    {3, {1700, 1722, 1760}, {0, 4.5f, 0}},                     // kicker
};

float feature_height(float s)
{
    float total = 0;
    for (const Feature &f : k_features) {
        if (s <= f.s[0] || s >= f.s[f.count - 1])
            continue;
        for (int i = 0; i + 1 < f.count; i++)
            if (s >= f.s[i] && s < f.s[i + 1])
                total += f.h[i] + (f.h[i + 1] - f.h[i]) * smoothstep(f.s[i], f.s[i + 1], s);
    }
    return total;
}

struct Loop {
    float x[LOOP_SAMPLES], z[LOOP_SAMPLES];
    float arc[LOOP_SAMPLES + 1];  // arc length at each sample; arc[LOOP_SAMPLES] = whole loop
    float bed[LOOP_SAMPLES];      // track height at each sample (features included)
    float berm[LOOP_SAMPLES];     // height the outside edge is raised
};

void build_loop(Loop *loop)
{
    const float cx = 512, cz = 512, a = 380, b = 250, p = 3.2f;
    for (int i = 0; i < LOOP_SAMPLES; i++) {
        const float th = 2.0f * float(M_PI) * float(i) / LOOP_SAMPLES;
        const float c = cosf(th), s = sinf(th);
        loop->x[i] = cx + a * copysignf(powf(fabsf(c), 2.0f / p), c);
        loop->z[i] = cz + b * copysignf(powf(fabsf(s), 2.0f / p), s);
    }
    loop->arc[0] = 0;
    for (int i = 0; i < LOOP_SAMPLES; i++) {
        const int j = (i + 1) % LOOP_SAMPLES;
        loop->arc[i + 1] = loop->arc[i] + hypotf(loop->x[j] - loop->x[i], loop->z[j] - loop->z[i]);
    }
    // The bed follows the hills, averaged along the loop so it rolls gently.
    float raw[LOOP_SAMPLES];
    for (int i = 0; i < LOOP_SAMPLES; i++)
        raw[i] = hills(loop->x[i], loop->z[i]);
    for (int i = 0; i < LOOP_SAMPLES; i++) {
        float sum = 0;
        for (int k = -24; k <= 24; k++)
            sum += raw[(i + k + LOOP_SAMPLES) % LOOP_SAMPLES];
        loop->bed[i] = sum / 49.0f - 1.0f + feature_height(loop->arc[i]);
    }
    // Berms where the heading turns fastest (the two narrow ends).
    for (int i = 0; i < LOOP_SAMPLES; i++) {
        const int prev = (i + LOOP_SAMPLES - 4) % LOOP_SAMPLES, next = (i + 4) % LOOP_SAMPLES;
        const float h0 = atan2f(loop->z[i] - loop->z[prev], loop->x[i] - loop->x[prev]);
        const float h1 = atan2f(loop->z[next] - loop->z[i], loop->x[next] - loop->x[i]);
        const float turn = fabsf(remainderf(h1 - h0, 2.0f * float(M_PI)));
        loop->berm[i] = 5.0f * smoothstep(0.035f, 0.07f, turn);
    }
}

struct Nearest {
    float d;        // distance to the centre line, ft
    float s;        // arc length of the nearest point
    float bed;      // track height there
    float berm;
    int outside;    // 1 when the point lies outside the loop
};

Nearest nearest_on_loop(const Loop *loop, float x, float z)
{
    // Coarse pass over every 8th sample, then the segments around the best.
    int best = 0;
    float best_d2 = 1e30f;
    for (int i = 0; i < LOOP_SAMPLES; i += 8) {
        const float dx = x - loop->x[i], dz = z - loop->z[i];
        if (dx * dx + dz * dz < best_d2)
            best_d2 = dx * dx + dz * dz, best = i;
    }
    Nearest n = {1e30f, 0, 0, 0, 0};
    for (int k = -12; k <= 12; k++) {
        const int i = (best + k + LOOP_SAMPLES) % LOOP_SAMPLES, j = (i + 1) % LOOP_SAMPLES;
        const float sx = loop->x[j] - loop->x[i], sz = loop->z[j] - loop->z[i];
        const float len2 = sx * sx + sz * sz;
        const float u = terrain_clampf(((x - loop->x[i]) * sx + (z - loop->z[i]) * sz) / len2, 0.0f, 1.0f);
        const float px = loop->x[i] + u * sx, pz = loop->z[i] + u * sz;
        const float d = hypotf(x - px, z - pz);
        if (d < n.d) {
            n.d = d;
            n.s = loop->arc[i] + u * (loop->arc[i + 1] - loop->arc[i]);
            n.bed = loop->bed[i] + u * (loop->bed[j] - loop->bed[i]);
            n.berm = loop->berm[i] + u * (loop->berm[j] - loop->berm[i]);
            // Outside when farther from the loop's middle than the centre line.
            n.outside = hypotf(x - 512, z - 512) > hypotf(px - 512, pz - 512);
        }
    }
    return n;
}

float ground_height(const Loop *loop, float x, float z)
{
    const Nearest n = nearest_on_loop(loop, x, z);
    const float q = n.outside ? n.d : -n.d;  // lateral offset, + outward
    const float track = n.bed + n.berm * smoothstep(-TRACK_HALF_WIDTH, TRACK_HALF_WIDTH + TRACK_SHOULDER, q);
    const float w = 1.0f - smoothstep(TRACK_HALF_WIDTH, TRACK_HALF_WIDTH + TRACK_SHOULDER, n.d);
    const float h = hills(x, z) + (track - hills(x, z)) * w;
    return terrain_clampf(h, 0.0f, GEN_MAX_HEIGHT);
}

// Shadows cast along the sun: a vertex is shadowed when the ground rises
// above the ray from it towards the sun; the edges are then softened.
void cast_shadows(Terrain *t, const float sun[3])
{
    const int32_t n = t->n;
    const float flat = hypotf(sun[0], sun[2]);
    uint8_t *hard = static_cast<uint8_t *>(terrain_alloc_zero(terrain_vertex_count(t), 1));
    for (int32_t z = 0; z < n; z++)
        for (int32_t x = 0; x < n; x++) {
            float px = float(x) * t->spacing, pz = float(z) * t->spacing;
            float ray = t->heights[size_t(z) * n + x];
            const float step = t->spacing * 0.5f;
            for (int k = 0; k < 400 && ray < t->max_height; k++) {
                px += sun[0] / flat * step;
                pz += sun[2] / flat * step;
                ray += sun[1] / flat * step;
                if (px < 0 || pz < 0 || px > t->side || pz > t->side)
                    break;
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
            t->shadow[size_t(z) * n + x] = uint8_t(sum * 3 / (count * 4));  // shadow keeps a quarter of the light
        }
    free(hard);
}

// The lighting shading is computed with; the track's "lighting" file says the same.
void shade(Terrain *t)
{
    float saved_sun[3], saved_colour[3], saved_ambient[3];
    memcpy(saved_sun, g_sun_vector, sizeof saved_sun);
    memcpy(saved_colour, g_sun_color, sizeof saved_colour);
    memcpy(saved_ambient, g_ambient, sizeof saved_ambient);
    const float len = sqrtf(GEN_SUN[0] * GEN_SUN[0] + GEN_SUN[1] * GEN_SUN[1] + GEN_SUN[2] * GEN_SUN[2]);
    for (int c = 0; c < 3; c++) {
        g_sun_vector[c] = GEN_SUN[c] / len;
        g_sun_color[c] = GEN_SUN_COLOR[c];
        g_ambient[c] = GEN_AMBIENT[c];
    }
    cast_shadows(t, g_sun_vector);
    terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    memcpy(g_sun_vector, saved_sun, sizeof saved_sun);
    memcpy(g_sun_color, saved_colour, sizeof saved_colour);
    memcpy(g_ambient, saved_ambient, sizeof saved_ambient);
}

// Heights quantised as "terrain.hf" stores them; the record gets the
// heights the loader will read back, so the shading matches them.
uint16_t *make_heights(Terrain *t, const Loop *loop)
{
    const size_t nn = terrain_vertex_count(t);
    uint16_t *samples = static_cast<uint16_t *>(terrain_alloc_zero(nn, sizeof(uint16_t)));
    for (int32_t z = 0; z < t->n; z++)
        for (int32_t x = 0; x < t->n; x++) {
            const float h = ground_height(loop, float(x) * t->spacing, float(z) * t->spacing);
            const size_t v = size_t(z) * t->n + x;
            samples[v] = uint16_t(terrain_float_to_index(h / GEN_MAX_HEIGHT * 65535 + 0.5f, 0, 65535));
            t->heights[v] = 0.0f + float(samples[v]) * GEN_MAX_HEIGHT / 65535.0f;
        }
    t->min_height = 0;
    t->max_height = GEN_MAX_HEIGHT;
    return samples;
}

// Tiles: 0 dirt on the track, 2 mud in one stretch of it, 1 grass elsewhere.
void make_tile_map(Terrain *t, const Loop *loop)
{
    const int32_t m = terrain_map_side(t);
    for (int32_t tz = 0; tz < m; tz++)
        for (int32_t tx = 0; tx < m; tx++) {
            const Nearest n = nearest_on_loop(loop, float(2 * tx + 1) * t->spacing, float(2 * tz + 1) * t->spacing);
            uint8_t tile = 1;
            if (n.d <= DIRT_HALF_WIDTH)
                tile = (n.s > 1020 && n.s < 1120) ? 2 : 0;
            t->tile_map[size_t(tz) * m + tx] = tile;
        }
}

// ---------------------------------------------------------------- files

struct Writer {
    const char *folder;
    int ok;
};

Stream *open_out(Writer *w, const char *name)
{
    if (!w->ok)
        return nullptr;
    char *full = terrain_file_name(w->folder, name);
    Stream *s = stream_open(full, "wb");
    if (!s) {
        msg_printf("Can't open '%.900s': %s\n", full, strerror(errno));
        w->ok = 0;
    }
    free(full);
    return s;
}

void close_out(Writer *w, Stream *s, const char *name)
{
    if (s && !stream_close(s)) {
        msg_printf("Error writing '%.512s': %s\n", name, strerror(errno));
        w->ok = 0;
    }
}

void write_text(Writer *w, const char *name, const char *text)
{
    Stream *s = open_out(w, name);
    if (s)
        stream_puts(s, text);
    close_out(w, s, name);
}

void write_height_field(Writer *w, const Terrain *t, const uint16_t *samples)
{
    Stream *s = open_out(w, "terrain.hf");
    if (!s)
        return;
    stream_printf(s, "%d %f %f %f\n:", t->level, double(t->spacing), double(t->min_height), double(t->max_height));
    const size_t nn = terrain_vertex_count(t);
    uint8_t *bytes = static_cast<uint8_t *>(mem_alloc_or_die(nn * 2));
    for (size_t i = 0; i < nn; i++) {
        bytes[2 * i] = uint8_t(samples[i] & 0xff);
        bytes[2 * i + 1] = uint8_t(samples[i] >> 8);
    }
    stream_write(s, bytes, nn * 2);
    free(bytes);
    close_out(w, s, "terrain.hf");
}

void write_picture(Writer *w, const char *name, const char *magic, int32_t width, int32_t height,
                   const uint8_t *bytes, size_t n)
{
    Stream *s = open_out(w, name);
    if (!s)
        return;
    stream_printf(s, "%s\n%d %d\n255\n", magic, width, height);
    stream_write(s, bytes, n);
    close_out(w, s, name);
}

// A 64 x 64 tile picture: a base colour with fixed-seed grain.
void write_tile_picture(Writer *w, const char *name, const uint8_t base[3], int grain, uint32_t seed)
{
    constexpr int32_t SIDE = 64;
    uint8_t pixels[SIDE * SIDE * 3];
    for (int32_t y = 0; y < SIDE; y++)
        for (int32_t x = 0; x < SIDE; x++) {
            const float coarse = value_noise(float(x), float(y), 8.0f, seed) - 0.5f;
            const int fine = int(hash(x, y, seed) % uint32_t(2 * grain + 1)) - grain;
            for (int c = 0; c < 3; c++) {
                const int v = int(base[c]) + fine + int(coarse * float(grain) * 2.0f);
                pixels[(y * SIDE + x) * 3 + c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    write_picture(w, name, "P6", SIDE, SIDE, pixels, sizeof pixels);
}

void write_tileinfo(Writer *w, const char *track_dir)
{
    char text[2048];
    snprintf(text, sizeof text,
             "texture @%s/dirt.ppm\n"
             "friction 1.0 4\n"
             "friction 0.85 40\n"
             "roll_resist 5 15 1\n"
             "roost count=12 r=120 g=90 b=60 fade_a=-256\n"
             "erode_depth 1\n"
             "addtile\n"
             "texture @%s/grass.ppm\n"
             "friction 0.8 4\n"
             "friction 0.6 40\n"
             "roll_resist 8 25 1\n"
             "roost count=6 r=70 g=110 b=40 size=0.2 fade_a=-256\n"
             "erode_depth 0.5\n"
             "addtile\n"
             "texture @%s/mud.ppm\n"
             "friction 0.6 4\n"
             "friction 0.45 30\n"
             "roll_resist 12 40 1\n"
             "roost splash=1 count=20 r=80 g=60 b=40 drag=1 fade_a=-256\n"
             "erode_depth 2\n"
             "addtile\n",
             track_dir, track_dir, track_dir);
    write_text(w, "tileinfo", text);
}

void write_files(Writer *w, const Terrain *t, const uint16_t *samples, const char *track_dir, const char *title)
{
    const size_t nn = terrain_vertex_count(t);
    write_height_field(w, t, samples);
    write_picture(w, "shadingx2.ppm", "P6", t->n, t->n, t->shading, nn * 3);
    uint8_t *lit = static_cast<uint8_t *>(mem_alloc_or_die(nn));
    for (size_t i = 0; i < nn; i++)
        lit[i] = uint8_t(255 - t->shadow[i]);
    write_picture(w, "shadows.pgm", "P5", t->n, t->n, lit, nn);
    free(lit);
    Stream *s = open_out(w, "tilemap");
    if (s)
        stream_write(s, t->tile_map, size_t(terrain_map_side(t)) * size_t(terrain_map_side(t)));
    close_out(w, s, "tilemap");
    write_tileinfo(w, track_dir);
    static const uint8_t dirt[3] = {128, 98, 70}, grass[3] = {74, 112, 52}, mud[3] = {84, 66, 50};
    write_tile_picture(w, "dirt.ppm", dirt, 14, GEN_SEED + 10);
    write_tile_picture(w, "grass.ppm", grass, 18, GEN_SEED + 11);
    write_tile_picture(w, "mud.ppm", mud, 8, GEN_SEED + 12);
    char text[512];
    snprintf(text, sizeof text, "sun_vector [ %g %g %g ]\nsun_color [ %g %g %g ]\nambient [ %g %g %g ]\n",
             double(GEN_SUN[0]), double(GEN_SUN[1]), double(GEN_SUN[2]), double(GEN_SUN_COLOR[0]),
             double(GEN_SUN_COLOR[1]), double(GEN_SUN_COLOR[2]), double(GEN_AMBIENT[0]), double(GEN_AMBIENT[1]),
             double(GEN_AMBIENT[2]));
    write_text(w, "lighting", text);
    snprintf(text, sizeof text, "%.500s\n", title);
    write_text(w, "desc", text);
}

}  // namespace

int terrain_generate_track(const char *folder, const char *track_dir, const char *display_name)
{
    Terrain *t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    if (!t)
        mem_fatal_out_of_memory();
    Loop *loop = static_cast<Loop *>(mem_alloc_or_die(sizeof(Loop)));
    build_loop(loop);
    int ok = terrain_make_grid(t, GEN_LEVEL, GEN_SPACING);
    Writer w = {folder, ok};
    if (ok) {
        uint16_t *samples = make_heights(t, loop);
        make_tile_map(t, loop);
        shade(t);
        write_files(&w, t, samples, track_dir, display_name);
        free(samples);
    }
    terrain_free(t);
    free(t);
    free(loop);
    return w.ok;
}
