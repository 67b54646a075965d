// Inside the terrain module: sizes of the grid, the record's reset, the
// readers terrain_load runs, and the texture calls of the ground.
#pragma once
#include "terrain/terrain.h"

#include "gfx/device.h"

#include <cmath>

// Sizes of a level-L grid, worked out once the level is known to be in range.
inline int32_t terrain_map_side(const Terrain *t) { return int32_t(1) << t->level; }         // m
inline int32_t terrain_block_count(const Terrain *t) { return int32_t(1) << (t->level - 6); }  // b per side
inline int32_t terrain_chunk_count(int32_t level) { return ((int32_t(1) << (level + 1)) / 128 + 2) / 3; }  // k
inline size_t terrain_node_count(int32_t level) { return (size_t(4) << (2 * level)) / 3; }  // 4*m*m/3
inline size_t terrain_vertex_count(const Terrain *t) { return size_t(t->n) * size_t(t->n); }
inline float terrain_clampf(float v, float lo, float hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }

// Back to the empty record: every array null, textures 0, the tile tables at
// their start values, lod_centre at TERRAIN_LOD_CENTRE_NONE, block_resolution 128.
void terrain_reset(Terrain *t);
// The decal lists emptied and their memory freed, as terrain_free leaves them.
void terrain_free_decals(Terrain *t);
// Sets level, n, side, spacing and tile_size. The caller has checked them.
void terrain_set_geometry(Terrain *t, int32_t level, float spacing);
// folder + "/" + name, newly allocated.
char *terrain_file_name(const char *folder, const char *name);
// Allocates zeroed arrays of count elements of size bytes (fatal when out of memory).
void *terrain_alloc_zero(size_t count, size_t size);

// The start values of one tile slot (a tile defined with nothing but addtile).
void tile_slot_defaults(Terrain *t, int32_t tile, uint32_t roost_texture);
const RoostParams &tile_roost_defaults();
const ErodeParams &tile_erode_defaults();
// Transition codes of tiles 0..tile_count-1 from their short names; frees
// the names.
void tile_set_transitions(Terrain *t, char **short_names);
// The short name of a texture name (no leading '@', from the last '/' on),
// newly allocated.
char *tile_short_name(const char *texture_name);

// A step of terrain_load (or terrain_check, or track_load) failed: the line
// goes to the log, and the first of a load becomes terrain_load_failure()
// for the caller, who names the track with it.
void terrain_fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
void terrain_fail_clear();  // at the start of a load

// Steps of terrain_load (terrain_file.cpp, terrain_images.cpp, texturelist.cpp).
// The height field's header and samples; the level-of-detail errors over
// them are the load's next step.
int terrain_read_height_field(Terrain *t, const char *folder);
// Flags the vertex rectangle (cut to the grid) for the next
// terrain_shading_flush; a full list is flushed first, and with no memory for
// the flags the rectangle is relit at once.
void terrain_shading_defer(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
int terrain_read_shading(Terrain *t, const char *folder);
int terrain_read_shadows(Terrain *t, const char *folder);
int texturelist_load(Terrain *t, Stream *s);
int tilemap_load(Terrain *t, Stream *s, const char *full_name);
void terrain_load_decals(Terrain *t, Stream *s);
void terrain_make_ground_textures(Terrain *t);
// Builds the texels of shading chunk (cx, cz) in scratch; their size in *w, *h.
void terrain_chunk_texels(Terrain *t, int32_t cx, int32_t cz, int32_t *w, int32_t *h);
// Stamps every ground block and LOD tile slot over the vertex rectangle whose
// entry is 0 with frame_stamp (bounds included).
void ground_stamp_rect(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
// normal_bytes of one vertex from its normal and shadow.
void terrain_store_normal_bytes(Terrain *t, size_t vertex, const float normal[3]);

// out (emptied first) = the ascending union of two ascending int32 lists,
// an index in both once. The decal index and the object grid gather their
// cells with it.
void terrain_merge_ascending(const GrowArray *a, const GrowArray *b, GrowArray *out);

// A number as the track files write them: optional sign, digits, a decimal
// point, an exponent, read in the C locale. Skips leading spaces and tabs.
// 1 with *value (finite) and *end after it; 0 when no finite number starts there.
int terrain_parse_number(const char *text, double *value, const char **end);

// Deletes one of the ground's own textures (placeholders, shading chunks);
// tile and decal textures belong to the texture manager's caches.
inline void ground_tex_delete(uint32_t texture)
{
    if (texture)
        g_gfx_device->texture_delete(texture);
}

// ================================================================ level of detail and ground textures

// Index of the first node of quadtree level l (0..15): (4^l - 1) / 3.
inline size_t terrain_lod_first(int32_t l) { return ((size_t(1) << (2 * l)) - 1) / 3; }
// 2^-l for quadtree level l (0..15).
inline float terrain_lod_scale(int32_t l) { return 1.0f / float(int32_t(1) << l); }
inline int terrain_lod_bit(const Terrain *t, size_t node) { return (t->lod_active_bits[node >> 3] >> (node & 7)) & 1; }
// Whether node (i, j) of level l is active; a node outside the level counts as active.
inline int terrain_lod_active(const Terrain *t, int32_t l, int32_t i, int32_t j)
{
    const int32_t side = int32_t(1) << l;
    if (i < 0 || j < 0 || i >= side || j >= side)
        return 1;
    return terrain_lod_bit(t, terrain_lod_first(l) + size_t(j) * size_t(side) + size_t(i));
}

// The camera cell along one axis: floor(v / spacing), kept above the "no
// window yet" value (a camera thrown to NaN or far away stays an ordinary,
// clamped place).
inline int32_t terrain_lod_centre(const Terrain *t, float v)
{
    return terrain_float_to_index(floorf(v / t->spacing), TERRAIN_LOD_CENTRE_NONE + 1, 1 << 30);
}

// What the terrain draw and the ground update hand to the graphics card,
// as one table: the GL one while g_gfx_device is the GL device, else one
// that draws nothing, so the level of detail, the update's choices and the
// CPU composition all run headless. Tests may put their own table in
// g_terrain_gl_override (null: follow the device).
struct TerrainGl {
    // A ground placeholder texture's filters for the texture mode and the
    // mipmap setting (the texture has its mip chain from the CPU).
    void (*placeholder_filter)(const Terrain *t, uint32_t texture);
    // GL state around the fans of one terrain draw.
    void (*draw_begin)(const Terrain *t);
    void (*draw_end)(const Terrain *t);
    // The ground texture of the next fans: colour on unit 0, with the
    // normal layer normal and specular on units 1 and 2.
    void (*bind)(const Terrain *t, uint32_t colour, uint32_t normal, uint32_t specular);
    // One triangle fan of count vertices (centre first, at most 10):
    // xyz 3 floats (feet) and uv 2 floats per vertex. Node (l, i, j) drew it.
    void (*fan)(const Terrain *t, int32_t l, int32_t i, int32_t j, const float *xyz, const float *uv, int32_t count);
    // Texture modes 2 and 3: the layers of the area of size x size tile-map
    // cells at cell (cx, cz) drawn into the given textures.
    void (*render_area)(Terrain *t, uint32_t colour, uint32_t normal, uint32_t specular, int32_t cx, int32_t cz,
                        int32_t size);
};
// The card's side of render_area (ground_render_gl.cpp).
void ground_gl_render_area(Terrain *t, uint32_t colour, uint32_t normal, uint32_t specular, int32_t cx, int32_t cz,
                           int32_t size);
// 1 when the renderer needs large decals drawn in pieces; -1 until the
// first ground update has looked.
extern int32_t g_ground_subdivide_decals;
extern const TerrainGl g_terrain_gl_null;
extern const TerrainGl g_terrain_gl_real;
extern const TerrainGl *g_terrain_gl_override;
const TerrainGl *terrain_gl();

// The MMX-arithmetic spans one lane at a time, as ground_mmx_span_bilinear
// and ground_mmx_shade_span (SSE2 forms where the compiler targets it) must
// give byte for byte.
void ground_mmx_span_bilinear_scalar(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h,
                                     int32_t u, int32_t v, int32_t du, int32_t dv);
void ground_mmx_shade_span_scalar(uint8_t *dst, int32_t count, const uint8_t *shading, int32_t n, int32_t x,
                                  int32_t z, int32_t dx);
