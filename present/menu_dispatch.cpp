// The menu system's state, the two dispatchers, the common page and the
// key conventions every screen shares.
#include "present/menu_local.h"

#include "game/settings.h"
#include "gfx/device.h"
#include "gfx/text.h"
#include "state/camera.h"
#include "state/menu_keys.h"
#include "state/window.h"

#include <GL/gl.h>

// Routes drawing, keys and mouse movement to the current screen through its table row, and
// supplies the page pieces the screens share. g_menu_screen picks the row and g_menu_cursor the
// item; a hover list must therefore follow cursor order, because the index under the mouse becomes
// the cursor. After a key, a screen whose row has settings gets them applied.
int32_t g_menu_screen = MENU_NONE;
int32_t g_menu_cursor;
int32_t g_menu_screen_changed;
int32_t g_menu_quit;

static ButtonControl g_placeholder_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static ControlRect *const g_placeholder_hover[] = {&g_placeholder_back.rect, nullptr};
static int32_t g_hover_x = -1, g_hover_y = -1;

void menu_set_screen(int32_t screen)
{
    // An unknown screen leaves screen and cursor as they were; MENU_NONE is accepted without a
    // row. The row's open function runs last, so it finds the new screen set and may move the
    // cursor off 0.
    const MenuScreenRow *row = menu_screen_row(screen);
    if (screen != MENU_NONE && !row)
        return;
    g_menu_screen = screen;
    g_menu_cursor = 0;
    if (row && row->open)
        row->open();
}

void menu_fill_view(float r, float g, float b, float a)
{
    const float ex = g_view_extent_x, ey = g_view_extent_y;
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(-ex, -ey, -1);
    glVertex3f(ex, -ey, -1);
    glVertex3f(ex, ey, -1);
    glVertex3f(-ex, ey, -1);
    glEnd();
}

static void backdrop_pass(void *)
{
    const float ex = g_view_extent_x, ey = g_view_extent_y;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    menu_fill_view(0.2f, 0.2f, 0.2f, 0.5f);
    glLoadIdentity();
    // The origin moves to the bottom right corner, and one text unit becomes a sixteenth of ey,
    // which is 1/32 of the view's height.
    glTranslatef(ex, -ey, -1);
    glScalef(ey * 0.0625f, ey * 0.0625f, ey * 0.0625f);
    text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, "2014-02-18-1220 snapshot");
    glPopMatrix();
}

void menu_draw_backdrop() { g_gfx_device->paint(backdrop_pass, nullptr); }

void menu_begin_common(MenuPage *p, const char *title, ButtonControl *back)
{
    static const float title_box[4] = {0, 0, 0, 0.25f}, title_text[4] = {0.9f, 0.9f, 0.9f, 1};
    menu_draw_backdrop();
    ui_begin_page(32, 0, -1 - g_ui_border, &p->cursor, &p->scale);
    ui_draw_box_text(title, title_text, title_box, UI_COLUMN_WIDTH, 0);
    menu_move(p, 0, -2);
    ui_draw_button(back, g_menu_cursor == 0, &p->cursor, &p->scale, UI_COLUMN_WIDTH, 0);
}

void menu_move(MenuPage *p, float dx, float dy) { ui_move(&p->cursor, &p->scale, dx, dy); }

void menu_draw_start(ButtonControl *start, int highlighted, MenuPage *p, float width)
{
    const UiColours &c = highlighted ? g_ui_theme.green_highlighted : g_ui_theme.green;
    ui_draw_label(start, highlighted, &p->cursor, &p->scale, width, 0, c.text, c.box);
}

int32_t menu_move_cursor(int32_t key, int32_t last)
{
    int32_t dir = 0;
    // The test for a nonzero key keeps key 0 from matching a menu key that is itself 0.
    if (key == g_menu_key_down && key)
        dir = 1;
    else if (key == g_menu_key_up && key)
        dir = -1;
    g_menu_cursor += dir;
    // The upper bound comes first so that a negative last still ends at 0: with last = -1 the
    // cursor goes to -1, then to 0.
    if (g_menu_cursor > last)
        g_menu_cursor = last;
    if (g_menu_cursor < 0)
        g_menu_cursor = 0;
    // This is the key's direction even when the cursor was already at an end and did not move.
    return dir;
}

int menu_opens_chooser(int32_t key)
{
    return key == g_menu_key_enter || key == g_menu_key_keypad_enter || key == ' ' || key == g_menu_key_click;
}

void menu_draw()
{
    const MenuScreenRow *s = menu_screen_row(g_menu_screen);
    if (s && s->draw)
        s->draw();
}

void menu_handle_key(int32_t key)
{
    if (g_menu_screen_changed)
        return;
    // The row is fetched before the input call, which may switch screens. The settings test below
    // thus concerns the screen that handled the key, not the one it opened.
    const MenuScreenRow *s = menu_screen_row(g_menu_screen);
    if (!s || !s->input)
        return;
    s->input(key);
    if (s->settings)
        settings_apply();  // what the screen changed takes effect at once
}

void menu_hover()
{
    // A resting mouse is ignored; otherwise it would pull the cursor back each time after the keys
    // had moved it.
    if (g_mouse_x == g_hover_x && g_mouse_y == g_hover_y)
        return;
    g_hover_x = g_mouse_x, g_hover_y = g_mouse_y;
    ControlRect *const *list = menu_hover_list(g_menu_screen);
    if (!list)
        return;
    const int i = ui_rect_under_mouse(list);
    if (i >= 0)
        g_menu_cursor = i;
}

void menu_draw_placeholder()
{
    const MenuScreenRow *s = menu_screen_row(g_menu_screen);
    MenuPage p;
    menu_begin_common(&p, s && s->title ? s->title : "", &g_placeholder_back);
    menu_move(&p, 0, -2);
    static const float dim[4] = {0.75f, 0.75f, 0.75f, 1}, none[4] = {0, 0, 0, 0};
    ui_draw_box_text("Not available in this build.", dim, none, UI_COLUMN_WIDTH, 0);
    ui_end();
}

void menu_input_placeholder(int32_t key)
{
    // The back button is the only item, so last is 0 and the cursor stays there.
    menu_move_cursor(key, 0);
    if (ui_button_activated(&g_placeholder_back, key))
        menu_set_screen(MENU_MAIN);
}

ControlRect *const *menu_placeholder_hover() { return g_placeholder_hover; }
