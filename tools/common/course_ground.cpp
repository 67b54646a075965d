// The ground of the current track: heights along the centre line, the tile map
// with transition tiles where two ground types meet, the tile pictures and
// "tileinfo", and the light baked by the terrain code.
//
// Tiles: the four plain ground types first (the editor's Tile control picks
// among the leading plain tiles), then for each pair of types that meet the
// fourteen transition tiles "a-b-NNNN", whose corner digits (lower x lower z,
// higher x lower z, lower x higher z, higher x higher z) say which corners
// show b, and last three more pictures of each plain type ("a_2".."a_4"),
// which join any other picture of it. The pictures sit at the archive's root
// so the names carry no folder.
#include "tools/common/course.h"

#include "files/files.h"
#include "terrain/terrain.h"
#include "terrain/track_gen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Plain tiles in tile order.
static const CourseGround k_plain_order[COURSE_GROUND_COUNT] = {COURSE_DIRT, COURSE_LOAM, COURSE_GRASS, COURSE_MUD};
// Pairs that meet: (a, b) with b of higher priority.
static const CourseGround k_pairs[][2] = {
    {COURSE_GRASS, COURSE_LOAM}, {COURSE_GRASS, COURSE_DIRT}, {COURSE_LOAM, COURSE_DIRT}, {COURSE_DIRT, COURSE_MUD}};
static constexpr int PAIR_COUNT = int(sizeof k_pairs / sizeof k_pairs[0]);
static constexpr int32_t TILE_SIDE = 128;
// Each plain ground has this many pictures, picked per cell by a hash, so
// the ground near the camera shows no square repeating every cell.
static constexpr int VARIANTS = 4;
static constexpr int32_t TRANSITION_TILES = PAIR_COUNT * 14;

static const CourseLook &look_of(CourseGround g) { return course_def()->looks[g]; }

static int pair_index(CourseGround a, CourseGround b)
{
    for (int p = 0; p < PAIR_COUNT; p++)
        if (k_pairs[p][0] == a && k_pairs[p][1] == b)
            return p;
    return -1;
}

static int32_t transition_tile(int pair, int corners) { return COURSE_GROUND_COUNT + pair * 14 + (corners - 1); }

// Value noise that repeats every TILE_SIDE pixels, so tiles join.
static float tile_noise(int32_t x, int32_t y, int32_t cells, uint32_t seed)
{
    const float cell = float(TILE_SIDE) / float(cells);
    const float fx = float(x) / cell, fy = float(y) / cell;
    const int32_t ix = int32_t(floorf(fx)), iy = int32_t(floorf(fy));
    const float u = fx - float(ix), v = fy - float(iy);
    const float su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    auto at = [&](int32_t a, int32_t b) {
        return float(terrain_gen_hash(a % cells, b % cells, seed) >> 8) / 16777216.0f;
    };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * su;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * su;
    return top + (bottom - top) * sv;
}

// A texel of ground g's picture number variant. Along the shown border of
// the tile (1/16 in from each side) every picture has the same, faint,
// coarse noise, so any two cells join; inside, a few texels in, each has
// its own stronger noise, so no pattern repeats cell after cell. The grain
// and the specks differ everywhere.
static void ground_texel(CourseGround g, int variant, int32_t x, int32_t y, uint8_t out[3])
{
    const CourseLook &look = look_of(g);
    const uint32_t seed = course_def()->seed + 100 + uint32_t(g);
    const uint32_t own = seed + 1000 * uint32_t(variant + 1);
    const float shared = 0.3f * (tile_noise(x, y, 8, seed) - 0.5f);
    const float mine = 0.5f * (tile_noise(x, y, 4, own) - 0.5f) + 0.4f * (tile_noise(x, y, 16, own + 3) - 0.5f) +
                       0.3f * (tile_noise(x, y, 32, own + 5) - 0.5f);
    const float border = float(TILE_SIDE) / 16;
    const float in_x = fminf(float(x) + 0.5f - border, float(TILE_SIDE) - border - float(x) - 0.5f);
    const float in_y = fminf(float(y) + 0.5f - border, float(TILE_SIDE) - border - float(y) - 0.5f);
    const float w = terrain_gen_smoothstep(0, 6, fminf(in_x, in_y));
    const float coarse = shared + (mine - shared) * w;
    const int fine = int(terrain_gen_hash(x, y, own) % uint32_t(2 * look.grain + 1)) - look.grain;
    // Grass carries darker blades, dirt a few light stones.
    int extra = 0;
    const uint32_t speck = terrain_gen_hash(x, y, own + 7) % 97;
    if (g == COURSE_GRASS && speck < 9)
        extra = -22;
    if ((g == COURSE_DIRT || g == COURSE_LOAM) && speck < 2)
        extra = 38;
    for (int c = 0; c < 3; c++) {
        const int v = int(look.base[c]) + fine + int(coarse * float(look.grain) * 2.4f) + extra;
        out[c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// A picture of a (corners clear) blending into b (corners set) with a
// ragged edge; corners 0 is plain a, in its picture number variant.
static void tile_picture(CourseGround a, CourseGround b, int corners, int variant, uint8_t *pixels)
{
    const float f8 = (corners >> 3) & 1, f4 = (corners >> 2) & 1, f2 = (corners >> 1) & 1, f1 = corners & 1;
    for (int32_t y = 0; y < TILE_SIDE; y++)
        for (int32_t x = 0; x < TILE_SIDE; x++) {
            uint8_t ca[3], cb[3];
            ground_texel(a, variant, x, y, ca);
            ground_texel(b, 0, x, y, cb);
            // The ground shows the middle 7/8 of a tile: corners sit there.
            float u = ((float(x) + 0.5f) / TILE_SIDE - 0.0625f) / 0.875f;
            float v = ((float(y) + 0.5f) / TILE_SIDE - 0.0625f) / 0.875f;
            u = u < 0 ? 0 : (u > 1 ? 1 : u);
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            const float w = f8 * (1 - u) * (1 - v) + f4 * u * (1 - v) + f2 * (1 - u) * v + f1 * u * v;
            // Ragged inside the tile, exact at its edges so neighbours meet.
            const float edge = 16 * u * (1 - u) * v * (1 - v);
            const float n = (tile_noise(x, y, 16, course_def()->seed + 200) - 0.5f) * 0.7f * (edge > 1 ? 1 : edge);
            float m = (w + n - 0.35f) / 0.3f;
            m = corners == 0 ? 0 : (m < 0 ? 0 : (m > 1 ? 1 : m));
            for (int c = 0; c < 3; c++)
                pixels[(y * TILE_SIDE + x) * 3 + c] = uint8_t(float(ca[c]) + (float(cb[c]) - float(ca[c])) * m + 0.5f);
        }
}

// Tiles: the plain grounds, the transitions, then the further pictures of
// each plain ground (variant 1.. of plain tile p at COURSE_GROUND_COUNT +
// TRANSITION_TILES + p * (VARIANTS - 1) + variant - 1).
static int32_t variant_tile(int32_t plain, int variant)
{
    return variant == 0 ? plain : COURSE_GROUND_COUNT + TRANSITION_TILES + plain * (VARIANTS - 1) + variant - 1;
}

static std::string tile_name(int32_t tile)
{
    if (tile < COURSE_GROUND_COUNT)
        return std::string(look_of(k_plain_order[tile]).name) + ".ppm";
    if (tile >= COURSE_GROUND_COUNT + TRANSITION_TILES) {
        const int32_t v = tile - COURSE_GROUND_COUNT - TRANSITION_TILES;
        char suffix[16];
        snprintf(suffix, sizeof suffix, "_%d.ppm", v % (VARIANTS - 1) + 2);
        return std::string(look_of(k_plain_order[v / (VARIANTS - 1)]).name) + suffix;
    }
    const int pair = (tile - COURSE_GROUND_COUNT) / 14, corners = (tile - COURSE_GROUND_COUNT) % 14 + 1;
    char digits[8];
    snprintf(digits, sizeof digits, "%d%d%d%d", (corners >> 3) & 1, (corners >> 2) & 1, (corners >> 1) & 1,
             corners & 1);
    return std::string(look_of(k_pairs[pair][0]).name) + "-" + look_of(k_pairs[pair][1]).name + "-" + digits + ".ppm";
}

// The ground a transition tile rides like: the type holding most corners.
static CourseGround tile_physics(int32_t tile)
{
    if (tile < COURSE_GROUND_COUNT)
        return k_plain_order[tile];
    if (tile >= COURSE_GROUND_COUNT + TRANSITION_TILES)
        return k_plain_order[(tile - COURSE_GROUND_COUNT - TRANSITION_TILES) / (VARIANTS - 1)];
    const int pair = (tile - COURSE_GROUND_COUNT) / 14, corners = (tile - COURSE_GROUND_COUNT) % 14 + 1;
    const int set = ((corners >> 3) & 1) + ((corners >> 2) & 1) + ((corners >> 1) & 1) + (corners & 1);
    return k_pairs[pair][set > 2 ? 1 : 0];
}

static void make_tile_map(Terrain *t, const CourseLoop *loop)
{
    const int32_t m = int32_t(1) << t->level;
    CourseGround *types = static_cast<CourseGround *>(mem_alloc_or_die(sizeof(CourseGround) * size_t(m) * size_t(m)));
    const float cell = 2 * t->spacing;
    for (int32_t tz = 0; tz < m; tz++)
        for (int32_t tx = 0; tx < m; tx++)
            types[tz * m + tx] = course_ground_at(loop, (float(tx) + 0.5f) * cell, (float(tz) + 0.5f) * cell);
    auto type_at = [&](int32_t x, int32_t z) {
        x = x < 0 ? 0 : (x >= m ? m - 1 : x);
        z = z < 0 ? 0 : (z >= m ? m - 1 : z);
        return types[z * m + x];
    };
    // Neighbours sharing each corner, in corner-bit order 8, 4, 2, 1.
    static const int k_corner_cells[4][3][2] = {{{-1, -1}, {0, -1}, {-1, 0}},
                                                {{1, -1}, {0, -1}, {1, 0}},
                                                {{-1, 1}, {0, 1}, {-1, 0}},
                                                {{1, 1}, {0, 1}, {1, 0}}};
    for (int32_t tz = 0; tz < m; tz++)
        for (int32_t tx = 0; tx < m; tx++) {
            const CourseGround own = types[tz * m + tx];
            CourseGround over = own;
            for (int dz = -1; dz <= 1; dz++)
                for (int dx = -1; dx <= 1; dx++)
                    if (type_at(tx + dx, tz + dz) > over)
                        over = type_at(tx + dx, tz + dz);
            const int variant = int(terrain_gen_hash(tx, tz, course_def()->seed + 400) % VARIANTS);
            int32_t tile = variant_tile(course_plain_tile(own), variant);
            const int pair = over == own ? -1 : pair_index(own, over);
            if (pair >= 0) {
                int corners = 0;
                for (int c = 0; c < 4; c++)
                    for (const auto &o : k_corner_cells[c])
                        if (type_at(tx + o[0], tz + o[1]) == over) {
                            corners |= 8 >> c;
                            break;
                        }
                tile = corners == 15 ? course_plain_tile(over) : transition_tile(pair, corners);
            }
            t->tile_map[tz * m + tx] = uint8_t(tile);
        }
    free(types);
}

// "map.png": one pixel per tile-map cell (world (0, 0) at the top-left, x
// to the right, z down), the track ribbon in a light colour with a dark
// outline, everything else transparent.
static int write_map(const char *track, const Terrain *t)
{
    const int32_t m = int32_t(1) << t->level;
    auto ribbon = [&](int32_t x, int32_t z) {
        return x >= 0 && z >= 0 && x < m && z < m && tile_physics(t->tile_map[z * m + x]) != COURSE_GRASS;
    };
    std::string pixels(size_t(m) * size_t(m) * 4, '\0');
    for (int32_t z = 0; z < m; z++)
        for (int32_t x = 0; x < m; x++) {
            uint8_t *p = reinterpret_cast<uint8_t *>(&pixels[(size_t(z) * size_t(m) + size_t(x)) * 4]);
            int near = 0;
            for (int dz = -1; dz <= 1; dz++)
                for (int dx = -1; dx <= 1; dx++)
                    near |= ribbon(x + dx, z + dz);
            if (ribbon(x, z)) {
                p[0] = 236, p[1] = 226, p[2] = 204, p[3] = 235;
            } else if (near) {
                p[0] = 24, p[1] = 20, p[2] = 18, p[3] = 255;
            }
        }
    char path[1024];
    course_path(path, sizeof path, track, "map.png");
    return course_write_png(path, reinterpret_cast<const uint8_t *>(pixels.data()), m, m, 4);
}

int32_t course_tile_count() { return COURSE_GROUND_COUNT + TRANSITION_TILES + COURSE_GROUND_COUNT * (VARIANTS - 1); }

int32_t course_plain_tile(CourseGround g)
{
    for (int32_t i = 0; i < COURSE_GROUND_COUNT; i++)
        if (k_plain_order[i] == g)
            return i;
    return 0;
}

int course_make_terrain(Terrain *t, uint16_t **samples)
{
    const CourseLoop *loop = course_loop();
    if (!terrain_make_grid(t, COURSE_LEVEL, COURSE_SPACING))
        return 0;
    for (int32_t z = 0; z < t->n; z++)
        for (int32_t x = 0; x < t->n; x++)
            t->heights[size_t(z) * size_t(t->n) + size_t(x)] =
                course_ground_height(loop, float(x) * t->spacing, float(z) * t->spacing);
    const CourseDef *d = course_def();
    *samples = terrain_gen_quantise(t, d->max_height);
    make_tile_map(t, loop);
    terrain_gen_light(t, d->sun, d->sun_color, d->ambient);
    return 1;
}

int course_write_ground(const char *track, const char *root)
{
    Terrain *t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    if (!t)
        mem_fatal_out_of_memory();
    uint16_t *samples = nullptr;
    int ok = course_make_terrain(t, &samples) && terrain_gen_write_ground(track, t, samples) && write_map(track, t);
    free(samples);
    terrain_free(t);
    free(t);
    std::string info;
    static uint8_t pixels[TILE_SIDE * TILE_SIDE * 3];
    for (int32_t tile = 0; ok && tile < course_tile_count(); tile++) {
        if (tile < COURSE_GROUND_COUNT) {
            tile_picture(k_plain_order[tile], k_plain_order[tile], 0, 0, pixels);
        } else if (tile >= COURSE_GROUND_COUNT + TRANSITION_TILES) {
            const int32_t v = tile - COURSE_GROUND_COUNT - TRANSITION_TILES;
            const CourseGround g = k_plain_order[v / (VARIANTS - 1)];
            tile_picture(g, g, 0, v % (VARIANTS - 1) + 1, pixels);
        } else {
            const int pair = (tile - COURSE_GROUND_COUNT) / 14, corners = (tile - COURSE_GROUND_COUNT) % 14 + 1;
            tile_picture(k_pairs[pair][0], k_pairs[pair][1], corners, 0, pixels);
        }
        const std::string name = tile_name(tile);
        ok = terrain_gen_write_pnm(root, name.c_str(), "P6", TILE_SIDE, TILE_SIDE, pixels, sizeof pixels);
        info += "texture @" + name + "\n" + look_of(tile_physics(tile)).physics + "addtile\n";
    }
    return ok && terrain_gen_write_text(track, "tileinfo", info.c_str());
}
