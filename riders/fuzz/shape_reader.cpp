// Arbitrary bytes as a ".shp" file, read by the shape reader. The input is
// handed over as a file (the reader takes a stream), one per fuzzing
// process, removed at exit.
#include "riders/riders_local.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static const char *fuzz_path()
{
    static std::string path;
    if (path.empty()) {
        path = "/tmp/rv_fuzz_shape_" + std::to_string(getpid());
        atexit([] { remove(path.c_str()); });
    }
    return path.c_str();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    FILE *f = fopen(fuzz_path(), "wb");
    if (!f)
        return 0;
    size_t written = size ? fwrite(data, 1, size, f) : 0;
    if (fclose(f) != 0 || written != size)
        return 0;
    Stream *s = stream_open(fuzz_path(), "rb");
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
