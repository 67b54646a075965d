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
#include "terrain/track_gen.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static constexpr int32_t GEN_LEVEL = 7;
static constexpr float GEN_SPACING = 4.0f;
static constexpr float GEN_MAX_HEIGHT = 48.0f;
static constexpr int LOOP_SAMPLES = 1024;
static constexpr float TRACK_HALF_WIDTH = 15.0f;  // flat bed either side of the centre line, ft
static constexpr float TRACK_SHOULDER = 10.0f;    // blend back into the hills, ft
static constexpr float DIRT_HALF_WIDTH = 19.0f;   // tile map: dirt this close to the centre line
static constexpr uint32_t GEN_SEED = 0x5eed7a11u;
static constexpr float GEN_SUN[3] = {0.75f, 0.32f, 0.45f};  // low, from the south-east: long shadows
static constexpr float GEN_SUN_COLOR[3] = {1.0f, 0.95f, 0.85f};
static constexpr float GEN_AMBIENT[3] = {0.45f, 0.45f, 0.5f};

// Mounds standing off the track: centre x, z, height and width in feet.
static const float k_mounds[][4] = {
    {150, 150, 14, 24}, {880, 170, 16, 26}, {512, 512, 12, 40}, {130, 860, 15, 22}, {890, 880, 13, 28}, {620, 420, 9, 18},
};
static const TerrainGenHills k_hills = {10, 4, 97, 131, 3, 61, 1.3f, 6, 96, 1.5f, 24, GEN_SEED, k_mounds, 6};

static float hills(float x, float z) { return terrain_gen_hills(&k_hills, x, z); }

// A piecewise profile along the loop: height h[i] at arc length s[i], eased
// between the points, 0 outside them.
struct Feature {
    int count;
    float s[6], h[6];
};
static const Feature k_features[] = {
    {6, {300, 325, 331, 352, 357, 392}, {0, 6, 0, 0, 5, 0}},  // double: take-off, gap, landing
    {4, {780, 800, 840, 870}, {0, 5, 5, 0}},                  // tabletop
    {4, {1320, 1338, 1400, 1440}, {0, 4, 4, 0}},              // step-up and its run-out
    {3, {1700, 1722, 1760}, {0, 4.5f, 0}},                     // kicker
};

static float feature_height(float s)
{
    float total = 0;
    for (const Feature &f : k_features) {
        if (s <= f.s[0] || s >= f.s[f.count - 1])
            continue;
        for (int i = 0; i + 1 < f.count; i++)
            if (s >= f.s[i] && s < f.s[i + 1])
                total += f.h[i] + (f.h[i + 1] - f.h[i]) * terrain_gen_smoothstep(f.s[i], f.s[i + 1], s);
    }
    return total;
}

struct Loop {
    float x[LOOP_SAMPLES], z[LOOP_SAMPLES];
    float arc[LOOP_SAMPLES + 1];  // arc length at each sample; arc[LOOP_SAMPLES] = whole loop
    float bed[LOOP_SAMPLES];      // track height at each sample (features included)
    float berm[LOOP_SAMPLES];     // height the outside edge is raised
};

static void build_loop(Loop *loop)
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
        loop->berm[i] = 5.0f * terrain_gen_smoothstep(0.035f, 0.07f, turn);
    }
}

struct Nearest {
    float d;        // distance to the centre line, ft
    float s;        // arc length of the nearest point
    float bed;      // track height there
    float berm;
    int outside;    // 1 when the point lies outside the loop
};

static Nearest nearest_on_loop(const Loop *loop, float x, float z)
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

static float ground_height(const Loop *loop, float x, float z)
{
    const Nearest n = nearest_on_loop(loop, x, z);
    const float q = n.outside ? n.d : -n.d;  // lateral offset, + outward
    const float track = n.bed + n.berm * terrain_gen_smoothstep(-TRACK_HALF_WIDTH, TRACK_HALF_WIDTH + TRACK_SHOULDER, q);
    const float w = 1.0f - terrain_gen_smoothstep(TRACK_HALF_WIDTH, TRACK_HALF_WIDTH + TRACK_SHOULDER, n.d);
    const float h = hills(x, z) + (track - hills(x, z)) * w;
    return terrain_clampf(h, 0.0f, GEN_MAX_HEIGHT);
}

// Heights quantised as "terrain.hf" stores them; the record gets the
// heights the loader will read back, so the shading matches them.
static uint16_t *make_heights(Terrain *t, const Loop *loop)
{
    for (int32_t z = 0; z < t->n; z++)
        for (int32_t x = 0; x < t->n; x++)
            t->heights[size_t(z) * t->n + x] = ground_height(loop, float(x) * t->spacing, float(z) * t->spacing);
    return terrain_gen_quantise(t, GEN_MAX_HEIGHT);
}

// Tiles: 0 dirt on the track, 2 mud in one stretch of it, 1 grass elsewhere.
static void make_tile_map(Terrain *t, const Loop *loop)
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

// A 64 x 64 tile picture: a base colour with fixed-seed grain.
static int write_tile_picture(const char *folder, const char *name, const uint8_t base[3], int grain, uint32_t seed)
{
    constexpr int32_t SIDE = 64;
    uint8_t pixels[SIDE * SIDE * 3];
    for (int32_t y = 0; y < SIDE; y++)
        for (int32_t x = 0; x < SIDE; x++) {
            const float coarse = terrain_gen_noise(float(x), float(y), 8.0f, seed) - 0.5f;
            const int fine = int(terrain_gen_hash(x, y, seed) % uint32_t(2 * grain + 1)) - grain;
            for (int c = 0; c < 3; c++) {
                const int v = int(base[c]) + fine + int(coarse * float(grain) * 2.0f);
                pixels[(y * SIDE + x) * 3 + c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    return terrain_gen_write_pnm(folder, name, "P6", SIDE, SIDE, pixels, sizeof pixels);
}

static int write_tileinfo(const char *folder, const char *track_dir)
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
    return terrain_gen_write_text(folder, "tileinfo", text);
}

static int write_files(const char *folder, Terrain *t, const uint16_t *samples, const char *track_dir, const char *title)
{
    if (!terrain_gen_write_ground(folder, t, samples) || !write_tileinfo(folder, track_dir))
        return 0;
    static const uint8_t dirt[3] = {128, 98, 70}, grass[3] = {74, 112, 52}, mud[3] = {84, 66, 50};
    if (!write_tile_picture(folder, "dirt.ppm", dirt, 14, GEN_SEED + 10) ||
        !write_tile_picture(folder, "grass.ppm", grass, 18, GEN_SEED + 11) ||
        !write_tile_picture(folder, "mud.ppm", mud, 8, GEN_SEED + 12))
        return 0;
    char text[512];
    snprintf(text, sizeof text, "sun_vector [ %g %g %g ]\nsun_color [ %g %g %g ]\nambient [ %g %g %g ]\n",
             double(GEN_SUN[0]), double(GEN_SUN[1]), double(GEN_SUN[2]), double(GEN_SUN_COLOR[0]),
             double(GEN_SUN_COLOR[1]), double(GEN_SUN_COLOR[2]), double(GEN_AMBIENT[0]), double(GEN_AMBIENT[1]),
             double(GEN_AMBIENT[2]));
    if (!terrain_gen_write_text(folder, "lighting", text))
        return 0;
    snprintf(text, sizeof text, "%.500s\n", title);
    return terrain_gen_write_text(folder, "desc", text);
}

int terrain_generate_track(const char *folder, const char *track_dir, const char *display_name)
{
    Terrain *t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    if (!t)
        mem_fatal_out_of_memory();
    Loop *loop = static_cast<Loop *>(mem_alloc_or_die(sizeof(Loop)));
    build_loop(loop);
    int ok = terrain_make_grid(t, GEN_LEVEL, GEN_SPACING);
    if (ok) {
        uint16_t *samples = make_heights(t, loop);
        make_tile_map(t, loop);
        terrain_gen_light(t, GEN_SUN, GEN_SUN_COLOR, GEN_AMBIENT);
        ok = write_files(folder, t, samples, track_dir, display_name);
        free(samples);
    }
    terrain_free(t);
    free(t);
    free(loop);
    return ok;
}
