// The Points Series screens with no window: the list's pages and cursor,
// the starting grid from the previous event's places, and the standings
// table's totals, order and cells.
#include "present/menu_local.h"
#include "present/tests/menu_fixture.h"

#include "game/race.h"
#include "game/series.h"
#include "game/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

static std::vector<Series> g_fake;
static std::vector<std::vector<SeriesEvent>> g_fake_events;

// count series of robots robots and the given events (round closing where
// closes[e] is 1); round points 25, 22, 20, ... by overall place.
static void fake_series(int32_t count, int32_t robots = 3, const std::vector<int> &closes = {1})
{
    static std::vector<std::string> titles;
    titles.clear();
    g_fake.assign(size_t(count), Series{});
    g_fake_events.assign(size_t(count), std::vector<SeriesEvent>(closes.size()));
    for (int32_t i = 0; i < count; i++) {
        titles.push_back("Series " + std::to_string(i + 1));
        Series &s = g_fake[size_t(i)];
        s.robot_count = robots;
        for (int32_t k = 0; k < robots; k++)
            s.robot_numbers[k] = 20 + k;
        s.event_count = int32_t(closes.size());
        s.events = g_fake_events[size_t(i)].data();
        for (size_t e = 0; e < closes.size(); e++) {
            s.events[e].name = "Event";
            for (int32_t q = 0; q < 40 && closes[e]; q++)
                s.events[e].round_points[q] = std::max(0, 25 - 3 * q);
        }
    }
    for (int32_t i = 0; i < count; i++)
        g_fake[size_t(i)].title = str_pool_intern(titles[size_t(i)].c_str());
    g_series = count ? g_fake.data() : nullptr;
    g_series_count = count;
    g_menu_series = 0;
    g_current_series = g_current_event = -1;
}

class MenuSeries : public ::testing::Test {
  protected:
    void SetUp() override
    {
        settings_reset_defaults();
        menu_fixture_start();
    }
    void TearDown() override
    {
        g_series = nullptr;
        g_series_count = 0;
        g_current_series = g_current_event = -1;
        g_menu_screen = MENU_NONE;
    }
};

// The list: with 25 series page 1 holds the last five, "Next Page" is not
// there and Down stops on the last row; on page 0 Up from the first row
// skips "Prev Page" to the way back; with none only the way back is reached.
TEST_F(MenuSeries, ListPagesAndCursor)
{
    fake_series(25);
    menu_set_screen(MENU_SERIES_LIST);
    menu_draw();
    menu_fixture_key("down");
    EXPECT_EQ(g_menu_cursor, 2) << "Prev Page is not on page 0";
    menu_fixture_key("up");
    EXPECT_EQ(g_menu_cursor, 0);
    menu_fixture_key("down", 21);
    EXPECT_EQ(g_menu_cursor, 22);
    menu_fixture_key("enter");  // Next Page
    EXPECT_EQ(menu_series_list_page(), 1);
    menu_draw();
    menu_fixture_key("down");
    EXPECT_EQ(g_menu_cursor, 6) << "from the hidden Next Page back to the last row shown";
    menu_fixture_key("down");
    EXPECT_EQ(g_menu_cursor, 6);
    menu_fixture_key("enter");
    EXPECT_EQ(g_menu_screen, MENU_SERIES_EVENT);
    EXPECT_EQ(g_menu_series, 24);
    EXPECT_EQ(g_menu_cursor, 0);
    menu_fixture_key("enter");  // back to the list, on the page it showed
    EXPECT_EQ(g_menu_screen, MENU_SERIES_LIST);
    EXPECT_EQ(menu_series_list_page(), 1);
    menu_fixture_key("down");
    menu_fixture_key("enter");  // Prev Page
    EXPECT_EQ(menu_series_list_page(), 0);

    const struct {
        int32_t count, downs, cursor;
    } cases[] = {{0, 5, 0}, {20, 30, 21}, {21, 30, 22}};
    for (const auto &c : cases) {
        fake_series(c.count);
        menu_fixture_start();
        menu_set_screen(MENU_SERIES_LIST);
        menu_fixture_key("down", c.downs);
        EXPECT_EQ(g_menu_cursor, c.cursor) << c.count << " series";
    }
}

// The grid: the first event lines the robots up in order with the player
// after them; later ones put the last finisher of the event before on the
// grid's first gate and the winner on the last used.
TEST_F(MenuSeries, StartingGridFromThePreviousPlaces)
{
    fake_series(1, 3, {1, 1});
    Series &s = g_fake[0];
    int32_t kinds[MAX_RIDERS];
    menu_series_grid(&s, kinds);
    const int32_t first[] = {1020, 1021, 1022, LINEUP_LOCAL, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(kinds[i], first[i]) << i;
    s.events_done = 1;
    const int32_t places[] = {1, 2, 3, 0};  // robots 0..2, then the player
    memcpy(s.events[0].places, places, sizeof places);
    menu_series_grid(&s, kinds);
    EXPECT_EQ(kinds[6], 1022);
    EXPECT_EQ(kinds[8], 1021);
    EXPECT_EQ(kinds[10], 1020);
    EXPECT_EQ(kinds[12], LINEUP_LOCAL);
    EXPECT_EQ(std::count(kinds, kinds + MAX_RIDERS, 0), MAX_RIDERS - 4);
    // A place out of the field (a hand-edited file) still rides: -5 as a
    // winner; a plate number no line-up kind holds rides as any robot.
    s.events[0].places[3] = -5;
    s.robot_numbers[2] = INT32_MAX;
    menu_series_grid(&s, kinds);
    EXPECT_EQ(kinds[12], LINEUP_LOCAL);
    EXPECT_EQ(kinds[6], int32_t(LINEUP_ROBOT));

    // Larger fields: the large grid from its middle out, and past its 40
    // gates (159 robots) every entrant still gets a gate of its own.
    for (int32_t robots : {20, 39, 40, 159}) {
        fake_series(1, robots, {1, 1});
        Series &big = g_fake[0];
        big.events_done = 1;
        for (int32_t j = 0; j <= robots; j++)
            big.events[0].places[j] = j;  // robot 0 won, the player last
        menu_series_grid(&big, kinds);
        std::set<int32_t> riders;
        for (int32_t g = 0; g < MAX_RIDERS; g++)
            if (kinds[g])
                riders.insert(kinds[g]);
        EXPECT_EQ(int32_t(riders.size()), robots + 1) << robots;
        EXPECT_EQ(kinds[SERIES_GRID_LARGE[0]], LINEUP_LOCAL) << robots;
        if (robots < 40) {
            EXPECT_EQ(kinds[SERIES_GRID_LARGE[robots]], 1020) << robots;
        }
    }
}

// The table: rounds of one, two, three and four events; totals after the
// block's last round; equal totals by the better last overall place; each
// round's cell by its size and what is done; "Reset Points" empties it.
TEST_F(MenuSeries, StandingsTableCells)
{
    // Rounds: [0], [1 2], [3 4 5], [6 7 8 9], then eight one-event rounds: 12 in all.
    std::vector<int> closes = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1};
    closes.insert(closes.end(), 8, 1);
    fake_series(1, 2, closes);
    Series &s = g_fake[0];
    for (int32_t e = 0; e < s.event_count; e++)
        for (int32_t j = 0; j < 3; j++) {
            s.events[e].places[j] = (j + e) % 3;
            s.events[e].overall_places[j] = (j + e) % 3;
        }
    const std::vector<int32_t> rounds = menu_series_rounds(&s);
    ASSERT_EQ(rounds.size(), 12u);
    EXPECT_EQ(rounds[3], 9);
    const struct {
        int32_t done, round, entrant;
        const char *cell;
    } cases[] = {
        {1, 0, 0, "25 (1)"},         {0, 0, 0, "-"},
        {2, 1, 1, "- (3-)"},         {3, 1, 1, "25 (3-1)"},  // entrant 1: places 2 then 0 in events 1, 2
        {5, 2, 0, "-"},              {6, 2, 0, "19 (1-2-3)"},
        {9, 3, 2, "-"},              {10, 3, 2, "19 (3)"},
    };
    char text[64];
    for (const auto &c : cases) {
        s.events_done = c.done;
        const int32_t first = c.round ? rounds[size_t(c.round) - 1] + 1 : 0;
        menu_series_cell(&s, first, rounds[size_t(c.round)], c.entrant, text, sizeof text);
        EXPECT_STREQ(text, c.cell) << "round " << c.round << " with " << c.done << " done";
    }

    // Totals: block 0 counts rounds 1..8 (closing events 0, 2, 5, 9, 10..13),
    // block 1 all twelve.
    s.events_done = s.event_count;
    SeriesStandingsRow rows[SERIES_ENTRANTS];
    for (int32_t block : {0, 1}) {
        ASSERT_EQ(series_standings(&s, (block + 1) * 8, rows), 3);
        int32_t want[3] = {};
        for (int32_t r = 0; r < (block ? 12 : 8); r++)
            for (int32_t j = 0; j < 3; j++)
                want[j] += std::max(0, 25 - 3 * ((j + rounds[size_t(r)]) % 3));
        for (int32_t i = 0; i < 3; i++) {
            EXPECT_EQ(rows[i].total, want[rows[i].entrant]) << "block " << block;
            if (i) {
                EXPECT_GE(rows[i - 1].total, rows[i].total);
            }
        }
    }
    // Equal totals: the better last overall place first.
    SeriesStandingsRow a = {0, 40, 2}, b = {1, 40, 0}, c = {2, 41, 3};
    EXPECT_GT(series_compare_rows(&a, &b), 0);
    EXPECT_LT(series_compare_rows(&c, &b), 0);
    SeriesStandingsRow d = {3, 40, 0};
    EXPECT_LT(series_compare_rows(&b, &d), 0) << "level on both: the field's own order";

    // Reset Points from the screen: every cell "-", every total 0.
    menu_set_screen(MENU_SERIES_EVENT);
    menu_fixture_key("down", 3);
    menu_fixture_key("enter");
    EXPECT_EQ(s.events_done, 0);
    series_standings(&s, 16, rows);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(rows[i].total, 0);
    for (size_t r = 0; r < rounds.size(); r++) {
        menu_series_cell(&s, r ? rounds[r - 1] + 1 : 0, rounds[r], 0, text, sizeof text);
        EXPECT_STREQ(text, "-") << r;
    }
}

// A finished series starts nothing: both start buttons close the menu.
TEST_F(MenuSeries, AFinishedSeriesStartsNothing)
{
    fake_series(1, 3, {1});
    g_fake[0].events_done = 1;
    for (int down : {1, 2}) {
        menu_set_screen(MENU_SERIES_EVENT);
        menu_fixture_key("down", down);
        menu_fixture_key("enter");
        EXPECT_EQ(g_menu_screen, MENU_NONE);
        EXPECT_EQ(g_current_series, -1);
    }
}
