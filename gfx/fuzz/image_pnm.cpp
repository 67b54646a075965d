// PPM and PGM headers and bodies (raw and text) from arbitrary bytes, read
// as an RGB picture (which also takes Q6/Q7) and as a PGM.
#include "files/files.h"
#include "gfx/fuzz/image_fuzz_file.h"
#include "gfx/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const char *path = fuzz_file_write("pnm", data, size);
    if (!path)
        return 0;
    uint8_t *px;
    int32_t w, h;
    if (Stream *s = stream_open(path, "rb")) {
        if (img_read_rgb(s, &px, &w, &h))
            free(px);
        stream_close(s);
    }
    if (Stream *s = stream_open(path, "rb")) {
        if (img_read_pgm(s, &px, &w, &h))
            free(px);
        stream_close(s);
    }
    return 0;
}
