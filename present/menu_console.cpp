// The console screen: the newest lines of the message log over a dark veil
// and the input line below them. Every key goes to the line editor.
#include "present/menu_local.h"

#include "files/files.h"
#include "gfx/device.h"
#include "gfx/text.h"
#include "present/console.h"

#include <GL/gl.h>

#include <algorithm>

static const char CONSOLE_CARET_LINE[] = "^    ^    ^    ^    ^";

int32_t console_message_line(int32_t i)
{
    const int32_t scroll = std::clamp(g_console_scroll, 0, CONSOLE_MAX_SCROLL);
    int32_t k = g_msg_head + i - scroll - CONSOLE_SHOWN;
    if (k < 0)
        k += MSG_LOG_LINES;
    return std::clamp(k, 0, MSG_LOG_LINES - 1);
}

static void console_pass(void *)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);  // over the scene whatever it left in the depth buffer
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    menu_fill_view(0, 0, 0, 0.75f);
    glPopMatrix();

    UiCursor cursor;
    UiScale scale;
    ui_begin_page(53, 0.67f, -1, &cursor, &scale);
    const float width = 70.6667f;
    for (int32_t i = 0; i < CONSOLE_SHOWN; i++) {
        if (g_console_scroll > 0 && i == CONSOLE_SHOWN - 1)
            text_draw_centered_shadowed(0.75f, 0.75f, 0.75f, 1, 0, width, CONSOLE_CARET_LINE);
        else
            text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, g_msg_lines[console_message_line(i)]);
        ui_move(&cursor, &scale, 0, -1);
    }
    ui_move(&cursor, &scale, -0.67f, -0.375f);
    ui_draw_text_field(&g_console_field, g_menu_cursor == 0, &cursor, &scale, width, 0, 0.009481132f);
    ui_end();
}

void menu_draw_console() { g_gfx_device->paint(console_pass, nullptr); }

void menu_input_console(int32_t key) { console_edit_line(key); }
