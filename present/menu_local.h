// Shared by the menu screens: the page layout, the key conventions, the
// paged lists and each screen's draw and input.
#pragma once
#include "present/menu.h"
#include "ui/ui.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Series;

// The row pitch of a page: one line plus three borders.
constexpr float MENU_PITCH = 1.0f + 3 * g_ui_border;
constexpr float MENU_WIDE = 41.99667f;  // a paged list's row width

// One page being drawn.
struct MenuPage {
    UiCursor cursor;
    UiScale scale;
};

// A list shown MENU_ROWS_PER_PAGE rows at a time, rows striped.
struct MenuPagedList {
    ButtonControl prev, next;
    ButtonControl rows[MENU_ROWS_PER_PAGE];
    int32_t page;
};

void menu_draw_backdrop();
// The whole view in colour r, g, b, a at z = -1 of an identity modelview,
// blended as the caller set it up.
void menu_fill_view(float r, float g, float b, float a);
// The common page: backdrop, page of height 32 at (0, -1.125), the title
// box, then 2 down, the back button (item 0).
void menu_begin_common(MenuPage *p, const char *title, ButtonControl *back);
void menu_move(MenuPage *p, float dx, float dy);
void menu_draw_start(ButtonControl *start, int highlighted, MenuPage *p, float width);
// Down adds one, Up takes one, then 0..last; returns the direction (+1, -1)
// or 0 when the key was neither.
int32_t menu_move_cursor(int32_t key, int32_t last);
// Rule of the choices that open the list chooser.
int menu_opens_chooser(int32_t key);

// Paged lists (the chooser and Playback): fill page p from texts; draw the
// prev button, the rows and the next button from the cursor where the prev
// button goes; the cursor of the list's first item is `first` (prev).
int32_t menu_list_pages(int32_t count);
void menu_list_fill(MenuPagedList *list, const char *const *texts, int32_t count, int32_t page);
void menu_list_draw(MenuPagedList *list, MenuPage *p, int32_t first);
// Cursor keys over the list's items (first = prev, first + 21 = next) with
// the empty rows stepped over; then the page buttons. Returns the row index
// 0..19 activated, or -1.
int32_t menu_list_input(MenuPagedList *list, const char *const *texts, int32_t count, int32_t key, int32_t first);

// Screens: the functions their rows in g_menu_screens (menu_screens.cpp) name.
void menu_draw_main();
void menu_input_main(int32_t key);
ControlRect *const *menu_main_hover();
void menu_draw_quit();
void menu_input_quit(int32_t key);
void menu_draw_list_chooser();
void menu_input_list_chooser(int32_t key);
void menu_draw_new_race();
void menu_input_new_race(int32_t key);
void menu_draw_time_trial();
void menu_input_time_trial(int32_t key);
void menu_draw_playback();
void menu_input_playback(int32_t key);
// The screens not built yet draw the placeholder page (their row's title
// and the way back) from their own files, which the screens will fill.
void menu_draw_placeholder();
void menu_input_placeholder(int32_t key);
ControlRect *const *menu_placeholder_hover();
void menu_draw_series_list();
void menu_input_series_list(int32_t key);
ControlRect *const *menu_series_list_hover();
void menu_draw_series_event();
void menu_input_series_event(int32_t key);
ControlRect *const *menu_series_event_hover();
// The series screens' parts. The starting gates of a later event, by the
// previous event's places from the last finisher on: SMALL for at most 14
// robots, else LARGE; past a table's end the rest take the lowest free gates.
constexpr int32_t SERIES_GRID_SMALL_GATES = 15, SERIES_GRID_LARGE_GATES = 40;
extern const int32_t SERIES_GRID_SMALL[SERIES_GRID_SMALL_GATES];
extern const int32_t SERIES_GRID_LARGE[SERIES_GRID_LARGE_GATES];
// The line-up (MAX_RIDERS kinds) of the series' next event.
void menu_series_grid(const Series *s, int32_t *kinds);
// Starts the next event of g_menu_series: 1, or 0 when none is left.
int menu_start_series_event();
int32_t menu_series_list_page();
// The round-closing events in order: round r is the events after the one
// closing round r - 1, up to closing[r].
std::vector<int32_t> menu_series_rounds(const Series *s);
// The table cell of a round (events first..closing) for an entrant.
void menu_series_cell(const Series *s, int32_t first, int32_t closing, int32_t entrant, char *text, size_t size);
void menu_draw_bike_setup();
void menu_input_bike_setup(int32_t key);
ControlRect *const *menu_bike_setup_hover();
void menu_draw_suspension();
void menu_input_suspension(int32_t key);
ControlRect *const *menu_suspension_hover();
void menu_draw_stability();
void menu_input_stability(int32_t key);
ControlRect *const *menu_stability_hover();
void menu_draw_controls();
void menu_input_controls(int32_t key);
ControlRect *const *menu_controls_hover();
void menu_draw_graphics();
void menu_input_graphics(int32_t key);
ControlRect *const *menu_graphics_hover();
void menu_draw_advanced_graphics();
void menu_input_advanced_graphics(int32_t key);
ControlRect *const *menu_advanced_graphics_hover();
void menu_draw_multiplayer();
void menu_input_multiplayer(int32_t key);
ControlRect *const *menu_multiplayer_hover();
void menu_draw_console();
void menu_input_console(int32_t key);

// The settings of screen id's row (an empty list for none).
const UiItem *menu_screen_settings(int32_t id);
// The items' rects from out on, at most up to end - 1, then the null; returns
// where the null went.
ControlRect **menu_items_hover(const UiItem *items, ControlRect **out, ControlRect **end);
constexpr int32_t MENU_HOVER_MAX = 64;  // a hover list's pointers, the null included

// Hover lists by screen id (null-terminated), null for none.
ControlRect *const *menu_hover_list(int32_t screen);
ControlRect *const *menu_new_race_hover();
ControlRect *const *menu_chooser_hover();
ControlRect *const *menu_time_trial_hover();
ControlRect *const *menu_playback_hover();
// A paged list's prev, rows and next into out (23 pointers and the null).
void menu_list_hover(MenuPagedList *list, ControlRect **out);
