// A click that comes with a quick move, the pointer moved and the button
// pressed before the game draws again: it acts where the pointer is now,
// not on the row or tool it has just left (the main loop read the pointer
// once a frame, before it fetched the frame's events).
#include "game/main/tests/program_fixture.h"

TEST(MouseRun, AMenuClickWithAMoveActsOnTheRowUnderThePointer)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "mouse_menu_xdg";
    mkdir(xdg.c_str(), 0700);
    input.move(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y);  // "New Race" under the pointer
    Child c = spawn_with_pipe({program(), "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120)) << "the main menu never showed";
    input.click_at(MENU_FIRST_ROW_X, MENU_QUIT_Y);
    input.press(KEY_RETURN);  // the quit screen: any key ends the game
    int status = -1;
    if (!wait_until([&] { return waitpid(c.pid, &status, WNOHANG) == c.pid; })) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
        ADD_FAILURE() << "the click did not reach Quit";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(c.out);
}

TEST(MouseRun, AnEditorClickWithAMovePicksTheToolUnderThePointer)
{
    constexpr int ROW_RAISE = 0, ROW_TIMING_GATE = 11;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "mouse_editor_xdg";
    Child c;
    ASSERT_TRUE(editor_open(input, &c, xdg, rv_home)) << "the editor never saved the track as loaded";
    input.move(EDITOR_ROW_X, editor_row_y(ROW_RAISE));
    ASSERT_TRUE(input.wait_bright(EDITOR_ROW_X, editor_row_y(ROW_RAISE), 150)) << "the tool buttons never showed";
    input.click_at(EDITOR_ROW_X, editor_row_y(ROW_TIMING_GATE));
    input.move(EDITOR_WX + 400, EDITOR_WY + 240);  // onto the map: the chosen tool's button stays lit
    EXPECT_TRUE(input.wait_bright(EDITOR_ROW_X, editor_row_y(ROW_TIMING_GATE), 150))
        << "the click did not pick Timing Gate";
    end_with_sigterm(c);
}
