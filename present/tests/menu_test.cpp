// The menus driven by injected presses with no window: the key rules, the
// main menu and the quit screen, the list chooser's pages, New Race's
// choices and its start on cedarcreek, the line-up rotation, Time Trial.
#include "present/menu_local.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/settings.h"
#include "loam/loam.h"
#include "present/hud.h"
#include "riders/riders.h"
#include "state/graphics.h"
#include "state/menu_keys.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

// Feeds key codes and mouse positions into the menu code, then checks the globals it leaves
// behind: the open screen, the cursor, the quit flag and the settings records. That state outlives
// a test, so the fixture puts back the defaults before each of its tests, and looping tests start
// the menus again for each case. Screens must be drawn before their rects are read, because
// drawing lays them out. The HUD and video mode tests at the end call their functions directly,
// without the fixture.
class Menu : public ::testing::Test {
  protected:
    void SetUp() override
    {
        settings_reset_defaults();
        menu_fixture_start();
    }
};

TEST_F(Menu, CursorStopsAtBothEndsOfTheMainMenu)
{
    menu_fixture_key("up");
    EXPECT_EQ(g_menu_cursor, 0);
    // Twenty presses overshoot the nine items on purpose: a cursor that wrapped would end on 20
    // mod 9 = 2, not on 8.
    menu_fixture_key("down", 20);
    EXPECT_EQ(g_menu_cursor, 8);
    menu_fixture_key("down");
    EXPECT_EQ(g_menu_cursor, 8);
}

TEST_F(Menu, MainMenuItemsOpenTheirScreensWithTheCursorOnTheWayBack)
{
    // down is both the number of presses and the item's index, which holds only because every case
    // starts again with the cursor on item 0.
    const struct {
        int down;
        int32_t screen;
    } cases[] = {{0, MENU_NEW_RACE}, {1, MENU_PLAYBACK}, {3, MENU_TIME_TRIAL}, {5, MENU_BIKE_SETUP}};
    for (const auto &c : cases) {
        menu_fixture_start();
        menu_fixture_key("down", c.down);
        menu_fixture_key("enter");
        EXPECT_EQ(g_menu_screen, c.screen);
        EXPECT_EQ(g_menu_cursor, 0);
        menu_fixture_key("space");  // item 0: back
        EXPECT_EQ(g_menu_screen, MENU_MAIN);
    }
}

TEST_F(Menu, QuitNeedsASecondPressAndNeverADrag)
{
    menu_fixture_key("down", 8);
    menu_fixture_key("enter");  // the key code opens the screen; its typed 13 comes in the same frame
    EXPECT_EQ(g_menu_screen, MENU_QUIT);
    EXPECT_EQ(g_menu_quit, 0);
    // Cleared by hand to stand for the next frame, so the drag is judged as input of its own and
    // not as the rest of the press that opened the screen.
    g_menu_screen_changed = 0;
    menu_handle_key(MENU_KEY_DRAG);  // the button held while the mouse moves
    EXPECT_EQ(g_menu_quit, 0);
    menu_fixture_key("x");
    EXPECT_EQ(g_menu_quit, 1);
}

TEST_F(Menu, UnusedScreenIdsDrawNothingAndTakeNoKeys)
{
    for (int32_t id : {14, 15, 17, 19, -7, 1000}) {
        // Written directly, since menu_set_screen refuses such ids. The cursor is put on 3 so that
        // a reset to 0 would show.
        g_menu_screen = id;
        g_menu_cursor = 3;
        menu_handle_key(g_menu_key_enter);
        ui_fixture_mouse(5, 5);
        menu_hover();
        EXPECT_EQ(g_menu_screen, id);
        EXPECT_EQ(g_menu_cursor, 3);
        menu_set_screen(id + 0);
    }
    // In the loop the id was already current, so accepting it would have gone unnoticed. From the
    // main menu a change of screen would show.
    g_menu_screen = MENU_MAIN;
    menu_set_screen(15);
    EXPECT_EQ(g_menu_screen, MENU_MAIN) << "an id no screen uses is refused";
}

// Every screen id has its one row, and every row draws and takes keys with
// no window (the hover list laid out by the draw, the cursor kept in range).
TEST_F(Menu, EveryScreenIsOneRowThatDrawsAndTakesKeys)
{
    const int32_t ids[] = {MENU_MAIN,       MENU_NEW_RACE,    MENU_LIST_CHOOSER,      MENU_PLAYBACK,
                           MENU_SERIES_LIST, MENU_SERIES_EVENT, MENU_TIME_TRIAL,       MENU_BIKE_SETUP,
                           MENU_SUSPENSION, MENU_STABILITY,   MENU_CONTROLS,          MENU_GRAPHICS,
                           MENU_ADVANCED_GRAPHICS, MENU_MULTIPLAYER, MENU_CONSOLE,    MENU_QUIT};
    // With the lookup of each id below, the equal count rules out both a duplicate row and a row
    // this list lacks. A new screen must be added to ids.
    ASSERT_EQ(g_menu_screen_count, int32_t(std::size(ids)));
    for (int32_t id : ids) {
        const MenuScreenRow *row = menu_screen_row(id);
        ASSERT_TRUE(row) << id;
        EXPECT_EQ(row->id, id);
        ASSERT_TRUE(row->draw && row->input) << id;
        menu_fixture_start();
        // The chooser has nothing to list without a control, so it is opened on one instead of by
        // its id alone.
        if (id == MENU_LIST_CHOOSER)
            menu_open_chooser(&g_set_skill, "Robot Skill", menu_store_choice);
        else
            menu_set_screen(id);
        ASSERT_EQ(g_menu_screen, id);
        menu_draw();
        ControlRect *const *hover = menu_hover_list(id);
        if (row->hover) {
            ASSERT_TRUE(hover && hover[0]) << id;
            EXPECT_GT(hover[0]->x1, hover[0]->x0) << id << ": item 0 laid out by the draw";
        }
        for (const char *key : {"down", "down", "right", "left", "up"})
            menu_fixture_key(key);
        g_menu_screen_changed = 0;
        menu_handle_key(MENU_KEY_DRAG);
        EXPECT_EQ(g_menu_screen, id) << "no move or step leaves the screen";
        EXPECT_GE(g_menu_cursor, 0);
        EXPECT_EQ(g_menu_quit, id == MENU_QUIT ? 1 : 0) << id << ": only the quit screen ends on a key";
        // Drawn a second time because the keys have moved the cursor and may have changed values
        // since the first draw.
        menu_draw();
    }
    EXPECT_EQ(menu_screen_row(MENU_NONE), nullptr);
}

// A screen's settings are its row's list: each is a record of the settings
// table, and the screen lays each out and hovers over it.
TEST_F(Menu, EverySettingAScreenShowsIsARowOfTheSettingsTable)
{
    for (int32_t r = 0; r < g_menu_screen_count; r++) {
        const MenuScreenRow &row = g_menu_screens[r];
        if (!row.settings)
            continue;
        menu_fixture_start();
        menu_set_screen(row.id);
        menu_draw();
        ControlRect *const *hover = menu_hover_list(row.id);
        ASSERT_TRUE(hover) << row.id;
        // An empty list would pass the loop below without checking anything.
        ASSERT_GT(ui_item_count(row.settings), 0) << row.id;
        for (int32_t i = 0; row.settings[i].record; i++) {
            const UiItem &item = row.settings[i];
            EXPECT_TRUE(settings_has_record(item.record)) << row.id << ": " << ui_item_label(&item);
            const ControlRect *rect = ui_item_rect(&item);
            EXPECT_GT(rect->x1, rect->x0) << row.id << ": " << ui_item_label(&item) << " laid out";
            bool hovered = false;
            for (int32_t h = 0; hover[h]; h++)
                hovered = hovered || hover[h] == rect;
            EXPECT_TRUE(hovered) << row.id << ": " << ui_item_label(&item);
        }
    }
}

// The Time Trial screen's "Ghost Fade Distance" reaches the scene's fade.
TEST_F(Menu, GhostFadeDistanceTakesEffectAtOnce)
{
    menu_set_screen(MENU_TIME_TRIAL);
    menu_fixture_key("down", 3);
    // Five steps of 1 from the default of 10 give 15, in the record and in the live value alike.
    menu_fixture_key("right", 5);
    EXPECT_EQ(g_set_ghost_fade_distance.value, 15);
    EXPECT_EQ(g_ghost_fade_distance, 15.0f);
    settings_reset_defaults();
    // SetUp resets the records but does not call settings_apply, so the live fade distance is put
    // back here as well.
    settings_apply();
    EXPECT_EQ(g_ghost_fade_distance, 10.0f);
}

// A chooser on a choice of 45 options opened from a screen.
struct Chooser {
    // choice points into ptrs, and ptrs into texts, so the object has to stay alive and in place
    // while the chooser is used.
    std::vector<std::string> texts;
    std::vector<const char *> ptrs;
    ChoiceControl choice{};
    explicit Chooser(int n)
    {
        for (int i = 0; i < n; i++)
            texts.push_back("option " + std::to_string(i));
        // A second loop, because push_back may move the strings as the vector grows, and pointers
        // taken earlier would then dangle.
        for (const std::string &t : texts)
            ptrs.push_back(t.c_str());
        choice = {"Test", ptrs.data(), n, 0, {-1, -1, -1, -1}};
        // Set before the chooser opens, as this is the screen it returns to after a pick or
        // Cancel.
        g_menu_screen = MENU_NEW_RACE;
        menu_open_chooser(&choice, "Choose", menu_store_choice);
    }
};

TEST_F(Menu, ChooserPagesAndSkipsItsEmptyRows)
{
    // Row 0 is Cancel, 1 Prev Page, 2 to 21 the page's twenty options and 22 Next Page. The 45
    // options make pages of 20, 20 and 5, so two presses of Next Page reach options 40 to 44, and
    // option 44 sits on row 2 + 4 = 6.
    Chooser c(45);
    EXPECT_EQ(g_menu_screen, MENU_LIST_CHOOSER);
    menu_fixture_key("down");
    EXPECT_EQ(g_menu_cursor, 1);  // "Prev Page"
    menu_fixture_key("down", 30);
    EXPECT_EQ(g_menu_cursor, 22);  // "Next Page"
    menu_fixture_key("enter", 2);
    EXPECT_EQ(g_menu_cursor, 22) << "the cursor stays on the button";
    menu_fixture_key("up");
    EXPECT_EQ(g_menu_cursor, 6) << "the row of option 44, over fifteen empty rows";
    menu_fixture_key("down");
    EXPECT_EQ(g_menu_cursor, 22);
    menu_fixture_key("enter");  // past the last page it stays there
    menu_fixture_key("up");
    EXPECT_EQ(g_menu_cursor, 6);
    menu_fixture_key("enter");
    EXPECT_EQ(g_menu_screen, MENU_NEW_RACE);
    EXPECT_EQ(g_menu_cursor, 0) << "back on the calling screen's item 0";
    EXPECT_EQ(c.choice.current, 44);
}

TEST_F(Menu, ChooserOfTwentyAndOfNone)
{
    {
        // Twenty options fill one page exactly, the last on row 21. A Next Page that opened an
        // empty second page would send the cursor up to row 1 instead of 21.
        Chooser c(20);
        menu_fixture_key("down", 21);
        EXPECT_EQ(g_menu_cursor, 21);
        menu_fixture_key("down");
        EXPECT_EQ(g_menu_cursor, 22);
        menu_fixture_key("enter");
        menu_fixture_key("up");
        EXPECT_EQ(g_menu_cursor, 21) << "Next Page kept page 0";
    }
    {
        // With no options the cursor passes from Prev Page straight to Next Page, over all twenty
        // empty rows, and Enter there changes nothing.
        Chooser c(0);
        menu_fixture_key("down");
        EXPECT_EQ(g_menu_cursor, 1);
        menu_fixture_key("down");
        EXPECT_EQ(g_menu_cursor, 22);
        menu_fixture_key("enter");
        EXPECT_EQ(g_menu_screen, MENU_LIST_CHOOSER);
        menu_fixture_key("up", 2);
        menu_fixture_key("enter");  // Cancel
        EXPECT_EQ(g_menu_screen, MENU_NEW_RACE);
    }
}

TEST_F(Menu, MouseMovesTheHighlightOnlyWhenItMoves)
{
    // Lay the main menu out (the rects need no GL context).
    menu_draw();
    const ControlRect r = menu_hover_list(MENU_MAIN)[3][0];
    ASSERT_GT(r.x1, r.x0);
    ui_fixture_mouse((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    menu_hover();
    EXPECT_EQ(g_menu_cursor, 3);
    // The mouse still rests on item 3, so a hover that looked only at its position would pull the
    // cursor back from 4.
    menu_fixture_key("down");
    menu_hover();
    EXPECT_EQ(g_menu_cursor, 4) << "a still mouse leaves the keys' highlight";
}

TEST_F(Menu, RotatingTheLineUp)
{
    // Gates count from 0. The defaults have the player on 19, and each entry moves by n: 1 gives
    // 20, -1 gives 18, and -161 = -4 * 40 - 1 gives 18 too.
    const struct {
        int32_t n;
        std::vector<int> robots;
        int human;
    } cases[] = {
        {0, {17, 18, 20, 21, 22}, 19},
        {1, {18, 19, 21, 22, 23}, 20},
        {-1, {16, 17, 19, 20, 21}, 18},
        {-161, {16, 17, 19, 20, 21}, 18},  // negative counts turn the other way, modulo the slots
    };
    for (const auto &c : cases) {
        settings_reset_defaults();
        // A copy of the line-up before the turn, since the rotation writes its result into the
        // same g_set_gates records.
        int32_t lineup[MAX_RIDERS] = {};
        for (int i = 0; i < 40; i++)
            lineup[i] = g_set_gates[i].current;
        menu_rotate_lineup(lineup, c.n);
        for (int i = 0; i < 40; i++) {
            // 1 marks the player, 2 a robot and 0 an empty gate. All forty are compared, so an
            // entry left behind on its old gate fails too.
            int want = i == c.human ? 1 : 0;
            for (int r : c.robots)
                if (r == i)
                    want = 2;
            EXPECT_EQ(g_set_gates[i].current, want) << "n " << c.n << " gate " << i + 1;
        }
    }
}

TEST(HudText, TimesAndRaceLengths)
{
    char t[64];
    // The flag picks three decimals over one. 65.25 splits into 1 minute and 5.25 seconds, with
    // the seconds padded to two digits.
    const struct {
        double s;
        int thousandths;
        const char *want;
    } times[] = {{0, 0, "0:00.0"}, {65.25, 0, "1:05.2"}, {65.25, 1, "1:05.250"}, {600.999, 1, "10:00.999"}};
    for (const auto &c : times) {
        hud_time_text(t, sizeof t, c.s, c.thousandths);
        EXPECT_STREQ(t, c.want);
    }
    // A minute is 7680 ticks, so 38400 / 7680 = 5. A part that is zero is left out, and a count of
    // one takes the singular.
    const struct {
        int32_t ticks, laps;
        const char *want;
    } lengths[] = {{38400, 0, "5 minutes"}, {0, 3, "3 laps"}, {15360, 2, "2 minutes + 2 laps"},
                   {0, 1, "1 lap"},           {7680, 0, "1 minute"}, {7680, 1, "1 minute + 1 lap"}};
    for (const auto &c : lengths) {
        hud_race_length_text(t, sizeof t, c.ticks, c.laps);
        EXPECT_STREQ(t, c.want);
    }
}

TEST(HudDial, NeedleAndGearCell)
{
    EXPECT_FLOAT_EQ(hud_needle_degrees(0), -135);
    // A tolerance is used because EXPECT_FLOAT_EQ allows only a few units in the last place, which
    // is next to nothing around zero. The scale is linear: 270 degrees over 16000, so 8000 lies in
    // the middle.
    EXPECT_NEAR(hud_needle_degrees(8000), 0, 1e-3);
    EXPECT_FLOAT_EQ(hud_needle_degrees(16000), 135);
    const struct {
        int32_t gear;
        float u0, v0;
    } cells[] = {{0, 0, 0}, {4, 1.0f / 3, 1.0f / 3}, {5, 2.0f / 3, 1.0f / 3}, {9, 0, 0}};
    for (const auto &c : cells) {
        float u0, v0, u1, v1;
        hud_gear_cell(c.gear, &u0, &v0, &u1, &v1);
        EXPECT_FLOAT_EQ(u0, c.u0) << c.gear;
        EXPECT_FLOAT_EQ(v0, c.v0) << c.gear;
        EXPECT_FLOAT_EQ(u1 - u0, 1.0f / 3);
        EXPECT_FLOAT_EQ(v1 - v0, 1.0f / 3);
    }
}

// The video modes of the desktop's depth, after the two the game always has.
TEST(VideoModes, ListedAtTheDesktopsDepth)
{
    // 640x480 comes at two depths and only the 32-bit one is kept, so the two built-in options and
    // two modes make 4. The row of zeros ends the list.
    const LoamDisplayMode modes[] = {{800, 600, 32}, {640, 480, 16}, {640, 480, 32}, {0, 0, 0}};
    menu_build_video_modes_from(modes);
    ASSERT_EQ(g_set_video_mode.count, 4);
    const char *expected[] = {"Default Fullscreen", "Windowed", "800x600", "640x480"};
    const VideoModeSize sizes[] = {{0, 0}, {0, 0}, {800, 600}, {640, 480}};
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_STREQ(g_set_video_mode.options[i], expected[i]);
        EXPECT_EQ(g_video_mode_sizes[i].width, sizes[i].width);
        EXPECT_EQ(g_video_mode_sizes[i].height, sizes[i].height);
    }
    // The window start-up opens for each option.
    const struct {
        // Windowed takes the size passed in, 1024x768, while a listed mode takes its own. Option 7
        // is past the four and is treated as option 0.
        int32_t option, width, height, flags;
    } windows[] = {{0, 0, 0, LOAM_WINDOW_FULLSCREEN}, {1, 1024, 768, 0}, {3, 640, 480, LOAM_WINDOW_FULLSCREEN},
                   {7, 0, 0, LOAM_WINDOW_FULLSCREEN}};
    for (const auto &w : windows) {
        g_set_video_mode.current = w.option;
        // Zero is a valid answer for all three, so they start at -1 to show up an output that was
        // never written.
        int32_t width = -1, height = -1, flags = -1;
        menu_video_mode_window(1024, 768, &width, &height, &flags);
        EXPECT_EQ(width, w.width) << w.option;
        EXPECT_EQ(height, w.height) << w.option;
        EXPECT_EQ(flags, w.flags) << w.option;
        EXPECT_EQ(g_video_mode_in_use, w.option < 4 ? w.option : 0);
    }
    // No display: the two built-in options only.
    menu_build_video_modes_from(nullptr);
    EXPECT_EQ(g_set_video_mode.count, 2);
    EXPECT_EQ(g_set_video_mode.current, 0);
    // No fixture cleans up around this test, so it restores the records itself.
    settings_reset_defaults();
}
