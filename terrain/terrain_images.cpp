// The per-vertex pictures of a track: shading ("shadingx2.ppm" at the
// half scale kept in memory, else "shading.ppm" at full scale) and the
// optional shadow map "shadows.pgm" (255 lit in the file, 0 lit in memory).
#include "terrain/terrain.h"

#include "gfx/image.h"
#include "loam/loam.h"
#include "terrain/terrain_local.h"

#include <cstdlib>

int terrain_read_shading(Terrain *t, const char *folder)
{
    int halve = 0;
    Stream *s = terrain_open_file(folder, "shadingx2.ppm", "rb", 0);
    if (!s) {
        s = terrain_open_file(folder, "shading.ppm", "rb", 1);
        if (!s)
            return 0;
        halve = 1;
    }
    uint8_t *pixels = nullptr;
    int32_t w = 0, h = 0;
    const int ok = img_read_rgb(s, &pixels, &w, &h);
    stream_close(s);
    if (!ok) {
        terrain_fail("Error reading shading");
        return 0;
    }
    if (w != t->n || h != t->n) {
        terrain_fail("Bad shading dimensions (%dx%d)", int(w), int(h));
        free(pixels);
        return 0;
    }
    // The reader hands over the whole mip chain; the shading is level 0.
    const size_t bytes = terrain_vertex_count(t) * 3;
    t->shading = static_cast<uint8_t *>(mem_realloc_or_die(pixels, bytes));
    if (halve)
        for (size_t i = 0; i < bytes; i++)
            t->shading[i] >>= 1;
    return 1;
}

int terrain_read_shadows(Terrain *t, const char *folder)
{
    const size_t nn = terrain_vertex_count(t);
    Stream *s = terrain_open_file(folder, "shadows.pgm", "rb", 0);
    if (!s) {
        t->shadow = static_cast<uint8_t *>(terrain_alloc_zero(nn, 1));
        return 1;
    }
    uint8_t *pixels = nullptr;
    int32_t w = 0, h = 0;
    const int ok = img_read_pgm(s, &pixels, &w, &h);
    stream_close(s);
    if (!ok) {
        terrain_fail("Error reading shadows");
        return 0;
    }
    if (w != t->n || h != t->n) {
        terrain_fail("Bad shadow dimensions (%dx%d)", int(w), int(h));
        free(pixels);
        return 0;
    }
    for (size_t i = 0; i < nn; i++)
        pixels[i] = uint8_t(255 - pixels[i]);
    t->shadow = pixels;
    return 1;
}
