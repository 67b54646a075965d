// Arbitrary bytes as a ".series" file (first byte even) or as the standings
// file of a small series (first byte odd): whatever loads stays within the
// records' tables, every round ranks each entrant exactly once, and the
// championship table over every event done sums without overflow (the
// sanitizers stop on one) and lists each entrant once.
#include "game/race.h"
#include "game/series.h"

#include "files/files.h"
#include "state/track.h"
#include "testsupport/fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The static string is built on the first call, so the folder is made once per process and the
// returned pointer stays valid; every input then reuses the same file.
static const char *fuzz_path()
{
    static const std::string path = fuzz_private_folder("series") + "input";
    return path.c_str();
}

// Each call overwrites the last input's file. Null means the bytes could not be stored or
// reopened, and the caller then skips the input.
static Stream *as_stream(const uint8_t *data, size_t size)
{
    FILE *f = fopen(fuzz_path(), "wb");
    if (!f)
        return nullptr;
    const size_t written = size ? fwrite(data, 1, size, f) : 0;
    // fclose comes first in the test so that the file is closed even after a short write.
    if (fclose(f) != 0 || written != size)
        return nullptr;
    return stream_open(fuzz_path(), "rb");
}

static void check(const Series &s)
{
    // The counts are checked before the loops, which use them as bounds for the events and places
    // tables.
    if (s.robot_count < 0 || s.robot_count > SERIES_ROBOTS_MAX || s.event_count < 1 ||
        s.event_count > SERIES_EVENTS_MAX || s.events_done < 0 || s.events_done > s.event_count || s.robot_skill < 0 ||
        s.robot_skill > 2)
        abort();
    for (int32_t e = 0; e < s.event_count; e++) {
        const SeriesEvent &ev = s.events[e];
        if (ev.track < 0 || ev.track >= g_track_count || ev.minutes < 0 || ev.minutes > SERIES_MINUTES_MAX || ev.laps < 0 ||
            ev.laps > SERIES_LAPS_MAX)
            abort();
        // An event not yet done has only its settings checked, not its places.
        if (e >= s.events_done)
            continue;
        bool seen[SERIES_ENTRANTS] = {};
        for (int32_t j = 0; j <= s.robot_count; j++) {
            if (ev.places[j] < 0 || ev.places[j] > s.robot_count)
                abort();
            if (!series_event_closes_round(&ev))
                continue;
            const int32_t q = ev.overall_places[j];
            // With robot_count 3, four entrants each need a different place in 0..3, so refusing
            // repeats proves that every place is taken once.
            if (q < 0 || q > s.robot_count || seen[q])
                abort();
            seen[q] = true;
        }
    }
}

// A loaded series with every event ridden, each in an order of its own.
static void ride_all(Series *s)
{
    const int32_t n = s->robot_count + 1;
    for (int32_t e = 0; e < s->event_count; e++)
        for (int32_t j = 0; j < n; j++)
            s->events[e].places[j] = (j + e * 7) % n;
    // With every event counted as done, the check that follows covers the places of all of them.
    s->events_done = s->event_count;
    series_overall_places(s);
}

static void check_table(const Series &s)
{
    SeriesStandingsRow rows[SERIES_ENTRANTS];
    const int32_t n = series_standings(&s, SERIES_EVENTS_MAX, rows);
    if (n != s.robot_count + 1)
        abort();
    bool seen[SERIES_ENTRANTS] = {};
    for (int32_t i = 0; i < n; i++) {
        if (rows[i].entrant < 0 || rows[i].entrant >= n || seen[rows[i].entrant])
            abort();
        seen[rows[i].entrant] = true;
        // Neighbours may compare equal, but no row may sort after the next one.
        if (i && series_compare_rows(&rows[i - 1], &rows[i]) > 0)
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    static int tracks = 0;
    // The list outlives the input, and check needs its g_track_count to bound each event's track.
    if (!tracks) {
        static const char *const names[] = {"cedarcreek/terrain.hf", "hill/terrain.hf", nullptr};
        tracks = track_list_build(names, [](const char *, char *, int32_t) { return 0; });
    }
    Stream *in = as_stream(data + 1, size - 1);
    if (!in)
        return 0;
    static Series s;
    if (data[0] % 2 == 0) {
        if (series_read(in, "fuzz.series", &s)) {
            check(s);
            ride_all(&s);
            check(s);
            check_table(s);
            // The events of a loaded series are released here; the other branch uses a static
            // array and frees nothing.
            free(s.events);
        }
    } else {
        static SeriesEvent events[4];
        s = Series{};
        s.robot_count = 3;
        s.event_count = 4;
        s.events = events;
        for (int e = 0; e < 4; e++) {
            events[e] = SeriesEvent{};
            // Mixes signs and zeros: p = 1 scores 39 in event 0 and -1 in event 1, while every
            // third p scores 0.
            for (int p = 0; p < 40; p++)
                events[e].place_points[p] = (e % 2 ? -p : 40 - p) * (p % 3 ? 1 : 0);
            events[e].round_points[0] = e % 2;
        }
        series_read_standings(&s, in);
        check(s);
        check_table(s);
    }
    stream_close(in);
    return 0;
}
