// The main menu and the quit screen.
#include "present/menu_local.h"

#include "gfx/device.h"
#include "gfx/text.h"
#include "state/camera.h"
#include "state/menu_keys.h"
#include "state/window.h"

#include <GL/gl.h>

#include <algorithm>

// Draws the main menu and the quit screen and turns their keys into a screen change or a request
// to end the game. Buttons, target screens and hover rectangles are parallel arrays indexed by the
// cursor, so an entry must be added, removed or moved in all three together. Quitting takes two
// steps: the Quit button opens its screen, and a key there sets g_menu_quit.
static constexpr int32_t MAIN_ITEMS = 9;
static ButtonControl g_main_buttons[MAIN_ITEMS] = {
    {"New Race", {-1, -1, -1, -1}},          {"Playback Race", {-1, -1, -1, -1}},
    {"Points Series", {-1, -1, -1, -1}},     {"Time Trial", {-1, -1, -1, -1}},
    {"Multiplayer", {-1, -1, -1, -1}},       {"Bike Setup", {-1, -1, -1, -1}},
    {"Graphics/Sound Setup", {-1, -1, -1, -1}}, {"Customize Controls", {-1, -1, -1, -1}},
    {"Quit", {-1, -1, -1, -1}},
};
// Entry i is the screen that button i opens.
static const int32_t MAIN_TARGETS[MAIN_ITEMS] = {MENU_NEW_RACE,    MENU_PLAYBACK, MENU_SERIES_LIST,
                                                 MENU_TIME_TRIAL,  MENU_MULTIPLAYER, MENU_BIKE_SETUP,
                                                 MENU_GRAPHICS,    MENU_CONTROLS, MENU_QUIT};
static ControlRect *const g_main_hover[MAIN_ITEMS + 1] = {
    &g_main_buttons[0].rect, &g_main_buttons[1].rect, &g_main_buttons[2].rect,
    &g_main_buttons[3].rect, &g_main_buttons[4].rect, &g_main_buttons[5].rect,
    &g_main_buttons[6].rect, &g_main_buttons[7].rect, &g_main_buttons[8].rect,
    nullptr,
};

// The notice under the main menu, fading out over the first seconds.
static void notice_pass(void *context)
{
    // The context points to a local variable of menu_draw_main, so it must be read before that
    // function returns.
    const float alpha = *static_cast<const float *>(context);
    ui_begin_overlay(40);
    glTranslatef(0, -37, 0);
    // The overlay is 40 units high, so its width follows from the view's proportions: at 4:3 it is
    // about 53.3. Centring between 0 and this value centres the text in the view.
    const float right = 40 * g_view_extent_x / g_view_extent_y;
    text_draw_centered_shadowed(1, 1, 1, alpha, 0, right,
                                "Although this software depicts real objects and places, it is not");
    glTranslatef(0, -1, 0);
    text_draw_centered_shadowed(1, 1, 1, alpha, 0, right,
                                "endorsed by or affiliated with any of the subjects depicted.");
    ui_end();
}

void menu_draw_main()
{
    MenuPage p;
    menu_draw_backdrop();
    ui_begin_page(32, 0, -4.5f, &p.cursor, &p.scale);
    for (int32_t i = 0; i < MAIN_ITEMS; i++) {
        if (i)
            menu_move(&p, 0, -MENU_PITCH);
        ui_draw_button(&g_main_buttons[i], g_menu_cursor == i, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    }
    ui_end();
    // The notice is opaque until g_game_time reaches 9, half faded at 9.5 and gone at 10, after
    // which the pass is not painted at all. The test of g_view_extent_y keeps the pass from
    // dividing by zero.
    float alpha = std::clamp(float(10 - g_game_time), 0.0f, 1.0f);
    if (alpha > 0 && g_view_extent_y > 0)
        g_gfx_device->paint(notice_pass, &alpha);
}

void menu_input_main(int32_t key)
{
    // The cursor is clamped before it is used, so it is a valid index into the buttons and
    // targets.
    menu_move_cursor(key, MAIN_ITEMS - 1);
    const int32_t i = g_menu_cursor;
    if (!ui_button_activated(&g_main_buttons[i], key))
        return;
    menu_set_screen(MAIN_TARGETS[i]);
    // While this flag is set, menu_handle_key drops keys before they reach a screen.
    if (MAIN_TARGETS[i] == MENU_QUIT)
        g_menu_screen_changed = 1;  // the key that chose Quit does not answer the quit screen
}

static void quit_pass(void *)
{
    UiCursor cursor;
    UiScale scale;
    ui_begin_page(25, 16.666666f, -10, &cursor, &scale);
    text_draw_centered_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Rutvane");
    glTranslatef(0, -4, 0);
    text_draw_centered_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Press any key to exit or ESC to keep playing");
    ui_end();
}

void menu_draw_quit()
{
    menu_draw_backdrop();
    g_gfx_device->paint(quit_pass, nullptr);
}

void menu_input_quit(int32_t key)
{
    // The drag code is no key press: a held button moving over the quit
    // screen must not end the game.
    if (key != MENU_KEY_DRAG)
        g_menu_quit = 1;
}

ControlRect *const *menu_main_hover() { return g_main_hover; }
