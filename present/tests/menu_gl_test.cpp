// The menus and the HUD on a real driver (Mesa under a virtual display;
// these fail without one): New Race reached and started on cedarcreek by
// injected presses, the rev counter and gear where the panel puts them, and
// the main menu, New Race and a race with the HUD saved beside the test
// program as menu_main.png, menu_new_race.png and hud_race.png (and the
// Multiplayer and console screens as menu_multiplayer.png, menu_console.png).
#include "present/menu_local.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "gfx/gl_local.h"
#include "loam/loam.h"
#include "net/net.h"
#include "present/globals/present_globals.h"
#include "present/tests/gl_frame.h"
#include "riders/riders.h"
#include "terrain/terrain.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern int g_scene_suite_open;  // the program's reset leaves the suite's GL state alone

namespace {

using namespace gl_frame;
LoamWindow *g_menu_window;

// The view as the main loop draws it: the scene of the viewed rider (or the
// title), the HUD, the menu.
void frame(int hud)
{
    view_set_projection(W, H, 90);
    const int32_t v = g_viewed_slot;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (v >= 0 && v < MAX_RIDERS && g_riders[v])
        render_chase_view();
    else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view_draw_progress("");
    }
    if (hud) {
        hud_draw_rider_panel(v);
        hud_draw_race_overlay(v);
    }
    menu_draw();
}

class MenuGl : public ::testing::Test {
  protected:
    // Everything the tests draw is loaded once, as the scene tests do:
    // the track's textures stay for the suite.
    static void SetUpTestSuite()
    {
        g_menu_window = loam_gl_window_open("menus", W, H, 24 | LOAM_WINDOW_FIXED, 8, 24, 8, 0);
        ASSERT_NE(g_menu_window, nullptr) << "no display: run under xvfb-run";
        g_scene_suite_open = 1;
        gfx_init_caps();
        ASSERT_TRUE(gfx_device_install_gl());
        g_use_shaders = shader_build_all();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glEnable(GL_CULL_FACE);
        ASSERT_TRUE(rvtest_install_built_archive());
        ASSERT_TRUE(file_find_game_data());
        font_load_all();
        g_tex_title = tex_load("!@title.png");
        hud_load_textures();
        game_hooks_install();
        g_game_hooks.view_set_projection = view_set_projection;
        g_game_hooks.view_draw_progress = view_draw_progress;
        riders_init();
        physics_world_open();
        ASSERT_GT(track_list_build(file_list_names(), track_desc_from_data), 0);
    }
    static void TearDownTestSuite()
    {
        race_free_riders();
        race_free_track();
        physics_world_close();
        riders_shutdown();
        track_list_free();
        loam_gl_window_close(g_menu_window);
        g_menu_window = nullptr;
        g_scene_suite_open = 0;
    }
    void SetUp() override
    {
        settings_reset_defaults();
        menu_fixture_start();
        ui_fixture_window(W, H);
        menu_track_list_changed();
        g_game_time = 0;
        g_tick = 0;
        g_viewed_slot = 0;
    }
    void TearDown() override { g_menu_screen = MENU_NONE; }
};

TEST_F(MenuGl, NewRaceFromTheMainMenuStartsOnCedarcreekWithTheHud)
{
    frame(0);
    const std::vector<uint8_t> main_menu = read_frame();
    save("menu_main.png", main_menu);
    menu_fixture_key("enter");
    ASSERT_EQ(g_menu_screen, MENU_NEW_RACE);
    // Track: the chooser, the row of cedarcreek.
    menu_fixture_key("down", 2);
    menu_fixture_key("enter");
    ASSERT_EQ(g_menu_screen, MENU_LIST_CHOOSER);
    const int32_t cedar = track_list_find("cedarcreek");
    ASSERT_GE(cedar, 0);
    ASSERT_LT(cedar, 20);
    menu_fixture_key("down", 2 + cedar);
    menu_fixture_key("enter");
    ASSERT_EQ(g_menu_screen, MENU_NEW_RACE);
    EXPECT_EQ(g_track_choice_index, cedar);
    // Robot Skill one step right, Laps down to 2, Minutes 0.
    menu_fixture_key("down", 4);
    menu_fixture_key("right");
    EXPECT_EQ(g_set_skill.current, 1);
    menu_fixture_key("down", 2);
    menu_fixture_key("left", 3);
    EXPECT_EQ(g_set_laps.value, 2);
    // Gate 1 from "Empty" to "Robot" by two Rights.
    menu_fixture_key("down");
    menu_fixture_key("right", 2);
    EXPECT_EQ(g_set_gates[0].current, int32_t(LINEUP_ROBOT));
    frame(0);
    save("menu_new_race.png", read_frame());
    menu_fixture_key("up", 6);
    EXPECT_EQ(g_menu_cursor, 1);
    menu_fixture_key("enter");  // Start
    EXPECT_EQ(g_menu_screen, MENU_NONE);
    ASSERT_TRUE(race_track_loaded());
    EXPECT_EQ(g_race_laps, 2);
    EXPECT_EQ(g_race_ticks, 0);
    EXPECT_EQ(g_lineup[0], int32_t(LINEUP_ROBOT));
    EXPECT_EQ(g_lineup[19], int32_t(LINEUP_LOCAL));
    int32_t riders = 0;
    for (Rider *r : g_riders)
        riders += r != nullptr;
    EXPECT_EQ(riders, 7);  // gate 1, the five robots and the player
    // The main menu is darker than the title behind it; the backdrop is drawn.
    const Rgb backdrop = pixel(main_menu, W - 40, 40);
    EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 3 * 200);

    // The race with the HUD: the player's panel.
    camera_event_reset();
    g_viewed_slot = 19;
    ASSERT_NE(g_riders[19], nullptr);
    g_menu_screen = MENU_NONE;
    g_tick = 100;  // the event title is up for the first 3 s
    msg_print("A message line");
    frame(1);
    const std::vector<uint8_t> f = read_frame();
    save("hud_race.png", f);
    // The dial's centre lies s = 0.2334 ey from the bottom and the right
    // edge: in pixels 0.2334 of the half height.
    const int s = int(0.23340251f * H / 2);
    const Rgb centre = pixel(f, W - s, H - s);
    const Rgb face = pixel(f, W - s, H - s + s * 6 / 10);  // below the centre, where no marks are: the dark face
    EXPECT_LT(face.r + face.g + face.b, 120) << "the dial's face";
    // The gear cell (first gear) is dark with yellow strokes; the needle red.
    EXPECT_NE(centre.r + centre.g + centre.b, face.r + face.g + face.b);
    int yellow = 0, red = 0;
    for (int y = H - 2 * s; y < H; y++)
        for (int x = W - 2 * s; x < W; x++) {
            const Rgb p = pixel(f, x, y);
            yellow += p.r > 180 && p.g > 150 && p.b < 100;
            red += p.r > 150 && p.g < 40 && p.b < 40;
        }
    EXPECT_GT(yellow, 10) << "the gear number";
    EXPECT_GT(red, 10) << "the needle and the red zone";
    // The pit board at the bottom left is light.
    const Rgb board = pixel(f, int(0.6227f * H / 2 * 0.8f), H - int(0.6227f * H / 2 * 0.3f));
    EXPECT_GT(board.r + board.g + board.b, 3 * 150) << "the pit board";
}

// Pixels of rows y0..y1 (from the top) that differ between two frames.
int changed(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int y0, int y1, int x0 = 0, int x1 = W)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const Rgb p = pixel(a, x, y), q = pixel(b, x, y);
            n += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return n;
}

// Online: the ping line heads the overlay's lines and a rider other than
// the local one shows the name the server announced, low in the middle;
// the local rider's own panel shows none.
TEST_F(MenuGl, OnlineThePingLineAndTheAnnouncedName)
{
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_ROBOT;
    g_lineup[1] = LINEUP_LOCAL;
    race_reset(g_lineup, 0, 0, 0, 2, 0);
    ASSERT_NE(g_riders[0], nullptr);
    camera_event_reset();
    g_menu_screen = MENU_NONE;
    g_tick = 1000;  // past the event title
    msg_clear();
    const auto hud = [] {
        frame(1);
        return read_frame();
    };
    g_viewed_slot = 0;
    const std::vector<uint8_t> offline = hud();

    g_net_online = 1;
    g_net_socket = udp_open();
    ASSERT_NE(g_net_socket, UDP_NO_SOCKET);
    g_local_slot = 1;
    g_draw_ping = 1;
    g_snapshot_ping[1] = 16;      // 125 ms
    g_server_tick = g_tick + 32;  // 250 ms ahead
    g_snapshot_last_tick[0] = uint32_t(g_tick);
    g_slot_rider_name[0] = "Jo Peer";
    g_slot_rider_name[1] = "Me Myself";
    const std::vector<uint8_t> online = hud();
    save("hud_online.png", online);
    // 50 lines to the window: the first line is the top 480/50 rows; the
    // name sits on line 28 of 30, centred.
    const int line = H / 50 + 1, name_top = H * 28 / 30 - 2, name_bottom = H * 29 / 30 + 2;
    EXPECT_GT(changed(offline, online, 0, line, 0, W / 3), 50) << "the ping line";
    EXPECT_GT(changed(offline, online, name_top, name_bottom, W / 3, 2 * W / 3), 50) << "the name";
    g_viewed_slot = 1;
    const std::vector<uint8_t> own = hud();
    g_net_online = 0;
    g_viewed_slot = 1;
    const std::vector<uint8_t> own_offline = hud();
    EXPECT_EQ(changed(own, own_offline, name_top, name_bottom, W / 3, 2 * W / 3), 0) << "no name of one's own";
    // Paused: "Paused" one line below the top of 30, across the middle.
    frame(1);
    hud_draw_status_lines(1);
    const std::vector<uint8_t> paused = read_frame();
    EXPECT_GT(changed(own_offline, paused, H / 30, 2 * H / 30 + 2, W / 3, 2 * W / 3), 50) << "Paused";
    client_reset();
    g_draw_ping = 0;
    g_slot_rider_name[0] = g_slot_rider_name[1] = nullptr;
    g_snapshot_ping[1] = 0;
}

// Mean brightness (r + g + b) of rows y0..y1 from the top.
int brightness(const std::vector<uint8_t> &f, int y0, int y1)
{
    long sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < W; x++) {
            const Rgb p = pixel(f, x, y);
            sum += p.r + p.g + p.b;
        }
    return int(sum / (long(y1 - y0) * W));
}

// The Multiplayer screen connected, with its rider table (a ping of 13
// ticks listed as 101 ms), and the console over a ride: the veil, the
// message lines, the caret line once scrolled back. Saved beside the test
// program as menu_multiplayer.png and menu_console.png.
TEST_F(MenuGl, MultiplayerRiderTableAndTheConsole)
{
    g_viewed_slot = SLOT_NONE;
    menu_set_screen(MENU_MULTIPLAYER);
    frame(0);
    const std::vector<uint8_t> offline = read_frame();
    g_net_socket = udp_open();
    ASSERT_NE(g_net_socket, UDP_NO_SOCKET);
    g_client_state = CLIENT_CONNECTED;
    g_net_slot_kinds[0] = NET_SLOT_PEER;
    g_net_slot_kinds[3] = NET_SLOT_PLAYER;
    g_snapshot_ping[0] = 13;
    g_slot_rider_name[0] = "Jo Peer";
    g_slot_rider_name[3] = "Me Myself";
    g_slot_bike_name[0] = g_slot_bike_name[3] = "Bike";
    snprintf(g_slot_rider_number[0], 4, "7");
    frame(0);
    const std::vector<uint8_t> online = read_frame();
    save("menu_multiplayer.png", online);
    // The table lies below the "Server" field, above the middle.
    EXPECT_GT(changed(offline, online, H * 3 / 10, H / 2), 200) << "the rider table";
    EXPECT_EQ(changed(offline, online, H * 6 / 10, H), 0) << "nothing below it";
    client_reset();
    g_net_slot_kinds[0] = g_net_slot_kinds[3] = 0;
    g_slot_rider_name[0] = g_slot_rider_name[3] = g_slot_bike_name[0] = g_slot_bike_name[3] = nullptr;
    g_snapshot_ping[0] = 0;

    // The console over a ride on cedarcreek, the HUD drawn first.
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_LOCAL;
    race_reset(g_lineup, 0, 0, 0, 2, 0);
    ASSERT_NE(g_riders[0], nullptr);
    g_viewed_slot = 0;
    camera_event_reset();
    g_tick = 1000;
    msg_clear();
    for (int i = 0; i < 60; i++)
        msg_printf("Console line %d", i);
    menu_set_screen(MENU_NONE);
    frame(1);
    const std::vector<uint8_t> title = read_frame();
    menu_set_screen(MENU_CONSOLE);
    ui_text_set(&g_console_field, "/togglefps");
    g_console_field.cursor = 10;
    frame(1);
    const std::vector<uint8_t> console = read_frame();
    save("menu_console.png", console);
    EXPECT_LT(brightness(console, H / 3, 2 * H / 3), brightness(title, H / 3, 2 * H / 3) / 2) << "the veil";
    // 53 lines to the page height: the input line is the 51st.
    const int input_top = H * 50 / 53, input_bottom = H * 52 / 53;
    EXPECT_GT(changed(title, console, input_top, input_bottom, 0, W / 4), 50) << "the input line";
    g_console_scroll = 3;
    frame(1);
    const std::vector<uint8_t> scrolled = read_frame();
    const int caret_top = H * 49 / 53, caret_bottom = H * 50 / 53;
    EXPECT_GT(changed(console, scrolled, caret_top, caret_bottom), 20) << "the caret line";
    g_console_scroll = 0;
}

}  // namespace
