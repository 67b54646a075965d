// The terrain brushes against heights worked out here: the falloff of Raise
// and Lower, the sub-modes, strokes that do not build up, Smooth against a
// full sum over its disc, Smudge's samples, Snap's planes, the rates of the
// held button, the edit lock, and brushing far off the map.
#include "editor/tests/editor_fixture.h"

#include <algorithm>

// The falloff weight at dist feet from the stroke for rw, rf.
static double weight(double dist, double rw, double rf)
{
    if (dist >= rw)
        return 0;
    if (dist < rf)
        return 1;
    const double u = (dist - rf) / (rw - rf);
    return 2 * u * u * u - 3 * u * u + 1;
}

// A stroke held still for ten seconds moves each vertex once, by the weight
// of its distance times 2^Strength, up or down, and the sub-modes keep only
// their side. At Zoom 0 a pixel is 0.5 ft.
TEST_F(EditorTest, RaiseAndLowerFollowTheFalloff)
{
    const struct {
        int32_t tool;
        double strength, focus, radius;
        int32_t submode;
        double sign;  // of the change: 0 none
    } cases[] = {
        {TOOL_RAISE, 3, 0.5, 64, 0, 1},  {TOOL_RAISE, -2, 0.25, 20, 0, 1}, {TOOL_LOWER, 1.5, 1, 30, 0, -1},
        {TOOL_LOWER, 0, 0, 40, 0, -1},   {TOOL_LOWER, 3, 0.5, 64, 1, 0},   {TOOL_RAISE, 3, 0.5, 64, 2, 0},
        {TOOL_RAISE, 2, 0.5, 64, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " S " << c.strength << " F " << c.focus << " R "
                                        << c.radius << " submode " << c.submode);
        fill_heights(t, [](int32_t i, int32_t j) { return 0.01f * float(i) - 0.02f * float(j); });
        const std::vector<float> before = heights();
        load();
        g_editor.tool = c.tool;
        g_ed_strength.value = c.strength;
        g_ed_focus.value = c.focus;
        g_ed_radius.value = c.radius;
        g_ed_submode.current = c.submode;
        stroke(100, 90);
        const double rw = c.radius * 0.5, rf = rw * c.focus, amount = std::exp2(c.strength);
        for (int32_t j = 40; j <= 140; j++)
            for (int32_t i = 50; i <= 150; i++) {
                const double w = weight(std::hypot(i - 100.0, j - 90.0), rw, rf);
                const double want = before[size_t(j) * 257 + size_t(i)] + c.sign * w * amount;
                ASSERT_NEAR(h(i, j), want, 1e-4) << i << "," << j;
            }
        editor_free();
    }
}

// Within a stroke nothing builds up; the release takes a snapshot, so a
// second stroke raises as much again, and a line stroke from the anchor
// raises the whole capsule at its first application.
TEST_F(EditorTest, StrokesMeasureFromTheLastSnapshot)
{
    load();
    stroke(128, 128);
    EXPECT_FLOAT_EQ(h(128, 128), 8);
    EXPECT_FLOAT_EQ(h(140, 128), 8);  // within rf = 16 ft
    stroke(128, 128);
    EXPECT_FLOAT_EQ(h(128, 128), 16);

    mouse_at(40, 40);
    EXPECT_EQ(key("l"), 1);  // the anchor at (40, 40)
    mouse_at(80, 40);
    left(1);
    ticks(1);
    for (int32_t i = 40; i <= 80; i += 5)
        EXPECT_FLOAT_EQ(h(i, 40), 8) << i;
    EXPECT_NEAR(h(60, 60), 8 * weight(20, 32, 16), 1e-4);  // 20 ft off the line: in the falloff
    left(0);
    EXPECT_FLOAT_EQ(g_editor.anchor_x, -1);
}

// With the edit lock on no height changes, but the application still
// counts: dirty, the status and the change serial.
TEST_F(EditorTest, EditLockKeepsTheHeights)
{
    load();
    t->edit_lock = 1;
    const int32_t serial = t->change_serial;
    mouse_at(128, 128);
    left(1);
    ticks(1);
    EXPECT_FLOAT_EQ(h(128, 128), 0);
    EXPECT_EQ(g_editor.dirty, 1);
    EXPECT_STREQ(g_editor.status, "Update needed!");
    EXPECT_EQ(t->change_serial, serial + 1);
    EXPECT_EQ(t->modified, 0);
}

// Smooth gives each vertex the mean of base_heights over a disc of radius
// trunc(2^Strength) (at least 1), borders repeating the edge; compared with
// a full sum at every vertex, in the middle and in a corner.
TEST_F(EditorTest, SmoothMatchesAFullSumOverItsDisc)
{
    const struct {
        double strength;
        int32_t r;
        float x, z;
    } cases[] = {{-1, 1, 128, 128}, {0, 1, 3, 250}, {1, 2, 128, 128}, {1.5, 2, 0, 0}, {3, 8, 128, 128}, {3, 8, 254, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "S " << c.strength << " at " << c.x << "," << c.z);
        random_heights(uint32_t(c.r * 31 + int(c.x)), 10);
        const std::vector<float> base = heights();
        load();
        g_editor.tool = TOOL_SMOOTH;
        g_ed_strength.value = c.strength;
        g_ed_focus.value = 1;
        g_ed_radius.value = 40;  // 20 ft
        stroke(c.x, c.z, 1);
        auto b = [&](int32_t i, int32_t j) {
            return double(base[size_t(std::clamp(j, 0, 256)) * 257 + size_t(std::clamp(i, 0, 256))]);
        };
        int32_t samples = 0;
        for (int32_t dj = -(c.r - 1); dj <= c.r - 1; dj++)
            samples += 2 * int32_t(std::sqrt(double(c.r * c.r - dj * dj))) + 1;
        for (int32_t j = 0; j <= 256; j++)
            for (int32_t i = 0; i <= 256; i++) {
                const double dist = std::hypot(i - double(c.x), j - double(c.z));
                double want = b(i, j);
                if (dist < 20) {
                    double sum = 0;
                    for (int32_t dj = -(c.r - 1); dj <= c.r - 1; dj++) {
                        const int32_t half = int32_t(std::sqrt(double(c.r * c.r - dj * dj)));
                        for (int32_t di = -half; di <= half; di++)
                            sum += b(i + di, j + dj);
                    }
                    want = sum / samples;
                }
                ASSERT_NEAR(h(i, j), want, 1e-4) << i << "," << j;
            }
        editor_free();
    }
}

// Smudge does nothing until the mouse is a foot from the trail point; then
// each vertex takes the mean of the ground behind it, sampled every half
// spacing for 2^Strength spacings: on a ramp h = x, dragged toward +x, that
// is x less a quarter foot per sample after the first.
TEST_F(EditorTest, SmudgeWaitsForAFootThenPushesTheGroundAlong)
{
    const struct {
        double strength;
        int32_t samples;
    } cases[] = {{-5, 1}, {0, 2}, {3, 16}, {-0.5, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.strength);
        fill_heights(t, [](int32_t i, int32_t) { return float(i); });
        load();
        g_editor.tool = TOOL_SMUDGE;
        g_ed_strength.value = c.strength;
        g_ed_focus.value = 1;
        g_ed_radius.value = 20;  // 10 ft
        mouse_at(100, 100);
        left(1);
        ticks(1);
        ui_fixture_mouse(g_mouse_x + 1, g_mouse_y);  // half a foot: still nothing
        ticks(32);
        EXPECT_FLOAT_EQ(h(100, 100), 100);
        EXPECT_FLOAT_EQ(g_editor.anchor_x, -1);
        mouse_at(104, 100);
        ticks(32);
        for (int32_t i = 96; i <= 112; i += 4)
            EXPECT_NEAR(h(i, 100), i - 0.25 * (c.samples - 1), 1e-4) << i;
        EXPECT_NEAR(g_editor.press_x, 103, 1e-4);  // a foot behind the mouse
        left(0);
        editor_free();
    }
}

// Snap makes the aligned cell of 2^c spacings under the mouse (the least
// cell not smaller than 2^Strength) two flat triangles through its corners
// as they were at the last snapshot; nothing outside the cell changes.
TEST_F(EditorTest, SnapFlattensTheCellIntoTwoTriangles)
{
    const struct {
        double strength;
        float x, z;
        int32_t x0, z0, s;
    } cases[] = {
        {3, 100.3f, 50.7f, 96, 48, 8},
        {2.5, 13, 250, 8, 248, 8},
        {1, 255.5f, 0.2f, 254, 0, 2},
        {5, 200, 200, 192, 192, 32},
        {0, 20.5f, 30.5f, 20, 30, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "S " << c.strength << " at " << c.x << "," << c.z);
        random_heights(uint32_t(c.x0 + c.z0), 5);
        const std::vector<float> base = heights();
        load();
        // A change since the snapshot: Snap reads the snapshot, not this.
        h(c.x0, c.z0) += 3;
        g_editor.tool = TOOL_SNAP;
        g_ed_strength.value = c.strength;
        stroke(c.x, c.z, 1);
        auto b = [&](int32_t i, int32_t j) { return double(base[size_t(std::min(j, 256)) * 257 + size_t(std::min(i, 256))]); };
        const int32_t x1 = std::min(c.x0 + c.s, 256), z1 = std::min(c.z0 + c.s, 256);
        const bool rising = ((c.x0 / c.s + c.z0 / c.s) % 2) == 0;  // diagonal (x0, z0)-(x0+s, z0+s)
        for (int32_t j = 0; j <= 256; j++)
            for (int32_t i = 0; i <= 256; i++) {
                double want = b(i, j);
                if (i >= c.x0 && i <= x1 && j >= c.z0 && j <= z1) {
                    const double u = double(i - c.x0) / c.s, v = double(j - c.z0) / c.s;
                    const double h00 = b(c.x0, c.z0), h10 = b(c.x0 + c.s, c.z0), h01 = b(c.x0, c.z0 + c.s),
                                 h11 = b(c.x0 + c.s, c.z0 + c.s);
                    if (rising)
                        want = u >= v ? h00 + (h10 - h00) * u + (h11 - h10) * v : h00 + (h11 - h01) * u + (h01 - h00) * v;
                    else
                        want = u + v <= 1 ? h00 + (h10 - h00) * u + (h01 - h00) * v
                                          : h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v);
                }
                ASSERT_NEAR(h(i, j), want, 1e-4) << i << "," << j;
            }
        editor_free();
    }
}

// Raise applies on the first tick and every 32nd after it, Snap every 16th:
// 5 and 9 applications in 129 ticks (each moves the change serial on).
TEST_F(EditorTest, HeldButtonRates)
{
    for (auto [tool, want] : {std::pair{TOOL_RAISE, 5}, std::pair{TOOL_SNAP, 9}, std::pair{TOOL_SMOOTH, 5}}) {
        SCOPED_TRACE(tool);
        load();
        g_editor.tool = tool;
        mouse_at(128, 128);
        left(1);
        const int32_t serial = t->change_serial;
        ticks(129);
        EXPECT_EQ(t->change_serial - serial, want);
        left(0);
        editor_free();
    }
}

// A view panned or zoomed far beyond the map brushes nothing and stays
// within the grid (each box is clamped before it becomes an index).
TEST_F(EditorTest, BrushingFarOffTheMapChangesNothing)
{
    load();
    for (float centre : {1e12f, -1e12f, 3e38f, -INFINITY}) {
        for (int32_t tool : {TOOL_RAISE, TOOL_LOWER, TOOL_SMOOTH, TOOL_SMUDGE, TOOL_SNAP}) {
            SCOPED_TRACE(testing::Message() << centre << " tool " << tool);
            g_editor.center_x = centre;
            g_editor.center_z = -centre;
            g_editor.tool = tool;
            left(1);
            ticks(40);
            ui_fixture_mouse(g_mouse_x + 30, g_mouse_y + 7);
            ticks(40);
            left(0);
            for (size_t k = 0; k < 257 * 257; k++)
                ASSERT_EQ(t->heights[k], 0.0f) << k;
        }
    }
}
