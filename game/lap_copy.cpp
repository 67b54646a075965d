// The time trial's copy of the last lap over the fast lap. The copy is
// written beside the fast lap and renamed over it only once whole, so a
// last lap that cannot be read, or a copy that fails part way, leaves the
// old fast lap as it was.
#include "game/race.h"

#include "files/files.h"

int race_copy_lap_demo(const char *from, const char *to)
{
    Stream *in = stream_open(from, "rb");
    if (!in)
        return 0;
    Stream *out = stream_open_replace(to);
    if (!out) {
        stream_close(in);
        return 0;
    }
    uint8_t block[1024];
    for (int32_t n; (n = stream_read(in, block, sizeof block)) > 0;)
        if (stream_write(out, block, size_t(n)) != size_t(n))
            break;  // the commit says why and keeps the old fast lap
    const int read = !stream_error(in);
    stream_close(in);
    if (!read) {
        stream_abandon_replace(out);
        msg_printf("Error reading '%.512s'\n", from);
        return 0;
    }
    return stream_commit_replace(out);
}
