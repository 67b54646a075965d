// The editor's panel as a track maker uses it: "--editor --track
// cedarcreek", Tab into the editor, the Gradient Placement button, New
// Gradient, the Gradient Linear Paint button, a stroke on the map, the Save
// button; the saved "edinfo" holds the new gradient and the ground changed.
#include "game/main/tests/program_fixture.h"

static constexpr int WX = EDITOR_WX, WY = EDITOR_WY;
static constexpr int ROW_LINEAR_PAINT = 5, ROW_PLACEMENT = 9, ROW_SAVE = 17, ROW_NEW_GRADIENT = 24;

TEST(EditorRun, PanelButtonsGradientPaintAndSave)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "editor_panel_xdg";
    const std::string track = xdg + "/Rutvane/cedarcreek/";
    Child c;
    ASSERT_TRUE(editor_open(input, &c, xdg, rv_home)) << "the editor never saved the track as loaded";
    const std::vector<uint8_t> png0 = rvtest_read_file(track + "terrain.png");
    ASSERT_FALSE(png0.empty());
    EXPECT_EQ(fixture_text_of(track + "edinfo"), "");

    ASSERT_TRUE(editor_click_row(input, ROW_PLACEMENT)) << "the tool buttons never showed";
    ASSERT_TRUE(editor_click_row(input, ROW_NEW_GRADIENT)) << "Gradient Placement shows no New Gradient";
    ASSERT_TRUE(editor_click_row(input, ROW_LINEAR_PAINT));
    input.move(WX + 400, WY + 240);  // onto the map: the tool's button stays lit as the current tool
    ASSERT_TRUE(input.wait_bright(EDITOR_ROW_X, editor_row_y(ROW_LINEAR_PAINT), 150));
    input.button(1, 1);  // a stroke across the middle of the map
    input.move(WX + 460, WY + 250);
    input.button(1, 0);
    ASSERT_TRUE(editor_click_row(input, ROW_SAVE));
    std::string edinfo;
    wait_until([&] {
        edinfo = fixture_text_of(track + "edinfo");
        return edinfo.find("add_gradient") != std::string::npos;
    });
    EXPECT_EQ(edinfo.substr(0, 13), "add_gradient ");
    EXPECT_NE(edinfo.find("\nadd_point 0 0.000000 0.000000\nadd_point 0 50.000000 0.000000\n"), std::string::npos)
        << edinfo;
    EXPECT_NE(rvtest_read_file(track + "terrain.png"), png0) << "the paint stroke left the ground as it was";

    end_with_sigterm(c);
}
