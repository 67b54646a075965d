// The Points Series screens: the paged list of series, and one series'
// screen with its standings table, which enters, practises or resets its
// next event.
#include "present/menu_local.h"

#include "game/race.h"
#include "game/series.h"
#include "game/settings.h"
#include "gfx/device.h"
#include "gfx/text.h"
#include "state/menu_keys.h"
#include "state/race.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Shows the points series with their standings, and starts a series' next event. Picking a list
// row sets g_menu_series, which the event page turns into a series, or null when out of range.
// Starting fills the line-up from the previous event's places, where there is one, and resets the
// race on the event's track; an entered event is also noted in g_current_series and
// g_current_event, while practice leaves them alone. The grid tables give the gates in the order
// they are handed out. The list rows are refilled before drawing and before keys, so they follow
// the series loaded.
const int32_t SERIES_GRID_SMALL[SERIES_GRID_SMALL_GATES] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
// Starts at gate 10 and works outwards on alternate sides, 9, 11, 8, 12, until 19 and 0, then goes
// on from 20 to 39. Each of the forty gates occurs once, which the grid code needs to give no gate
// twice.
const int32_t SERIES_GRID_LARGE[SERIES_GRID_LARGE_GATES] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                                            17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                                            28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

static constexpr int32_t LIST_NEXT = MENU_ROWS_PER_PAGE + 2;  // items: back, prev, 20 rows, next
static constexpr int32_t ROUNDS_PER_BLOCK = 8;
// The No. and Total columns take 6 units and eight rounds of 6 take 48, so a full block ends at
// 54, inside this width.
static constexpr float TABLE_WIDTH = 57;

static ButtonControl g_back_main = {"Back to Main Menu", {-1, -1, -1, -1}};
static ButtonControl g_back_list = {"Back to Points Series List", {-1, -1, -1, -1}};
static ButtonControl g_enter = {"Enter Next Event", {-1, -1, -1, -1}};
static ButtonControl g_practise = {"Practice Next Event", {-1, -1, -1, -1}};
static ButtonControl g_reset = {"Reset Points", {-1, -1, -1, -1}};
static MenuPagedList g_list = {{"Prev Page", {-1, -1, -1, -1}}, {"Next Page", {-1, -1, -1, -1}}, {}, 0};
// Kept between calls, because the page buttons pass its data to menu_list_fill again. It holds
// pointers to the series' own titles, so it has to be refilled after the series change.
static std::vector<const char *> g_titles;
static ControlRect *g_list_hover[MENU_ROWS_PER_PAGE + 4];
static ControlRect *const g_event_hover[] = {&g_back_list.rect, &g_enter.rect, &g_practise.rect, &g_reset.rect, nullptr};

// The list's rows follow the series loaded, on the page shown.
static void refresh_rows()
{
    g_titles.clear();
    for (int32_t i = 0; i < g_series_count; i++)
        g_titles.push_back(g_series[i].title);
    menu_list_fill(&g_list, g_titles.data(), g_series_count, g_list.page);
}

static int32_t last_page() { return g_series_count > 0 ? (g_series_count - 1) / MENU_ROWS_PER_PAGE : 0; }

static int list_item_shown(int32_t c)
{
    if (c == 1)
        return g_list.page > 0;
    if (c == LIST_NEXT)
        return g_list.page < last_page();
    // A row exists when its overall index is below the count: with 25 series and 20 rows a page,
    // page 1 shows items 2 to 6, and item 7 would be index 25.
    return c == 0 || g_list.page * MENU_ROWS_PER_PAGE + c - 2 < g_series_count;
}

static Series *menu_series()
{
    return g_menu_series >= 0 && g_menu_series < g_series_count ? &g_series[g_menu_series] : nullptr;
}

static int32_t place_at(const int32_t *places, int32_t j) { return std::clamp(places[j], 0, SERIES_ENTRANTS - 1); }

// The line-up kind of the roster robot with a plate number from the file;
// a number no kind can hold (negative, or near the int's end) rides as any
// robot.
static int32_t robot_kind(int32_t number)
{
    return number >= 0 && number <= INT32_MAX - LINEUP_ROSTER_NUMBER ? number + LINEUP_ROSTER_NUMBER : LINEUP_ROBOT;
}

static void start_next(int entered)
{
    g_menu_screen = MENU_NONE;
    g_menu_cursor = 0;
    Series *s = menu_series();
    // The two globals are set only once the event has started, so a refused start is not noted as
    // entered. events_done is also the index of the next event.
    if (menu_start_series_event() && entered && s) {
        g_current_series = g_menu_series;
        g_current_event = s->events_done;
    }
}

static const float WHITE[4] = {1, 1, 1, 1};
static const float PLAYER[4] = {0.75f, 0.75f, 1, 1};

static void centred(const float c[4], float x0, float x1, const char *text) { text_draw_centered(c[0], c[1], c[2], c[3], x0, x1, text); }

// One block of the table: its header, then the rows sorted by the totals
// after the block's last round.
static void draw_block(const Series *s, const std::vector<int32_t> &closing, int32_t block)
{
    const int32_t rounds = int32_t(closing.size());
    ui_fill_rect(0, 0, 0, 0.5f, 0, 0, TABLE_WIDTH, 1);
    centred(WHITE, 0, 3, "No.");
    centred(WHITE, 3, 6, "Total");
    char text[64];
    const int32_t r0 = block * ROUNDS_PER_BLOCK, r1 = std::min(rounds, r0 + ROUNDS_PER_BLOCK);
    for (int32_t r = r0; r < r1; r++) {
        snprintf(text, sizeof text, "Rd %d", r + 1);
        centred(WHITE, 6 + 6.0f * float(r - r0), 12 + 6.0f * float(r - r0), text);
    }
    SeriesStandingsRow rows[SERIES_ENTRANTS];
    const int32_t n = series_standings(s, (block + 1) * ROUNDS_PER_BLOCK, rows);
    for (int32_t i = 0; i < n; i++) {
        glTranslatef(0, -1, 0);
        if (i % 2)
            ui_fill_rect(1, 1, 1, 0.25f, 0, 0, TABLE_WIDTH, 1);
        const int32_t k = rows[i].entrant;
        // Entrants below robot_count are robots with numbers from the series; the one after them
        // is the player, whose plate comes from the bike setup.
        if (k < s->robot_count) {
            snprintf(text, sizeof text, "%d", s->robot_numbers[k]);
            centred(WHITE, 0, 3, text);
        } else {
            centred(PLAYER, 0, 3, g_setup_number.buffer ? g_setup_number.buffer : "");
        }
        for (int32_t r = r0; r < r1; r++) {
            // A round starts right after the event that closed the one before: with closing events
            // 1 and 4, round 0 covers events 0 to 1 and round 1 covers 2 to 4.
            const int32_t first = r ? closing[size_t(r) - 1] + 1 : 0;
            menu_series_cell(s, first, closing[size_t(r)], k, text, sizeof text);
            centred(WHITE, 6 + 6.0f * float(r - r0), 12 + 6.0f * float(r - r0), text);
        }
        snprintf(text, sizeof text, "%d", rows[i].total);
        centred(WHITE, 3, 6, text);
    }
}

static void draw_table(void *context)
{
    const Series *s = static_cast<const Series *>(context);
    // The rows and blocks move the origin down and do not move it back, so the matrix is saved
    // here and restored at the end.
    glPushMatrix();
    ui_fill_rect(0, 0, 0, 0.5f, 0, 0, 38, 1);
    char text[1024];
    if (s->events_done < s->event_count)
        snprintf(text, sizeof text, "Next Event: %.900s", s->events[s->events_done].name);
    else
        snprintf(text, sizeof text, "%.900s Final Standings", s->title);
    centred(WHITE, 0, 38, text);
    // At two thirds the 57-wide table comes out 38 wide, the same as the title bar above it.
    glScalef(2.0f / 3, 2.0f / 3, 1);
    glTranslatef(0, -1, 0);
    const std::vector<int32_t> closing = menu_series_rounds(s);
    const int32_t rounds = int32_t(closing.size());
    // Rounds up, so 9 rounds need 2 blocks, and keeps one block even without rounds so that the
    // entrants are still listed.
    const int32_t blocks = std::max(1, (rounds + ROUNDS_PER_BLOCK - 1) / ROUNDS_PER_BLOCK);
    for (int32_t b = 0; b < blocks; b++) {
        if (b)
            glTranslatef(0, -1.5f, 0);  // half a line between blocks
        draw_block(s, closing, b);
    }
    glPopMatrix();
}

// ---------------------------------------------------------------- the standings

std::vector<int32_t> menu_series_rounds(const Series *s)
{
    std::vector<int32_t> closing;
    for (int32_t e = 0; e < s->event_count; e++)
        if (series_event_closes_round(&s->events[e]))
            closing.push_back(e);
    return closing;
}

void menu_series_cell(const Series *s, int32_t first, int32_t closing, int32_t entrant, char *text, size_t size)
{
    const SeriesEvent *c = &s->events[closing];
    const int32_t events = closing - first + 1;
    const int c_done = closing < s->events_done;
    const int32_t q = place_at(c->overall_places, entrant);
    const int32_t points = c->round_points[q];
    const auto f = [&](int32_t e) { return place_at(s->events[e].places, entrant) + 1; };
    // One event, or four and more, shows points and the overall place, as in 25 (1). Two or three
    // show the place in each event, as in 25 (1-2). A half-run pair shows - (3-), while an
    // unfinished round of three shows a bare dash.
    if (c_done && (events == 1 || events >= 4))
        snprintf(text, size, "%d (%d)", points, q + 1);
    else if (c_done && events == 2)
        snprintf(text, size, "%d (%d-%d)", points, f(first), f(closing));
    else if (events == 2 && first < s->events_done)
        snprintf(text, size, "- (%d-)", f(first));
    else if (c_done && events == 3)
        snprintf(text, size, "%d (%d-%d-%d)", points, f(first), f(first + 1), f(closing));
    else
        snprintf(text, size, "-");
}

// ---------------------------------------------------------------- starting an event

void menu_series_grid(const Series *s, int32_t *kinds)
{
    std::fill(kinds, kinds + MAX_RIDERS, 0);
    const int32_t n = std::clamp(s->robot_count, 0, SERIES_ROBOTS_MAX);
    // Without a previous result the robots take gates 0 to n - 1 in the series' order and the
    // player the next one.
    if (s->events_done <= 0 || s->events_done > s->event_count) {
        for (int32_t k = 0; k < n; k++)
            kinds[k] = robot_kind(s->robot_numbers[k]);
        kinds[n] = LINEUP_LOCAL;
        return;
    }
    // 14 robots and the player make 15 riders, which is just what the small table holds.
    const int small = n <= 14;
    const int32_t *grid = small ? SERIES_GRID_SMALL : SERIES_GRID_LARGE;
    const int32_t gates = small ? SERIES_GRID_SMALL_GATES : SERIES_GRID_LARGE_GATES;
    bool used[MAX_RIDERS] = {};
    int32_t i = 0;
    // Past the grid table's gates the rest take the lowest free ones.
    const auto next_gate = [&]() {
        int32_t g = 0;
        if (i < gates)
            g = grid[i++];
        else
            while (g < MAX_RIDERS - 1 && used[g])
                g++;
        used[g] = true;
        return g;
    };
    const int32_t *p = s->events[s->events_done - 1].places;
    // The highest place number picks first, so the last finisher of the previous event gets the
    // first gate in the table. With two robots placed 0 and 1 and the player 2, the player gets
    // gate 6, robot 1 gate 8 and robot 0 gate 10. The clamp makes each entrant match exactly one
    // v, so none is left out; on equal places robots go first.
    for (int32_t v = n; v >= 0; v--) {
        for (int32_t k = 0; k < n; k++)
            if (std::clamp(p[k], 0, n) == v)
                kinds[next_gate()] = robot_kind(s->robot_numbers[k]);
        if (std::clamp(p[n], 0, n) == v)
            kinds[next_gate()] = LINEUP_LOCAL;
    }
}

int menu_start_series_event()
{
    Series *s = menu_series();
    if (!s || s->events_done >= s->event_count)
        return 0;
    const SeriesEvent *e = &s->events[s->events_done];
    static int32_t kinds[MAX_RIDERS];
    menu_series_grid(s, kinds);
    // The index is set before the menu's track choice is refreshed, or that choice would keep the
    // old track and could write it back later.
    g_track_choice_index = e->track;
    menu_track_list_changed();
    menu_leave_server();
    const int32_t record = g_set_record.current >= 0 && g_set_record.current < g_set_record.count ? g_set_record.current : 0;
    race_reset(kinds, 0, record, int32_t(e->minutes * 60 / TICK_DT), e->laps, s->robot_skill);
    return 1;
}

// ---------------------------------------------------------------- the list

void menu_draw_series_list()
{
    refresh_rows();
    MenuPage p;
    menu_begin_common(&p, "Points Series", &g_back_main);
    menu_move(&p, 0.33f, -2);
    // A hidden button's area is cleared, so the pointer cannot hit where it was last drawn.
    if (list_item_shown(1))
        ui_draw_button(&g_list.prev, g_menu_cursor == 1, &p.cursor, &p.scale, MENU_WIDE, 0);
    else
        ui_rect_clear(&g_list.prev.rect);
    menu_move(&p, 0, -g_ui_border);
    for (int32_t r = 0; r < MENU_ROWS_PER_PAGE; r++) {
        menu_move(&p, 0, -1.25f);
        ButtonControl *row = &g_list.rows[r];
        if (row->label)
            ui_draw_button(row, g_menu_cursor == 2 + r, &p.cursor, &p.scale, MENU_WIDE, 0);
        else
            ui_rect_clear(&row->rect);
    }
    menu_move(&p, 0, -MENU_PITCH);
    if (list_item_shown(LIST_NEXT))
        ui_draw_button(&g_list.next, g_menu_cursor == LIST_NEXT, &p.cursor, &p.scale, MENU_WIDE, 0);
    else
        ui_rect_clear(&g_list.next.rect);
    ui_end();
}

void menu_input_series_list(int32_t key)
{
    refresh_rows();
    // No key counts as downwards, so a cursor left on an item that has since vanished still finds
    // one that is shown.
    const int32_t travel0 = key && key == g_menu_key_up ? -1 : 1;
    if (key && (key == g_menu_key_down || key == g_menu_key_up))
        g_menu_cursor += travel0;
    int32_t travel = travel0;
    g_menu_cursor = std::clamp(g_menu_cursor, 0, LIST_NEXT);
    // Steps over hidden items in the direction of travel. At a hidden Next Page it turns round:
    // with 25 series, down from item 6 on page 1 runs to 22 and comes back to 6. Item 0 is always
    // shown, so the walk ends.
    while (g_menu_cursor > 0 && g_menu_cursor <= LIST_NEXT && !list_item_shown(g_menu_cursor)) {
        if (g_menu_cursor == LIST_NEXT) {
            travel = -1;
            g_menu_cursor = LIST_NEXT - 1;
        } else {
            g_menu_cursor += travel;
        }
    }
    g_menu_cursor = std::clamp(g_menu_cursor, 0, LIST_NEXT);
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_main, key))
            menu_set_screen(MENU_MAIN);
    } else if (c == 1) {
        if (ui_button_activated(&g_list.prev, key))
            menu_list_fill(&g_list, g_titles.data(), g_series_count, g_list.page - 1);
    } else if (c == LIST_NEXT) {
        if (ui_button_activated(&g_list.next, key))
            menu_list_fill(&g_list, g_titles.data(), g_series_count, g_list.page + 1);
    } else if (g_list.rows[c - 2].label && ui_button_activated(&g_list.rows[c - 2], key)) {
        g_menu_series = g_list.page * MENU_ROWS_PER_PAGE + c - 2;
        menu_set_screen(MENU_SERIES_EVENT);
    }
}

ControlRect *const *menu_series_list_hover()
{
    g_list_hover[0] = &g_back_main.rect;
    menu_list_hover(&g_list, g_list_hover + 1);
    return g_list_hover;
}

int32_t menu_series_list_page() { return g_list.page; }

// ---------------------------------------------------------------- one series

void menu_draw_series_event()
{
    const Series *s = menu_series();
    MenuPage p;
    menu_begin_common(&p, s ? s->title : "Points Series", &g_back_list);
    menu_move(&p, 0, -MENU_PITCH);
    menu_draw_start(&g_enter, g_menu_cursor == 1, &p, UI_COLUMN_WIDTH);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_practise, g_menu_cursor == 2, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_reset, g_menu_cursor == 3, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    menu_move(&p, 2.3333f, -2);
    if (s)
        g_gfx_device->paint(draw_table, const_cast<Series *>(s));
    ui_end();
}

void menu_input_series_event(int32_t key)
{
    menu_move_cursor(key, 3);
    Series *s = menu_series();
    switch (g_menu_cursor) {
    case 0:
        if (ui_button_activated(&g_back_list, key))
            menu_set_screen(MENU_SERIES_LIST);
        break;
    case 1:
        // An event of this series already raced and not yet recorded.
        if (s && ui_button_activated(&g_enter, key) && g_current_series != g_menu_series)
            start_next(1);
        break;
    case 2:
        if (s && ui_button_activated(&g_practise, key))
            start_next(0);
        break;
    default:
        if (s && ui_button_activated(&g_reset, key)) {
            // With nothing done, the cells show dashes and the next grid goes back to the series'
            // own order.
            s->events_done = 0;
            // Kept at once, so the points stay reset in the next run too.
            series_write_standings(s);
        }
        break;
    }
}

ControlRect *const *menu_series_event_hover() { return g_event_hover; }
