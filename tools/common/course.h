// The raceable starter track "cedarcreek": its centre line, ground and
// files, made by our own code from fixed numbers and fixed seeds, so every
// build writes the same bytes.
//
// The centre line is a closed spline through fixed points, resampled to
// COURSE_SAMPLES points evenly spaced along it. Jumps, the rhythm section
// and the whoops are height profiles along its arc length; berms raise the
// outside of the turns; the start pad is a flat strip across the start
// straight where the 40 start slots stand.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Terrain;

constexpr int32_t COURSE_LEVEL = 8;          // 513 x 513 vertices
constexpr float COURSE_SPACING = 2.0f;       // ft: 1024 ft a side
constexpr float COURSE_MAX_HEIGHT = 64.0f;   // ft
constexpr int COURSE_SAMPLES = 4096;
constexpr float COURSE_HALF_WIDTH = 15.0f;   // flat bed either side of the centre line, ft
constexpr float COURSE_SHOULDER = 12.0f;     // blend back into the hills, ft
constexpr float COURSE_DIRT_HALF_WIDTH = 18.0f;  // tile map: track surface this close to the centre
constexpr int COURSE_START_SLOTS = 40;
constexpr float COURSE_SLOT_SPACING = 3.5f;  // ft between neighbouring slots
constexpr uint32_t COURSE_SEED = 0xcedac7eeu;

// Ground types of the tile map, lowest priority first (a cell's corners show
// a neighbour of higher priority).
enum CourseGround : int32_t { COURSE_GRASS, COURSE_LOAM, COURSE_DIRT, COURSE_MUD, COURSE_GROUND_COUNT };

struct CourseLoop {
    float x[COURSE_SAMPLES], z[COURSE_SAMPLES];
    float dx[COURSE_SAMPLES], dz[COURSE_SAMPLES];  // unit direction of travel
    float curvature[COURSE_SAMPLES];               // 1/ft, + when the loop turns to the rider's left
    float bed[COURSE_SAMPLES];                     // ground height of the bed, features included
    float length;                                  // ft around the loop
    float step;                                    // length / COURSE_SAMPLES
    float start_s;                                 // arc length of the start slots' row
};

// Nearest point of the centre line to (x, z).
struct CourseNear {
    int32_t i;      // sample before it
    float s;        // arc length
    float d;        // distance, ft
    float lateral;  // signed: + to the rider's left
};

// The loop, built once (static storage).
const CourseLoop *course_loop();
CourseNear course_nearest(const CourseLoop *loop, float x, float z);
// Point and direction at arc length s (wraps).
void course_point(const CourseLoop *loop, float s, float *x, float *z, float *dx, float *dz);
// The start slots: position (on the ground is the caller's) and heading.
void course_slot(const CourseLoop *loop, int32_t slot, float *x, float *z, float *angle);
// Distance from (x, z) to the flat start pad, 0 on it.
float course_pad_distance(const CourseLoop *loop, float x, float z);
// Arc lengths where the jumps, rhythm section and whoops begin. Returns the count.
int32_t course_feature_arcs(float *arcs, int32_t max);
// Arc length of control point k of the centre line.
float course_point_arc(int32_t k);
// Height of the ground at (x, z) before quantising.
float course_ground_height(const CourseLoop *loop, float x, float z);
// Ground type under (x, z).
CourseGround course_ground_at(const CourseLoop *loop, float x, float z);
// Arc lengths of the timing gates along the loop, in lap order; the last is
// the finish line. Returns the count (at most max).
int32_t course_gate_arcs(const CourseLoop *loop, float *arcs, int32_t max);

// The made terrain: heights, tile map (with transition tiles) and light.
// Samples for "terrain.hf" in *samples (caller frees). 1 or 0.
int course_make_terrain(Terrain *t, uint16_t **samples);
// Number of tiles and the tile index of ground type g / transition (a, b, corners).
int32_t course_tile_count();
int32_t course_plain_tile(CourseGround g);

// Writers, each 1 or 0 after reporting the file that failed. track: the
// folder for the track's own files; root: the folder for the files named
// from the archive's root (tile pictures, sky, start gate, roost);
// track_dir: the track folder's data name without '@', which the files use
// to name each other.
int course_write_ground(const char *track, const char *root);  // ground, tiles, "tileinfo", "map.png"
int course_write_sky(const char *track, const char *root, const char *track_dir);      // sky, flares, "lighting"
int course_write_objects(const char *track, const char *root, const char *track_dir);  // gate, statue, sprites
int course_write_track(const char *track);  // "timing_gates", "cameras", "desc"

// RGBA (channels 4) or RGB (3) PNG, rows top to bottom, no time stamp. 1 or 0.
int course_write_png(const char *path, const uint8_t *pixels, int32_t width, int32_t height, int channels);
// Appends printf-style text (at most 1023 characters) to *out.
void course_appendf(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// folder + "/" + name.
void course_path(char *out, size_t size, const char *folder, const char *name);

// The lighting the ground is shaded with; "lighting" says the same.
extern const float COURSE_SUN[3];
extern const float COURSE_SUN_COLOR[3];
extern const float COURSE_AMBIENT[3];
