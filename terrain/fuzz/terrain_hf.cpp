// A track folder with one file from the fuzzer, the others valid. The first
// byte picks the file: "terrain.hf" (header, level and spacing checks, the
// embedded samples), "tilemap", "shadows.pgm" or "decals".
//
// The valid track is loaded once with terrain_load. A height field is then
// read on its own (a terrain that reads answers height queries anywhere);
// the other files are read into the loaded track by their own readers. So
// an input costs its parse, not a whole track's load.
#include "terrain/terrain.h"
#include "terrain/terrain_local.h"

#include "state/graphics.h"
#include "testsupport/fuzz_folder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

static std::string g_folder;  // the valid track, and the height field under test
static std::string g_input;   // the other files under test, alone in their folder
static Terrain *g_loaded;     // the valid track, loaded once

static void write_file(const std::string &path, const std::string &bytes)
{
    if (!fuzz_write_file(path, bytes.data(), bytes.size()))
        abort();
}

static void make_folder()
{
    const std::string root = fuzz_private_folder("terrain_hf");
    g_folder = root + "track";
    g_input = root + "input";
    mkdir(g_folder.c_str(), 0700);
    mkdir(g_input.c_str(), 0700);
    const size_t n = 257;
    const std::string hf = "7 4.0 0.0 10.0\n:" + std::string(n * n * 2, '\x10');
    write_file(g_folder + "/terrain.hf", hf);
    write_file(g_folder + "/tilemap", std::string(128 * 128, '\x01'));
    write_file(g_folder + "/shadows.pgm", "P5\n257 257\n255\n" + std::string(n * n, '\xff'));
    write_file(g_folder + "/decals", "[ 10 10 ] 0 4 1 null\n");
    write_file(g_folder + "/shadingx2.ppm", "P6\n257 257\n255\n" + std::string(n * n * 3, '\x40'));
    write_file(g_folder + "/tileinfo", "addtile\naddtile\n");
    g_ground_block_resolution = 32;  // small placeholders: more inputs per second
    g_loaded = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    if (!g_loaded || !terrain_load(g_loaded, g_folder.c_str(), 1))
        abort();
    write_file(g_folder + "/terrain.hf", "");  // from now on the input's
}

static void height_field(const uint8_t *data, size_t size)
{
    if (!fuzz_write_file(g_folder + "/terrain.hf", data, size))
        return;
    Terrain *t = g_terrain;
    if (terrain_read_height_field(t, g_folder.c_str()))
        for (float x : {-5.0f, 100.0f, 1e6f}) {
            volatile float h = terrain_height_at(t, x, 200.0f);
            (void)h;
        }
    terrain_free(t);
}

static void other_file(int which, const uint8_t *data, size_t size)
{
    static const char *const names[4] = {nullptr, "tilemap", "shadows.pgm", "decals"};
    const std::string path = g_input + "/" + names[which];
    if (!fuzz_write_file(path, data, size))
        return;
    Terrain *t = g_loaded;
    if (which == 2) {
        free(t->shadow);
        t->shadow = nullptr;
        if (!terrain_read_shadows(t, g_input.c_str()))
            t->shadow = static_cast<uint8_t *>(calloc(terrain_vertex_count(t), 1));
        return;
    }
    Stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return;
    if (which == 1) {
        tilemap_load(t, s, path.c_str());
    } else {
        terrain_free_decals(t);  // for the next input's read
        terrain_load_decals(t, s);
    }
    stream_close(s);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_folder.empty())
        make_folder();
    if (size < 1 || size > (1 << 20))
        return 0;
    const int which = data[0] % 4;
    if (which == 0)
        height_field(data + 1, size - 1);
    else
        other_file(which, data + 1, size - 1);
    return 0;
}
