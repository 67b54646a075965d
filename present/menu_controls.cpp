// The Customize Controls screen: the twenty bindings with what each is
// bound to; activating a row watches for the next key, button or axis
// (the main loop, which sees every event first, finishes the watch).
#include "present/menu_local.h"

#include "game/settings.h"
#include "loam/loam.h"
#include "state/menu_keys.h"
#include "state/window.h"

#include <cstdio>
#include <iterator>

// Lists the key bindings and starts the wait for a new key, button or axis. Row 0 is the back
// button and binding n sits at cursor n + 1, an order that drawing, input and the hover list
// share. Drawing stores each row's rectangle in its binding, and the input code later tests mouse
// clicks against it. Activating a row only hands the binding to the watch; while it is
// g_axis_watch, its text asks for a key.
static constexpr float ROW_WIDTH = 41.997f;

static ButtonControl g_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static ControlRect *g_hover[MENU_HOVER_MAX];

// The running watch is tested first, so its prompt hides the old binding. A key name wins over an
// axis name, and with neither the text is "None". The precisions cap long names, leaving room for
// the axis direction in the caller's 1100 bytes.
void menu_binding_text(const ControlBinding *b, char *out, size_t size)
{
    if (b == g_axis_watch)
        snprintf(out, size, "<<PRESS A KEY>>");
    else if (b->key_name)
        snprintf(out, size, "%.1023s", b->key_name);
    else if (b->axis_name)
        snprintf(out, size, "%.1000s %s", b->axis_name, b->axis_end < 0 ? "(Negative)" : "(Positive)");
    else
        snprintf(out, size, "None");
}

// Splits the row at fraction: with width 41.997 and 0.25 the label takes about 10.5 units and the
// binding the rest, each giving up one border at the split.
void menu_draw_axis_label(ControlBinding *b, int highlighted, const UiCursor *cursor, const UiScale *scale,
                          float width, float align, float fraction)
{
    static const float title_box[4] = {0, 0, 0, 0.25f}, title_text[4] = {0.9f, 0.9f, 0.9f, 1};
    char text[1100];
    menu_binding_text(b, text, sizeof text);
    b->rect = ui_place(cursor, scale, width);
    ui_draw_box_text(b->label, title_text, title_box, width * fraction - g_ui_border, 0);
    UiCursor c = *cursor;
    ui_move(&c, scale, width * fraction + g_ui_border, 0);
    const UiColours &colours = highlighted ? g_ui_theme.highlighted : g_ui_theme.normal;
    ui_draw_box_text(text, colours.text, colours.box, (1 - fraction) * width - g_ui_border, align);
    // Undoes the sideways move so the next row starts at the left edge again.
    ui_move(&c, scale, -(width * fraction + g_ui_border), 0);
}

void menu_watch_axes(ControlBinding *binding) { controls_watch_start(g_window, binding); }

void menu_draw_controls()
{
    const UiItem *items = menu_screen_settings(MENU_CONTROLS);
    MenuPage p;
    menu_begin_common(&p, "Customize Controls", &g_back);
    menu_move(&p, 0, -1.875f);
    for (int32_t i = 0; items[i].record; i++) {
        if (i)
            menu_move(&p, 0, -MENU_PITCH);
        if (items[i].kind == UI_ITEM_BINDING)
            menu_draw_axis_label(static_cast<ControlBinding *>(items[i].record), g_menu_cursor == 1 + i, &p.cursor,
                                 &p.scale, ROW_WIDTH, 0, 0.25f);
    }
    ui_end();
}

void menu_input_controls(int32_t key)
{
    const UiItem *items = menu_screen_settings(MENU_CONTROLS);
    menu_move_cursor(key, ui_item_count(items));
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back, key))
            menu_set_screen(MENU_MAIN);
        return;
    }
    if (items[c - 1].kind != UI_ITEM_BINDING)
        return;
    // Cursor 0 is the back button, so row c is items[c - 1].
    ControlBinding *b = static_cast<ControlBinding *>(items[c - 1].record);
    // A typed space never starts a watch: it may be the key being bound.
    const int starts = (key && (key == g_menu_key_enter || key == g_menu_key_keypad_enter)) ||
                       (key && key == g_menu_key_click && ui_mouse_in_rect(&b->rect));
    if (starts)
        menu_watch_axes(b);
}

ControlRect *const *menu_controls_hover()
{
    // The back button goes first so that a rectangle's index equals its cursor value.
    ControlRect **h = g_hover;
    *h++ = &g_back.rect;
    menu_items_hover(menu_screen_settings(MENU_CONTROLS), h, std::end(g_hover));
    return g_hover;
}
