// The editor's input: the undo ring, the typed keys, the arrow keys and the
// right-button pan, the panel's share of the input, the status text, and a
// press that must not outlive a menu or a change of view.
#include "editor/tests/editor_fixture.h"

#include <cstring>

// After load there is nothing to undo; a stroke comes undone; eight strokes
// leave seven to undo; "u" twice takes one snapshot.
TEST_F(EditorTest, UndoRing)
{
    load();
    EXPECT_EQ(key("backspace"), 1);
    EXPECT_STREQ(g_editor.status, "No more undo levels!");

    stroke(128, 128);
    ASSERT_FLOAT_EQ(h(128, 128), 8);
    key("backspace");
    EXPECT_STREQ(g_editor.status, "Undo!");
    EXPECT_FLOAT_EQ(h(128, 128), 0);
    EXPECT_FLOAT_EQ(g_editor.base_heights[128 * 257 + 128], 0);

    g_ed_radius.value = 20;  // 10 ft: the strokes do not overlap
    for (int k = 1; k <= 8; k++)
        stroke(16.0f * k, 128);
    for (int k = 8; k >= 2; k--) {
        key("backspace");
        EXPECT_STREQ(g_editor.status, "Undo!") << k;
        EXPECT_FLOAT_EQ(h(16 * k, 128), 0) << k;
        EXPECT_FLOAT_EQ(h(16 * (k - 1), 128), 8) << k;
    }
    key("backspace");
    EXPECT_STREQ(g_editor.status, "No more undo levels!");
    EXPECT_FLOAT_EQ(h(16, 128), 8);  // the oldest stroke is past the ring

    const int32_t count = g_editor.undo_count;
    h(3, 3) = 1;
    g_editor.dirty = 1;
    key("u");
    key("u");
    EXPECT_EQ(g_editor.undo_count, count + 1);
    EXPECT_STREQ(g_editor.status, "OK");
}

// Typed keys, each sent as the platform sends it (key code, then the
// character): what they change and whether the editor used them.
TEST_F(EditorTest, KeyTable)
{
    load();
    const struct {
        std::string keys;  // space-separated key names
        int used;          // of the last key
        int32_t tool;
        double zoom, strength;
    } cases[] = {
        {"1", 1, TOOL_SMOOTH, 0, 3},
        {"2", 1, TOOL_SNAP, 0, 3},
        {"9", 1, TOOL_TIMING_GATE, 0, 3},
        {"3 8", 1, TOOL_GRADIENT_EDIT, 0, 3},
        {"0", 0, TOOL_RAISE, 0, 3},
        {"= = =", 1, TOOL_RAISE, 1.5, 3},
        {"- - - - - - - -", 1, TOOL_RAISE, -3, 3},
        {"] ] ] ] ] ] ] ] ] ]", 1, TOOL_RAISE, 0, 5},
        {"[ [", 1, TOOL_RAISE, 0, 2.5},
        {"z", 0, TOOL_RAISE, 0, 3},
        {"x", 0, TOOL_RAISE, 0, 3},  // a Billboards, Statues and Decals key
        {"tab", 0, TOOL_RAISE, 0, 3},
        {"f", 1, TOOL_RAISE, 0, 3},  // no gradient selected: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        g_editor.tool = TOOL_RAISE;
        g_ed_zoom.value = 0;
        g_ed_strength.value = 3;
        int used = 0;
        for (size_t at = 0; at < c.keys.size();) {
            size_t end = c.keys.find(' ', at);
            if (end == std::string::npos)
                end = c.keys.size();
            used = key(c.keys.substr(at, end - at));
            at = end + 1;
        }
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(g_editor.tool, c.tool);
        EXPECT_DOUBLE_EQ(g_ed_zoom.value, c.zoom);
        EXPECT_DOUBLE_EQ(g_ed_strength.value, c.strength);
    }
    EXPECT_EQ(editor_handle_key(9, 1), 0);  // Tab is always the main loop's
    g_ed_zoom.value = 1;
    for (int i = 0; i < 20; i++)
        key("=");
    EXPECT_DOUBLE_EQ(g_ed_zoom.value, 11);  // no maximum
}

// A digit that changes the tool takes a snapshot of pending changes first;
// one naming the current tool takes none.
TEST_F(EditorTest, ChangingToolTakesASnapshot)
{
    load();
    g_editor.tool = TOOL_SMOOTH;
    h(5, 5) = 2;
    g_editor.dirty = 1;
    key("1");
    EXPECT_EQ(g_editor.undo_count, 1);
    key("2");
    EXPECT_EQ(g_editor.undo_count, 2);
    EXPECT_FLOAT_EQ(g_editor.base_heights[5 * 257 + 5], 2);
}

// The status line shows each typed character, printable ones with the
// character itself.
TEST_F(EditorTest, PressedStatusText)
{
    load();
    const struct {
        int32_t code;
        const char *text;
    } cases[] = {{'z', "Pressed 0x7a ('z')"}, {' ', "Pressed 0x20 (' ')"}, {1, "Pressed 0x01"}, {0xe9, "Pressed 0xe9"}};
    for (const auto &c : cases) {
        editor_handle_key(c.code, 1);
        EXPECT_STREQ(g_editor.status, c.text);
    }
}

// The arrow keys move the view a quarter of its extent; the right button
// drags the map with the mouse, even over the panel.
TEST_F(EditorTest, ArrowKeysAndRightButtonPan)
{
    load();
    g_ed_zoom.value = 1;  // 128 ft shown
    EXPECT_EQ(key("left"), 1);
    EXPECT_FLOAT_EQ(g_editor.center_x, 96);
    key("down");
    key("down");
    EXPECT_FLOAT_EQ(g_editor.center_z, 192);
    key("up");
    key("right");
    EXPECT_FLOAT_EQ(g_editor.center_x, 128);
    EXPECT_FLOAT_EQ(g_editor.center_z, 160);

    g_ed_radius.rect = {0, 0, 512, 512};  // a control under the mouse everywhere
    ui_fixture_mouse(300, 200);
    EXPECT_EQ(editor_handle_key(LOAM_MOUSE_RIGHT, 1), 1);
    ui_fixture_mouse(340, 180);
    ticks(1);
    EXPECT_FLOAT_EQ(g_editor.center_x, 128 - 40 * 0.25f);
    EXPECT_FLOAT_EQ(g_editor.center_z, 160 + 20 * 0.25f);
    ticks(5);  // the mouse still: the map stays
    EXPECT_FLOAT_EQ(g_editor.center_x, 118);
    editor_handle_key(LOAM_MOUSE_RIGHT, 0);
    ui_fixture_mouse(0, 0);
    ticks(1);
    EXPECT_FLOAT_EQ(g_editor.center_x, 118);
}

// Over a panel control every key goes to the panel ("s" does not save); a
// left press there is the panel's (0, no tool action) and drags the slider
// once a tick while the mouse stays on it; the typed Ctrl+P (16) never
// passes for that drag.
TEST_F(EditorTest, PanelTakesTheKeysAndTheDrags)
{
    load();
    g_ed_radius.rect = {10, 100, 210, 120};
    g_ed_radius.bar_x0 = 20;
    g_ed_radius.bar_x1 = 147;  // 128 steps of 1 from 1
    ui_fixture_mouse(50, 110);
    EXPECT_EQ(key("s"), 1);
    EXPECT_EQ(access((user_track_dir("edtrack") + "edinfo").c_str(), F_OK), -1);
    EXPECT_DOUBLE_EQ(g_ed_radius.value, 64);
    EXPECT_EQ(editor_handle_key(16, 1), 1);  // Ctrl+P typed over the bar
    EXPECT_DOUBLE_EQ(g_ed_radius.value, 64);
    EXPECT_EQ(key("right"), 1);
    EXPECT_DOUBLE_EQ(g_ed_radius.value, 65);

    EXPECT_EQ(left(1), 0);
    EXPECT_EQ(g_editor.press, PRESS_PANEL + 21);
    const double after_click = g_ed_radius.value;
    ui_fixture_mouse(100, 110);
    ticks(1);
    EXPECT_NE(g_ed_radius.value, after_click);
    EXPECT_FLOAT_EQ(h(128, 128), 0);  // no brush ran
    const double dragged = g_ed_radius.value;
    ui_fixture_mouse(120, 300);  // off the control: the drag waits
    ticks(3);
    EXPECT_DOUBLE_EQ(g_ed_radius.value, dragged);
    EXPECT_EQ(left(0), 1);
    EXPECT_EQ(g_editor.press, 0u);
}

// A button held while a menu opens or the view changes is let go of as its
// release would: the stroke ends with its snapshot, and the mouse moving
// afterwards neither brushes nor pans.
TEST_F(EditorTest, ReleasingTheButtonsEndsTheStroke)
{
    load();
    mouse_at(100, 100);
    left(1);
    editor_handle_key(LOAM_MOUSE_RIGHT, 1);
    ticks(1);
    ASSERT_FLOAT_EQ(h(100, 100), 8);
    editor_release_buttons();
    EXPECT_EQ(g_editor.press, 0u);
    EXPECT_EQ(g_editor.panning, 0);
    EXPECT_EQ(g_editor.undo_count, 2);
    const std::vector<float> before = heights();
    const float cx = g_editor.center_x;
    mouse_at(30, 30);
    ticks(256);
    EXPECT_EQ(heights(), before);
    EXPECT_FLOAT_EQ(g_editor.center_x, cx);
    EXPECT_EQ(left(0), 1);  // the late release finds nothing held
    EXPECT_EQ(g_editor.undo_count, 2);
}
