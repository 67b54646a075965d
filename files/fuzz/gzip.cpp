// Arbitrary bytes as a gzip file, and as a gzip member inside an archive
// window that ends before the bytes do: header parsing, inflate, the
// trailer check, and the window bound.
#include "files/files_local.h"

#include <cstdlib>
#include <cstring>

static void read_all(const uint8_t *data, size_t size, int32_t window, int by_bytes)
{
    void *copy = malloc(size);
    memcpy(copy, data, size);
    FILE *f = fmemopen(copy, size, "rb");
    if (!f) {
        free(copy);
        return;
    }
    Stream *s = stream_alloc();
    if (stream_attach(s, f, 0, window, 1, 0)) {
        uint8_t buf[3000];
        int64_t total = 0;
        if (by_bytes)
            while (stream_getc(s) >= 0 && ++total < (4 << 20)) {
            }
        else
            for (int32_t k; (k = stream_read(s, buf, sizeof buf)) > 0 && (total += k) < (4 << 20);) {
            }
        long at = ftell(stream_file(s));
        if (window != STREAM_SIZE_UNLIMITED && at > window)
            abort();  // read past the member's end
        stream_error(s);
        stream_close(s);
    } else {
        free(s);
    }
    free(copy);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    read_all(data, size, STREAM_SIZE_UNLIMITED, 0);
    // The last byte picks how much of the rest the member may use.
    int32_t rest = static_cast<int32_t>(size - 1);
    int32_t window = rest - rest * data[size - 1] / 512;
    read_all(data, size - 1 ? size - 1 : 1, window, data[size - 1] & 1);
    return 0;
}
