// The menus and the HUD on a real driver (Mesa under a virtual display;
// these fail without one): New Race reached and started on cedarcreek by
// injected presses, the rev counter and gear where the panel puts them, and
// the main menu, New Race and a race with the HUD saved beside the test
// program as menu_main.png, menu_new_race.png and hud_race.png (and the
// Multiplayer and console screens as menu_multiplayer.png, menu_console.png).
#include "present/menu_local.h"
#include "gfx/text.h"
#include "gfx/texture.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/series.h"
#include "game/settings.h"
#include "gfx/gl_local.h"
#include "loam/loam.h"
#include "net/net.h"
#include "present/camera.h"
#include "present/console.h"
#include "present/hud.h"
#include "present/scene.h"
#include "present/tests/gl_frame.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/terrain.h"
#include "terrain/track_cameras.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>


using namespace gl_frame;
static LoamWindow *g_menu_window;

// The view as the main loop draws it: the scene of the viewed rider (or the
// title), the HUD, the menu.
static void frame(int hud)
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
        g_menu_window = gl_suite_open("menus");
        ASSERT_NE(g_menu_window, nullptr) << "no display (run under xvfb-run), GL device or game data";
        font_load_all();
        g_tex_title = tex_load("!@title.png");
        hud_load_textures();
        game_hooks_install();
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

// The lean indicator of a bike rolled 45 degrees: a red shaded sector of
// the ring around the middle of the screen, drawn plain whatever the pit
// board's text left on before it.
TEST_F(MenuGl, LeanIndicatorIsAShadedRing)
{
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_ROBOT;
    race_reset(g_lineup, 0, 0, 0, 3, 1);
    ASSERT_NE(g_riders[0], nullptr);
    g_viewed_slot = 0;
    g_tick = 1000;  // the event title is gone
    dBodyID frame_body = rider_get_frame_body(g_riders[0]);
    const dReal *q = dBodyGetQuaternion(frame_body);
    const dQuaternion upright = {q[0], q[1], q[2], q[3]};
    const dQuaternion rolled = {std::cos(M_PI / 8), 0, 0, std::sin(M_PI / 8)};
    dBodySetQuaternion(frame_body, rolled);
    auto red_pixels = [] {
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view_set_projection(W, H, 90);
        hud_draw_rider_panel(0);
        const std::vector<uint8_t> f = read_frame();
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const Rgb p = pixel(f, x, y);
                n += p.r > p.g + 12 && p.r > p.b + 12;
            }
        return n;
    };
    const int with = red_pixels();
    save("hud_lean.png", read_frame());
    g_setup_lean_indicator.current = 0;
    const int without = red_pixels();
    dBodySetQuaternion(frame_body, upright);
    // A sector of 45 degrees of the ring 0.47 to 0.93 of the half height
    // across: about 12,000 pixels here, the faint inner part not counted.
    EXPECT_GT(with - without, 5000);
    // The panel leaves face culling on for the next frame's models.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

// Pixels of rows y0..y1 (from the top) that differ between two frames.
static int changed(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int y0, int y1, int x0 = 0, int x1 = W)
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

// Bright (white text) pixels and player-blue pixels in a box of a frame.
static int bright_in(const std::vector<uint8_t> &f, int x0, int y0, int x1, int y1, int *blue = nullptr)
{
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(H, y1); y++)
        for (int x = std::max(0, x0); x < std::min(W, x1); x++) {
            const Rgb p = pixel(f, x, y);
            n += p.r > 170 && p.g > 170 && p.b > 170;
            if (blue)
                *blue += p.b > 100 && p.b > p.r + 15;
        }
    return n;
}

// The starter series: its first two events entered from the series screen
// on cedarcreek and recorded from their final standings; the second event's
// grid comes from the first's places, a second Enter while an event is
// being raced does nothing, and the screen then shows both rounds' cells
// (saved beside the test program as menu_series.png). The event's name is
// the race's title on the HUD.
TEST_F(MenuGl, SeriesScreenAfterTwoRecordedEvents)
{
    ASSERT_EQ(series_load_all(), 1);
    ASSERT_GE(g_series_count, 1) << "the starter series";
    Series *s = &g_series[0];
    ASSERT_GE(s->event_count, 3);
    ASSERT_FALSE(series_event_closes_round(&s->events[1])) << "the second round has two events";
    s->events_done = 0;
    const int32_t n = s->robot_count;
    std::vector<std::string> finish_order[2];
    for (int event = 0; event < 2; event++) {
        menu_set_screen(MENU_SERIES_EVENT);
        menu_fixture_key("down");
        menu_fixture_key("enter");  // Enter Next Event
        ASSERT_EQ(g_menu_screen, MENU_NONE);
        ASSERT_EQ(g_current_series, 0);
        ASSERT_EQ(g_current_event, event);
        ASSERT_TRUE(race_track_loaded());
        // Entered again while it is raced: nothing starts, the menu stays.
        menu_set_screen(MENU_SERIES_EVENT);
        menu_fixture_key("down");
        menu_fixture_key("enter");
        EXPECT_EQ(g_menu_screen, MENU_SERIES_EVENT);
        // Every robot of the field and the player are on the gate.
        int32_t riders = 0, local = -1;
        for (int32_t k = 0; k < MAX_RIDERS; k++)
            if (g_riders[k]) {
                riders++;
                if (g_rider_slot_kind[k] == SLOT_LOCAL)
                    local = k;
            }
        EXPECT_EQ(riders, n + 1);
        ASSERT_GE(local, 0);
        if (event == 1) {  // the first event's last finisher on the small grid's first gate
            ASSERT_NE(g_riders[SERIES_GRID_SMALL[0]], nullptr);
            EXPECT_EQ(rider_get_number(g_riders[SERIES_GRID_SMALL[0]]), finish_order[0].back());
        }
        // Final standings: the riders by slot from the highest down, so the
        // places differ from the gate order.
        g_standings_count = 0;
        for (int32_t k = MAX_RIDERS - 1; k >= 0; k--)
            if (g_riders[k]) {
                g_final_standings[g_standings_count++] = {k, 0, 0};
                finish_order[event].push_back(rider_get_number(g_riders[k]));
            }
        g_results_final = 1;
        series_record_event();
        g_results_final = 0;
        EXPECT_EQ(s->events_done, event + 1);
        EXPECT_EQ(g_current_series, -1);
    }
    // The title of the event on the HUD.
    camera_event_reset();
    g_menu_screen = MENU_NONE;
    g_tick = 100;
    g_viewed_slot = SERIES_GRID_SMALL[0];
    frame(1);
    const std::vector<uint8_t> plain = read_frame();
    g_current_series = 0;
    g_current_event = 1;
    frame(1);
    const std::vector<uint8_t> titled = read_frame();
    g_current_series = g_current_event = -1;
    EXPECT_GT(changed(plain, titled, H / 2 - 40, H / 2 + 40, W / 4, 3 * W / 4), 50) << "the event's name";

    // The screen over the title picture (a still background to compare on).
    g_viewed_slot = -1;
    menu_set_screen(MENU_SERIES_EVENT);
    frame(0);
    const std::vector<uint8_t> f = read_frame();
    save("menu_series.png", f);
    // Laid out from "Reset Points": the table's bar two lines below it, the
    // header and each row two thirds of a line.
    const ControlRect reset_points = *menu_hover_list(MENU_SERIES_EVENT)[3];
    const float line = float(reset_points.y1 - reset_points.y0);
    const float left = float(reset_points.x0) + 2.3333f * line, bar_bottom = float(reset_points.y1) + 2 * line;
    const float row = line * 2 / 3;
    const auto box = [&](int32_t r, float u0, float u1) {
        const float bottom = bar_bottom + row * float(r + 1);
        return std::array<int, 4>{int(left + u0 * row), int(bottom - row), int(left + u1 * row), int(bottom)};
    };
    int blue = 0;
    for (int32_t r = 1; r <= n + 1; r++) {
        const std::array<int, 4> number = box(r, 0.2f, 2.8f);
        bright_in(f, number[0], number[1], number[2], number[3], &blue);
    }
    EXPECT_GT(blue, 2) << "the player's number in his own colour";

    // Reset Points: every cell falls back to "-" and every total to 0.
    menu_fixture_key("down", 3);
    menu_fixture_key("enter");
    EXPECT_EQ(s->events_done, 0);
    frame(0);
    const std::vector<uint8_t> reset = read_frame();
    save("menu_series_reset.png", reset);
    const auto differs = [&](int32_t r, float u0, float u1) {
        const std::array<int, 4> b = box(r, u0, u1);
        return changed(f, reset, b[1], b[3], b[0], b[2]);
    };
    for (int32_t r = 1; r <= n + 1; r++) {
        EXPECT_GT(differs(r, 3.2f, 5.8f), 8) << "total, row " << r;
        EXPECT_GT(differs(r, 6.2f, 11.8f), 8) << "round 1, row " << r;
        EXPECT_GT(differs(r, 12.2f, 17.8f), 8) << "round 2, row " << r;
    }
    // Left of the next event's name, which hangs over the header.
    EXPECT_EQ(differs(0, 0, 18), 0) << "the header";
    EXPECT_EQ(differs(n + 3, 0, 18), 0) << "no row past the field (the last row's descenders aside)";
    race_free_riders();
    series_free_all();
}

// A series event entered while the game is paused starts running, with
// the start gate standing before its first tick (the last race on the
// track left it down): the race state as the reset leaves it, and the
// panels in the player's chase view, which differs from the same view with
// them sunk out of sight (saved as series_gate_paused.png).
TEST_F(MenuGl, SeriesEventEnteredWhilePausedStartsWithTheGateStanding)
{
    ASSERT_EQ(series_load_all(), 1);
    ASSERT_GE(g_series_count, 1) << "the starter series";
    g_series[0].events_done = 0;
    g_track_choice_index = g_series[0].events[0].track;
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 1, 1);
    while (g_tick < g_start_tick + 128)
        race_tick();
    ASSERT_EQ(g_start_gate_lift[0], 0.0f);
    g_race_paused = 1;
    menu_set_screen(MENU_SERIES_EVENT);
    menu_fixture_key("down");
    menu_fixture_key("enter");  // Enter Next Event
    ASSERT_EQ(g_menu_screen, MENU_NONE);
    ASSERT_EQ(g_current_series, 0);
    EXPECT_EQ(g_race_paused, 0);
    ASSERT_LT(g_tick, g_start_tick);
    ASSERT_GT(g_start_slot_count, 0);
    const auto statue = [](int32_t j) { return static_cast<Statue *>(grow_array_at(&g_statues, g_start_statues[j])); };
    for (int32_t j = 0; j < g_start_slot_count; j++) {
        const Statue *piece = statue(j);
        ASSERT_NE(piece, nullptr) << j;
        EXPECT_EQ(g_start_gate_lift[j], 1.0f) << j;
        float rest[9], up[9];
        trackobj_orient(rest, piece->x, piece->z, piece->angle);
        race_gate_orientation(up, rest, 1);
        float off = 0;
        for (int k = 0; k < 9; k++)
            off = std::max(off, std::fabs(piece->orientation[k] - up[k]));
        EXPECT_LT(off, 1e-6f) << "slot " << j << " stands up";
    }

    int32_t local = -1;
    for (int32_t k = 0; k < MAX_RIDERS && local < 0; k++)
        if (g_riders[k] && g_rider_slot_kind[k] == SLOT_LOCAL)
            local = k;
    ASSERT_GE(local, 0);
    g_viewed_slot = local;
    camera_event_reset();
    const auto sink = [&](float dy) {
        for (int32_t j = 0; j < g_start_slot_count; j++)
            statue(j)->y -= dy;
    };
    for (int i = 0; i < 8; i++)
        frame(0);  // ground textures brought up to date
    frame(0);
    const std::vector<uint8_t> with = read_frame();
    frame(0);
    const std::vector<uint8_t> again = read_frame();
    sink(20);
    frame(0);
    const std::vector<uint8_t> without = read_frame();
    sink(-20);
    save("series_gate_paused.png", with);
    int gate = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const Rgb p = pixel(with, x, y), q = pixel(without, x, y), r = pixel(again, x, y);
            const bool yellow = p.r > 150 && p.g > 120 && p.b + 80 < p.r;  // the panels' paint
            gate += yellow && abs(p.r - q.r) + abs(p.g - q.g) + abs(p.b - q.b) > 60 && p.r == r.r && p.g == r.g &&
                    p.b == r.b;
        }
    EXPECT_GT(gate, W * 4) << "the gate's yellow panels in front of the bike";
    g_current_series = g_current_event = -1;
    race_free_riders();
    series_free_all();
}

// Playback Race with no demo says in its first row where demos come from;
// a demo written since takes the row when the screen opens again. Saved
// beside the test program as menu_playback_empty.png.
TEST_F(MenuGl, PlaybackWithNoDemosSaysWhereTheyComeFrom)
{
    g_viewed_slot = -1;  // over the title picture
    menu_set_screen(MENU_PLAYBACK);
    ASSERT_EQ(g_demo_list_count, 0);
    frame(0);
    const std::vector<uint8_t> empty = read_frame();
    save("menu_playback_empty.png", empty);
    // The first row lies 1.375 lines below "Prev Page"; its right half holds
    // the end of the note, past any short demo name.
    const ControlRect prev = *menu_hover_list(MENU_PLAYBACK)[2];
    const int line = prev.y1 - prev.y0;
    const int top = prev.y0 + line * 11 / 8, mid = (prev.x0 + prev.x1) / 2;
    EXPECT_GT(bright_in(empty, prev.x0, top, mid, top + line), 40) << "the note's text";
    const int note_end = bright_in(empty, mid - 120, top, mid, top + line);
    EXPECT_GT(note_end, 10);
    EXPECT_EQ(bright_in(empty, prev.x0, top + line * 5 / 4, prev.x1, top + line * 9 / 4), 0) << "the second row";

    // Into the first data folder of the suite's index (made for an earlier test).
    const std::string demo = std::string(file_search_folder(0)) + "demos/wwwwwwww.rvdemo";
    ASSERT_TRUE(rvtest_write_file(demo, std::string("RV05 0 0 1 1792\nx\n")));
    menu_set_screen(MENU_MAIN);
    menu_set_screen(MENU_PLAYBACK);
    ASSERT_EQ(g_demo_list_count, 1);
    frame(0);
    const std::vector<uint8_t> listed = read_frame();
    EXPECT_GT(bright_in(listed, prev.x0, top, prev.x0 + 100, top + line), 5) << "the demo's name";
    EXPECT_LT(bright_in(listed, mid - 120, top, mid, top + line), note_end / 4) << "no note";
    remove(demo.c_str());
    menu_free_demo_list();
}

// Mean brightness (r + g + b) of rows y0..y1 from the top.
static int brightness(const std::vector<uint8_t> &f, int y0, int y1)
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
    // Until the server accepts, the server being contacted stands there.
    g_client_state = CLIENT_SEND_INFO;
    frame(0);
    const std::vector<uint8_t> accepted = read_frame();
    g_client_state = CLIENT_CONTACT;
    g_server_address = "127.0.0.1:19800";
    frame(0);
    const std::vector<uint8_t> contacting = read_frame();
    save("menu_multiplayer_contacting.png", contacting);
    EXPECT_GT(changed(accepted, contacting, H * 3 / 10, H / 2), 200) << "the contact line";
    EXPECT_EQ(changed(accepted, contacting, H / 2, H), 0) << "nothing below it";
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

// The viewed rider's arrow on the track map, read back: the angle (degrees,
// counterclockwise from screen right) from the arrow's red body to its tip,
// around the rider's place on the map (north up, east right).
double map_arrow_degrees()
{
    view_set_projection(W, H, 90);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    hud_draw_rider_panel(g_viewed_slot);
    const std::vector<uint8_t> f = read_frame();
    const double m = 0.46680502547313985 * H / 2, S = g_terrain->side;
    const dReal *p = dBodyGetPosition(rider_get_frame_body(g_riders[g_viewed_slot]));
    const double cx = W + (-1 + p[0] / S) * m, cy = p[2] / S * m;  // pixels, y from the top
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = int(cy - 0.06 * m); y <= int(cy + 0.06 * m); y++)
        for (int x = int(cx - 0.06 * m); x <= int(cx + 0.06 * m); x++) {
            if (x < 0 || y < 0 || x >= W || y >= H)
                continue;
            const Rgb q = pixel(f, x, y);
            if (q.r > 150 && q.g < 60 && q.b < 60)
                sx += x, sy += y, n++;
        }
    EXPECT_GT(n, 10) << "the arrow's red";
    if (n == 0)
        return 0;
    // The red triangles lie mostly behind the tip: the tip is away from
    // their centre, through the rider's place.
    return std::atan2(-(cy - sy / n), cx - sx / n) * 180 / M_PI;
}

// The share of the map's pixels that show what "map.png" holds at that
// place, the world's x to the right and z down (the texture's first row
// at the top): the track ribbon light, the rest dark over a black frame.
// Only texels inside a uniform 3 x 3 block are compared (no edges).
double map_matches_the_course()
{
    uint8_t *texels = nullptr;
    int32_t tw = 0, th = 0;
    EXPECT_EQ(img_load_rgba("@cedarcreek/map.png", &texels, &tw, &th), 1);
    if (!texels)
        return 0;
    view_set_projection(W, H, 90);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int32_t t = g_tick;
    g_tick = 1000;  // past the title
    hud_draw_rider_panel(-1);
    g_tick = t;
    const std::vector<uint8_t> f = read_frame();
    const double m = 0.46680502547313985 * H / 2;
    auto light = [&](int32_t x, int32_t y) {
        const uint8_t *q = texels + (size_t(y) * size_t(tw) + size_t(x)) * 4;
        return q[3] > 128 && q[0] > 150;
    };
    int same = 0, compared = 0;
    for (int py = 2; py < int(m) - 2; py += 2)
        for (int px = W - int(m) + 2; px < W - 2; px += 2) {
            const int32_t tx = int32_t((px + 0.5 - (W - m)) / m * tw), ty = int32_t((py + 0.5) / m * th);
            if (tx < 1 || ty < 1 || tx >= tw - 1 || ty >= th - 1)
                continue;
            const bool want = light(tx, ty);
            bool uniform = true;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    uniform = uniform && light(tx + dx, ty + dy) == want;
            if (!uniform)
                continue;
            const Rgb q = pixel(f, px, py);
            compared++;
            same += (q.r > 120) == want;
        }
    free(texels);
    EXPECT_GT(compared, 500);
    return compared ? double(same) / compared : 0;
}

// The track map draws the heading arrows the right way round: a bike
// facing north points up, facing west points left; a bike ridden at speed
// with Left held turns its arrow left (counterclockwise).
TEST_F(MenuGl, MapArrowTurnsTheWayTheBikeTurns)
{
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_LOCAL;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 5, 1);
    g_menu_screen = MENU_NONE;
    g_viewed_slot = 0;
    Rider *r = g_riders[0];
    ASSERT_NE(r, nullptr);
    ASSERT_NE(g_map_texture, 0u);
    const float *slot = g_start_positions[0];
    race_seat_rider(r, slot[0], slot[2], 0);
    EXPECT_NEAR(map_arrow_degrees(), 90, 30) << "north";
    EXPECT_GT(map_matches_the_course(), 0.95) << "the course drawn the right way round";
    race_seat_rider(r, slot[0], slot[2], float(M_PI / 2));
    EXPECT_NEAR(std::remainder(map_arrow_degrees() - 180, 360.0), 0, 30) << "west";
    race_seat_rider(r, slot[0], slot[2], g_start_angles[0]);
    g_tick = g_start_tick + 1;
    float ch[CONTROL_CHANNELS] = {};
    ch[CTRL_THROTTLE] = 1;
    for (int i = 0; i < 4 * 128; i++) {
        controls_hand_over(r, ch);
        race_tick();
    }
    const double before = map_arrow_degrees();
    ch[CTRL_STEER] = 1;  // Left
    for (int i = 0; i < 2 * 128; i++) {
        controls_hand_over(r, ch);
        race_tick();
    }
    const double turned = std::remainder(map_arrow_degrees() - before, 360.0);
    EXPECT_GT(turned, 15) << "counterclockwise: left";
    race_free_riders();
}

// The trackside view with its ticker along the top: the overlay's lines
// (here the frame rate) start below the ticker, not over it.
TEST_F(MenuGl, OverlayLinesStartBelowTheTicker)
{
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = g_lineup[1] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 5, 1);
    g_menu_screen = MENU_NONE;
    g_viewed_slot = 0;
    ASSERT_GT(g_cameras.count, 0);
    g_trackside_camera = 0;
    g_game_time = 0.25;  // the ticker's entries stand still within a frame pair
    auto frame_with_fps = [](int fps) {
        view_set_projection(W, H, 90);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        render_trackside_view();
        g_draw_fps = fps;
        hud_draw_race_overlay(g_viewed_slot);
        g_draw_fps = 0;
        return read_frame();
    };
    const std::vector<uint8_t> without = frame_with_fps(0), with = frame_with_fps(1);
    g_trackside_camera = -1;
    int top = -1;
    for (int y = 0; y < H / 4 && top < 0; y++)
        if (changed(without, with, y, y + 1, 0, W / 3))
            top = y;
    ASSERT_GE(top, 0) << "the frame rate line is drawn";
    EXPECT_GE(top, int(2.25 * H / 40)) << "below the ticker's 2.25 of 40 lines";
    race_free_riders();
}

// The event title during the first seconds reads over whatever stands
// behind it: over a white rider (here a white frame) as over the dirt.
TEST_F(MenuGl, TitleReadsOverLightRiders)
{
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 1, 1);
    view_set_projection(W, H, 90);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    hud_draw_rider_panel(-1);  // no rider: the map and the title
    const std::vector<uint8_t> f = read_frame();
    int dark = 0;
    for (int y = H / 2 - 40; y < H / 2 + 40; y++)
        for (int x = W / 4; x < 3 * W / 4; x++) {
            const Rgb p = pixel(f, x, y);
            dark += p.r + p.g + p.b < 3 * 160;
        }
    EXPECT_GT(dark, 100) << "the title's letters stand out from white";
    race_free_riders();
}

// The gap between neighbouring rows keeps its sign: behind is negative
// and the leader's lead positive, also just after an overtake, when the
// rider now behind had led at the last checkpoint both passed.
TEST_F(MenuGl, RowGapKeepsItsSignAfterAnOvertake)
{
    g_track_choice_index = track_list_find("cedarcreek");
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = g_lineup[1] = LINEUP_ROBOT;
    g_tick = 0;
    race_reset(g_lineup, 0, 0, 0, 5, 1);
    Rider *a = g_riders[0], *b = g_riders[1];
    // a crossed checkpoints 0..5, b 0..4; b led at checkpoint 4 (tick 3759
    // against 3773), a took checkpoint 5 at 4020.
    for (int32_t c = 0; c < 4; c++)
        rider_set_checkpoint_tick(a, c, 3000 + 100 * c), rider_set_checkpoint_tick(b, c, 2990 + 100 * c);
    rider_set_checkpoint_tick(a, 4, 3773), rider_set_checkpoint_tick(b, 4, 3759);
    rider_set_checkpoint_tick(a, 5, 4020);
    a->checkpoints_passed = 6, b->checkpoints_passed = 5;
    g_tick = 4100;
    const StandingsEntry rows[2] = {{0, 6, 4020}, {1, 5, 3759}};
    EXPECT_EQ(hud_row_gap(rows, 1), -80) << "b is 80 ticks behind at least (a crossed 5 at 4020)";
    EXPECT_EQ(hud_row_gap(rows, 0), 80) << "a leads by as much";
    // On the same checkpoint count the rows' own ticks decide, as before.
    const StandingsEntry even[2] = {{1, 5, 3759}, {0, 5, 3773}};
    EXPECT_EQ(hud_row_gap(even, 1), -14);
    EXPECT_EQ(hud_row_gap(even, 0), 14);
    race_free_riders();
}
