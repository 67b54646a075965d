// Arbitrary bytes as the text of a data file, scanned with the program's
// formats until a scan makes no progress.
#include "files/files_local.h"

#include <cstdlib>
#include <cstring>

// Wraps the input in a Stream by copying it into the caller's buffer and opening that as a memory
// file. The buffer must hold at least one byte even for empty input, stays the caller's to free on
// success or failure, and must outlive the stream.
static Stream *open_bytes(const uint8_t *data, size_t size, void *copy)
{
    memcpy(copy, data, size);
    // fmemopen may refuse a length of 0, so empty input opens one byte while the window given to
    // stream_attach stays 0.
    FILE *f = fmemopen(copy, size ? size : 1, "rb");
    if (!f)
        return nullptr;
    Stream *s = stream_alloc();
    if (!stream_attach(s, f, 0, static_cast<int32_t>(size), 0, 0)) {
        free(s);
        return nullptr;
    }
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    void *copy = malloc(size ? size : 1);
    Stream *s = open_bytes(data, size, copy);
    if (!s) {
        free(copy);
        return 0;
    }
    float f[5];
    int32_t d[9];
    int16_t h;
    double lf;
    long double ld;
    // Each width in the formats leaves room for the terminator, as %80s does in w81; %3c writes
    // none, so c3 holds exactly three.
    char w1[1024], w2[1024], w3[1024], w81[81], w16[16], q[64], c3[3];
    int32_t n;
    for (int round = 0; round < 64; round++) {
        int32_t before = s->position;
        switch (round % 12) {
        case 0: stream_scanf(s, " [ %f %f %f ] %f %f ", &f[0], &f[1], &f[2], &f[3], &f[4]); break;
        case 1: stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &f[0], &f[1], &f[2], &f[3], w1, w2, w3); break;
        case 2: stream_scanf(s, " %d %d %d %d %d %d %d %d %d ", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8]); break;
        case 3: stream_scanf(s, " %1[#]%*[^\n]", w16); break;
        case 4: stream_scanf(s, "%d %1023s", &d[0], w1); break;
        case 5: stream_scanf(s, " %80s ", w81); break;
        case 6: stream_scanf(s, "%i %x %o %hd%n", &d[0], &d[1], &d[2], &h, &n); break;
        case 7: stream_scanf(s, " \"%63[^\"]\"", q); break;
        case 8: stream_scanf(s, "%lf %Lf %3c", &lf, &ld, c3); break;
        case 9: stream_scanf(s, "ct03 %d SOUNDTABLE %d %d QM%d %%", &d[0], &d[1], &d[2], &d[3]); break;
        case 10: stream_scanf(s, "%15s %5[a-z-]%*s", w16, q); break;
        default: stream_scanf(s, "%d %f %f %f ", &d[0], &f[0], &f[1], &f[2]); break;
        }
        // A scan that consumed nothing costs one byte, so the next format starts further on; only
        // end of input or 64 rounds stops the loop.
        if (s->position == before && stream_getc(s) < 0)
            break;
    }
    // The memory file still uses copy, so the stream closes first.
    stream_close(s);
    free(copy);
    return 0;
}
