// A track folder with one file from the fuzzer, the others valid, loaded
// with terrain_load. The first byte picks the file: "terrain.hf" (header,
// level and spacing checks, the embedded samples), "tilemap", "shadows.pgm"
// or "decals".
#include "terrain/terrain.h"

#include "game/globals/game_globals.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_folder;

int write_file(const std::string &name, const void *data, size_t size)
{
    FILE *f = fopen((g_folder + "/" + name).c_str(), "wb");
    if (!f)
        return 0;
    size_t written = size ? fwrite(data, 1, size, f) : 0;
    return fclose(f) == 0 && written == size;
}

void remove_folder()
{
    for (const char *name : {"terrain.hf", "shadingx2.ppm", "tileinfo", "tilemap", "shadows.pgm", "decals"})
        remove((g_folder + "/" + name).c_str());
    rmdir(g_folder.c_str());
}

// The valid level-7 folder, written once per process.
std::string g_valid[4];
const char *const k_names[4] = {"terrain.hf", "tilemap", "shadows.pgm", "decals"};
int g_last = -1;  // the file the last input replaced

void make_folder()
{
    g_folder = "/tmp/rv_fuzz_terrain_" + std::to_string(getpid());
    mkdir(g_folder.c_str(), 0700);
    atexit(remove_folder);
    const int n = 257;
    g_valid[0] = "7 4.0 0.0 10.0\n:" + std::string(size_t(n) * n * 2, '\x10');
    g_valid[1] = std::string(128 * 128, '\x01');
    g_valid[2] = "P5\n257 257\n255\n" + std::string(size_t(n) * n, '\xff');
    g_valid[3] = "[ 10 10 ] 0 4 1 null\n";
    std::string shading = "P6\n257 257\n255\n" + std::string(size_t(n) * n * 3, '\x40');
    write_file("shadingx2.ppm", shading.data(), shading.size());
    write_file("tileinfo", "addtile\naddtile\n", 16);
    for (int i = 0; i < 4; i++)
        write_file(k_names[i], g_valid[i].data(), g_valid[i].size());
    g_ground_block_resolution = 32;  // small placeholders: more inputs per second
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_folder.empty())
        make_folder();
    if (size < 1 || size > (1 << 20))
        return 0;
    const int which = data[0] % 4;
    if (g_last >= 0 && g_last != which)
        write_file(k_names[g_last], g_valid[g_last].data(), g_valid[g_last].size());
    write_file(k_names[which], data + 1, size - 1);
    g_last = which;
    if (terrain_load(g_terrain, g_folder.c_str(), 1 + (data[0] / 4) % 3)) {
        // A loaded terrain answers queries anywhere.
        volatile float h = terrain_height_at(g_terrain, 100.0f, 200.0f);
        (void)h;
        terrain_deform(g_terrain, 50.0f, 60.0f, 8.0f, 1.0f);
    }
    terrain_free(g_terrain);
    return 0;
}
