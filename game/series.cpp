// Points series: reading the ".series" files and their standings, the
// overall places of each round, and recording an event's places.
#include "game/series.h"

#include "files/files.h"
#include "game/race.h"
#include "loam/loam.h"
#include "riders/riders.h"
#include "state/program.h"
#include "state/race.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// One calloc'd array whose elements each own a calloc'd events array; series_free_all releases
// both. Titles, event names and paths are interned, so they are not freed with it.
Series *g_series;
int32_t g_series_count;
int32_t g_menu_series;
int32_t g_current_series = -1;
int32_t g_current_event = -1;

// The longest text kept, without its terminator. The "%1023" widths in the scan formats below
// repeat this number and have to change with it.
static constexpr int32_t TEXT_MAX = 1023;

// A text between double quotes (none inside) or, failing that, one word.
static int read_text(Stream *s, char (&text)[TEXT_MAX + 1])
{
    // Emptied first so that a pair of quotes with nothing between gives an empty text: the scan
    // set then converts nothing, and only a negative result is taken as failure.
    text[0] = 0;
    if (stream_scanf(s, " \"") == 0) {  // the opening quote matched
        if (stream_scanf(s, "%1023[^\"]", text) < 0)
            return 0;
        return stream_scanf(s, "\"") == 0;
    }
    return stream_scanf(s, "%1023s", text) == 1;
}

static int read_ints(Stream *s, int32_t *values, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (stream_scanf(s, "%d", &values[i]) != 1)
            return 0;
    return 1;
}

// A table of point values, each kept within reach of the sums made of it;
// a value that is not 0 stays so (a round's first value marks its end).
static int read_points(Stream *s, int32_t *values)
{
    // The tables hold SERIES_ENTRANTS values but only the first 40 are read. The rest keep the
    // zeros of series_read's calloc, so place 41 and beyond score nothing.
    if (!read_ints(s, values, SERIES_POINTS_READ))
        return 0;
    for (int32_t i = 0; i < SERIES_POINTS_READ; i++)
        values[i] = std::clamp(values[i], -SERIES_POINTS_MAX, SERIES_POINTS_MAX);
    return 1;
}

// Any word other than the two tested gives 2, so a misspelt skill loads as the highest index
// instead of rejecting the file.
static int32_t skill_index(const char *word)
{
    if (strcmp(word, "Novice") == 0)
        return 0;
    return strcmp(word, "Amateur") == 0 ? 1 : 2;
}

static int read_event(Stream *s, SeriesEvent *e)
{
    char name[TEXT_MAX + 1], track[TEXT_MAX + 1];
    if (!read_text(s, name) || !read_text(s, track))
        return 0;
    if (g_debug_level)
        loam_log("  event %s (%s)\n", track, name);
    // The text buffers live on this stack frame, so the name is interned to outlast the call. The
    // track is kept only as an index, which ties a loaded series to the current track list.
    e->name = str_pool_intern(name);
    e->track = track_list_find(track);
    if (e->track < 0)
        return 0;
    if (stream_scanf(s, "%d %d", &e->minutes, &e->laps) != 2)
        return 0;
    // The tick count of the race length must fit an int.
    if (e->minutes < 0 || e->minutes > SERIES_MINUTES_MAX || e->laps < 0 || e->laps > SERIES_LAPS_MAX)
        return 0;
    return read_points(s, e->place_points) && read_points(s, e->round_points);
}

static void clear_current() { g_current_series = g_current_event = -1; }

static int ends_with(const char *name, const char *suffix)
{
    const size_t n = strlen(name), k = strlen(suffix);
    // The strict n > k refuses a name that is nothing but the suffix.
    return n > k && strcmp(name + n - k, suffix) == 0;
}

int series_read(Stream *s, const char *file_name, Series *out)
{
    // Zeroed before anything can fail, so every early return leaves a null events pointer, and
    // series_load_all can reuse the same slot for the next file.
    memset(out, 0, sizeof *out);
    char title[TEXT_MAX + 1], skill[TEXT_MAX + 1];
    if (!read_text(s, title))
        return 0;
    if (g_debug_level)
        loam_log("series %s (%s)\n", file_name, title);
    int32_t n = -1, events = 0;
    if (stream_scanf(s, "%d %1023s", &n, skill) != 2 || n < 0 || n > SERIES_ROBOTS_MAX)
        return 0;
    if (!read_ints(s, out->robot_numbers, n))
        return 0;
    if (stream_scanf(s, "%d", &events) != 1 || events < 1 || events > SERIES_EVENTS_MAX)
        return 0;
    out->events = static_cast<SeriesEvent *>(calloc(size_t(events), sizeof(SeriesEvent)));
    if (!out->events)
        mem_fatal_out_of_memory();
    for (int32_t i = 0; i < events; i++) {
        // One bad event rejects the whole series. The array is freed here and the record zeroed,
        // so the caller has nothing to release.
        if (!read_event(s, &out->events[i])) {
            free(out->events);
            memset(out, 0, sizeof *out);
            return 0;
        }
    }
    out->title = str_pool_intern(title);
    out->standings_path = str_pool_intern(("@" + std::string(file_name) + "_standings").c_str());
    out->event_count = events;
    out->robot_skill = skill_index(skill);
    out->robot_count = n;
    return 1;
}

void series_read_standings(Series *series, Stream *s)
{
    const int32_t n = series->robot_count;
    series->events_done = 0;
    for (int32_t e = 0; s && e < series->event_count; e++) {
        int32_t values[SERIES_ENTRANTS];
        // A row is read whole into a local array before any place is stored, so a line cut short
        // leaves the event untouched and events_done at the last complete row.
        if (!read_ints(s, values, n + 1))
            break;
        // A hand-edited file may hold any number: a place stays within the field.
        for (int32_t j = 0; j <= n; j++)
            series->events[e].places[j] = std::clamp(values[j] - 1, 0, n);
        series->events_done = e + 1;
    }
    series_overall_places(series);
}

void series_overall_places(Series *series)
{
    const int32_t n = series->robot_count + 1;
    int32_t total[SERIES_ENTRANTS] = {};  // the points' bound keeps every sum in range
    // Events after the last round-closing one still add to total, but no places come of them until
    // their round is closed.
    for (int32_t ei = 0; ei < series->events_done && ei < series->event_count; ei++) {
        SeriesEvent *e = &series->events[ei];
        for (int32_t j = 0; j < n; j++)
            total[j] += e->place_points[std::clamp(e->places[j], 0, SERIES_ENTRANTS - 1)];
        if (!series_event_closes_round(e))
            continue;
        // Each entrant is placed once: one already placed is out of the
        // running, whatever its total.
        bool placed[SERIES_ENTRANTS] = {};
        for (int32_t p = 0; p < n; p++) {
            int32_t best = -1;
            for (int32_t j = 0; j < n; j++) {
                if (placed[j])
                    continue;
                // The strict comparisons leave a full tie with the lower index. For totals 47, 47,
                // 40 and last-event places 1, 0, 2, entrant 1 is placed first, entrant 0 second
                // and entrant 2 third.
                if (best < 0 || total[j] > total[best] || (total[j] == total[best] && e->places[j] < e->places[best]))
                    best = j;
            }
            e->overall_places[best] = p;
            placed[best] = true;
        }
        std::fill(total, total + SERIES_ENTRANTS, 0);  // the next round counts its own events
    }
}

int series_compare_rows(const void *a, const void *b)
{
    const SeriesStandingsRow *x = static_cast<const SeriesStandingsRow *>(a);
    const SeriesStandingsRow *y = static_cast<const SeriesStandingsRow *>(b);
    // Entrants differ between rows, so two different rows never compare equal and the order does
    // not depend on the sort being stable.
    if (x->total != y->total)
        return x->total < y->total ? 1 : -1;
    if (x->place != y->place)
        return x->place < y->place ? -1 : 1;
    // Level on both (no round done yet): the field in its own order.
    return x->entrant < y->entrant ? -1 : x->entrant > y->entrant;
}

// The caller's rows must have room for robot_count + 1 entries. With rounds at 0 nothing is
// counted, and the field comes back in entrant order with zero totals.
int32_t series_standings(const Series *series, int32_t rounds, SeriesStandingsRow *rows)
{
    const int32_t n = std::clamp(series->robot_count + 1, 1, SERIES_ENTRANTS);
    for (int32_t k = 0; k < n; k++)
        rows[k] = {k, 0, 0};
    int32_t counted = 0;
    for (int32_t ei = 0; ei < series->events_done && ei < series->event_count && counted < rounds; ei++) {
        const SeriesEvent *c = &series->events[ei];
        if (!series_event_closes_round(c))
            continue;
        counted++;
        for (int32_t k = 0; k < n; k++) {
            const int32_t q = std::clamp(c->overall_places[k], 0, SERIES_ENTRANTS - 1);
            // Round points add up over the rounds, while place is overwritten each time, which
            // leaves the last counted round's place for the tie-break.
            rows[k].total += c->round_points[q];
            rows[k].place = q;
        }
    }
    sort_heap(rows, n, sizeof *rows, series_compare_rows);
    return n;
}

int series_write_standings(const Series *series)
{
    if (!series->standings_path)
        return 0;
    Stream *out = stream_open_replace(series->standings_path);
    if (!out)
        return 0;
    for (int32_t e = 0; e < series->events_done; e++) {
        // Places are 0-based in memory and 1-based in the file; the + 1 here is undone by the - 1
        // in series_read_standings.
        for (int32_t j = 0; j <= series->robot_count; j++)
            stream_printf(out, "%d ", series->events[e].places[j] + 1);
        stream_puts(out, "\n");
    }
    return stream_commit_replace(out);
}

void series_free_all()
{
    for (int32_t i = 0; i < g_series_count; i++)
        free(g_series[i].events);
    free(g_series);
    g_series = nullptr;
    g_series_count = 0;
    g_menu_series = 0;
    // The current indices point into the array just freed, so they are reset with it; a later
    // series_record_event then returns at once.
    clear_current();
}

int series_load_all()
{
    series_free_all();
    const char *const *names = file_list_names();
    int32_t files = 0;
    // The first pass only counts, to size the array for the most series there can be. The second
    // fills it without gaps, as kept advances only after a successful read.
    for (int32_t i = 0; names && names[i]; i++)
        files += ends_with(names[i], ".series");
    Series *all = files ? static_cast<Series *>(calloc(size_t(files), sizeof(Series))) : nullptr;
    if (files && !all)
        mem_fatal_out_of_memory();
    int32_t kept = 0;
    for (int32_t i = 0; names && names[i] && kept < files; i++) {
        if (!ends_with(names[i], ".series"))
            continue;
        Stream *in = stream_open(("@" + std::string(names[i])).c_str(), "rb");
        if (!in)
            continue;
        const int ok = series_read(in, names[i], &all[kept]);
        stream_close(in);
        if (!ok)
            continue;
        // A series never raced has no standings file; the null stream is passed on and gives zero
        // events done.
        Stream *standings = stream_open(all[kept].standings_path, "rb");
        series_read_standings(&all[kept], standings);
        if (standings)
            stream_close(standings);
        kept++;
    }
    if (!kept) {
        free(all);
        all = nullptr;
    }
    g_series = all;
    g_series_count = kept;
    g_menu_series = 0;
    clear_current();
    return 1;
}

void series_record_event()
{
    if (g_current_series < 0)
        return;
    // The event is recorded only if it is the next one due in its series. Anything else is
    // dropped, so a place row is never overwritten or skipped.
    if (g_current_series >= g_series_count || g_series[g_current_series].events_done != g_current_event ||
        g_current_event >= g_series[g_current_series].event_count) {
        clear_current();
        return;
    }
    Series *series = &g_series[g_current_series];
    SeriesEvent *e = &series->events[series->events_done];
    const int32_t n = series->robot_count;
    const StandingsEntry *rows = g_results_final ? g_final_standings : g_standings;
    // Everyone starts in last place, n, which is what an entrant without a counted row in the
    // standings keeps.
    for (int32_t j = 0; j <= n; j++)
        e->places[j] = n;
    // Two rows with one plate number would push the count past the field.
    int32_t next = 0;
    // Places count only rows that belong to the series, so other riders use none up. With robots
    // 5, 7, 9 and rows 7, player, 33, 5, the places become 2, 0, 3 for the robots and 1 for the
    // player.
    const auto take = [&]() { return std::min(next++, n); };
    for (int32_t i = 0; i < g_standings_count && i < MAX_RIDERS; i++) {
        const int32_t slot = rows[i].slot;
        if (slot < 0 || slot >= MAX_RIDERS)
            continue;
        const Rider *r = g_riders[slot];
        if (g_rider_slot_kind[slot] == SLOT_LOCAL &&
            (g_results_final || (r && race_rider_finished(r) && results_cut_penalty(r) == 0)))
            e->places[n] = take();
        const char *number = r ? rider_get_number(r) : nullptr;
        for (int32_t k = 0; number && k < n; k++) {
            char text[16];
            snprintf(text, sizeof text, "%d", series->robot_numbers[k]);
            // Plates are compared as text, so a rider's "07" does not match robot number 7.
            if (strcmp(text, number) == 0) {
                e->places[k] = take();
                break;
            }
        }
    }
    // The count goes up first because series_overall_places looks only at events below
    // events_done; the new event would otherwise be left out of its round.
    series->events_done++;
    series_overall_places(series);
    clear_current();
    series_write_standings(series);
}

const char *series_current_event_name()
{
    if (g_current_series < 0 || g_current_series >= g_series_count)
        return nullptr;
    const Series *s = &g_series[g_current_series];
    return g_current_event >= 0 && g_current_event < s->event_count ? s->events[g_current_event].name : nullptr;
}
