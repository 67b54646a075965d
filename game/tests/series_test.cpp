// Points series: which ".series" files load, the standings file read back
// (damaged ones too), the overall places of a round, and recording an event
// from final and from provisional standings.
#include "game/series.h"

#include "files/files.h"
#include "game/race.h"
#include "riders/riders.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct EventText {
    std::string name, track;
    int closes;
};

// A series file of n robots numbered 20, 21, ...; place points 10, 5, 0, ...
// and, on round-closing events, round points 25, 22, 20, ...
static std::string series_text(const std::string &title, int n, const std::vector<EventText> &events)
{
    std::string t = title + "\n" + std::to_string(n) + " Expert\n";
    for (int k = 0; k < n; k++)
        t += std::to_string(20 + k) + " ";
    t += "\n" + std::to_string(events.size()) + "\n";
    for (const EventText &e : events) {
        t += e.name + " " + e.track + " 0 3\n";
        for (int i = 0; i < 40; i++)
            t += std::to_string(i == 0 ? 10 : i == 1 ? 5 : 0) + " ";
        for (int i = 0; i < 40; i++)
            t += std::to_string(e.closes && i < 3 ? 25 - 3 * i + (i == 2 ? 1 : 0) : 0) + " ";
        t += "\n";
    }
    return t;
}

static const std::vector<EventText> TWO_ROUNDS = {{"Opener", "cedarcreek", 1}, {"\"Moto One\"", "hill", 0},
                                                  {"\"Moto Two\"", "cedarcreek", 1}};

class SeriesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        static const char *const names[] = {"cedarcreek/terrain.hf", "hill/terrain.hf", nullptr};
        ASSERT_EQ(track_list_build(names, [](const char *, char *, int32_t) { return 0; }), 2);
        g_results_final = 0;
        g_standings_count = 0;
    }
    void TearDown() override
    {
        series_free_all();
        track_list_free();
        for (int32_t k = 0; k < MAX_RIDERS; k++) {
            if (g_riders[k]) {
                grow_array_free(&g_riders[k]->checkpoint_ticks);
                free(g_riders[k]);
            }
            g_riders[k] = nullptr;
            g_rider_slot_kind[k] = SLOT_REMOTE;
        }
        g_standings_count = 0;
        g_results_final = 0;
    }
    // The files given (name, text) as data files; then every series loaded.
    static void load(const std::vector<std::pair<std::string, std::string>> &files)
    {
        for (const auto &f : files)
            ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + f.first, f.second));
        file_index_reset();
        EXPECT_EQ(series_load_all(), 1);
    }
    // A rider record with what the recording reads: its number, finished
    // or not, no checkpoints (so no cut-track penalty).
    static void rider(int32_t slot, const char *number, int32_t kind, int finished)
    {
        Rider *r = static_cast<Rider *>(calloc(1, sizeof(Rider)));
        snprintf(r->number, sizeof r->number, "%s", number);
        grow_array_init(&r->checkpoint_ticks, sizeof(int32_t));
        r->finished = finished;
        g_riders[slot] = r;
        g_rider_slot_kind[slot] = kind;
    }
    static void standings(StandingsEntry *rows, const std::vector<int32_t> &slots)
    {
        for (size_t i = 0; i < slots.size(); i++)
            rows[i] = {slots[i], 0, 0};
        g_standings_count = int32_t(slots.size());
    }
    static std::string standings_file() { return fixture_text(rvtest_user_dir() + "a.series_standings"); }
    static std::string fixture_text(const std::string &path)
    {
        int ok = 0;
        const std::vector<uint8_t> bytes = rvtest_read_file(path, &ok);
        return ok ? std::string(bytes.begin(), bytes.end()) : "(none)";
    }
};

// Which files make a series: one that names a track not in the list, has
// 160 robots, too many or no events, or ends early is left out, and the
// slot goes to the next file.
TEST_F(SeriesTest, WhichFilesLoad)
{
    const std::string good = series_text("\"Good One\"", 3, TWO_ROUNDS);
    std::string cut = good.substr(0, good.size() * 2 / 3);
    std::string many_events = series_text("Many", 1, {{"a", "hill", 1}});
    many_events.replace(many_events.find("\n1\n"), 3, "\n100000000\n");
    const struct {
        const char *name;
        std::string text;
        int loads;
    } cases[] = {
        {"good", good, 1},
        {"unknown track", series_text("Lost", 3, {{"a", "cedarcreek", 1}, {"b", "nowhere", 1}}), 0},
        {"159 robots", series_text("Full", 159, {{"a", "hill", 1}}), 1},
        {"160 robots", series_text("Over", 160, {{"a", "hill", 1}}), 0},
        {"no events", series_text("Empty", 2, {}), 0},
        {"a hundred million events", many_events, 0},
        {"cut short", cut, 0},
        {"negative robots", series_text("Neg", -1, {{"a", "hill", 1}}), 0},
    };
    for (const auto &c : cases) {
        load({{"a.series", c.text}});
        EXPECT_EQ(g_series_count, c.loads) << c.name;
        EXPECT_EQ(g_series == nullptr, !c.loads) << c.name;
    }
    // The good file in full, after a bad one in the same folder.
    load({{"a.series", series_text("Bad", 1, {{"a", "nowhere", 1}})}, {"b.series", good}});
    ASSERT_EQ(g_series_count, 1);
    const Series &s = g_series[0];
    EXPECT_STREQ(s.title, "Good One");
    EXPECT_STREQ(s.standings_path, "@b.series_standings");
    EXPECT_EQ(s.robot_count, 3);
    EXPECT_EQ(s.robot_skill, 2);
    EXPECT_EQ(s.robot_numbers[2], 22);
    ASSERT_EQ(s.event_count, 3);
    EXPECT_STREQ(s.events[1].name, "Moto One");
    EXPECT_EQ(s.events[1].track, track_list_find("hill"));
    EXPECT_EQ(s.events[2].laps, 3);
    EXPECT_EQ(s.events[0].place_points[1], 5);
    EXPECT_EQ(s.events[0].place_points[40], 0);
    EXPECT_EQ(s.events[2].round_points[1], 22);
    EXPECT_FALSE(series_event_closes_round(&s.events[1]));
    EXPECT_EQ(s.events_done, 0);
    EXPECT_EQ(g_current_series, -1);
}

// The standings file: whole lines count; values out of 1..N + 1 stay within
// the field; a line cut short ends the reading.
TEST_F(SeriesTest, StandingsFileReadBack)
{
    const std::string text = series_text("S", 3, TWO_ROUNDS);
    load({{"a.series", text}, {"a.series_standings", "4 1 2 3 \n0 999 -5 2\n1 2"}});
    ASSERT_EQ(g_series_count, 1);
    const Series &s = g_series[0];
    EXPECT_EQ(s.events_done, 2);
    const int32_t first[] = {3, 0, 1, 2}, second[] = {0, 3, 0, 1};
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(s.events[0].places[j], first[j]) << j;
        EXPECT_EQ(s.events[1].places[j], second[j]) << j;
    }
    EXPECT_EQ(s.events[0].overall_places[1], 0);  // the winner of the one-event round
    EXPECT_EQ(s.events[0].overall_places[0], 3);
}

// Overall places: a round of two events with equal sums goes to the better
// place in the round's last event; an entrant who scores nothing in a later
// round still gets a place of its own, and nobody gets two.
TEST_F(SeriesTest, OverallPlaces)
{
    static Series s;
    static SeriesEvent events[3];
    memset(&s, 0, sizeof s);
    memset(events, 0, sizeof events);
    s.events = events;
    s.event_count = 2;
    s.robot_count = 1;  // A is robot 0, B the player
    for (SeriesEvent &e : events)
        e.place_points[0] = 25, e.place_points[1] = 22;
    events[1].round_points[0] = 25;
    events[0].places[0] = 0, events[0].places[1] = 1;
    events[1].places[0] = 1, events[1].places[1] = 0;
    s.events_done = 2;
    series_overall_places(&s);
    EXPECT_EQ(events[1].overall_places[1], 0) << "B won the last event";
    EXPECT_EQ(events[1].overall_places[0], 1);

    // Three entrants, points 10/5/0, two one-event rounds finishing A, B, C.
    memset(events, 0, sizeof events);
    s.robot_count = 2;
    s.event_count = s.events_done = 2;
    for (int e = 0; e < 2; e++) {
        events[e].place_points[0] = 10, events[e].place_points[1] = 5;
        events[e].round_points[0] = 25;
        for (int j = 0; j < 3; j++)
            events[e].places[j] = j;
    }
    series_overall_places(&s);
    for (int e = 0; e < 2; e++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(events[e].overall_places[j], j) << "event " << e << " entrant " << j;
}

// A series of n robots numbered 20, 21, ... whose events on cedarcreek have
// the place points and round points given (the rest of each table 0).
static std::string points_text(int n, const std::vector<std::pair<std::string, std::string>> &events)
{
    auto table = [](const std::string &values) {
        std::string t = values;
        for (size_t k = std::count(values.begin(), values.end(), ' ') + 1; k < 40; k++)
            t += " 0";
        return t + "\n";
    };
    std::string t = "P\n" + std::to_string(n) + " Novice\n";
    for (int k = 0; k < n; k++)
        t += std::to_string(20 + k) + " ";
    t += "\n" + std::to_string(events.size()) + "\n";
    for (const auto &e : events)
        t += "e cedarcreek 0 3\n" + table(e.first) + table(e.second);
    return t;
}

// Point values are bounded when read, so no sum of them overflows: the
// championship totals of two rounds of 2147483647 are twice the bound, the
// most negative value counts as much below, and the overall places rank a
// value past the bound as the bound, as the totals do.
TEST_F(SeriesTest, PointsAreBoundedForEverySum)
{
    constexpr int32_t M = SERIES_POINTS_MAX;
    const struct {
        const char *round_points;
        int32_t first, second;  // the totals of robot 0, first in both rounds, and the player, second
    } cases[] = {
        {"2147483647 2147483647", 2 * M, 2 * M},
        {"2147483647 5", 2 * M, 10},
        {"-2147483648 0", -2 * M, 0},
        {"-7 -3", -14, -6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.round_points);
        load({{"a.series", points_text(1, {{"10 5", c.round_points}, {"10 5", c.round_points}})},
              {"a.series_standings", "1 2 \n1 2 \n"}});
        ASSERT_EQ(g_series_count, 1);
        const Series &s = g_series[0];
        ASSERT_EQ(s.events_done, 2);
        EXPECT_TRUE(series_event_closes_round(&s.events[1]));
        SeriesStandingsRow rows[SERIES_ENTRANTS];
        ASSERT_EQ(series_standings(&s, 2, rows), 2);
        const int player_ahead = c.second > c.first;
        EXPECT_EQ(rows[player_ahead].entrant, 0);
        EXPECT_EQ(rows[player_ahead].total, c.first);
        EXPECT_EQ(rows[1 - player_ahead].total, c.second);
    }

    // One round of two events: robot 0 first then third, robot 1 second
    // twice, the player third then first; 2147483647 and 1000001 both count
    // as the bound, so robot 1 wins the round and the others tie, the
    // player ahead on the last event.
    load({{"a.series", points_text(2, {{"2147483647 1000001", "0"}, {"2147483647 1000001", "25 22 20"}})},
          {"a.series_standings", "1 2 3 \n3 2 1 \n"}});
    ASSERT_EQ(g_series_count, 1);
    const Series &s = g_series[0];
    EXPECT_EQ(s.events[0].place_points[0], M);
    EXPECT_EQ(s.events[0].place_points[1], M);
    const int32_t overall[] = {2, 0, 1};
    for (int j = 0; j < 3; j++)
        EXPECT_EQ(s.events[1].overall_places[j], overall[j]) << j;
    SeriesStandingsRow rows[SERIES_ENTRANTS];
    ASSERT_EQ(series_standings(&s, 1, rows), 3);
    const int32_t order[] = {1, 2, 0}, totals[] = {25, 22, 20};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(rows[i].entrant, order[i]) << i;
        EXPECT_EQ(rows[i].total, totals[i]) << i;
    }
}

// Recording: the final standings place the player wherever he is; an
// entrant not in them stays last (N + 1 in the file); a robot is found by
// its plate number. The file then reads back the same.
TEST_F(SeriesTest, RecordFromFinalStandings)
{
    load({{"a.series", series_text("S", 3, TWO_ROUNDS)}});
    ASSERT_EQ(g_series_count, 1);
    rider(0, "21", SLOT_ROBOT, 1);
    rider(1, "7", SLOT_LOCAL, 0);
    rider(2, "20", SLOT_ROBOT, 1);
    standings(g_final_standings, {0, 1, 2});
    g_results_final = 1;
    g_current_series = 0;
    g_current_event = 0;
    EXPECT_STREQ(series_current_event_name(), "Opener");
    series_record_event();
    EXPECT_EQ(g_current_series, -1);
    EXPECT_EQ(g_current_event, -1);
    EXPECT_EQ(g_series[0].events_done, 1);
    EXPECT_EQ(standings_file(), "3 1 4 2 \n");  // robot 22 rode no race

    // A second call with nothing current records nothing.
    series_record_event();
    EXPECT_EQ(g_series[0].events_done, 1);
    // A current event that is not the next one is dropped.
    g_current_series = 0;
    g_current_event = 0;
    series_record_event();
    EXPECT_EQ(g_series[0].events_done, 1);
    EXPECT_EQ(g_current_series, -1);

    load({});
    ASSERT_EQ(g_series_count, 1);
    EXPECT_EQ(g_series[0].events_done, 1);
    EXPECT_EQ(g_series[0].events[0].places[3], 1);
}

// Left before the end, the provisional standings count: the player takes a
// place only when he finished with no penalty. A robot sharing the player's
// number takes a place from his row too.
TEST_F(SeriesTest, RecordFromProvisionalStandings)
{
    const struct {
        int finished;
        const char *want;
    } cases[] = {
        {0, "1 2 3 4 \n"},
        {1, "2 3 4 1 \n"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        remove((rvtest_user_dir() + "a.series_standings").c_str());  // the last case's record
        load({{"a.series", series_text("S", 3, TWO_ROUNDS)}});
        rider(5, "99", SLOT_LOCAL, c.finished);
        rider(6, "20", SLOT_ROBOT, 0);
        rider(7, "21", SLOT_ROBOT, 0);
        rider(8, "22", SLOT_ROBOT, 0);
        standings(g_standings, {5, 6, 7, 8});
        g_current_series = 0;
        g_current_event = 0;
        series_record_event();
        EXPECT_EQ(standings_file(), c.want) << "finished " << c.finished;
    }
    // The player's row with a robot's number: both placed from it, and the
    // count never passes the field's last place.
    remove((rvtest_user_dir() + "a.series_standings").c_str());
    load({});
    g_riders[5]->number[0] = '2', g_riders[5]->number[1] = '0';
    g_riders[5]->finished = 1;
    standings(g_standings, {5, 6, 7, 8});
    g_current_series = 0;
    g_current_event = 0;
    series_record_event();
    EXPECT_EQ(standings_file(), "3 4 4 1 \n");  // robot 20 placed again from its own row
}
