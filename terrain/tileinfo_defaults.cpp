// Start values of a tile slot, and the curves as the tyre model reads them.
#include "terrain/tile_info.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"

#include <cmath>

// Sets a tile slot to its start values and reads the slot's friction and rolling-resistance curves
// at a given speed. tile_slot_defaults copies the shared roost and erode defaults into the
// terrain's arrays and lays down one-point curves. The two readers clamp the tile number, walk the
// keys until one is 0 or lies above the speed, and blend the points on either side through
// between().
const RoostParams &tile_roost_defaults()
{
    static const RoostParams k = {
        .kind = 0, .texture = 0, .count = 10, .dig = 1, .slip_threshold = 4,
        .slow_angle = float(M_PI / 2), .fast_angle = float(M_PI / 16), .slow_speed = 0, .fast_speed = 64,
        .size = 0.25f, .grow = 4, .drag = 0.5f, .vscale = 1, .randomize = 15,
        .r = 255, .g = 255, .b = 255, .a = 255, .fade_r = 0, .fade_g = 0, .fade_b = 0, .fade_a = -2,
    };
    return k;
}

const ErodeParams &tile_erode_defaults()
{
    static const ErodeParams k = {.depth = 1, .lower = 50, .upper = 150, .displacement = 2, .radius = 4,
                                  .max_slope = 0.25f, .off_speed = 10, .on_speed = 15};
    return k;
}

// Key 1 followed by zero keys is a one-point curve, so friction reads 1 and rolling resistance 5
// and 15 at every speed. The tile number is not clamped here as it is in the readers: it must
// already be in 0..TERRAIN_TILE_SLOTS - 1.
void tile_slot_defaults(Terrain *t, int32_t tile, uint32_t roost_texture)
{
    for (int p = 0; p < TILE_CURVE_POINTS; p++) {
        t->friction_value[tile][p] = 1.0f;
        t->friction_key[tile][p] = 0.0f;
        t->roll_value[tile][p][0] = 5.0f;
        t->roll_value[tile][p][1] = 15.0f;
        t->roll_key[tile][p] = 0.0f;
    }
    t->friction_key[tile][0] = 1.0f;
    t->roll_key[tile][0] = 1.0f;
    for (int r = 0; r < TILE_ROOST_SLOTS; r++) {
        t->roost[tile][r] = tile_roost_defaults();
        // Must follow the struct copy, which sets the texture back to 0.
        t->roost[tile][r].texture = roost_texture;
    }
    t->erode[tile] = tile_erode_defaults();
}

static int32_t clamp_tile(int32_t tile)
{
    return tile < 0 ? 0 : (tile >= TERRAIN_TILE_SLOTS ? TERRAIN_TILE_SLOTS - 1 : tile);
}

// The walk stops at the first point whose key is 0 or passes the speed, so
// the two keys around the speed differ; the guard only matters for keys the
// tables were given by hand.
static float between(float at, float lo, float hi)
{
    const float span = hi - lo;
    if (!(span > 0))
        return 1.0f;
    return terrain_clampf((at - lo) / span, 0.0f, 1.0f);
}

float tile_friction_at(const Terrain *t, int32_t tile, float speed_sq)
{
    tile = clamp_tile(tile);
    const float *key = t->friction_key[tile], *value = t->friction_value[tile];
    int i = 0;
    while (i < TILE_CURVE_POINTS && key[i] != 0 && !(key[i] * key[i] > speed_sq))
        i++;
    if (i == 0)
        return value[0];
    if (i == TILE_CURVE_POINTS || key[i] == 0)
        return value[i - 1];
    // The blend is linear in squared speed. With keys 10 and 20, values 1.0 and 0.5 and speed_sq
    // 250, f is (250 - 100) / (400 - 100) = 0.5 and the result 0.75.
    const float f = between(speed_sq, key[i - 1] * key[i - 1], key[i] * key[i]);
    return value[i - 1] + (value[i] - value[i - 1]) * f;
}

void tile_roll_resist_at(const Terrain *t, int32_t tile, float speed, float *a, float *b)
{
    tile = clamp_tile(tile);
    const float *key = t->roll_key[tile];
    const float(*value)[2] = t->roll_value[tile];
    int i = 0;
    while (i < TILE_CURVE_POINTS && key[i] != 0 && !(key[i] > speed))
        i++;
    if (i == 0) {
        *a = value[0][0];
        *b = value[0][1];
        return;
    }
    if (i == TILE_CURVE_POINTS || key[i] == 0) {
        *a = value[i - 1][0];
        *b = value[i - 1][1];
        return;
    }
    // These keys are in plain speed, not squared: halfway between keys 10 and 20 is 15.
    const float f = between(speed, key[i - 1], key[i]);
    *a = value[i - 1][0] + (value[i][0] - value[i - 1][0]) * f;
    *b = value[i - 1][1] + (value[i][1] - value[i - 1][1]) * f;
}
