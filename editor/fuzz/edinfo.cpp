// The "edinfo" reader on any bytes, into the gradient list of an editor set
// up on a small terrain. What it keeps must hold what the tools rely on:
// both lists of a gradient the same length, every number finite and
// bounded, distances never decreasing.
#include "editor/editor_local.h"

#include "terrain/terrain.h"
#include "testsupport/fuzz_folder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static Terrain *g_fuzz_terrain;
static std::string g_path;

static void set_up()
{
    const std::string root = fuzz_private_folder("edinfo");
    g_path = root + "edinfo";
    g_fuzz_terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    if (!terrain_make_grid(g_fuzz_terrain, 7, 1.0f))
        abort();
    editor_load(nullptr, g_fuzz_terrain);
}

static void check_and_empty()
{
    const float bound = EDINFO_NUMBER_MAX;
    for (int32_t i = 0; i < g_editor.gradients.count; i++) {
        Gradient *g = static_cast<Gradient *>(grow_array_at(&g_editor.gradients, i));
        if (g->points.count != g->segment_types.count)
            abort();
        for (float v : {g->x0, g->z0, g->x1, g->z1})
            if (!std::isfinite(v) || std::fabs(v) > bound)
                abort();
        for (int32_t j = 0; j < g->points.count; j++) {
            const GradientPoint *p = static_cast<const GradientPoint *>(grow_array_at(&g->points, j));
            if (!std::isfinite(p->distance) || !std::isfinite(p->height) || std::fabs(p->distance) > bound ||
                std::fabs(p->height) > bound)
                abort();
            if (j > 0 && !(p->distance >= (p - 1)->distance))
                abort();
        }
        grow_array_free(&g->points);
        grow_array_free(&g->segment_types);
    }
    grow_array_free(&g_editor.gradients);
    grow_array_init(&g_editor.gradients, sizeof(Gradient));
    g_editor.gradient = -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!g_fuzz_terrain)
        set_up();
    if (!fuzz_write_file(g_path, data, size))
        return 0;
    Stream *s = stream_open(g_path.c_str(), "rb");
    if (!s)
        return 0;
    editor_read_edinfo(s);
    stream_close(s);
    check_and_empty();
    return 0;
}
