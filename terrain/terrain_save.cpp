// terrain_save: the ground files of the track folder, all or nothing.
//
// Every file goes to a temporary beside it (stream_open_replace); only when
// all of them were written, flushed and synced to the disk without an error
// are they renamed over the old ones, the height map first and its header
// right after it, since the two only make sense together. A file that
// cannot be opened, written or synced abandons every temporary, so a disk
// that fills while saving keeps the old track whole, and the save reports
// 0 naming that file.
#include "terrain/terrain.h"

#include "gfx/image.h"
#include "gfx/texture.h"
#include "state/track.h"
#include "terrain/shading.h"
#include "terrain/terrain_local.h"
#include "terrain/track_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum SaveFile : int { SAVE_PNG, SAVE_HF, SAVE_SHADING, SAVE_SHADINGX2, SAVE_TILEMAP, SAVE_DECALS, SAVE_COUNT };
static const char *const k_save_names[SAVE_COUNT] = {"terrain.png", "terrain.hf", "shading.ppm",
                                                     "shadingx2.ppm", "tilemap", "decals"};

static void recompute_range(Terrain *t)
{
    const size_t nn = terrain_vertex_count(t);
    float lo = t->heights[0], hi = t->heights[0];
    for (size_t i = 1; i < nn; i++) {
        lo = t->heights[i] < lo ? t->heights[i] : lo;
        hi = t->heights[i] > hi ? t->heights[i] : hi;
    }
    t->min_height = lo;
    t->max_height = hi;
}

// A flat terrain (max = min) has every sample 0.
static uint16_t *quantise(const Terrain *t)
{
    const size_t nn = terrain_vertex_count(t);
    uint16_t *samples = static_cast<uint16_t *>(terrain_alloc_zero(nn, sizeof(uint16_t)));
    const float range = t->max_height - t->min_height;
    if (!(range > 0))
        return samples;
    const float scale = 1 / range;
    for (size_t i = 0; i < nn; i++) {
        const float s = (t->heights[i] - t->min_height) * scale * 65535 + 0.5f;
        samples[i] = uint16_t(terrain_float_to_index(s, 0, 65535));
    }
    return samples;
}

static int write_shading(Stream *s, const Terrain *t, int doubled)
{
    stream_printf(s, "P6\n%d %d\n255\n", t->n, t->n);
    const size_t row_bytes = size_t(t->n) * 3;
    uint8_t *row = static_cast<uint8_t *>(mem_alloc_or_die(row_bytes));
    for (int32_t j = 0; j < t->n; j++) {
        const uint8_t *src = t->shading + size_t(j) * row_bytes;
        for (size_t i = 0; i < row_bytes; i++)
            row[i] = doubled ? uint8_t(src[i] * 2 > 255 ? 255 : src[i] * 2) : src[i];
        stream_write(s, row, row_bytes);
    }
    free(row);
    return !stream_error(s);
}

static int write_decals(Stream *s, const Terrain *t)
{
    for (int32_t i = 0; i < t->decals.count; i++) {
        const Decal *d = static_cast<const Decal *>(grow_array_at(&t->decals, i));
        const char *name = t->texture_mode == TERRAIN_TEXTURE_CPU ? tex_image_name(d->cpu_pixels)
                                                                  : tex_name(d->colour_texture);
        stream_printf(s, "[%f %f] %f %f %f %s\n", double(d->x), double(d->z), double(d->angle), double(d->size),
                      double(d->size2), name ? name : "null");
    }
    return !stream_error(s);
}

struct FileJob {
    Terrain *t;
    int which;
    const uint16_t *samples;
};

static int write_file(Stream *s, const void *context)
{
    const FileJob *job = static_cast<const FileJob *>(context);
    Terrain *t = job->t;
    const size_t m = size_t(terrain_map_side(t));
    switch (job->which) {
    case SAVE_PNG: return img_write_png_gray16_stream(s, job->samples, t->n, t->n);
    case SAVE_HF:
        stream_printf(s, "%d %f %f %f\n", t->level, double(t->spacing), double(t->min_height), double(t->max_height));
        return !stream_error(s);
    case SAVE_SHADING: return write_shading(s, t, 1);
    case SAVE_SHADINGX2: return write_shading(s, t, 0);
    case SAVE_TILEMAP: stream_write(s, t->tile_map, m * m); return !stream_error(s);
    case SAVE_DECALS: return write_decals(s, t);
    }
    return 0;
}

int terrain_save_add(Terrain *t, const char *folder, TrackSaveSet *set)
{
    if (!t->heights || !t->shading || !t->tile_map) {
        snprintf(set->failed, sizeof set->failed, "terrain.hf");
        snprintf(set->reason, sizeof set->reason, "no terrain loaded");
        return 0;
    }
    terrain_shading_flush(t);
    recompute_range(t);
    uint16_t *samples = quantise(t);
    const int files = t->decals.data ? SAVE_COUNT : SAVE_DECALS;
    int ok = 1;
    for (int f = 0; f < files && ok; f++) {
        const FileJob job = {t, f, samples};
        ok = track_save_add(set, folder, k_save_names[f], write_file, &job);
    }
    free(samples);
    return ok;
}

int terrain_save_to(Terrain *t, const char *folder)
{
    TrackSaveSet set = {};
    if (!terrain_save_add(t, folder, &set)) {
        track_save_abandon(&set);
        return 0;
    }
    return track_save_commit(&set);  // only a rename can fail here; reported by the commit
}

int terrain_save(Terrain *t)
{
    if (!g_track_dir)
        return 0;
    const size_t len = strlen(g_track_dir);
    char *folder = static_cast<char *>(mem_alloc_or_die(len + 2));
    folder[0] = '@';
    memcpy(folder + 1, g_track_dir, len + 1);
    const int ok = terrain_save_to(t, folder);
    free(folder);
    return ok;
}
