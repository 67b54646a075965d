// Tile information: the "tileinfo" reader, tile names, the placeholder
// ground texture and the friction and rolling-resistance curves.
#pragma once
#include <cstdint>

struct Stream;
struct Terrain;

// ================================================================ tile information

// Reads "tileinfo" into the tile tables (tile_count and every defined slot);
// warns about what it cannot use and goes on. Always 1.
int tile_info_load(Terrain *t, Stream *s);
// Transition code of a tile named name among count short names (null entries
// match nothing): -1 when its first part names no tile, -256 when its second
// part names none.
int32_t tile_parse_name(const char *name, const char *const *short_names, int32_t count);
// A block_resolution-sided checkerboard texture (squares of check texels,
// white scaled by shade/255), mipmapped; 0 on failure.
uint32_t ground_placeholder_texture(Terrain *t, int32_t check, int32_t shade);

// The tile's friction at squared contact speed speed_sq (ft2/s2), walking
// its curve as the tyre model does. tile is clamped to 0..255.
float tile_friction_at(const Terrain *t, int32_t tile, float speed_sq);
// The tile's rolling-resistance values a and b at speed (ft/s).
void tile_roll_resist_at(const Terrain *t, int32_t tile, float speed, float *a, float *b);
