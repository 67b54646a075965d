// Tile information from arbitrary bytes: the first byte picks the reader,
// "tileinfo" (keywords, curve points, roost tokens, quoting) or
// "texturelist"; the rest is the file. A terrain of defaults takes the tiles,
// and every curve is walked afterwards.
#include "terrain/tile_info.h"
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"
#include "testsupport/fuzz_folder.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Terrain *t = [] {
        Terrain *terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
        if (!terrain_make_grid(terrain, 7, 4.0f))
            abort();
        return terrain;
    }();
    if (size < 1 || size > (1 << 20))
        return 0;
    const std::string path = fuzz_input_file("tileinfo", "input", data + 1, size - 1);
    if (path.empty())
        return 0;
    Stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return 0;
    t->texture_mode = 1 + data[0] / 2 % 3;
    if (data[0] & 1)
        texturelist_load(t, s);
    else
        tile_info_load(t, s);
    stream_close(s);
    for (int32_t tile = 0; tile < TERRAIN_TILE_SLOTS; tile++) {
        volatile float v = tile_friction_at(t, tile, 50.0f);
        float a, b;
        tile_roll_resist_at(t, tile, 7.0f, &a, &b);
        (void)v;
    }
    return 0;
}
