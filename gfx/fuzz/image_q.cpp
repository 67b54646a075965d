// Q6 and Q7 bodies from arbitrary bytes. The first byte picks the magic
// (bit 0: Q7) and the channels asked for (bit 1: 4), so the fuzzer spends
// its time on the header numbers and the predicted body; the rest is the
// file after the magic.
#include "files/files.h"
#include "gfx/fuzz/image_fuzz_file.h"
#include "gfx/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const char *magic = (data[0] & 1) ? "Q7" : "Q6";
    const int channels = (data[0] & 2) ? 4 : 3;
    const char *path = fuzz_file_write("q", data + 1, size - 1);
    if (!path)
        return 0;
    if (Stream *s = stream_open(path, "rb")) {
        uint8_t *px;
        int32_t w, h;
        if (img_read_q(magic, s, &px, &w, &h, channels)) {
            // The chain must be fully inside the buffer: touch its last byte.
            volatile uint8_t last = px[img_chain_pixels(w, h) * size_t(channels) - 1];
            (void)last;
            free(px);
        }
        stream_close(s);
    }
    return 0;
}
