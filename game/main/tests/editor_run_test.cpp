// The track editor as a track maker uses it: "--editor --track cedarcreek",
// Tab into the editor, a left-button drag raises the ground, "s" saves into
// the per-user folder, Backspace undoes and the next save gives back the
// heights as loaded; a press never outlives the editor view; the saved
// track then loads and races.
#include "game/main/tests/program_fixture.h"


static std::vector<uint8_t> saved(const std::string &track_dir, const char *file)
{
    return rvtest_read_file(track_dir + file);
}

TEST(EditorRun, DragRaisesSaveUndoAndRaceTheSavedTrack)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "editor_xdg";
    const std::string track = xdg + "/Rutvane/cedarcreek/";
    Child c;
    ASSERT_TRUE(editor_open(input, &c, xdg, rv_home)) << "the editor never saved the track as loaded";
    const std::vector<uint8_t> png0 = saved(track, "terrain.png"), hf0 = saved(track, "terrain.hf"),
                               shading0 = saved(track, "shading.ppm");
    ASSERT_FALSE(png0.empty());
    ASSERT_FALSE(hf0.empty());

    input.button(1, 1);  // a drag across the middle of the map
    input.move(700, 520);
    input.button(1, 0);
    ASSERT_TRUE(editor_save(input, track));
    EXPECT_NE(saved(track, "terrain.png"), png0);

    input.press(KEY_BACKSPACE);
    ASSERT_TRUE(editor_save(input, track));
    EXPECT_EQ(saved(track, "terrain.png"), png0);
    EXPECT_EQ(saved(track, "terrain.hf"), hf0);
    EXPECT_EQ(saved(track, "shading.ppm"), shading0);

    // A press let go of outside the editor does not stay held: Tab away
    // with the button down, release it there, Tab back round to the
    // editor and move the mouse; the ground keeps the press's one raise.
    input.button(1, 1);
    input.press(KEY_TAB);  // the chase view
    input.button(1, 0);
    input.press(KEY_TAB);  // trackside
    input.press(KEY_TAB);  // first person
    input.press(KEY_TAB);  // the editor
    ASSERT_TRUE(editor_save(input, track));
    const std::vector<uint8_t> png_pressed = saved(track, "terrain.png");
    EXPECT_NE(png_pressed, png0);
    input.move(560, 430);
    ASSERT_TRUE(editor_save(input, track));
    EXPECT_EQ(saved(track, "terrain.png"), png_pressed);
    end_with_sigterm(c);
    const std::string log = fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    EXPECT_EQ(log.find("Error writing"), std::string::npos) << log.substr(0, 2000);

    // The saved track, found in the per-user folder first, races.
    Child race = spawn_with_pipe({program(), "--track", "cedarcreek", "--lock-fps", "32", "--record-video", "--nosound"},
                                 xdg, rv_home);
    int w = 0, h = 0;
    std::vector<uint8_t> first, frame;
    ASSERT_TRUE(read_frame(race.out, &w, &h, &first));
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(read_frame(race.out, &w, &h, &frame)) << i;
    EXPECT_NE(first, frame);
    kill(race.pid, SIGTERM);
    while (read_frame(race.out, &w, &h, &frame))
        ;
    close(race.out);
    int status = 0;
    ASSERT_EQ(waitpid(race.pid, &status, 0), race.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
