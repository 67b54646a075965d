// Procedural tracks: the starter track writer and the pieces it shares
// with the data tools (hashes, noise, hills, lighting, quantising, writers).
#pragma once
#include <cstddef>
#include <cstdint>

struct Terrain;

// ================================================================ procedural track

// Writes a small procedural track into folder (a data name or a plain path):
// "terrain.hf" with embedded samples (hills, a loop of track with jumps, a
// tabletop and two bermed turns), "tilemap", "tileinfo" with dirt, grass and
// mud, their tile pictures, "shadingx2.ppm" and "shadows.pgm" computed by the
// terrain code, "lighting" and "desc". track_dir is the folder's name among
// the data folders ("starter" for "@starter"), which the files use to name
// each other. Deterministic: the same bytes every time. 1, or 0 after
// reporting the file that could not be written.
[[nodiscard]] int terrain_generate_track(const char *folder, const char *track_dir, const char *display_name);

// Pieces of the procedural tracks, shared with the data tools.
// A fixed-seed hash of a grid point.
uint32_t terrain_gen_hash(int32_t x, int32_t z, uint32_t seed);
// 0 below e0, 1 above e1, an eased step between.
float terrain_gen_smoothstep(float e0, float e1, float x);
// Smooth value noise in 0..1 with cells of `cell` units.
float terrain_gen_noise(float x, float z, float cell, uint32_t seed);
// Rolling ground: base + wave sin(x / wave_x) cos(z / wave_z) + ridge
// sin((x + z) / ridge_period + ridge_phase) + two octaves of value noise
// (seed and seed + 1) + Gaussian mounds {x, z, height, width}.
struct TerrainGenHills {
    float base, wave, wave_x, wave_z, ridge, ridge_period, ridge_phase;
    float noise, noise_cell, grain, grain_cell;
    uint32_t seed;
    const float (*mounds)[4];
    int32_t mound_count;
};
float terrain_gen_hills(const TerrainGenHills *h, float x, float z);
// Shadows cast along the sun (ray marched over the heights, edges softened),
// then the shading of every vertex under that light, as the loader would
// compute it. The lighting globals are left as they were.
void terrain_gen_light(Terrain *t, const float sun[3], const float sun_color[3], const float ambient[3]);
// Height samples as "terrain.hf" stores them, from heights clamped to
// 0..max_height; the record's heights become the values the loader reads
// back, and min_height / max_height 0 / max_height. The caller frees.
uint16_t *terrain_gen_quantise(Terrain *t, float max_height);
// Writes the ground files of a made terrain into folder: "terrain.hf" with
// the samples embedded, "shadingx2.ppm", "shadows.pgm" and "tilemap". 1, or
// 0 after reporting the file that could not be written.
[[nodiscard]] int terrain_gen_write_ground(const char *folder, const Terrain *t, const uint16_t *samples);
// A text file folder/name; 1, or 0 after reporting it.
[[nodiscard]] int terrain_gen_write_text(const char *folder, const char *name, const char *text);
// A binary P6 ("P6\n%d %d\n255\n") or P5 picture folder/name; 1 or 0 as above.
[[nodiscard]] int terrain_gen_write_pnm(const char *folder, const char *name, const char *magic, int32_t width,
                                        int32_t height, const uint8_t *bytes, size_t n);
