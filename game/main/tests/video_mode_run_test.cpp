// The video mode round trip as a player makes it on Graphics/Sound Setup,
// on a display with no window manager: from a 640 x 480 window to "Default
// Fullscreen", back to "Windowed" and to full screen again. Each time the
// picture fills the window to its corners, and at the end clicks on the
// full-screen rows land on them: "Back to Main Menu", then "Quit".
#include "game/main/tests/program_fixture.h"

#include <utility>
#include <vector>

using Points = std::vector<std::pair<int, int>>;

// The 640 x 480 window in the middle of the 1280 x 1024 screen.
static constexpr int WX = 320, WY = 272, WW = 640, WH = 480, SW = 1280, SH = 1024;
static const Points WINDOW_CORNERS = {{WX + 2, WY + 2}, {WX + WW - 3, WY + 2}, {WX + 2, WY + WH - 3},
                                      {WX + WW - 3, WY + WH - 3}};
static const Points SCREEN_CORNERS = {{2, 2}, {SW - 3, 2}, {2, SH - 3}, {SW - 3, SH - 3}};
// Over no row in either layout (right of the presets, inside the window),
// where the mouse rests while the keys choose.
static constexpr int REST_X = 955, REST_Y = 300;
// Full screen: the setup screen's "Back to Main Menu", at a point of its
// bar clear of the text.
static constexpr int BACK_X = 300, BACK_Y = 111;

static long brightness(long rgb) { return rgb < 0 ? -1 : ((rgb >> 16 & 255) + (rgb >> 8 & 255) + (rgb & 255)) / 3; }

// Waits (at most 90 s) until every point of lit shows the picture (the
// title scene, never black) and every point of dark the bare screen.
static int wait_drawn(FakeInput &input, const Points &lit, const Points &dark)
{
    for (int i = 0; i < 900; i++) {
        bool all = true;
        for (const auto &p : lit)
            all = all && brightness(input.pixel(p.first, p.second)) > 12;
        for (const auto &p : dark)
            all = all && brightness(input.pixel(p.first, p.second)) == 0;
        if (all)
            return 1;
        usleep(100 * 1000);
    }
    return 0;
}

// With the cursor on "Video Mode": the option one step left or right, then
// "Switch To Selected Mode Now".
static void switch_mode(FakeInput &input, unsigned long step)
{
    input.press(step);
    input.press(KEY_DOWN);
    input.press(KEY_RETURN);
}

TEST(VideoModeRun, WindowedFullScreenAndBackFillTheWindowAndClicksLand)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "video_mode_xdg";
    ASSERT_TRUE(rvtest_write_file(xdg + "/Rutvane/config", std::string("video_mode=Windowed\nxres=640\nyres=480\n")));
    input.move(REST_X, REST_Y);
    Child c = spawn_with_pipe({program(), "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(WX + 100, WY + 60, 150, 120)) << "the main menu never showed";
    for (int i = 0; i < 6; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);  // "Graphics/Sound Setup"
    for (int i = 0; i < 6; i++)
        input.press(KEY_DOWN);  // "Video Mode", showing "Windowed"

    switch_mode(input, KEY_LEFT);  // "Default Fullscreen"
    EXPECT_TRUE(wait_drawn(input, SCREEN_CORNERS, {})) << "full screen: the picture does not reach the corners";
    input.press(KEY_UP);
    switch_mode(input, KEY_RIGHT);  // "Windowed"
    EXPECT_TRUE(wait_drawn(input, WINDOW_CORNERS, SCREEN_CORNERS)) << "the window is not back as it was";
    input.press(KEY_UP);
    switch_mode(input, KEY_LEFT);
    EXPECT_TRUE(wait_drawn(input, SCREEN_CORNERS, {})) << "full screen again: the picture does not reach the corners";

    // The rows are where the full-screen picture shows them.
    input.move(BACK_X, BACK_Y);
    EXPECT_TRUE(input.wait_bright(BACK_X, BACK_Y, 150, 60)) << "\"Back to Main Menu\" is not under the mouse";
    input.click(1);
    input.move(MENU_FIRST_ROW_X, MENU_QUIT_Y);
    EXPECT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_QUIT_Y, 150, 60))
        << "the main menu's \"Quit\" is not under the mouse";
    input.click(1);
    input.press(KEY_RETURN);  // the quit screen: any key ends the game
    int status = -1;
    pid_t ended = 0;
    for (int i = 0; i < 600 && (ended = waitpid(c.pid, &status, WNOHANG)) == 0; i++)
        usleep(100 * 1000);
    if (ended != c.pid) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
        ADD_FAILURE() << "the clicks did not reach Quit; the log:\n" << fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(c.out);
    // Full screen is kept for the next start, and the window's size too.
    const std::string config = fixture_text_of(xdg + "/Rutvane/config");
    EXPECT_NE(config.find("video_mode=Default Fullscreen\n"), std::string::npos) << config;
    EXPECT_NE(config.find("xres=640\n"), std::string::npos) << config;
    EXPECT_NE(config.find("yres=480\n"), std::string::npos) << config;
}
