// Terrain: the height field of the loaded track, the Terrain record and
// its limits, the height and tile queries, and loading, saving and freeing
// the ground files. The rest of the module is in headers by job beside this
// one: terrain/tile_info.h, terrain/shading.h, terrain/lod.h,
// terrain/decals.h, terrain/ground_textures.h, terrain/track_gen.h; the
// track folder around the ground is in terrain/track_files.h (loading and
// saving), terrain/track_lighting.h, terrain/track_cameras.h,
// terrain/track_gates.h, terrain/flaggers.h, terrain/track_objects.h,
// terrain/object_grid.h and terrain/particles.h.
//
// Sections: limits and constants; records; height field and its files.
//
// Coordinates are feet, y up. Vertex (i, j) of a level-L terrain stands at
// (i * spacing, heights[n * j + i], j * spacing) with n = 2^(L+1) + 1; the
// tile map has m = 2^L cells a side, each 2 x 2 vertex spacings. Ground
// blocks are 128 x 128 spacings (b = 2^(L-6) a side); in the GPU texture
// modes the shading goes to the card in chunks of 384 x 384 spacings.
//
// Nothing here needs a window or a GL context: what goes to the card goes
// through g_gfx_device (gfx/device.h), which keeps nothing while there is none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "files/files.h"  // GrowArray, held by value

struct Stream;

// ================================================================ limits and constants

// Levels the loader accepts. Below 7 the LOD tile windows and ground blocks
// do not fit the grid; above 12 the sizes outgrow the index arithmetic.
constexpr int32_t TERRAIN_MIN_LEVEL = 7;
constexpr int32_t TERRAIN_MAX_LEVEL = 12;

constexpr int32_t TERRAIN_TILE_SLOTS = 256;      // ground tiles a track may define
constexpr int32_t TILE_CURVE_POINTS = 8;         // points of a friction or rolling-resistance curve
constexpr int32_t TILE_ROOST_SLOTS = 4;          // dirt-spray kinds per tile
constexpr float TILE_KEY_MIN = 9.5367431640625e-7f;  // 2^-20: the smallest key a defined point has
constexpr int32_t TERRAIN_LOD_TILE_LEVELS = 6;   // LOD tile levels 0..5, each 4 x 4 slots
constexpr int32_t TERRAIN_LOD_CENTRE_NONE = -1000000;  // lod_centre_x: re-centre every LOD tile
constexpr int32_t TERRAIN_BLOCK_SPACINGS = 128;  // vertex spacings per ground block side
constexpr int32_t TERRAIN_CHUNK_SPACINGS = 384;  // vertex spacings per shading chunk side
constexpr int32_t TERRAIN_SHADING_PENDING = 256; // deformed rectangles whose shading may wait
constexpr int32_t TERRAIN_CHUNK_MARGIN = 64;     // texels of a chunk texture before its first vertex
constexpr int32_t TERRAIN_CHUNK_MAX_SIDE = 512;  // texels per side of a chunk texture, at most
constexpr int32_t TERRAIN_DECAL_GRID = 8;        // decal index cells per side
constexpr size_t TERRAIN_SCRATCH_BYTES = 4194304;  // image scratch inside the record
constexpr int32_t TERRAIN_LOD_BUDGET_ALL = 0x7fffffff;  // "no limit" budget of the LOD error pass

// Texture modes of the ground.
constexpr int32_t TERRAIN_TEXTURE_CPU = 1;     // composed on the CPU, sent with TexSubImage
constexpr int32_t TERRAIN_TEXTURE_COPY = 2;    // drawn by GL, copied with CopyTexSubImage
constexpr int32_t TERRAIN_TEXTURE_FBO = 3;     // drawn into a framebuffer object

// ================================================================ records

// One dirt-spray kind of a tile (64 bytes; the particles and roost read it).
struct RoostParams {
    int32_t kind;          // 0 none, 1 roost, 2 splash
    uint32_t texture;      // particle image (texture name), 0 when none
    float count;           // 10
    float dig;             // 1
    float slip_threshold;  // 4
    float slow_angle;      // pi/2
    float fast_angle;      // pi/16
    float slow_speed;      // 0
    float fast_speed;      // 64
    float size;            // 0.25: starting sprite size
    float grow;            // 4: sprite growth per second
    float drag;            // 0.5: velocity damping per second
    float vscale;          // 1
    float randomize;       // 15
    uint8_t r, g, b, a;    // starting colour, 255 each
    int8_t fade_r, fade_g, fade_b, fade_a;  // change per tick: 0, 0, 0, -2
};
static_assert(sizeof(RoostParams) == 64);

// Erosion values of a tile, read by the ruts.
struct ErodeParams {
    float depth;         // 1
    float lower;         // 50
    float upper;         // 150
    float displacement;  // 2
    float radius;        // 4
    float max_slope;     // 0.25
    float off_speed;     // 10
    float on_speed;      // 15
};

// One ground decal (13 words).
struct Decal {
    uint8_t *cpu_pixels;         // CPU RGBA image (texture mode 1), owned by the picture cache
    int32_t cpu_width, cpu_height;
    uint32_t colour_texture;     // texture modes 2 and 3
    uint32_t normal_texture;     // 0 without normal_layer
    uint32_t specular_texture;   // 0 without normal_layer
    float x, z;                  // centre, feet
    float angle;                 // radians
    float size, size2;           // extents: size * size2 along (cos, -sin), size along (sin, cos)
    float sin_angle, cos_angle;
};

// The loaded track's ground. Exactly one lives for the whole run (behind
// g_terrain); tests and tools make their own on the heap, never on the stack
// (it carries a 4 MiB scratch buffer). Owned arrays are allocated by
// terrain_load / terrain_make_grid and released by terrain_free; null when
// absent.
struct Terrain {
    float *heights;                  // n*n, index n*j + i
    float *lod_node_error;           // 4*m*m/3, one per quadtree node
    float *lod_node_error_next;      // the same, being computed
    uint32_t *shading_chunk_textures;  // k*k (texture modes 2 and 3)
    uint8_t *shading;                // n*n*3: byte b means brightness 2b/255
    uint8_t *normal_bytes;           // n*n*3 with normal_layer: normal x, 255 - shadow, normal z
    uint8_t *shadow;                 // n*n: 0 lit .. 255 fully shadowed
    uint8_t *tile_map;               // m*m, row = z; each at most tile_count - 1
    uint8_t *lod_active_bits;        // (4*m*m/3 + 7) / 8 bytes
    uint8_t *shading_chunk_dirty;    // (k*k + 7) / 8 bytes
    int32_t *block_serials;          // b*b: 0 clean, -1 forced, else the frame_stamp it went stale at
    GrowArray decals;                // of Decal; data null when the track has no "decals" file
    GrowArray decal_grid[TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID];  // of int32, row = z
    GrowArray decal_query_a, decal_query_b;  // scratch lists of ground_decal_query
    uint32_t lod_tile_colour[TERRAIN_LOD_TILE_LEVELS][4][4];
    uint32_t lod_tile_normal[TERRAIN_LOD_TILE_LEVELS][4][4];    // 0 without normal_layer
    uint32_t lod_tile_specular[TERRAIN_LOD_TILE_LEVELS][4][4];  // 0 without normal_layer
    uint32_t *block_colour;          // b*b (three times that with normal_layer, one allocation)
    uint32_t *block_normal;          // inside block_colour's allocation; null without normal_layer
    uint32_t *block_specular;        // likewise
    int32_t lod_tile_state[TERRAIN_LOD_TILE_LEVELS][4][4];   // 1: rendered for its place
    int32_t lod_tile_serial[TERRAIN_LOD_TILE_LEVELS][4][4];  // frame_stamp of its oldest change, 0 clean
    int32_t block_resolution;        // texels per side of a ground block texture
    int32_t texture_mode;            // TERRAIN_TEXTURE_*; 0 while nothing is loaded
    uint32_t framebuffer;            // texture mode 3
    int32_t normal_layer;            // 1: normal and specular ground layers
    float side;                      // (n - 1) * spacing
    float spacing;                   // feet between vertices
    float tile_size;                 // 2 * spacing
    float camera_pos[3];             // set by the drawing before each terrain draw
    float view_dir[3];
    float lod_detail;                // g_terrain_detail at load
    float max_height, min_height;
    // Tile information, one row per tile slot (all 256 hold defined values).
    float friction_value[TERRAIN_TILE_SLOTS][TILE_CURVE_POINTS];
    float friction_key[TERRAIN_TILE_SLOTS][TILE_CURVE_POINTS];   // speed ft/s; 0 ends the curve
    float roll_value[TERRAIN_TILE_SLOTS][TILE_CURVE_POINTS][2];  // a (no squash), b (full squash)
    float roll_key[TERRAIN_TILE_SLOTS][TILE_CURVE_POINTS];       // speed ft/s; 0 ends the curve
    RoostParams roost[TERRAIN_TILE_SLOTS][TILE_ROOST_SLOTS];
    ErodeParams erode[TERRAIN_TILE_SLOTS];
    float shading_texel_scale;       // 1 / texture side of the last shading chunk
    int32_t level;                   // L
    int32_t n;                       // vertices per side
    int32_t lod_centre_x, lod_centre_z;  // camera cell of the LOD tiles; TERRAIN_LOD_CENTRE_NONE
    uint32_t tile_texture[TERRAIN_TILE_SLOTS];  // texture modes 2 and 3
    uint8_t *tile_pixels[TERRAIN_TILE_SLOTS];   // texture mode 1 RGBA with chain, owned by the picture cache
    int32_t tile_width[TERRAIN_TILE_SLOTS], tile_height[TERRAIN_TILE_SLOTS];
    int32_t tile_transition[TERRAIN_TILE_SLOTS];  // A << 16 | B << 8 | corner flags; -256 unknown B
    int32_t tile_count;              // tiles defined, 0..256
    int32_t stat_ground_polygons, stat_decals;
    int32_t view_octant;             // bits 0..2: view_dir x, y, z >= 0
    int32_t shading_chunk_count;     // k
    int32_t change_serial;           // 1 after load, +1 per deformation
    float lod_scan_max;              // resumable state of the LOD error pass
    int32_t lod_error_serial, lod_scan_budget, lod_scan_level, lod_scan_x, lod_scan_z, lod_scan_second,
        lod_scan_row;
    uint8_t scratch[TERRAIN_SCRATCH_BYTES];  // texture building; never allocated per call
    int32_t shading_upload_next;     // next chunk the shading upload examines
    // Shading a deformation left to do: the vertices flagged in
    // shading_pending_bits (n*n bits, made on first use), found through the
    // rectangles that flagged them.
    uint8_t *shading_pending_bits;
    int32_t shading_pending_count;
    int32_t shading_pending[TERRAIN_SHADING_PENDING][4];  // x0, z0, x1, z1 (inside the grid)
    int32_t frame_stamp;             // +1 per terrain draw, 0x7fffffff followed by 1
    int32_t modified;                // the ground or its objects changed since the load
    int32_t edit_lock;               // deformations change no height (race on a server)
};
static_assert(std::is_trivially_copyable_v<Terrain>);

extern Terrain *g_terrain;  // the one record, never null

// ================================================================ height field and its files

// Every float-to-integer conversion of a position goes through this: v
// clamped to lo..hi (a NaN counts as lo), then truncated toward zero. Pass
// floorf(v) for a floor.
inline int32_t terrain_float_to_index(float v, int32_t lo, int32_t hi)
{
    if (!(v >= float(lo)))
        return lo;
    if (!(v <= float(hi)))
        return hi;
    return int32_t(v);
}

// Height of the ground at world (x, z); off the terrain it continues the
// edge. Any float is fine (NaN and infinities give some edge height).
float terrain_height_at(const Terrain *t, float x, float z);
// The same over another n*n height array laid out as t's (a copy of it).
float terrain_heights_at(const Terrain *t, const float *heights, float x, float z);
// 1 when y is above every corner of the ground cell under (x, z) by more
// than 1/256 ft (and the rounding of any height inside it), so above
// terrain_height_at there: four reads and no interpolation, for callers
// that mostly ask well above the ground. 0 tells nothing (and NaNs give 0).
int terrain_clearly_above(const Terrain *t, float x, float z, float y);
// Upward normal of the triangle under (x, z), not normalised (its length is
// twice the triangle's area).
void terrain_normal_at(const Terrain *t, float x, float z, float normal[3]);
// How the ground is cut into triangles, for every reader of it: cell (i, k)
// has the diagonal (i, k)-(i+1, k+1) when i + k is even, else
// (i+1, k)-(i, k+1). terrain_cell_triangles gives its two triangles, first
// (i, k), (i, k+1), (i+1, k+d), then (i+1, k+1), (i+1, k), (i, k+1-d) with
// d = 1 for the rising diagonal, both wound so their normals point up. Off
// the grid a vertex keeps its own x and z and takes the height of the
// nearest border vertex, so the ground runs on flat.
inline bool terrain_cell_rises(int32_t i, int32_t k) { return ((i ^ k) & 1) == 0; }
void terrain_cell_triangles(const Terrain *t, int32_t i, int32_t k, float tri[2][3][3]);
// The tile-map index (0..255) of the ground under (x, z): the cell
// x / (2 spacing), z / (2 spacing), each clamped to the map.
int32_t terrain_tile_at(const Terrain *t, float x, float z);

// Fills the record from the track folder (a data name such as "@starter" or a
// plain path); requested_mode is TERRAIN_TEXTURE_CPU, _COPY or _FBO. 1, or 0
// with terrain_load_failure() saying why (the record is then released).
[[nodiscard]] int terrain_load(Terrain *t, const char *folder, int32_t requested_mode);
// Why the last terrain_load or terrain_check failed, in the loader's own
// words ("Error reading heights"); "" after one that succeeded. Each failure
// is logged; the caller shows it with the track's name.
const char *terrain_load_failure();
// Reads what terrain_load reads of the folder, the tile pictures and the
// textures apart, into a record of its own and frees it: 1 when the files
// are whole, 0 with terrain_load_failure() saying why. Lets a caller refuse
// a damaged track before it lets go of the loaded one.
[[nodiscard]] int terrain_check(const char *folder);
// Writes "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm",
// "tilemap" and (when the track has decals) "decals" into "@" + g_track_dir.
// Every file is written to a temporary first and renamed over the old one
// only when all of them were written, so a failed save keeps the old track.
// 1, or 0 after reporting the file that failed.
[[nodiscard]] int terrain_save(Terrain *t);
// The same into any folder (a data name or a plain path).
[[nodiscard]] int terrain_save_to(Terrain *t, const char *folder);
// Deletes the record's textures and framebuffer, frees its arrays and resets
// it (tile tables back to their defaults). Fine on an empty record.
void terrain_free(Terrain *t);
// An empty terrain of the given level and spacing in memory: heights 0,
// shading and shadow 0, every tile-map cell tile 0 (tile_count 1, all tile
// slots at their defaults), no textures (texture mode 0). For tools, tests
// and benchmarks; frees what t held first. 0 for a level or spacing
// terrain_load would refuse.
[[nodiscard]] int terrain_make_grid(Terrain *t, int32_t level, float spacing);

// folder + "/" + name opened with stream_open; on failure, when report is
// nonzero, "Can't open '<full name>'" becomes the load's failure.
[[nodiscard]] Stream *terrain_open_file(const char *folder, const char *name, const char *mode, int report);
// name with its ending tail replaced by suffix (caller frees), or null when
// tail does not end name.
char *terrain_replace_suffix(const char *name, const char *tail, const char *suffix);
