// The "flaggers" file of a track from arbitrary bytes.
#include "terrain/fuzz/track_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    track_fuzz::read_stream("flaggers", data, size, track_read_flaggers);
    return 0;
}
