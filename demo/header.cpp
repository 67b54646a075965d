// The demo header: read line by line, every number bounded.
#include "demo/demo.h"

#include "files/files.h"
#include "loam/rv_assert.h"
#include "riders/rider_state.h"

#include <cstdio>
#include <cstring>

// One header line into buffer with its newline taken off; its byte length
// (newline included), or the refusal: the file ended first, or the line did
// not fit.
static int32_t read_line(Stream *s, char buffer[DEMO_LINE_SIZE], DemoRefusal *why)
{
    // Reads at most 1023 characters, since the buffer also holds the terminating zero.
    if (!stream_gets(s, buffer, DEMO_LINE_SIZE)) {
        *why = DEMO_REFUSED_CUT;
        return -1;
    }
    const size_t n = strlen(buffer);
    // The test for n == 0 keeps buffer[n - 1] inside the array. Without a newline, 1023 characters
    // mean the line filled the buffer; fewer mean the file ended, or a zero byte inside the line
    // stopped strlen early, and both count as cut.
    if (n == 0 || buffer[n - 1] != '\n') {
        *why = n == size_t(DEMO_LINE_SIZE - 1) ? DEMO_REFUSED_LONG_LINE : DEMO_REFUSED_CUT;
        return -1;
    }
    buffer[n - 1] = 0;
    // The newline stays in the count, so that adding up the results gives the byte position just
    // after the header.
    return int32_t(n);
}

static const char *intern_or_null(const char *text, bool present) { return present ? str_pool_intern(text) : nullptr; }

// Clears whatever demo_header_read had filled in so far, then returns 0 so that the caller can
// return the call itself.
static int fail(DemoHeader *out, DemoRefusal why, int32_t version = 0)
{
    memset(out, 0, sizeof *out);
    out->refusal = why;
    out->version = version;
    return 0;
}

// Line 1 as "RV%d %d %d %d %d" scans it, each number as "%d" reads one but
// refused when it does not fit: the count of numbers read, -1 after one
// that does not fit.
static int scan_first_line(const char *line, int32_t numbers[5])
{
    // An empty line already fails on its first character, so the second is not looked at.
    if (line[0] != 'R' || line[1] != 'V')
        return 0;
    const char *p = line + 2;
    int got = 0;
    for (; got < 5; got++) {
        // The scan moves p past each number. Entries after the last number read keep the values
        // the caller put there.
        const int r = str_scan_int32(p, &numbers[got], &p);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
    }
    return got;
}

int32_t demo_record_size(int32_t version)
{
    return version == 4 ? PACKED_STATE_V4_SIZE : version == 5 ? PACKED_STATE_SIZE : 0;
}

int demo_header_read(Stream *s, DemoHeader *out)
{
    RV_ASSERT(s && out);
    memset(out, 0, sizeof *out);
    char line[DEMO_LINE_SIZE];
    DemoRefusal why = DEMO_REFUSED_CUT;
    int32_t n = read_line(s, line, &why);
    // A file that ends within its first line has shown no sign of being a demo, so a cut is
    // reported as that here; an overlong line keeps its own reason.
    if (n < 0)
        return fail(out, why == DEMO_REFUSED_CUT ? DEMO_REFUSED_NOT_A_DEMO : why);
    int32_t v[5] = {0, 0, 0, 0, DEMO_DEFAULT_START_TICK};
    const int got = scan_first_line(line, v);
    if (got == 0)
        return fail(out, DEMO_REFUSED_NOT_A_DEMO);
    // Tested before the count, so a lone "RV06" is refused for its version. A number that does not
    // fit gives -1 and skips this test, whatever the version.
    if (got > 0 && v[0] != 4 && v[0] != 5)
        return fail(out, DEMO_REFUSED_VERSION, v[0]);
    if (got < 0)
        return fail(out, DEMO_REFUSED_OUT_OF_BOUNDS);
    if (got < 3)
        return fail(out, DEMO_REFUSED_NOT_A_DEMO);
    const int32_t version = v[0], riders = v[1], ticks = v[2];
    const int32_t laps = got < 4 ? 0 : v[3], start = got < 5 ? DEMO_DEFAULT_START_TICK : v[4];
    // The rider count has to be bounded here, before the loop below uses it to index out->riders.
    if (riders < 0 || riders > MAX_RIDERS || ticks < 0 || ticks > DEMO_MAX_RACE_TICKS || laps < 0 ||
        laps > DEMO_MAX_LAPS || start < 0 || start > DEMO_MAX_START_TICK)
        return fail(out, DEMO_REFUSED_OUT_OF_BOUNDS);
    int64_t size = n;
    if ((n = read_line(s, line, &why)) < 0)
        return fail(out, why);
    size += n;
    out->track_dir = str_pool_intern(line);
    for (int32_t r = 0; r < riders; r++) {
        if ((n = read_line(s, line, &why)) < 0)
            return fail(out, why);
        size += n;
        DemoRiderEntry &e = out->riders[r];
        // In the order in which demo_header_write puts them on the line.
        const char **fields[5] = {&e.model, &e.rider_texture, &e.bike_texture, &e.wheel_texture, &e.head_texture};
        char *p = line;
        for (int f = 0; f < 5; f++) {
            // Splits the line in place. "a||c" gives "a", an empty text and "c", and leaves the
            // last two fields null from the memset. A bar after the fifth field ends that text,
            // and the rest of the line is dropped.
            char *bar = strchr(p, '|');
            if (bar)
                *bar = 0;
            *fields[f] = intern_or_null(p, true);
            if (!bar)
                break;
            p = bar + 1;
        }
        if ((n = read_line(s, line, &why)) < 0)
            return fail(out, why);
        size += n;
        snprintf(e.number, sizeof e.number, "%.3s", line);
    }
    // Set only once every line has been read; the refusal is still DEMO_REFUSED_NONE from the
    // memset at the start.
    out->version = version;
    out->rider_count = riders;
    out->race_ticks = ticks, out->laps = laps, out->start_tick = start;
    out->header_size = size;
    return 1;
}

void demo_refusal_text(DemoRefusal why, int32_t version, char *out, size_t size)
{
    switch (why) {
    case DEMO_REFUSED_NOT_A_DEMO: snprintf(out, size, "not a demo"); break;
    case DEMO_REFUSED_VERSION: snprintf(out, size, "version %d (only 4 and 5 play)", int(version)); break;
    case DEMO_REFUSED_OUT_OF_BOUNDS: snprintf(out, size, "a number in its first line is out of bounds"); break;
    case DEMO_REFUSED_CUT: snprintf(out, size, "its header is cut short"); break;
    case DEMO_REFUSED_LONG_LINE: snprintf(out, size, "a header line is too long"); break;
    case DEMO_REFUSED_NO_FILE: snprintf(out, size, "the file can't be opened"); break;
    default: snprintf(out, size, "%s", ""); break;
    }
}

// The numbers are written as given, so they must lie within the bounds demo_header_read checks for
// the file to read back.
int demo_header_write(Stream *s, int32_t race_ticks, int32_t laps, int32_t start_tick, const char *track_dir,
                      const DemoRiderEntry *riders, int32_t rider_count)
{
    RV_ASSERT(s && rider_count >= 0 && rider_count <= MAX_RIDERS && (riders || rider_count == 0));
    auto t = [](const char *p) { return p ? p : ""; };
    // A failed write does not stop the later ones; ok gathers the results, and the stream's error
    // state is checked at the end.
    int ok = stream_printf(s, "RV%02d %d %d %d %d\n", DEMO_VERSION, rider_count, race_ticks, laps, start_tick) > 0;
    ok &= stream_printf(s, "%s\n", t(track_dir)) > 0;
    for (int32_t r = 0; r < rider_count; r++) {
        const DemoRiderEntry &e = riders[r];
        ok &= stream_printf(s, "%s|%s|%s|%s|%s\n%s\n", t(e.model), t(e.rider_texture), t(e.bike_texture),
                            t(e.wheel_texture), t(e.head_texture), e.number) > 0;
    }
    return ok && !stream_error(s);
}

int64_t demo_block_offset(const DemoHeader *h, int64_t k)
{
    RV_ASSERT(h && k >= 0);
    // k comes first in the product, which makes all of it 64-bit. With a header of 60 bytes and 2
    // riders in version 5, block 10 starts at 60 + 10 * 2 * 39 = 840.
    return h->header_size + k * h->rider_count * demo_record_size(h->version);
}
