// Terrain and track: the height field of the loaded track and its files,
// the tile information (friction, rolling resistance, roost, erosion),
// normals, shading and deformation, the decal index, and the track folder
// around the ground: lighting and sky, cameras, timing gates and start
// slots, flag marshals, sprites and statues, the object grid and the dirt
// particles.
//
// Sections: limits and constants; records; height field and its files; tile
// information; normals, shading, deformation; decal index; procedural track;
// track folder (lighting, cameras, timing gates, flaggers, sprites, statues,
// object grid, particles, loading, saving).
//
// Coordinates are feet, y up. Vertex (i, j) of a level-L terrain stands at
// (i * spacing, heights[n * j + i], j * spacing) with n = 2^(L+1) + 1; the
// tile map has m = 2^L cells a side, each 2 x 2 vertex spacings. Ground
// blocks are 128 x 128 spacings (b = 2^(L-6) a side); in the GPU texture
// modes the shading goes to the card in chunks of 384 x 384 spacings.
//
// Nothing here needs a window or a GL context: what goes to the card goes
// through g_gfx_device (gfx/gfx.h), which keeps nothing while there is none.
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
// after reporting why (the record is then released).
[[nodiscard]] int terrain_load(Terrain *t, const char *folder, int32_t requested_mode);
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
// nonzero, shows "Can't open '%.950s'" with the full name.
[[nodiscard]] Stream *terrain_open_file(const char *folder, const char *name, const char *mode, int report);
// name with its ending tail replaced by suffix (caller frees), or null when
// tail does not end name.
char *terrain_replace_suffix(const char *name, const char *tail, const char *suffix);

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

// ================================================================ normals, shading, deformation

// Unit normal of vertex (x, z) from its eight neighbours (indices outside
// the grid take the edge heights).
void terrain_vertex_normal(const Terrain *t, int32_t x, int32_t z, float normal[3]);
// Recomputes shading (and normal_bytes) over vertex columns x0..x1 and rows
// z0..z1 (bounds included, clamped to the grid), then flags what is drawn
// from them as out of date.
void terrain_update_shading(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
// Flags the ground textures (mode 1) or shading chunks (modes 2, 3) drawn
// from the vertex rectangle as out of date.
void ground_invalidate_rect(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
// Re-uploads up to count dirty shading chunks (0: all of them).
void terrain_shading_upload_step(Terrain *t, int32_t count);
// Ground edits: every change of heights after loading goes through these
// two, so the edit lock, the modified flag, the height range and the change
// serial keep one rule.
// Sets vertex index (row * n + col) to h, widening the height range and
// marking the ground modified; 0 and nothing changes while the ground is
// edit-locked or for a non-finite h.
int terrain_set_height(Terrain *t, size_t index, float h);
// What terrain_heights_changed redoes besides moving the change serial on
// (the LOD errors follow it): the shading now, the shading at the next
// terrain_shading_flush, or only what is drawn (the shading came with the
// heights, as in an undo).
enum TerrainRedo : int32_t { TERRAIN_REDO_SHADING, TERRAIN_REDO_SHADING_LATER, TERRAIN_REDO_DRAWN };
// After heights changed over vertex columns x0..x1 and rows z0..z1 (cut to
// the grid), locked or not.
void terrain_heights_changed(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1, TerrainRedo redo);
// Raises (amount > 0, feet) or lowers the ground around world (x, z) within
// radius feet, with a smooth falloff. Non-finite arguments do nothing. The
// heights change at once; the shading over them waits for the next
// terrain_shading_flush, so dents that overlap (a wheel's ruts, tick after
// tick) relight each vertex once.
void terrain_deform(Terrain *t, float x, float z, float radius, float amount);
// Recomputes the shading the deformations since the last flush left out of
// date, each vertex once, and flags what is drawn from it. The drawing, the
// chunk upload and the save call it before they read the shading.
void terrain_shading_flush(Terrain *t);
// Per-frame background work: a slice of the LOD error pass, one chunk upload.
void terrain_background_step(Terrain *t);
// Finishes the LOD error pass and lets every LOD tile be re-centred.
void terrain_background_finish(Terrain *t);

// First column (from lod_centre_x) or row (from lod_centre_z) of the 4 x 4
// window of LOD tile slots of level l (0..5), in slots of 2^(l+1) spacings.
int32_t terrain_lod_window_start(const Terrain *t, int32_t centre, int32_t l);
// Advances the LOD error pass by about budget units; 1 when the error table
// is current for change_serial.
int terrain_lod_error_step(Terrain *t, int32_t budget);

// ================================================================ decal index

// The 8 x 8 grid over the terrain that lists, per cell, the decals touching
// it (ascending indices). Without a "decals" file nothing is indexed.
void ground_decal_index_add(Terrain *t, int32_t i);
void ground_decal_index_remove(Terrain *t, int32_t i);   // before moving, turning or resizing decal i
void ground_decal_index_shift(Terrain *t, int32_t first, int32_t delta);  // after a list insert (+1) or delete (-1)
// Decal indices of every cell the world rectangle touches, ascending and
// unique; read-only, valid until the next query or index change. Null when
// the track has no decals.
const GrowArray *ground_decal_query(Terrain *t, float x0, float z0, float x1, float z1);
void ground_invalidate_decal(Terrain *t, int32_t i);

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

// ================================================================ track folder

// A track is a folder of files reached as "@" + g_track_dir + "/" + name:
// the ground files above, and "lighting", "cameras", "timing_gates",
// "flaggers", "billboards", "statues", "map.png" and "desc". track_load
// turns the folder into the running track; track_free releases it.

struct Model;   // gfx/gfx.h
struct Shape;   // riders/riders.h: a statue's collision shape, a private copy
struct Rmd160Context;

// What the track code needs of the modules above it (statue shapes, the
// robot line library) it calls through g_game_hooks (state/hooks.h).

// ---------------------------------------------------------------- lighting

constexpr int32_t FLARE_MAX_ELEMENTS = 8;
constexpr int32_t SKY_N = 0, SKY_E = 1, SKY_S = 2, SKY_W = 3, SKY_U = 4, SKY_ENV = 5, SKY_SLOTS = 6;

// One square of a lens flare.
struct FlareElement {
    float offset[2];  // along the flare's screen vector turned a right angle, and along it (0, 0)
    float colour[3];  // (1, 1, 1)
    float scale;      // half the side of the square (1)
    uint32_t texture; // 0 when none
};

// A lens flare; the drawing tests its visibility and draws its elements.
// The elements are kept field by field.
struct Flare {
    float position[3];   // a world position, or a direction when directional
    float screen_x, screen_y;  // work values of the drawing; 0 when loaded
    float element_offset[FLARE_MAX_ELEMENTS][2];
    float element_colour[FLARE_MAX_ELEMENTS][3];
    float element_scale[FLARE_MAX_ELEMENTS];
    uint32_t element_texture[FLARE_MAX_ELEMENTS];
    int32_t element_count;  // 0..8
    int32_t directional;    // 1 from "flare_vector", 0 from "flare_point"
    float visibility;       // work value of the drawing; 0 when loaded
};

// The loaded track's lighting. Each track load starts from the defaults
// (the fog colour excepted, which only a "fog" line changes).
extern float g_sun_vector[3];       // unit, towards the sun; (1, 1, 1) normalised
extern float g_sun_color[3];        // (1, 1, 1)
extern float g_ambient[3];          // (0.5, 0.5, 0.5)
extern float g_global_ambient[3];   // (0.2, 0.2, 0.2)
extern float g_near_plane;          // feet, 1/1024..0.875 (0.25)
extern float g_far_plane;           // feet, near..1048576 (5000)
extern int32_t g_dynamic_lighting;  // 0
extern float g_fog_color[4];        // r, g, b, a (1, 1, 1, 1)
extern float g_fog_density;         // exponential fog, 0 = none
extern uint32_t g_sky_textures[SKY_SLOTS];  // sky_n, sky_e, sky_s, sky_w, sky_u, sky_env; 0 when none
extern GrowArray g_flares;          // of Flare

// ---------------------------------------------------------------- cameras

// A trackside camera.
struct TrackCamera {
    float x, y, z;        // feet; y is the ground height plus the file's height
    float view_state[4];  // the trackside view aims with these; 0 when loaded
    float fov;            // degrees (90)
    float autofovsize;    // 0
};
extern GrowArray g_cameras;  // of TrackCamera
extern int32_t g_gate_cameras[256];  // per timing gate the camera covering it, -1 for none

// ---------------------------------------------------------------- timing gates and start slots

constexpr int32_t MAX_TIMING_GATES = 256;
constexpr int32_t MAX_LAP_GATES = 256;      // entries of each lap sequence, at most
constexpr int32_t MAX_START_SLOTS = 160;
constexpr int32_t AI_SWITCH_OFF = 100000;   // added to a lap entry that is not a robot switch point

// A checkpoint across the track. A rider at (px, pz) is at or past it when
// (px - x)^2 + (pz - z)^2 <= radius^2 and (px - x) dir_x + (pz - z) dir_z >= 0.
struct TimingGate {
    float x, y, z;
    float dir_x, dir_y, dir_z;  // the direction riders pass it in
    float radius;               // feet
    int32_t flag;               // set by the flagger update: a downed rider's next gate
};

extern TimingGate *g_timing_gates;   // g_timing_gate_count gates in file order; null when none
extern int32_t g_timing_gate_count;  // 0..MAX_TIMING_GATES
// The first-lap sequence followed by the normal-lap sequence: gate indices
// (each below g_timing_gate_count), + AI_SWITCH_OFF where the gate is not a
// robot switch point. Null when the track has no gates.
extern int32_t *g_lap_gates;
extern int32_t g_first_lap_gate_count, g_normal_lap_gate_count;    // 0..MAX_LAP_GATES each
extern int32_t g_first_lap_switch_count, g_normal_lap_switch_count;  // entries <= 99999 of each
extern float g_start_positions[MAX_START_SLOTS][3];  // x, y, z as written in the file
extern float g_start_angles[MAX_START_SLOTS];        // headings, radians in [-pi, pi]
extern int32_t g_start_statues[MAX_START_SLOTS];     // g_statues index of each slot's gate piece
extern int32_t g_start_slot_count;                   // 0..MAX_START_SLOTS

// ---------------------------------------------------------------- flag marshals

struct StartFlagger {
    int32_t billboard;    // g_billboards index, -1 when the track has none
    uint32_t images[5];   // texture names
    float from[3];        // x, y offset above the ground, z
    float to[3];
    float duration;       // seconds (1)
};
struct LapFlagger {
    int32_t billboard;    // -1 when none
    uint32_t images[4];
};
struct Flagger {
    int32_t billboard;
    uint32_t texture_a, texture_b;  // its two flag images
    int32_t gates[4];               // timing gates it watches, -1 for none
};
extern StartFlagger g_start_flagger;
extern LapFlagger g_lap_flagger;
extern GrowArray g_flaggers;  // of Flagger

// ---------------------------------------------------------------- sprites and statues

// A camera-facing picture: trackside sprites, flag marshals, dirt particles.
// Its index in g_billboards is its handle.
struct Billboard {
    float x, y, z;     // y = ground height + y_offset when added
    float size;        // feet
    float y_offset;
    float size2;       // drawn size * size2 wide
    uint32_t texture;  // 0: not drawn
    uint8_t r, g, b, a;
};

// A placed 3D object with a model, textures and a collision shape.
struct Statue {
    Model *model;          // null when none; the model cache owns it
    Shape *shape;          // private copy, freed by track_free; null when none
    uint32_t texture, normal_texture, specular_texture;  // 0 when none
    float x, y, z;         // y = ground height + y_offset
    float y_offset;
    float angle;           // radians; >= 3.25 faces the camera, <= -2 pi stands upright
    float orientation[9];  // rows first; its columns are the statue's own axes
    float facing_distance; // 2^angle when it faces the camera, else 0
    int32_t last_contact_tick;  // g_tick of the last rider contact; 0 when added
};

// g_billboards: the MAX_PARTICLES particle sprites, the flag marshals'
// sprites, then the "billboards" file's from g_file_billboards_start.
// g_statues: the starting-gate pieces, then the "statues" file's from
// g_file_statues_start. The writers save only the file parts.
extern GrowArray g_billboards;           // of Billboard
extern GrowArray g_billboard_draw_list;  // of int32: two slots per sprite, the drawing's
extern GrowArray g_statues;              // of Statue
extern int32_t g_file_billboards_start, g_file_statues_start;
extern uint32_t g_map_texture;     // "map.png", 0 when missing
extern uint8_t g_track_digest[20]; // RIPEMD-160 that names the track to servers

// Appends a sprite at ground height + y_offset; name may carry a colour tag
// "#rrggbb#" before the texture name; null for none. Its index.
int32_t trackobj_billboard_add(float x, float y_offset, float z, float size, float size2, const char *name);
// Appends a statue (names null for none); a shape that does not load shows
// "Warning: missing shape file ...". Its index.
int32_t trackobj_statue_add(float x, float y_offset, float z, float angle, const char *model_name,
                            const char *texture_name, const char *shape_name);
// Recomputes y and orientation after x, z, y_offset or angle changed.
void trackobj_statue_reseat(Statue *statue);
// The orientation of an object at (x, z) turned by angle (rows first).
void trackobj_orient(float orientation[9], float x, float z, float angle);
// tex_load of name with its ending tail replaced by replacement; 0 when tail
// does not end name or the texture does not load.
uint32_t trackobj_load_texture_variant(const char *name, const char *tail, const char *replacement);

// ---------------------------------------------------------------- object grid

// 8 x 8 cells over the middle three quarters of the terrain, each listing
// (ascending) the statues whose shape reaches into it; cells outside the
// band take everything beyond it. Cell (cx, cz) is number cz * 8 + cx.
constexpr int32_t OBJECT_GRID_SIDE = 8;
extern GrowArray g_object_grid[OBJECT_GRID_SIDE * OBJECT_GRID_SIDE];  // of int32
extern GrowArray g_object_query_a, g_object_query_b;  // scratch of trackobj_grid_candidates

// The grid column (from x) or row (from z) of a coordinate, 0..7 (NaN gives 0).
int32_t trackobj_grid_cell(float p);
void trackobj_grid_insert(int32_t statue);  // a statue without a shape is not registered
void trackobj_grid_rebuild();               // empties every cell and registers every statue
// The statues listed in the cells of the square radius feet around (x, z):
// ascending, each once. Read-only; valid until the next call or grid change.
const GrowArray *trackobj_grid_candidates(float x, float z, float radius);

// ---------------------------------------------------------------- dirt particles

constexpr int32_t MAX_PARTICLES = 2000;

struct Particle {
    float x, y, z;
    float vx, vy, vz;          // ft/s
    int32_t billboard;         // its own sprite, given at every track load
    uint8_t flying;            // on the flying list (the step walks the pool, not the list)
    const RoostParams *type;   // what threw it
    Particle *next;            // next on its list
};
// Every particle is on exactly one of the two lists.
extern Particle g_particle_pool[MAX_PARTICLES];
extern Particle *g_free_particles;
extern Particle *g_particles;  // flying, newest first

// Throws a particle; 1, or 0 when the pool is empty.
int particles_spawn(const float position[3], const float velocity[3], const RoostParams *type);
// One tick for every flying particle; one that falls below the ground, or
// whose position or speed is no longer finite, goes back to the pool.
void particles_step();
// The race reset: every particle free, its sprite hidden.
void particles_reset();

// ---------------------------------------------------------------- loading and saving

// Loads the track of g_track_dir into g_terrain and the globals above; 1, or
// 0 when the terrain does not load (g_track_dir and g_track_name then null).
int track_load();
// Releases what track_load built (textures and models stay in their caches).
void track_free();
// The readers track_load runs, each on a data name such as "@valley/lighting".
void track_lighting_load(const char *name);
void track_cameras_load(const char *name);
void track_timing_gates_load(const char *name);
// Adds each distinct statue shape file's bytes to ctx, in statue order.
void track_digest_statue_shapes(Rmd160Context *ctx);
// The editor's saves of "timing_gates", "billboards" and "statues" into
// "@" + g_track_dir; each keeps the old file when the write fails. 1, or 0
// after a message naming the file.
int track_timing_gates_save();
int trackobj_billboards_save();
int trackobj_statues_save();
// A save of track files that belong together (the editor's Save), all in
// one folder: each file is written to a temporary and synced as it is
// added; the commit replaces the old files as one set through
// stream_commit_replace_group, and only when every one was written, so a
// kill at any moment leaves the old set or (once the next load has rolled
// its journal forward) the new one. After a failure nothing is replaced
// (commit abandons).
constexpr int32_t TRACK_SAVE_FILES_MAX = 16;
struct TrackSaveSet {
    Stream *streams[TRACK_SAVE_FILES_MAX];
    char files[TRACK_SAVE_FILES_MAX][64];  // their names in the folder
    int32_t count;
    char failed[64];   // the file that failed, "" while none did
    char reason[96];   // why, as the system puts it
};
// 1 when every write went through (the stream's error is tested too).
using TrackSaveWrite = int (*)(Stream *s, const void *context);
// Writes folder + "/" + file (a data name or a path) through write into a
// new temporary of the set and syncs it; 0 after a message naming the file
// and noting it in the set (as does any add after a failure).
int track_save_add(TrackSaveSet *set, const char *folder, const char *file, TrackSaveWrite write,
                   const void *context);
// Test hook: called (when set) once each file is written and synced, with
// the number of files the set now holds.
extern void (*g_track_save_step)(int32_t files);
int track_save_commit(TrackSaveSet *set);  // 1 when every file replaced its old one
void track_save_abandon(TrackSaveSet *set);  // removes the temporaries; the old files stay
// The ground files of terrain_save, and each object file, added to a set
// (the objects into "@" + g_track_dir).
int terrain_save_add(Terrain *t, const char *folder, TrackSaveSet *set);
int track_timing_gates_save_add(TrackSaveSet *set);
int trackobj_billboards_save_add(TrackSaveSet *set);
int trackobj_statues_save_add(TrackSaveSet *set);
// The display name of a track folder (folder name, as in g_track_dirs): the
// first line of its "desc", else the folder name. Pooled.
const char *track_display_name(const char *folder);

// ================================================================ level of detail and ground textures

// Drawing the terrain each frame: the caller sets camera_pos and view_dir
// (a zero direction culls nothing), runs ground_update, then terrain_draw,
// with the same camera. Both need the frame's GL context only for what they
// hand to the card; headless (the null device) they make every choice and
// compose every texture just the same and draw nothing.

// Draws the height field as a quadtree of triangle fans whose density
// follows the camera; advances frame_stamp.
void terrain_draw(Terrain *t);
// Brings the ground textures up to date: every forced block, then at most
// one more (a LOD tile slot with nothing drawn yet, else the oldest change).
void ground_update(Terrain *t);

// The colour texture of the area of size x size tile-map cells at cell
// (cx, cz) composed on the CPU from tiles, decals and shading, and sent
// with its levels (texture mode 1).
void ground_compose_block_cpu(Terrain *t, uint32_t texture, int32_t cx, int32_t cz, int32_t size);

// A pixel-space point of the decal rasteriser; gradients are texels per pixel.
struct GroundPoint {
    float x, y;
};
// Fills the convex quadrilateral top, first side, bottom, second side of
// the res x res RGB image with the RGBA texture (w x h texels, 16.16 fixed
// point coordinates from origin along the gradients), alpha-blended.
void ground_raster_quad(uint8_t *image, int32_t res, const uint8_t *texels, int32_t w, int32_t h, GroundPoint top,
                        GroundPoint side1, GroundPoint bottom, GroundPoint side2, GroundPoint origin,
                        GroundPoint grad_x, GroundPoint grad_z);

// Sets g_have_mmx when the processor reports MMX (every x86-64 does); the
// game clears it again for "--nommx".
void ground_detect_mmx();
// The span routines that run while g_have_mmx is set. They keep the MMX
// arithmetic (bytes widened to 16 bits, upper halves of products, saturated
// sums) in portable integer code, so they may differ from the plain path by
// one unit. Coordinates are 16.16 fixed point; pixels are 3 bytes.
void ground_mmx_span_nearest(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                             int32_t v, int32_t du, int32_t dv);
void ground_mmx_span_bilinear(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                              int32_t v, int32_t du, int32_t dv);
// Multiplies count pixels by the shading at (x, z) stepping x by dx, in
// vertex units (16.16); the caller keeps x + 1 and z + 1 inside the grid.
void ground_mmx_shade_span(uint8_t *dst, int32_t count, const uint8_t *shading, int32_t n, int32_t x, int32_t z,
                           int32_t dx);
