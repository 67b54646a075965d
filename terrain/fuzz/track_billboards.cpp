// The "billboards" file of a track from arbitrary bytes.
#include "terrain/fuzz/track_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    track_fuzz::read_stream("billboards", data, size, track_read_billboards);
    return 0;
}
