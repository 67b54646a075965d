// Collision shapes: the sphere clouds read from shape files, their cache
// and copies, and the stock bike-part shapes.
#pragma once
#include <cstdint>

// ================================================================ collision shapes

// A body's collision model: a cloud of spheres in the body's own frame,
// read from a ".shp" text file (a point count, then per point x y z radius
// friction spring damper). Each file is read once into a cache that lives
// until riders_shutdown; callers get private copies, whose points the
// collision code overwrites with world positions on every test.

constexpr int32_t SHAPE_MAX_POINTS = 4096;  // a file with more is refused

struct ShapePoint {
    float x, y, z;   // centre, body frame, feet
    float radius;    // feet
    float friction, spring, damper;  // the surface values of this point's contacts
};
static_assert(sizeof(ShapePoint) == 28);

// One allocation: this header, then the points, then the name.
struct Shape {
    const char *name;     // the file it came from (inside the allocation)
    int32_t count;
    ShapePoint *points;   // right after the header
    Shape *source;        // null in a cached shape; a copy's cached original
    float radius;         // largest |centre| + radius over the points; 0 for none
    int32_t placed;       // 1: points hold the source placed at placed_pose
    float placed_pose[12];  // position, then rotation, of the last placing
};

// The cached shape, read on first request; null when the file cannot be
// opened or read (not remembered: the next request tries again).
Shape *shape_load(const char *name);
// A private copy of the cached shape, owned by the caller (shape_free); null
// when shape_load fails.
[[nodiscard]] Shape *shape_create(const char *name);
void shape_free(Shape *copy);  // null is fine
const char *shape_name(const Shape *s);
float shape_radius(const Shape *s);
// Lets the track loader make and free statue shapes and the robot line
// library: fills those slots of g_game_hooks (the tools and tests that load
// tracks without the program).
void riders_install_track_hooks();

// The seven stock bike-part shapes, in the order their digest runs; the
// same for every bike. Start-up compares the RIPEMD-160 of their contents
// with g_fixed_files_digest, which the build takes from the files our data
// tool makes (lower-case hex).
constexpr int32_t STOCK_SHAPE_COUNT = 7;
extern const char *const g_stock_shape_names[STOCK_SHAPE_COUNT];
extern const char g_fixed_files_digest[41];
