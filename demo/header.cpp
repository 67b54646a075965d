// The demo header: read line by line, every number bounded.
#include "demo/demo.h"

#include "files/files.h"

#include <cstdio>
#include <cstring>

namespace {

// One header line into buffer with its newline taken off; its byte length
// (newline included), or -1 when the file ended first or the line did not
// fit.
int32_t read_line(Stream *s, char buffer[DEMO_LINE_SIZE])
{
    if (!stream_gets(s, buffer, DEMO_LINE_SIZE))
        return -1;
    const size_t n = strlen(buffer);
    if (n == 0 || buffer[n - 1] != '\n')
        return -1;
    buffer[n - 1] = 0;
    return int32_t(n);
}

const char *intern_or_null(const char *text, bool present) { return present ? str_pool_intern(text) : nullptr; }

int fail(DemoHeader *out)
{
    memset(out, 0, sizeof *out);
    return 0;
}

}  // namespace

int32_t demo_record_size(int32_t version)
{
    return version == 4 ? PACKED_STATE_V4_SIZE : version == 5 ? PACKED_STATE_SIZE : 0;
}

int demo_header_read(Stream *s, DemoHeader *out)
{
    memset(out, 0, sizeof *out);
    char line[DEMO_LINE_SIZE];
    int32_t n = read_line(s, line);
    if (n < 0)
        return fail(out);
    int version = 0, riders = 0, ticks = 0, laps = 0, start = DEMO_DEFAULT_START_TICK;
    const int got = sscanf(line, "RV%d %d %d %d %d", &version, &riders, &ticks, &laps, &start);
    if (got < 3 || (version != 4 && version != 5))
        return fail(out);
    if (got < 4)
        laps = 0;
    if (got < 5)
        start = DEMO_DEFAULT_START_TICK;
    if (riders < 0 || riders > MAX_RIDERS || ticks < 0 || ticks > DEMO_MAX_RACE_TICKS || laps < 0 ||
        laps > DEMO_MAX_LAPS || start < 0 || start > DEMO_MAX_START_TICK)
        return fail(out);
    int64_t size = n;
    if ((n = read_line(s, line)) < 0)
        return fail(out);
    size += n;
    out->track_dir = str_pool_intern(line);
    for (int32_t r = 0; r < riders; r++) {
        if ((n = read_line(s, line)) < 0)
            return fail(out);
        size += n;
        DemoRiderEntry &e = out->riders[r];
        const char **fields[5] = {&e.model, &e.rider_texture, &e.bike_texture, &e.wheel_texture, &e.head_texture};
        char *p = line;
        for (int f = 0; f < 5; f++) {
            char *bar = strchr(p, '|');
            if (bar)
                *bar = 0;
            *fields[f] = intern_or_null(p, true);
            if (!bar)
                break;
            p = bar + 1;
        }
        if ((n = read_line(s, line)) < 0)
            return fail(out);
        size += n;
        snprintf(e.number, sizeof e.number, "%.3s", line);
    }
    out->version = version;
    out->rider_count = riders;
    out->race_ticks = ticks, out->laps = laps, out->start_tick = start;
    out->header_size = size;
    return 1;
}

int demo_header_write(Stream *s, int32_t race_ticks, int32_t laps, int32_t start_tick, const char *track_dir,
                      const DemoRiderEntry *riders, int32_t rider_count)
{
    auto t = [](const char *p) { return p ? p : ""; };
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
    return h->header_size + k * h->rider_count * demo_record_size(h->version);
}
