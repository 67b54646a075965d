// Shared by the track folder tests: small track folders written into the
// test's data folder, and statue shapes that stand in for the rider code's
// (a shape file here holds just its radius).
#pragma once
#include "terrain/track_files.h"
#include "terrain/track_objects.h"
#include "terrain/tests/terrain_fixture.h"

#include "loam/loam.h"
#include "state/hooks.h"
#include "state/track.h"

#include <cmath>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

struct FakeShape {
    char name[256];
    float radius;
};

inline Shape *fake_shape_create(const char *name)
{
    Stream *s = stream_open_data_ref(name);
    if (!s)
        return nullptr;
    FakeShape *f = static_cast<FakeShape *>(calloc(1, sizeof(FakeShape)));
    snprintf(f->name, sizeof f->name, "%s", name);
    if (stream_scanf(s, "%f", &f->radius) != 1)
        f->radius = 1;
    stream_close(s);
    return reinterpret_cast<Shape *>(f);
}
inline void fake_shape_free(Shape *s) { free(s); }
inline const char *fake_shape_name(const Shape *s) { return reinterpret_cast<const FakeShape *>(s)->name; }
inline float fake_shape_radius(const Shape *s) { return reinterpret_cast<const FakeShape *>(s)->radius; }

inline int g_lines_created;
inline void fake_lines_create() { g_lines_created++; }

// Every test starts with no track and the stand-in hooks.
class TrackTest : public ::testing::Test {
protected:
    static std::string log_path() { return rvtest_dir() + "track.log"; }
    void SetUp() override
    {
        // The log goes to a file the tests can read (when this is the
        // process's first log line, as it is for each test under ctest).
        loam_log_set_file(log_path().c_str());
        track_free();
        g_game_hooks = GameHooks{};
        g_game_hooks.shape_create = fake_shape_create;
        g_game_hooks.shape_free = fake_shape_free;
        g_game_hooks.shape_name = fake_shape_name;
        g_game_hooks.shape_radius = fake_shape_radius;
        g_game_hooks.lines_create = fake_lines_create;
        g_lines_created = 0;
        msg_clear();
    }
    void TearDown() override
    {
        track_free();
        g_game_hooks = GameHooks{};
        g_track_dir = nullptr;
    }
};

// A level-7 track folder (flat at height h unless slope is set: height =
// slope * x) with the extra files given by name.
inline void write_track_folder(const std::string &name, const std::map<std::string, std::string> &files,
                               uint16_t sample = 0)
{
    write_track(name, level7_track(sample));
    for (const auto &[file, text] : files)
        rvtest_write_file(track_path(name) + file, text);
}

// Loads folder name as the race reset would; 1 on success.
inline int load_track(const char *name)
{
    track_free();
    g_track_dir = name;
    return track_load();
}

inline const Statue *statue_at(int32_t i) { return static_cast<const Statue *>(grow_array_at(&g_statues, i)); }
inline const Billboard *billboard_at(int32_t i)
{
    return static_cast<const Billboard *>(grow_array_at(&g_billboards, i));
}
