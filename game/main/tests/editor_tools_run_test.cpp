// The editor's object tools and scene export in the running program:
// "--editor --track cedarcreek", Tab into the editor, zoom out, "9" for the
// Timing Gate tool, drag the first gate, save and export; the scene
// declares the ground, and the next run loads the moved gate.
#include "game/main/tests/program_fixture.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int WINDOW_X = 320, WINDOW_Y = 272;  // a 640x480 window centred on the 1280x1024 screen

// The first checkpoint's (x, z) in a saved "timing_gates"; 0 when there is none.
int first_gate(const std::string &text, float *x, float *z)
{
    const size_t at = text.find("checkpoints:\n");
    float radius = 0, y = 0;
    return at != std::string::npos &&
           sscanf(text.c_str() + at + 13, "%f [%f %f %f]", &radius, x, &y, z) == 4;
}

void wait_for(const std::string &path)
{
    for (int i = 0; i < 50 && !fixture_exists(path); i++)
        usleep(100 * 1000);
}

void stop(Child c)
{
    kill(c.pid, SIGTERM);
    close(c.out);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST(EditorToolsRun, DragAGateSaveExportAndLoadItAgain)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "editor_tools_xdg";
    const std::string track = xdg + "/Rutvane/cedarcreek/";
    ASSERT_TRUE(rvtest_write_file(xdg + "/Rutvane/config", std::string("video_mode=Windowed\nxres=640\nyres=480\n")));
    input.move(640, 512);
    Child c = spawn_with_pipe({program(), "--editor", "--track", "cedarcreek", "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(320 + 100, 272 + 60, 150, 90)) << "the main menu never showed";
    input.press(KEY_ESCAPE);
    input.press(KEY_TAB);
    input.press('-');  // Zoom 0: the window height shows the whole side
    input.press('-');
    input.press('s');
    wait_for(track + "edinfo");
    usleep(300 * 1000);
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
    usleep(200 * 1000);
    input.button(1, 1);
    usleep(300 * 1000);
    input.move(px + 30, py + 10);
    usleep(300 * 1000);
    input.button(1, 0);
    usleep(200 * 1000);
    unlink((track + "edinfo").c_str());
    input.press('s');
    input.press('p');
    wait_for(track + "track.pov");
    wait_for(track + "edinfo");
    usleep(500 * 1000);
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
    Child again = spawn_with_pipe({program(), "--editor", "--track", "cedarcreek", "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(320 + 100, 272 + 60, 150, 90)) << "the main menu never showed";
    input.press(KEY_ESCAPE);
    input.press(KEY_TAB);
    input.press('s');
    wait_for(track + "edinfo");
    usleep(300 * 1000);
    EXPECT_EQ(fixture_text_of(track + "timing_gates"), gates1);
    stop(again);
}
