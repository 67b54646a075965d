// Arbitrary bytes as a ".shp" file, read by the shape reader. The input is
// handed over as a file (the reader takes a stream), one per fuzzing
// process, removed at exit.
#include "riders/fuzz/fuzz_input.h"
#include "riders/riders_local.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Stream *s = fuzz_input_stream("shape", data, size);
    if (!s)
        return 0;
    Shape *shape = shape_read(s, "fuzz.shp");
    stream_close(s);
    if (shape) {
        // What the reader hands out must be safe to use as it is.
        if (shape->count < 0 || shape->count > SHAPE_MAX_POINTS || !std::isfinite(shape->radius))
            abort();
        for (int32_t i = 0; i < shape->count; i++) {
            const ShapePoint &p = shape->points[i];
            for (float v : {p.x, p.y, p.z, p.radius, p.friction, p.spring, p.damper})
                if (!std::isfinite(v))
                    abort();
        }
        shape_free(shape);
    }
    return 0;
}
