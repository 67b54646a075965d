// The Customize Controls screen: the twenty bindings with what each is
// bound to; activating a row watches for the next key, button or axis
// (the main loop, which sees every event first, finishes the watch).
#include "present/menu_local.h"

#include "game/settings.h"
#include "loam/loam.h"

#include <cstdio>

namespace {

constexpr int32_t CONTROLS_LAST = 20;
constexpr float ROW_WIDTH = 41.997f;

ButtonControl g_back = {"Back to Main Menu", {-1, -1, -1, -1}};
ControlBinding *const ROWS[CONTROLS_LAST] = {
    &g_bind_throttle,   &g_bind_front_brake, &g_bind_rear_brake,   &g_bind_left,         &g_bind_right,
    &g_bind_clutch,     &g_bind_upshift,     &g_bind_downshift,    &g_bind_sit_dab,      &g_bind_back_up,
    &g_bind_lean_forward, &g_bind_lean_backward, &g_bind_pause,    &g_bind_step,         &g_bind_rewind,
    &g_bind_skip,       &g_bind_prev_bike,   &g_bind_next_bike,    &g_bind_chat,         &g_bind_screenshot,
};
ControlRect *g_hover[CONTROLS_LAST + 2];

}  // namespace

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
    ui_move(&c, scale, -(width * fraction + g_ui_border), 0);
}

void menu_watch_axes(ControlBinding *binding) { controls_watch_start(g_window, binding); }

void menu_draw_controls()
{
    MenuPage p;
    menu_begin_common(&p, "Customize Controls", &g_back);
    menu_move(&p, 0, -1.875f);
    for (int32_t i = 0; i < CONTROLS_LAST; i++) {
        if (i)
            menu_move(&p, 0, -MENU_PITCH);
        menu_draw_axis_label(ROWS[i], g_menu_cursor == 1 + i, &p.cursor, &p.scale, ROW_WIDTH, 0, 0.25f);
    }
    ui_end();
}

void menu_input_controls(int32_t key)
{
    menu_move_cursor(key, CONTROLS_LAST);
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back, key))
            menu_set_screen(MENU_MAIN);
        return;
    }
    ControlBinding *b = ROWS[c - 1];
    // A typed space never starts a watch: it may be the key being bound.
    const int starts = (key && (key == g_menu_key_enter || key == g_menu_key_keypad_enter)) ||
                       (key && key == g_menu_key_click && ui_mouse_in_rect(&b->rect));
    if (starts)
        menu_watch_axes(b);
}

ControlRect *const *menu_controls_hover()
{
    ControlRect **h = g_hover;
    *h++ = &g_back.rect;
    for (ControlBinding *b : ROWS)
        *h++ = &b->rect;
    *h = nullptr;
    return g_hover;
}
