// The raceable starter tracks ("cedarcreek" and its siblings): their centre
// lines, ground and files, made by our own code from fixed numbers and fixed
// seeds, so every build writes the same bytes.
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

constexpr int32_t COURSE_LEVEL = 9;          // 1025 x 1025 vertices
constexpr float COURSE_SPACING = 2.0f;       // ft: 2048 ft a side
constexpr float COURSE_SIDE = 2048.0f;       // ft
// The loop's control points and features are laid out in a 1024 ft square
// in the middle of the terrain; the ground around it rises into a rim of
// hills that hides the terrain's edge from the course.
constexpr float COURSE_ORIGIN = 512.0f;      // ft: the layout square's corner
constexpr int COURSE_SAMPLES = 4096;
constexpr float COURSE_HALF_WIDTH = 15.0f;   // flat bed either side of the centre line, ft
constexpr float COURSE_SHOULDER = 12.0f;     // blend back into the hills, ft
constexpr float COURSE_DIRT_HALF_WIDTH = 18.0f;  // tile map: track surface this close to the centre
constexpr int COURSE_START_SLOTS = 40;
constexpr float COURSE_SLOT_SPACING = 3.5f;  // ft between neighbouring slots
// Each start slot's gate piece turns about a line this high above the ground
// (the slot line's y), ahead of its panel, so that the panel swings forward
// and down into the ground at the drop.
constexpr float COURSE_GATE_HINGE_HEIGHT = 1.7f;  // ft

// Ground types of the tile map, lowest priority first (a cell's corners show
// a neighbour of higher priority).
enum CourseGround : int32_t { COURSE_GRASS, COURSE_LOAM, COURSE_DIRT, COURSE_MUD, COURSE_GROUND_COUNT };

// A height profile along the loop: heights at offsets from the arc length
// of a control point, eased between them; a periodic bump (rollers, whoops)
// when count is 0.
struct CourseProfile {
    int point;        // control point the offsets start from
    float offset;     // ft after it
    int count;        // points of the profile, 0 for a periodic bump
    float at[6], h[6];
    float period, height, length;  // periodic: bump length, its height, the run
};

// A stretch of the loop between two control points (plus offsets, ft).
struct CourseStretch {
    int from;
    float from_offset;
    int to;
    float to_offset;
    float half_width;  // ft either side of the centre line
};

struct CourseRgb {
    float r, g, b;
};

// The look and ride of one ground type.
struct CourseLook {
    const char *name;      // tile base name, unique over every track
    uint8_t base[3];
    int grain;
    const char *physics;   // tileinfo lines before "addtile"
};

// Everything that makes one track of its own.
struct CourseDef {
    const char *folder;  // the track folder's name
    const char *title;   // its display name
    uint32_t seed;
    const float (*points)[2];  // control points in riding order, ft in the layout square
    int point_count;
    const CourseProfile *profiles;
    int profile_count;
    const float (*mounds)[4];  // x, z, height, width in the layout square
    int mound_count;
    float hills[11];           // base, wave, wave_x, wave_z, ridge, ridge_period, ridge_phase, noise, noise_cell, grain, grain_cell
    float berm;                // ft the outside of the tightest turns rises
    float rim_height;          // ft the hills around the layout square rise to
    float max_height;          // ft, the terrain's range
    CourseStretch mud, loam;   // the stretches of the two special grounds
    CourseLook looks[COURSE_GROUND_COUNT];
    float sun[3], sun_color[3], ambient[3];
    CourseRgb zenith, horizon, ground, ground_haze, sun_glow, sun_haze;
    float cloud_cover;         // 0.4 overcast .. 0.7 clear: the noise level clouds start at
    float fog_density;
    int own_sky;               // 1: the sky pictures go into the track folder and "lighting" names them
};

// The tracks the tools make, and the one the course functions work on.
extern const CourseDef *const g_course_defs[];
extern const int32_t g_course_def_count;
// Makes the track of that folder name the current one. 1, or 0 for a name
// no definition has.
int course_select(const char *folder);
const CourseDef *course_def();
// Drops the built loop, so the next course_loop() builds the current track's.
void course_forget_loop();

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
// The hills rising toward the terrain's edge, ft (0 over the layout square).
float course_rim_height(float x, float z);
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

