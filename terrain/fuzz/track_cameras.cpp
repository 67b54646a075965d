// The "cameras" file of a track from arbitrary bytes; every gate must then
// name a camera that exists, or none.
#include "terrain/fuzz/track_fuzz.h"
#include "terrain/track_cameras.h"
#include "terrain/track_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *name = track_fuzz::write_input("cameras", data, size);
    if (!name)
        return 0;
    track_cameras_load(name);
    for (int32_t c : g_gate_cameras)
        if (c < -1 || c >= g_cameras.count)
            abort();
    return 0;
}
