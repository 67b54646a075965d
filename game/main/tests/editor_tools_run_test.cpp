// The editor's object tools and scene export in the running program:
// "--editor --track cedarcreek", Tab into the editor, zoom out, "9" for the
// Timing Gate tool, drag the first gate, save and export; the scene
// declares the ground, and the next run loads the moved gate. Then the
// panel's Statues, Billboards and Tilemap Edit buttons: a statue
// duplicated, a billboard placed and tiles painted are saved, and the next
// run loads them.
#include "game/main/tests/program_fixture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

static constexpr int WINDOW_X = EDITOR_WX, WINDOW_Y = EDITOR_WY;

// The first checkpoint's (x, z) in a saved "timing_gates"; 0 when there is none.
static int first_gate(const std::string &text, float *x, float *z)
{
    const size_t at = text.find("checkpoints:\n");
    float radius = 0, y = 0;
    return at != std::string::npos &&
           sscanf(text.c_str() + at + 13, "%f [%f %f %f]", &radius, x, &y, z) == 4;
}

static void stop(Child c)
{
    end_with_sigterm(c);
}

// The (x, z) of each "[x y z] ..." line of a saved "statues" or "billboards".
static std::vector<std::array<float, 2>> object_places(const std::string &text)
{
    std::vector<std::array<float, 2>> out;
    std::istringstream in(text);
    std::string line;
    float x = 0, y = 0, z = 0;
    while (std::getline(in, line))
        if (sscanf(line.c_str(), "[%f %f %f]", &x, &y, &z) == 3)
            out.push_back({x, z});
    return out;
}

// A statue line's model, texture and shape names: what follows "[x y z] angle ".
static std::string names_of(const std::string &line)
{
    const size_t angle = line.find("] ");
    const size_t names = angle == std::string::npos ? angle : line.find(' ', angle + 2);
    return names == std::string::npos ? "" : line.substr(names + 1);
}

// Polls until the file's text differs from before; its text.
static std::string wait_changed(const std::string &path, const std::string &before)
{
    std::string now;
    wait_until([&] {
        now = fixture_text_of(path);
        return now != before;
    });
    return now;
}

TEST(EditorToolsRun, DragAGateSaveExportAndLoadItAgain)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "editor_tools_xdg";
    const std::string track = xdg + "/Rutvane/cedarcreek/";
    Child c;
    // Zoom 0: the window height shows the whole side.
    ASSERT_TRUE(editor_open(input, &c, xdg, rv_home, 2)) << "the editor never saved the track as loaded";
    int level = 0;
    float spacing = 0;
    ASSERT_EQ(sscanf(fixture_text_of(track + "terrain.hf").c_str(), "%d %f", &level, &spacing), 2);
    const float side = float(1 << (level + 1)) * spacing, k = side / 480;
    float gx = 0, gz = 0;
    const std::string gates0 = fixture_text_of(track + "timing_gates");
    ASSERT_TRUE(first_gate(gates0, &gx, &gz)) << gates0.substr(0, 400);

    input.press('9');
    const int px = WINDOW_X + 320 + int(std::lround((gx - side / 2) / k));
    const int py = WINDOW_Y + 240 + int(std::lround((gz - side / 2) / k));
    input.move(px, py);
    input.button(1, 1);
    input.move(px + 30, py + 10);
    input.button(1, 0);
    unlink((track + "track.pov").c_str());
    ASSERT_TRUE(editor_save(input, track));
    input.press('p');
    ASSERT_TRUE(wait_for_file(track + "track.pov"));
    const std::string gates1 = fixture_text_of(track + "timing_gates");
    float mx = 0, mz = 0;
    ASSERT_TRUE(first_gate(gates1, &mx, &mz));
    EXPECT_NEAR(mx, gx + 30 * k, 2 * k);
    EXPECT_NEAR(mz, gz + 10 * k, 2 * k);
    const std::string pov = fixture_text_of(track + "track.pov");
    EXPECT_NE(pov.find("#declare billboards = union {\n"), std::string::npos);
    EXPECT_NE(pov.find("#declare ground = height_field {\n\tpng \"terrain.png\"\n"), std::string::npos)
        << pov.substr(0, 300);
    stop(c);

    // The next run finds the saved track in the per-user folder first.
    unlink((track + "edinfo").c_str());
    Child again;
    ASSERT_TRUE(editor_open(input, &again, xdg, rv_home)) << "the editor never saved the track as loaded";
    EXPECT_EQ(fixture_text_of(track + "timing_gates"), gates1);
    stop(again);
}

TEST(EditorToolsRun, PanelToolsPlaceAStatueABillboardAndTilesThatLoadAgain)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "editor_panel_tools_xdg";
    const std::string track = xdg + "/Rutvane/cedarcreek/";
    Child c;
    // Zoom 0: the window height shows the whole side.
    ASSERT_TRUE(editor_open(input, &c, xdg, rv_home, 2)) << "the editor never saved the track as loaded";
    const std::string statues0 = wait_changed(track + "statues", "");
    const std::string billboards0 = wait_changed(track + "billboards", "");
    const std::string tiles0 = wait_changed(track + "tilemap", "");
    int level = 0;
    float spacing = 0;
    ASSERT_EQ(sscanf(fixture_text_of(track + "terrain.hf").c_str(), "%d %f", &level, &spacing), 2);
    const float side = float(1 << (level + 1)) * spacing, k = side / 480;
    const std::vector<std::array<float, 2>> s0 = object_places(statues0), b0 = object_places(billboards0);
    ASSERT_FALSE(s0.empty());
    ASSERT_FALSE(b0.empty());
    ASSERT_FALSE(tiles0.empty());
    // Window pixels right of the panel, and the map point each shows.
    auto map_of = [&](int x, int y) {
        return std::array<float, 2>{side / 2 + float(x - EDITOR_WX - 320) * k,
                                    side / 2 + float(y - EDITOR_WY - 240) * k};
    };
    // The billboard goes where no billboard is near, so the press places one rather than picking one.
    int bx = 0, by = 0;
    float best = -1;
    for (int y = EDITOR_WY + 60; y <= EDITOR_WY + 420; y += 30)
        for (int x = EDITOR_WX + 200; x <= EDITOR_WX + 540; x += 30) {
            float nearest = 1e30f;
            for (const auto &p : b0)
                nearest = std::min(nearest, std::hypot(p[0] - map_of(x, y)[0], p[1] - map_of(x, y)[1]));
            if (nearest > best) {
                best = nearest;
                bx = x;
                by = y;
            }
        }
    ASSERT_GT(best, 20 * k) << "no clear place for a billboard";

    constexpr int ROW_BILLBOARDS = 12, ROW_STATUES = 13, ROW_TILEMAP_EDIT = 14;
    // Statues: "d" copies the selected statue (the track's first) to the mouse.
    ASSERT_TRUE(editor_click_row(input, ROW_STATUES)) << "the tool buttons never showed";
    const int sx = EDITOR_WX + 420, sy = EDITOR_WY + 130;
    input.move(sx, sy);
    ASSERT_TRUE(input.wait_bright(EDITOR_ROW_X, editor_row_y(ROW_STATUES), 150)) << "Statues is not the tool";
    input.press('d');

    // Billboards: a press where none is places a copy of the selected one.
    ASSERT_TRUE(editor_click_row(input, ROW_BILLBOARDS));
    input.move(bx, by);
    ASSERT_TRUE(input.wait_bright(EDITOR_ROW_X, editor_row_y(ROW_BILLBOARDS), 150)) << "Billboards is not the tool";
    input.click(1);

    // Tilemap Edit: a drag across the map paints the Tile.
    ASSERT_TRUE(editor_click_row(input, ROW_TILEMAP_EDIT));
    input.move(EDITOR_WX + 200, EDITOR_WY + 300);
    ASSERT_TRUE(input.wait_bright(EDITOR_ROW_X, editor_row_y(ROW_TILEMAP_EDIT), 150));
    input.button(1, 1);
    for (int x = EDITOR_WX + 200; x <= EDITOR_WX + 560; x += 20)
        input.move(x, EDITOR_WY + 300 + (x - EDITOR_WX - 200) / 4);
    input.button(1, 0);

    unlink((track + "track.pov").c_str());
    ASSERT_TRUE(editor_save(input, track));
    input.press('p');
    const std::string statues1 = wait_changed(track + "statues", statues0);
    const std::string billboards1 = wait_changed(track + "billboards", billboards0);
    const std::string tiles1 = wait_changed(track + "tilemap", tiles0);
    ASSERT_TRUE(wait_for_file(track + "track.pov"));
    const std::vector<std::array<float, 2>> s1 = object_places(statues1), b1 = object_places(billboards1);
    ASSERT_EQ(s1.size(), s0.size() + 1) << statues1;
    EXPECT_NEAR(s1.back()[0], map_of(sx, sy)[0], 2 * k);
    EXPECT_NEAR(s1.back()[1], map_of(sx, sy)[1], 2 * k);
    // The copy keeps the first statue's model, texture and shape.
    const std::string added = statues1.substr(statues1.rfind('\n', statues1.size() - 2) + 1);
    EXPECT_EQ(names_of(added), names_of(statues0.substr(0, statues0.find('\n') + 1))) << added;
    ASSERT_EQ(b1.size(), b0.size() + 1) << billboards1;
    EXPECT_NEAR(b1.back()[0], map_of(bx, by)[0], 2 * k);
    EXPECT_NEAR(b1.back()[1], map_of(bx, by)[1], 2 * k);
    EXPECT_NE(tiles1, tiles0) << "the drag painted no tile";
    const std::string pov = fixture_text_of(track + "track.pov");
    EXPECT_NE(pov.find("#declare statues = union {\n"), std::string::npos);
    EXPECT_NE(pov.find("#declare ground = height_field {\n\tpng \"terrain.png\"\n"), std::string::npos)
        << pov.substr(0, 300);
    stop(c);

    // The next run loads the new objects and tiles: saved again as loaded, the files are the same.
    unlink((track + "edinfo").c_str());
    Child again;  // "edinfo" is renamed last of the save's files
    ASSERT_TRUE(editor_open(input, &again, xdg, rv_home)) << "the editor never saved the track as loaded";
    EXPECT_EQ(fixture_text_of(track + "statues"), statues1);
    EXPECT_EQ(fixture_text_of(track + "billboards"), billboards1);
    EXPECT_EQ(fixture_text_of(track + "tilemap"), tiles1);
    stop(again);
}
