// Shared by the terrain tests: heap terrains, small track folders written
// by the tests themselves, a recording graphics device and the message ring.
#pragma once
#include "terrain/terrain.h"

#include "gfx/device.h"
#include "testsupport/rvtest.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// A terrain on the heap (the record is over 4 MiB), released at scope end.
struct TestTerrain {
    Terrain *t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    TestTerrain() = default;
    TestTerrain(const TestTerrain &) = delete;
    TestTerrain &operator=(const TestTerrain &) = delete;
    ~TestTerrain()
    {
        terrain_free(t);
        free(t);
    }
    Terrain *operator->() { return t; }
    operator Terrain *() { return t; }
};

inline float &height(Terrain *t, int32_t i, int32_t j) { return t->heights[size_t(t->n) * size_t(j) + size_t(i)]; }

// A level-7 grid whose vertex heights are f(i, j).
inline void fill_heights(Terrain *t, const std::function<float(int32_t, int32_t)> &f)
{
    for (int32_t j = 0; j < t->n; j++)
        for (int32_t i = 0; i < t->n; i++)
            height(t, i, j) = f(i, j);
}

// 1 when some line of the message ring holds text.
inline int msg_ring_has(const char *text)
{
    for (int i = 0; i < MSG_LOG_LINES; i++)
        if (strstr(g_msg_lines[i], text))
            return 1;
    return 0;
}

// A folder below the test's data folder: "@name" reaches it.
inline std::string track_path(const std::string &name) { return rvtest_home_dir() + name + "/"; }

inline std::string file_text(const std::string &path)
{
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(path, &ok);
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> u16_le(const std::vector<uint16_t> &samples)
{
    std::vector<uint8_t> out;
    for (uint16_t s : samples) {
        out.push_back(uint8_t(s & 0xff));
        out.push_back(uint8_t(s >> 8));
    }
    return out;
}

// The pieces of a minimal track folder; each test damages the one it is about.
struct TrackFiles {
    std::string hf;              // "terrain.hf" (empty: not written)
    std::string shading;         // "shadingx2.ppm"
    std::string tileinfo = "addtile\n";
    std::string tilemap;         // m*m bytes
};

inline std::string ppm(int w, int h, uint8_t value, const char *magic = "P6")
{
    std::string s = std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    s.append(size_t(w) * size_t(h) * (magic[1] == '6' ? 3 : 1), char(value));
    return s;
}

// A level-7 track: flat samples s at every vertex, shading 64, one tile.
inline TrackFiles level7_track(uint16_t sample = 0)
{
    const int n = 257, m = 128;
    TrackFiles f;
    std::vector<uint16_t> samples(size_t(n) * n, sample);
    std::vector<uint8_t> bytes = u16_le(samples);
    f.hf = "7 4.0 0.0 65.535\n:" + std::string(bytes.begin(), bytes.end());
    f.shading = ppm(n, n, 64);
    f.tilemap.assign(size_t(m) * m, char(0));
    return f;
}

inline void write_track(const std::string &name, const TrackFiles &f)
{
    const std::string dir = track_path(name);
    if (!f.hf.empty())
        rvtest_write_file(dir + "terrain.hf", f.hf);
    if (!f.shading.empty())
        rvtest_write_file(dir + "shadingx2.ppm", f.shading);
    if (!f.tileinfo.empty())
        rvtest_write_file(dir + "tileinfo", f.tileinfo);
    if (!f.tilemap.empty())
        rvtest_write_file(dir + "tilemap", f.tilemap);
}

// A graphics device that keeps count: live textures, updates, framebuffers.
struct DeviceLog {
    int live_textures = 0;
    int created = 0;
    int updates = 0;
    std::vector<uint32_t> updated;  // textures in update order
    std::vector<std::vector<uint8_t>> levels;  // the last pixels sent for each level
    int framebuffers = 0;           // live
    int fbo_supported = 0;
    uint32_t next = 0;
};
inline DeviceLog g_device_log;

inline uint32_t rec_create(const uint8_t *, int32_t, int32_t, int32_t, int32_t, const float *, uint32_t *bytes)
{
    if (bytes)
        *bytes = 0;
    g_device_log.live_textures++;
    g_device_log.created++;
    return ++g_device_log.next;
}
inline void rec_update(uint32_t texture, int32_t level, int32_t, int32_t, int32_t w, int32_t h, int32_t channels,
                       const uint8_t *pixels)
{
    g_device_log.updates++;
    g_device_log.updated.push_back(texture);
    if (int32_t(g_device_log.levels.size()) <= level)
        g_device_log.levels.resize(size_t(level) + 1);
    g_device_log.levels[size_t(level)].assign(pixels, pixels + size_t(w) * size_t(h) * size_t(channels));
}
inline void rec_delete(uint32_t texture)
{
    if (texture)
        g_device_log.live_textures--;
}
inline uint32_t rec_fbo_create()
{
    if (!g_device_log.fbo_supported)
        return 0;
    g_device_log.framebuffers++;
    return 7;
}
inline void rec_fbo_delete(uint32_t f)
{
    if (f)
        g_device_log.framebuffers--;
}
inline void rec_paint(void (*)(void *), void *) {}  // no card: nothing drawn
inline const GfxDevice g_recording_device = {
    .name = "recording",
    .texture_create = rec_create,
    .texture_update = rec_update,
    .texture_delete = rec_delete,
    .framebuffer_create = rec_fbo_create,
    .framebuffer_delete = rec_fbo_delete,
    .paint = rec_paint,
};

// The game data archive the build packed, put in this test's data folder so
// that "@cedarcreek" and the pictures it names are found; 1 or 0.
inline int install_game_data()
{
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
    return ok && rvtest_write_file(rvtest_home_dir() + "zzzz.saf", archive.data(), archive.size());
}
