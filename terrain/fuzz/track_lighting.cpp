// The "lighting" file of a track from arbitrary bytes; the clip planes and
// the sun must come out usable whatever it says.
#include "terrain/fuzz/track_fuzz.h"
#include "terrain/track_files.h"
#include "terrain/track_lighting.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *name = track_fuzz::write_input("lighting", data, size);
    if (!name)
        return 0;
    track_lighting_load(name);
    if (!(g_near_plane >= 1.0f / 1024 && g_near_plane <= g_far_plane && g_far_plane <= 1048576))
        abort();
    const float len = sqrtf(g_sun_vector[0] * g_sun_vector[0] + g_sun_vector[1] * g_sun_vector[1] +
                            g_sun_vector[2] * g_sun_vector[2]);
    if (!(fabsf(len - 1) < 1e-3f) || !(g_fog_density >= 0))
        abort();
    return 0;
}
