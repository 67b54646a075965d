// terrain_load: a track folder into the terrain record, step by step.
//
// "terrain.hf" is a text header "L spacing min max" followed either by ':'
// and the n*n little-endian 16-bit samples, or by anything else, in which
// case the samples come from the 16-bit grey "terrain.png". Every header
// value is checked before it reaches a shift, an allocation or a division:
// the level must be 7..12 (the LOD tile windows and ground blocks need 7,
// the sizes outgrow the index arithmetic past 12), the spacing finite and
// positive (and the side it gives finite), min and max finite and so far
// apart only as a float can hold (else every sample's height would be
// infinite or NaN). A sample block cut short fails the load rather than
// leaving part of the track at some made-up height.
#include "terrain/terrain.h"

#include "gfx/device.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "loam/loam.h"
#include "state/graphics.h"
#include "state/program.h"
#include "terrain/lod.h"
#include "terrain/shading.h"
#include "terrain/terrain_local.h"
#include "terrain/tile_info.h"
#include "terrain/track_lighting.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static int header_ok(int32_t level, float spacing, float min, float max)
{
    if (level < TERRAIN_MIN_LEVEL || level > TERRAIN_MAX_LEVEL || !(spacing > 0) || !std::isfinite(min) ||
        !std::isfinite(max) || !std::isfinite(max - min))
        return 0;
    // The terrain's side, (n - 1) * spacing, must be a finite number too.
    return std::isfinite(float(int32_t(1) << (level + 1)) * spacing);
}

static int read_embedded_samples(Terrain *t, Stream *s, Rmd160Context *digest)
{
    const int32_t n = t->n;
    const float min = t->min_height, range = t->max_height - t->min_height;
    uint8_t *row = static_cast<uint8_t *>(mem_alloc_or_die(size_t(n) * 2));
    int ok = 1;
    for (int32_t j = 0; j < n && ok; j++) {
        const int32_t want = n * 2;
        if (stream_read(s, row, want) != want || stream_error(s)) {
            ok = 0;
            break;
        }
        if (digest)
            rmd160_update(digest, row, want);
        float *out = t->heights + size_t(n) * size_t(j);
        for (int32_t i = 0; i < n; i++) {
            const uint32_t sample = uint32_t(row[2 * i]) | uint32_t(row[2 * i + 1]) << 8;
            out[i] = min + float(sample) * range / 65535.0f;
        }
    }
    free(row);
    return ok;
}

// A picture smaller than the grid repeats its last row and column; a larger
// one is cut. A picture that cannot be read leaves the ground flat at min.
static void read_png_samples(Terrain *t, const char *folder, Rmd160Context *digest)
{
    const int32_t n = t->n;
    char *name = terrain_file_name(folder, "terrain.png");
    uint16_t *samples = nullptr;
    int32_t w = 0, h = 0;
    if (!img_read_png_gray16(name, &samples, &w, &h)) {
        loam_log("No height map '%.950s': the ground is flat\n", name);
        for (size_t i = 0; i < terrain_vertex_count(t); i++)
            t->heights[i] = t->min_height;
        free(name);
        return;
    }
    const float min = t->min_height, range = t->max_height - t->min_height;
    uint8_t *row = static_cast<uint8_t *>(mem_alloc_or_die(size_t(n) * 2));
    for (int32_t j = 0; j < n; j++) {
        const uint16_t *src = samples + size_t(j < h ? j : h - 1) * size_t(w);
        float *out = t->heights + size_t(n) * size_t(j);
        for (int32_t i = 0; i < n; i++) {
            const uint16_t sample = src[i < w ? i : w - 1];
            row[2 * i] = uint8_t(sample & 0xff);
            row[2 * i + 1] = uint8_t(sample >> 8);
            out[i] = min + float(sample) * range / 65535.0f;
        }
        if (digest)
            rmd160_update(digest, row, n * 2);
    }
    free(row);
    free(samples);
    free(name);
}

static void log_digest(Rmd160Context *digest)
{
    if (!digest)
        return;
    rmd160_final(digest);
    char hex[41];
    rmd160_hex(digest->digest, hex);
    loam_log("%s\n", hex);
}

int terrain_read_height_field(Terrain *t, const char *folder)
{
    Stream *s = terrain_open_file(folder, "terrain.hf", "rb", 1);
    if (!s)
        return 0;
    int32_t level = 0;
    float spacing = 0, min = 0, max = 0;
    if (stream_scanf(s, "%d %f %f %f ", &level, &spacing, &min, &max) < 4 || !header_ok(level, spacing, min, max)) {
        terrain_fail("Bad height field parameters");
        stream_close(s);
        return 0;
    }
    const int embedded = stream_getc(s) == ':';
    terrain_set_geometry(t, level, spacing);
    t->min_height = min;
    t->max_height = max;
    t->lod_detail = g_terrain_detail;
    t->change_serial = 1;
    t->lod_error_serial = 0;
    t->lod_scan_max = 0;
    t->lod_scan_x = t->lod_scan_z = t->lod_scan_second = t->lod_scan_row = 0;
    t->lod_scan_level = level;
    const size_t nodes = terrain_node_count(level);
    t->lod_active_bits = static_cast<uint8_t *>(terrain_alloc_zero((nodes + 7) / 8, 1));
    // Not zeroed: both sample paths write every height or fail the load, and
    // a header claiming level 12 over a short file then costs no page.
    t->heights = static_cast<float *>(mem_alloc_or_die(terrain_vertex_count(t) * sizeof(float)));

    // The digest of the samples is only ever logged (at debug level 2), so
    // only then is it worked out.
    Rmd160Context context;
    Rmd160Context *digest = g_debug_level == 2 ? &context : nullptr;
    if (digest)
        rmd160_init(digest);
    if (embedded) {
        if (!read_embedded_samples(t, s, digest)) {
            terrain_fail("Error reading heights");
            stream_close(s);
            return 0;
        }
    } else {
        read_png_samples(t, folder, digest);
    }
    log_digest(digest);
    stream_close(s);
    return 1;
}

// The level-of-detail errors of every node over the heights just read.
static void build_lod_errors(Terrain *t)
{
    const size_t nodes = terrain_node_count(t->level);
    t->lod_node_error = static_cast<float *>(terrain_alloc_zero(nodes, sizeof(float)));
    t->lod_node_error_next = static_cast<float *>(terrain_alloc_zero(nodes, sizeof(float)));
    terrain_lod_error_step(t, TERRAIN_LOD_BUDGET_ALL);
}

static void choose_texture_mode(Terrain *t, int32_t requested)
{
    const int32_t capped = g_ground_block_resolution < 256 ? g_ground_block_resolution : 256;
    t->texture_mode = TERRAIN_TEXTURE_CPU;
    t->block_resolution = capped;
    if (requested == TERRAIN_TEXTURE_FBO) {
        t->framebuffer = g_gfx_device->framebuffer_create();
        if (t->framebuffer) {
            t->texture_mode = TERRAIN_TEXTURE_FBO;
            t->block_resolution = g_ground_block_resolution;
        }
    } else if (requested == TERRAIN_TEXTURE_COPY) {
        t->texture_mode = TERRAIN_TEXTURE_COPY;
    }
    static const char *const k_mode_text[] = {
        "", "Terrain texture rendering with TexSubImage", "Terrain texture rendering with CopyTexSubImage",
        "Terrain texture rendering with framebuffer objects"};
    msg_print(k_mode_text[t->texture_mode]);
}

// "tileinfo", else the older "texturelist" (*info 0); null when neither opens.
static Stream *open_tile_file(const char *folder, int *info)
{
    Stream *s = terrain_open_file(folder, "tileinfo", "rb", 0);
    *info = s != nullptr;
    return s ? s : terrain_open_file(folder, "texturelist", "rb", 1);
}

static int read_tiles(Terrain *t, const char *folder)
{
    if (g_debug_level)
        loam_log("%lu bytes texture memory used before ground tiles loaded\n", (unsigned long)g_tex_memory);
    int info;
    Stream *s = open_tile_file(folder, &info);
    if (!s)
        return 0;
    if (info)
        tile_info_load(t, s);
    else
        texturelist_load(t, s);
    stream_close(s);
    if (g_debug_level)
        loam_log("%lu bytes texture memory used after ground tiles loaded\n", (unsigned long)g_tex_memory);
    return 1;
}

static int read_tile_map(Terrain *t, const char *folder)
{
    Stream *s = terrain_open_file(folder, "tilemap", "rb", 1);
    if (!s)
        return 0;
    char *name = terrain_file_name(folder, "tilemap");
    int ok = tilemap_load(t, s, name);
    free(name);
    stream_close(s);
    return ok;
}

static void make_normal_bytes(Terrain *t)
{
    t->normal_bytes = static_cast<uint8_t *>(terrain_alloc_zero(terrain_vertex_count(t), 3));
    for (int32_t z = 0; z < t->n; z++)
        for (int32_t x = 0; x < t->n; x++) {
            float normal[3];
            terrain_vertex_normal(t, x, z, normal);
            terrain_store_normal_bytes(t, size_t(z) * size_t(t->n) + size_t(x), normal);
        }
}

int terrain_load(Terrain *t, const char *folder, int32_t requested_mode)
{
    terrain_fail_clear();
    terrain_free(t);
    file_replace_recover(folder);  // a save cut short is finished before any file is read
    if (!terrain_read_height_field(t, folder)) {
        terrain_free(t);
        return 0;
    }
    build_lod_errors(t);
    choose_texture_mode(t, requested_mode);
    t->normal_layer = g_normal_maps && g_dynamic_lighting &&
                      (t->texture_mode == TERRAIN_TEXTURE_COPY || t->texture_mode == TERRAIN_TEXTURE_FBO);
    if (!terrain_read_shading(t, folder) || !terrain_read_shadows(t, folder) || !read_tiles(t, folder) ||
        !read_tile_map(t, folder)) {
        terrain_free(t);
        return 0;
    }
    if (t->normal_layer)
        make_normal_bytes(t);
    terrain_make_ground_textures(t);
    if (Stream *s = terrain_open_file(folder, "decals", "rb", 0)) {
        terrain_load_decals(t, s);
        stream_close(s);
    }
    return 1;
}

int terrain_check(const char *folder)
{
    terrain_fail_clear();
    file_replace_recover(folder);  // as the load does: a finished save is what it would read
    Terrain *t = static_cast<Terrain *>(terrain_alloc_zero(1, sizeof(Terrain)));
    terrain_reset(t);
    int info;
    Stream *tiles = nullptr;
    const int ok = terrain_read_height_field(t, folder) && terrain_read_shading(t, folder) &&
                   terrain_read_shadows(t, folder) && (tiles = open_tile_file(folder, &info)) != nullptr &&
                   read_tile_map(t, folder);
    if (tiles)
        stream_close(tiles);
    terrain_free(t);
    free(t);
    return ok;
}
