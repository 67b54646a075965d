// Paged lists of 20 striped rows, and the list chooser screen that picks one
// option of a long choice.
#include "present/menu_local.h"

#include "state/menu_keys.h"

#include <algorithm>

// Splits long lists into pages of 20 rows and builds the chooser screen on top of them. The
// menu_list functions keep no state outside the list they are given, apart from the shared menu
// cursor, and their first argument is the cursor number of the "Prev Page" button, so another
// screen can put its own items before it. menu_open_chooser must run first: it stores the choice,
// title, callback and return screen that drawing and input then use. A picked row leads back to
// the return screen and on to the callback.
static MenuPagedList g_chooser_list = {{"Prev Page", {-1, -1, -1, -1}}, {"Next Page", {-1, -1, -1, -1}}, {}, 0};
static ButtonControl g_chooser_cancel = {"Cancel", {-1, -1, -1, -1}};
static ChoiceControl *g_chooser_choice;
static const char *g_chooser_title = "";
static void (*g_chooser_select)(int32_t);
static int32_t g_chooser_return_screen = MENU_MAIN;
// Room for Cancel, Prev, 20 rows, Next and the closing null, 24 in all.
static ControlRect *g_chooser_hover[MENU_ROWS_PER_PAGE + 4];

static int32_t chooser_count() { return g_chooser_choice && g_chooser_choice->options ? std::max(0, g_chooser_choice->count) : 0; }
static const char *const *chooser_texts() { return g_chooser_choice ? g_chooser_choice->options : nullptr; }

// Rounds up and never gives less than one page: 0 and 20 options take 1 page, 21 take 2 and 45
// take 3.
int32_t menu_list_pages(int32_t count) { return std::max(1, (std::max(0, count) + MENU_ROWS_PER_PAGE - 1) / MENU_ROWS_PER_PAGE); }

void menu_list_fill(MenuPagedList *list, const char *const *texts, int32_t count, int32_t page)
{
    // The clamp lets callers ask for page - 1 or page + 1 freely; at either end the page stays as
    // it is.
    list->page = std::clamp(page, 0, menu_list_pages(count) - 1);
    for (int32_t r = 0; r < MENU_ROWS_PER_PAGE; r++) {
        const int32_t i = list->page * MENU_ROWS_PER_PAGE + r;
        // With 45 options page 2 starts at 40, so rows 0 to 4 get labels and the rest null, which
        // marks a row as unused. Labels point at the caller's texts, which must outlive them.
        list->rows[r].label = texts && i < count ? texts[i] : nullptr;
        if (!list->rows[r].label)
            ui_rect_clear(&list->rows[r].rect);
    }
}

void menu_list_draw(MenuPagedList *list, MenuPage *p, int32_t first)
{
    ui_draw_button(&list->prev, g_menu_cursor == first, &p->cursor, &p->scale, MENU_WIDE, 0);
    menu_move(p, 0, -g_ui_border);
    for (int32_t r = 0; r < MENU_ROWS_PER_PAGE; r++) {
        // Unused rows take their space too, so "Next Page" stays in the same place on a short
        // page.
        menu_move(p, 0, -1.25f);
        ButtonControl *row = &list->rows[r];
        if (row->label)
            ui_draw_toggle(row, g_menu_cursor == first + 1 + r, &p->cursor, &p->scale, MENU_WIDE, 0, r);
        else
            ui_rect_clear(&row->rect);
    }
    menu_move(p, 0, -MENU_PITCH);
    ui_draw_button(&list->next, g_menu_cursor == first + MENU_ROWS_PER_PAGE + 1, &p->cursor, &p->scale, MENU_WIDE, 0);
}

int32_t menu_list_input(MenuPagedList *list, const char *const *texts, int32_t count, int32_t key, int32_t first)
{
    const int32_t last = first + MENU_ROWS_PER_PAGE + 1;
    int32_t dir = 0;
    // The test for a nonzero key keeps a key of 0 from matching a direction set to 0.
    if (key && key == g_menu_key_down)
        dir = 1;
    else if (key && key == g_menu_key_up)
        dir = -1;
    g_menu_cursor += dir;
    const int32_t n = count - list->page * MENU_ROWS_PER_PAGE;  // options on this page and after
    // Jumps over the unused rows. With first 1 and five options left, rows 2 to 6 are used: down
    // from 6 runs on to Next at 22, and up from 22 runs back to 6. Without a direction the cursor
    // goes down to Next.
    if (n <= MENU_ROWS_PER_PAGE) {
        const int32_t step = dir < 0 ? -1 : 1;
        while (g_menu_cursor >= first + 1 + std::max(0, n) && g_menu_cursor <= last - 1)
            g_menu_cursor += step;
    }
    // The lower limit is 0, not first, so the cursor can move up to the screen's own items.
    g_menu_cursor = std::clamp(g_menu_cursor, 0, last);
    const int32_t c = g_menu_cursor;
    if (c == first && ui_button_activated(&list->prev, key)) {
        menu_list_fill(list, texts, count, list->page - 1);
    } else if (c == last && ui_button_activated(&list->next, key)) {
        menu_list_fill(list, texts, count, list->page + 1);
    } else if (c > first && c < last) {
        const int32_t r = c - first - 1;
        // The count is checked as well as the label, because the rows may have been filled when
        // the list was longer.
        if (list->rows[r].label && list->page * MENU_ROWS_PER_PAGE + r < count &&
            ui_button_activated(&list->rows[r], key))
            return r;
    }
    return -1;
}

void menu_open_chooser(ChoiceControl *choice, const char *title, void (*select)(int32_t))
{
    // Saved before g_menu_screen is overwritten below. The choice must likewise be set before the
    // fill, which reads its options.
    g_chooser_return_screen = g_menu_screen;
    g_chooser_choice = choice;
    g_chooser_title = title ? title : "";
    g_chooser_select = select;
    g_menu_cursor = 0;
    g_menu_screen = MENU_LIST_CHOOSER;
    menu_list_fill(&g_chooser_list, chooser_texts(), chooser_count(), 0);
}

void menu_store_choice(int32_t index)
{
    if (g_chooser_choice && index >= 0 && index < g_chooser_choice->count)
        g_chooser_choice->current = index;
}

void menu_draw_list_chooser()
{
    MenuPage p;
    menu_begin_common(&p, g_chooser_title, &g_chooser_cancel);
    menu_move(&p, 0.33f, -2);
    menu_list_draw(&g_chooser_list, &p, 1);
    ui_end();
}

void menu_input_list_chooser(int32_t key)
{
    const int32_t r = menu_list_input(&g_chooser_list, chooser_texts(), chooser_count(), key, 1);
    if (g_menu_cursor == 0 && ui_button_activated(&g_chooser_cancel, key)) {
        menu_set_screen(g_chooser_return_screen);
    } else if (r >= 0) {
        // The screen is changed before the callback, so a screen the callback opens itself is not
        // replaced. Row 3 of page 2 is passed as index 43.
        menu_set_screen(g_chooser_return_screen);
        if (g_chooser_select)
            g_chooser_select(g_chooser_list.page * MENU_ROWS_PER_PAGE + r);
    }
}

ControlRect *const *menu_chooser_hover()
{
    g_chooser_hover[0] = &g_chooser_cancel.rect;
    menu_list_hover(&g_chooser_list, g_chooser_hover + 1);
    return g_chooser_hover;
}

// The paged list of another screen in hover order, after its own items.
void menu_list_hover(MenuPagedList *l, ControlRect **out)
{
    int32_t k = 0;
    out[k++] = &l->prev.rect;
    for (ButtonControl &row : l->rows)
        out[k++] = &row.rect;
    out[k++] = &l->next.rect;
    out[k] = nullptr;
}
