// Points series: championships of several events against a fixed field of
// numbered robots, read from the ".series" files of the data folders, with
// each series' finishing places kept between runs in its standings file.
//
// A ".series" file (white space anywhere between fields; a text is between
// double quotes or one word):
//   title
//   N skill-word            robots (0..159) and "Novice", "Amateur" or "Expert"
//   N robot plate numbers
//   event count             1..SERIES_EVENTS_MAX
//   per event: name, track folder, minutes laps, 40 place points (places
//   1..40 of the event), 40 round points (overall places 1..40 of the round
//   the event closes; a first value other than 0 makes it a round's last).
// The standings file "@<series file name>_standings" holds one line per
// event done: N + 1 values "%d " (place + 1 of robots 0..N-1, then the
// player), then "\n".
//
// Sections: records · loading · standings table · recording
#pragma once
#include <cstdint>

struct Stream;

// ================================================================ records

constexpr int32_t SERIES_ENTRANTS = 160;     // robots and the player, at most
constexpr int32_t SERIES_ROBOTS_MAX = SERIES_ENTRANTS - 1;
constexpr int32_t SERIES_POINTS_READ = 40;   // point values per table in the file
constexpr int32_t SERIES_EVENTS_MAX = 1000;
constexpr int32_t SERIES_MINUTES_MAX = 1000; // a race length the tick count holds
constexpr int32_t SERIES_LAPS_MAX = 1000;
// A point value of the file is kept within +-SERIES_POINTS_MAX, so a sum
// over every event of a series fits an int32_t wherever it is made.
constexpr int32_t SERIES_POINTS_MAX = 1000000;
static_assert(int64_t(SERIES_POINTS_MAX) * SERIES_EVENTS_MAX <= INT32_MAX);

struct SeriesEvent {
    const char *name;      // interned
    int32_t track;         // index into g_track_dirs
    int32_t minutes, laps;
    int32_t place_points[SERIES_ENTRANTS];    // by place in this event (0 = first)
    int32_t round_points[SERIES_ENTRANTS];    // by overall place; [0] != 0: closes a round
    int32_t places[SERIES_ENTRANTS];          // per entrant 0..N: 0..N
    int32_t overall_places[SERIES_ENTRANTS];  // per entrant, round-closing events only: 0..N
};

struct Series {
    const char *title;           // interned
    const char *standings_path;  // "@<file name>_standings", interned
    int32_t event_count;
    SeriesEvent *events;
    int32_t events_done;         // events with places: the next to ride
    int32_t robot_skill;         // 0..2
    int32_t robot_count;         // N; entrant N is the player
    int32_t robot_numbers[SERIES_ENTRANTS];
};

extern Series *g_series;          // g_series_count of them; null when none
extern int32_t g_series_count;
extern int32_t g_menu_series;     // the series chosen on the menus
extern int32_t g_current_series;  // the series and event being raced; -1 = none
extern int32_t g_current_event;

// 1 for a round-closing event.
inline int series_event_closes_round(const SeriesEvent *e) { return e->round_points[0] != 0; }

// ================================================================ loading

// Reads every ".series" file of the file index (after the track list is
// built; a file naming a track folder not in it is left out) with its
// standings. Frees the series loaded before. 1.
int series_load_all();
void series_free_all();
// One series file from s (file_name: its data name, for the standings path):
// 1 with *out filled, or 0 with nothing held.
int series_read(Stream *s, const char *file_name, Series *out);
// The places of the events done, read from a standings stream: each line's
// values clamped to 1..N + 1; a line cut short ends the reading. Sets
// events_done and the overall places.
void series_read_standings(Series *series, Stream *s);
// The overall places of every round-closing event done. Each round is
// ranked on its own events: the higher sum of place points first, on equal
// sums the better place in the round's last event, then the earlier entrant.
void series_overall_places(Series *series);
// Writes the standings file (through a temporary renamed over it): 1, or 0
// with the old file kept.
int series_write_standings(const Series *series);

// ================================================================ standings table

// A row of the championship table.
struct SeriesStandingsRow {
    int32_t entrant, total, place;  // place: the overall place in the last round counted
};
// The larger total first, then the better last overall place, then the
// entrant (robots in order, the player last).
int series_compare_rows(const void *a, const void *b);
// The N + 1 rows with the totals of the round points after the first
// `rounds` rounds done (a round ends at each round-closing event), sorted;
// returns N + 1.
int32_t series_standings(const Series *series, int32_t rounds, SeriesStandingsRow *rows);

// ================================================================ recording

// Records the event being raced, if any, into its series from the final
// standings (or, before they are final, the provisional ones: the player
// then takes a place only when he finished with no cut-track penalty),
// clears the current series and event and rewrites the standings file.
// Called when the results become final, at every race reset and at shutdown.
void series_record_event();
// The name of the series event being raced, or null.
const char *series_current_event_name();
