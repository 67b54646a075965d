// The terrain record: the one static instance, its reset and release, and
// the small file helpers of the loaders.
#include "terrain/terrain.h"

#include "gfx/device.h"
#include "loam/loam.h"
#include "terrain/terrain_local.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The record is empty after terrain_reset, gets its grid from terrain_make_grid and gives
// everything back in terrain_free, which ends in terrain_reset again.
static Terrain g_terrain_record;
Terrain *g_terrain = &g_terrain_record;

static char g_load_failure[256];  // the first failure of the last load, "" while none

void terrain_fail_clear() { g_load_failure[0] = 0; }

void terrain_fail(const char *format, ...)
{
    // As large as the stored failure, so a longer message is cut to 255 characters once, the same
    // in the log and in the record.
    char line[sizeof g_load_failure];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    loam_log("%s\n", line);
    // The first step that failed is the reason; what follows from it is not.
    if (!g_load_failure[0])
        snprintf(g_load_failure, sizeof g_load_failure, "%s", line);
}

const char *terrain_load_failure() { return g_load_failure; }

void *terrain_alloc_zero(size_t count, size_t size)
{
    size_t bytes;
    // A wrapped product would give a block smaller than the caller then indexes.
    if (__builtin_mul_overflow(count, size, &bytes))
        mem_fatal_out_of_memory();
    // A zero-sized request still asks for one byte.
    void *p = mem_alloc_or_die(bytes ? bytes : 1);
    memset(p, 0, bytes);
    return p;
}

void terrain_reset(Terrain *t)
{
    // The scratch buffer is left as it is: it holds nothing between calls.
    memset(static_cast<void *>(t), 0, offsetof(Terrain, scratch));
    // Clearing resumes at shading_upload_next, so whatever is declared from scratch up to there
    // survives a reset. The order of the fields in Terrain matters here.
    memset(reinterpret_cast<char *>(t) + offsetof(Terrain, shading_upload_next), 0,
           sizeof(Terrain) - offsetof(Terrain, shading_upload_next));
    // Zero would be a real camera cell, while terrain_lod_centre never returns
    // TERRAIN_LOD_CENTRE_NONE.
    t->lod_centre_x = TERRAIN_LOD_CENTRE_NONE;
    t->lod_centre_z = TERRAIN_LOD_CENTRE_NONE;
    t->block_resolution = 128;
    // No tile index ever reads an undefined slot, whatever the tile map says.
    for (int32_t i = 0; i < TERRAIN_TILE_SLOTS; i++)
        tile_slot_defaults(t, i, 0);
}

void terrain_set_geometry(Terrain *t, int32_t level, float spacing)
{
    t->level = level;
    // Vertices per side, one more than the cells: level 6 gives 128 cells and 129 vertices. The
    // tile map has 64 tiles a side, hence two spacings to a tile.
    t->n = (int32_t(1) << (level + 1)) + 1;
    t->spacing = spacing;
    t->side = float(t->n - 1) * spacing;
    t->tile_size = 2 * spacing;
}

static void delete_texture(uint32_t *texture)
{
    ground_tex_delete(*texture);
    *texture = 0;
}

void terrain_free_decals(Terrain *t)
{
    // decals.data stands for the whole set: while it is null, the query lists and grid cells are
    // not freed either.
    if (!t->decals.data)
        return;
    grow_array_free(&t->decals);
    grow_array_free(&t->decal_query_a);
    grow_array_free(&t->decal_query_b);
    for (GrowArray &cell : t->decal_grid)
        grow_array_free(&cell);
}

static void free_ground_textures(Terrain *t)
{
    for (int l = 0; l < TERRAIN_LOD_TILE_LEVELS; l++)
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                delete_texture(&t->lod_tile_colour[l][r][c]);
                delete_texture(&t->lod_tile_normal[l][r][c]);
                delete_texture(&t->lod_tile_specular[l][r][c]);
            }
    if (t->block_colour) {
        size_t b = size_t(terrain_block_count(t));
        // With block_normal set, the block_colour allocation holds three runs of b * b ids, so
        // this one loop reaches them all: 12 ids at level 7, where b is 2.
        size_t ids = b * b * (t->block_normal ? 3 : 1);
        for (size_t i = 0; i < ids; i++)
            delete_texture(&t->block_colour[i]);
    }
    if (t->shading_chunk_textures) {
        size_t k = size_t(t->shading_chunk_count);
        for (size_t i = 0; i < k * k; i++)
            delete_texture(&t->shading_chunk_textures[i]);
    }
}

// Texture ids are deleted before the arrays that hold them are freed, and the reset comes last
// because the level and counts size those loops.
void terrain_free(Terrain *t)
{
    if (t->framebuffer)
        g_gfx_device->framebuffer_delete(t->framebuffer);
    terrain_free_decals(t);
    // An empty record has level 0, for which terrain_block_count would shift by a negative amount.
    if (t->level >= TERRAIN_MIN_LEVEL)
        free_ground_textures(t);
    // Tile textures, tile pictures and decal textures belong to the caches.
    free(t->block_colour);
    free(t->shadow);
    free(t->shading_chunk_dirty);
    free(t->block_serials);
    free(t->shading_chunk_textures);
    free(t->tile_map);
    free(t->shading);
    free(t->normal_bytes);
    free(t->shading_pending_bits);
    free(t->heights);
    free(t->lod_active_bits);
    free(t->lod_node_error);
    free(t->lod_node_error_next);
    terrain_reset(t);
}

int terrain_make_grid(Terrain *t, int32_t level, float spacing)
{
    // The level is checked first, so the shift below stays in range. The negated comparison also
    // turns away a NaN spacing, and the finite test a side too long for a float. A refusal leaves
    // the old terrain untouched.
    if (level < TERRAIN_MIN_LEVEL || level > TERRAIN_MAX_LEVEL || !(spacing > 0) ||
        !std::isfinite(float(int32_t(1) << (level + 1)) * spacing))
        return 0;
    terrain_free(t);
    terrain_set_geometry(t, level, spacing);
    size_t nn = terrain_vertex_count(t);
    size_t m = size_t(terrain_map_side(t));
    // All quadtree levels together: level 6 has 5461 nodes, whose active bits take 683 bytes.
    size_t nodes = terrain_node_count(level);
    t->heights = static_cast<float *>(terrain_alloc_zero(nn, sizeof(float)));
    t->shading = static_cast<uint8_t *>(terrain_alloc_zero(nn, 3));
    t->shadow = static_cast<uint8_t *>(terrain_alloc_zero(nn, 1));
    t->tile_map = static_cast<uint8_t *>(terrain_alloc_zero(m * m, 1));
    t->lod_node_error = static_cast<float *>(terrain_alloc_zero(nodes, sizeof(float)));
    t->lod_node_error_next = static_cast<float *>(terrain_alloc_zero(nodes, sizeof(float)));
    t->lod_active_bits = static_cast<uint8_t *>(terrain_alloc_zero((nodes + 7) / 8, 1));
    // Differs from the lod_error_serial of 0 left by the reset, so the first
    // terrain_lod_error_step starts a pass.
    t->change_serial = 1;
    // The pass runs from the finest level up, since node_error reads the finished level below.
    t->lod_scan_level = level;
    // The zeroed tile map names tile 0 everywhere, so that one tile has to count.
    t->tile_count = 1;
    return 1;
}

char *terrain_file_name(const char *folder, const char *name)
{
    size_t a = strlen(folder), b = strlen(name);
    // Two extra bytes, for the slash and the terminator; the caller frees the result.
    char *full = static_cast<char *>(mem_alloc_or_die(a + b + 2));
    memcpy(full, folder, a);
    full[a] = '/';
    memcpy(full + a + 1, name, b + 1);
    return full;
}

Stream *terrain_open_file(const char *folder, const char *name, const char *mode, int report)
{
    char *full = terrain_file_name(folder, name);
    Stream *s = stream_open(full, mode);
    if (!s && report)
        terrain_fail("Can't open '%.200s'", full);
    free(full);
    return s;
}

char *terrain_replace_suffix(const char *name, const char *tail, const char *suffix)
{
    return str_replace_suffix(name, tail, suffix);
}
