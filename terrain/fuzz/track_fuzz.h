// Shared by the track file fuzzers: a flat terrain of defaults to stand
// things on, the input written to a file in a private folder, and the track's objects
// released after every run so nothing builds up.
#pragma once
#include "terrain/track_local.h"
#include "terrain/object_grid.h"
#include "terrain/terrain.h"
#include "testsupport/fuzz_folder.h"

#include <cstdlib>
#include <string>

namespace track_fuzz {

inline std::string g_path;

// The input as a file; its name, or null when the input is too big.
inline const char *write_input(const char *stem, const uint8_t *data, size_t size)
{
    static const int ready = [] {
        if (!terrain_make_grid(g_terrain, 7, 4.0f))
            abort();
        return 1;
    }();
    (void)ready;
    if (size > (1 << 20))
        return nullptr;
    g_path = fuzz_input_file(stem, "input", data, size);
    return g_path.empty() ? nullptr : g_path.c_str();
}

// Runs reader over the input as a stream, then releases what it made.
inline void read_stream(const char *stem, const uint8_t *data, size_t size, void (*reader)(Stream *s))
{
    const char *name = write_input(stem, data, size);
    if (!name)
        return;
    if (Stream *s = stream_open(name, "rb")) {
        reader(s);
        stream_close(s);
    }
    trackobj_grid_rebuild();
    track_release_objects();
}

}  // namespace track_fuzz
