// The Multiplayer screen: connect to and leave a race server, ask it to
// restart the race, browse the addresses used before, the server being
// contacted, and, while connected, the riders of the server's race with
// their ping.
#include "present/menu_local.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "gfx/device.h"
#include "gfx/text.h"
#include "net/net.h"
#include "state/menu_keys.h"
#include "state/race.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

// Draws and drives the page for joining and leaving a race server. The socket and client state are
// read anew on each draw and each press, so the same button connects or disconnects, and the area
// below shows either the riders or a contact line. Connecting stores the typed address in
// g_server_address and closes the menu, after putting a new address at the front of the history.
// The history position, -1 when no entry is picked, is shared between connecting and browsing.
int32_t g_server_history_pos = -1;
char g_server_address_text[128];

// Cursor items run from 0 to 3: back, connect, restart, address field. The draw code, the input
// switch and g_mp_hover use these same numbers, so a new item has to be added to each of them in
// the same place.
static constexpr int32_t MULTIPLAYER_LAST_ITEM = 3;
static ButtonControl g_mp_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static ButtonControl g_mp_connect = {"Connect", {-1, -1, -1, -1}};
static ButtonControl g_mp_restart = {"Request Restart", {-1, -1, -1, -1}};
static ControlRect *const g_mp_hover[] = {&g_mp_back.rect, &g_mp_connect.rect, &g_mp_restart.rect,
                                          &g_set_server_name.rect, nullptr};

static void mp_connect_or_leave()
{
    if (g_net_socket != UDP_NO_SOCKET) {
        // A contact still in progress is dropped here at once. In the other states just the state
        // changes, and the socket is still open when this returns.
        if (g_client_state != CLIENT_CONTACT) {
            g_client_state = CLIENT_DISCONNECT;  // the client says goodbye and closes
        } else {
            msg_print("Disconnected\n");
            client_reset();
        }
        return;
    }
    const char *text = g_set_server_name.buffer;
    // The comparison is with the newest entry alone, so an older address can appear twice: with A,
    // B stored, connecting to B gives B, A, B, and the oldest entry drops off a full list.
    if (text[0] && strcmp(text, g_server_history[0]) != 0) {
        // From the top down, so that each entry moves before it is overwritten.
        for (int32_t i = SERVER_HISTORY - 1; i > 0; i--)
            memcpy(g_server_history[i], g_server_history[i - 1], sizeof g_server_history[i]);
        snprintf(g_server_history[0], sizeof g_server_history[0], "%s", text);
        g_server_history_pos = -1;
    }
    // g_server_address keeps a pointer, so it gets a static copy that outlives this call and does
    // not change as the field is edited.
    snprintf(g_server_address_text, sizeof g_server_address_text, "%s", text);
    g_server_address = g_server_address_text;
    menu_set_screen(MENU_NONE);
}

static void mp_browse_history(int32_t key)
{
    int32_t &pos = g_server_history_pos;
    pos = std::clamp(pos, -1, SERVER_HISTORY - 1);
    if (key == g_menu_key_page_up) {
        pos = std::min(pos + 1, SERVER_HISTORY - 1);
        // When the field already holds the newest address, the first step goes on to the second,
        // as otherwise the key would seem to do nothing.
        if (pos == 0 && g_server_history[0][0] && strcmp(g_set_server_name.buffer, g_server_history[0]) == 0)
            pos = 1;
        // An empty entry marks the end of the history: the position steps back and the field keeps
        // its text.
        if (!g_server_history[pos][0])
            pos--;
        else
            ui_text_set(&g_set_server_name, g_server_history[pos]);
    } else if (pos == 0) {
        pos = -1;
    } else if (pos > 0) {
        pos--;
        ui_text_set(&g_set_server_name, g_server_history[pos]);
    }
    g_set_server_name.cursor = std::min(g_set_server_name.cursor, int32_t(strlen(g_set_server_name.buffer)));
}

// A text cut to at most n characters, into out.
static const char *cut(const char *text, char *out, size_t n)
{
    snprintf(out, n + 1, "%s", text ? text : "");
    return out;
}

static void mp_draw_riders(void *)
{
    static const float white[4] = {1, 1, 1, 1};
    glTranslatef(-20, -0.5f, 0);
    ui_fill_rect(0, 0, 0, 0.25f, 0.5f, 0, 39.5f, 1);
    static const struct {
        const char *title;
        float x0, x1;
    } columns[] = {{"Slot", 0.5f, 4}, {"Ping", 4, 8}, {"No.", 8, 12}, {"Bike", 12, 20}, {"Name", 20, 39.5f}};
    for (const auto &c : columns)
        text_draw_centered_shadowed(white[0], white[1], white[2], white[3], c.x0, c.x1, c.title);
    int32_t row = 0;
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (g_net_slot_kinds[k] != NET_SLOT_PLAYER && g_net_slot_kinds[k] != NET_SLOT_PEER)
            continue;
        glTranslatef(0, -1, 0);
        if (row++ % 2 == 1)
            ui_fill_rect(1, 1, 1, 0.25f, 0.5f, 0, 39.5f, 1);
        char text[48];
        snprintf(text, sizeof text, "%d", int(k));
        text_draw_centered_shadowed(1, 1, 1, 1, 0.5f, 4, text);
        // The ping is held in ticks; TICK_DT is seconds per tick, so the product is milliseconds,
        // with the fraction cut off. At 0.01 s a tick, 5 ticks would read 50.
        snprintf(text, sizeof text, "%d", int(double(g_snapshot_ping[k]) * TICK_DT * 1000));
        text_draw_centered_shadowed(1, 1, 1, 1, 4, 8, text);
        text_draw_centered_shadowed(1, 1, 1, 1, 8, 12, cut(g_slot_rider_number[k], text, 3));
        text_draw_centered_shadowed(1, 1, 1, 1, 12, 20, cut(g_slot_bike_name[k], text, 16));
        glTranslatef(20, 0, 0);
        text_draw_shadowed(1, 1, 1, 1, cut(g_slot_rider_name[k], text, 40));
        glTranslatef(-20, 0, 0);
    }
}

// Where the rider table will be, until the server accepts.
static void mp_draw_contact(void *context)
{
    const char *line = static_cast<const char *>(context);
    glTranslatef(-20, -0.5f, 0);
    text_draw_centered_shadowed(1, 1, 1, 1, 0.5f, 39.5f, line);
}

void menu_draw_multiplayer()
{
    MenuPage p;
    menu_begin_common(&p, "Multiplayer", &g_mp_back);
    g_mp_connect.label = g_net_socket != UDP_NO_SOCKET ? "Disconnect" : "Connect";
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_mp_connect, g_menu_cursor == 1, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_mp_restart, g_menu_cursor == 2, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    menu_move(&p, 5.3333f, -2.875f);
    ui_draw_text_field(&g_set_server_name, g_menu_cursor == 3, &p.cursor, &p.scale, 32, 0, 0.1875f);
    menu_move(&p, 16, -1.875f);
    // The paint callback gets a pointer to this local buffer, so it must have run before the
    // method returns.
    char contact[160];
    if (g_net_socket != UDP_NO_SOCKET && g_client_state == CLIENT_CONNECTED)
        g_gfx_device->paint(mp_draw_riders, nullptr);
    else if (client_contact_line(contact, sizeof contact))
        g_gfx_device->paint(mp_draw_contact, contact);
    ui_end();
}

void menu_input_multiplayer(int32_t key)
{
    menu_move_cursor(key, MULTIPLAYER_LAST_ITEM);
    switch (g_menu_cursor) {
    case 0:
        if (ui_button_activated(&g_mp_back, key))
            menu_set_screen(MENU_MAIN);
        break;
    case 1:
        if (ui_button_activated(&g_mp_connect, key))
            mp_connect_or_leave();
        break;
    case 2:
        if (ui_button_activated(&g_mp_restart, key)) {
            client_request_restart();
            menu_set_screen(MENU_NONE);
        }
        break;
    default:
        if (key && (key == g_menu_key_page_up || key == g_menu_key_page_down))
            mp_browse_history(key);
        ui_text_input(&g_set_server_name, key);
        break;
    }
}

ControlRect *const *menu_multiplayer_hover() { return g_mp_hover; }
