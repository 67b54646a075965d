// The Timing Gate, Billboards and Statues tools on small fixtures: the
// picks and their order, the handle drags, the billboard spray and its
// spacing, the cyclic pick, the deletes that spare sprites and gate
// pieces, statue turning, duplication and interpolation, and the edit lock.
#include "editor/tests/editor_fixture.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include "gfx/texture.h"

#include <cstdlib>

// The track's object lists, made by each test and released after it. The
// view shows the whole 256 ft terrain: the pick size is 2.56 ft.
class ObjectsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        track_free();
        load();
    }
    void TearDown() override
    {
        track_free();
        EditorTest::TearDown();
    }
    void gates(std::initializer_list<TimingGate> list)
    {
        g_timing_gates = static_cast<TimingGate *>(calloc(list.size(), sizeof(TimingGate)));
        g_timing_gate_count = 0;
        for (const TimingGate &g : list)
            g_timing_gates[g_timing_gate_count++] = g;
    }
    static Billboard *bb(int32_t i) { return static_cast<Billboard *>(grow_array_at(&g_billboards, i)); }
    // A texture the billboards file can name: a one-pixel picture in the track folder.
    static uint32_t tree_texture()
    {
        EXPECT_TRUE(rvtest_write_file(track_path("edtrack") + "tree.ppm", ppm(1, 1, 90)));
        const uint32_t tex = tex_load("@edtrack/tree.ppm");
        EXPECT_NE(tex, 0u);
        return tex;
    }
    static Statue *st(int32_t i) { return static_cast<Statue *>(grow_array_at(&g_statues, i)); }
    void press_at(float x, float z)
    {
        mouse_at(x, z);
        left(1);
    }
};

// The point is tested before the handle, gate by gate; the handle aims the
// gate with a direction as long as its radius; the half disc picks only on
// the side the gate points to; the edit lock holds the gates still.
TEST_F(ObjectsTest, TimingGatePicksAndDrags)
{
    key("9");
    ASSERT_EQ(g_editor.tool, TOOL_TIMING_GATE);
    gates({{100, 0, 100, 1, 0, 0, 1, 0}, {50, 0, 50, 0, 0, 2, 10, 0}});

    press_at(100, 100);  // the handle of gate 0 is 1 ft away, within reach too
    EXPECT_EQ(g_editor.gate, 0);
    EXPECT_EQ(g_editor.drag, 1);
    mouse_at(110, 120);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(g_timing_gates[0].x, 110);
    EXPECT_FLOAT_EQ(g_timing_gates[0].z, 120);
    EXPECT_EQ(t->modified, 1);

    press_at(50, 60);  // gate 1's handle: its point + unit(dir) * radius
    EXPECT_EQ(g_editor.gate, 1);
    EXPECT_EQ(g_editor.drag, 2);
    mouse_at(53, 54);
    ticks(1);
    EXPECT_FLOAT_EQ(g_timing_gates[1].dir_x, 3);
    EXPECT_FLOAT_EQ(g_timing_gates[1].dir_z, 4);
    EXPECT_FLOAT_EQ(g_timing_gates[1].radius, 5);
    mouse_at(50, 50);  // onto the point: no direction to take
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(g_timing_gates[1].radius, 5);
    EXPECT_FLOAT_EQ(g_timing_gates[1].dir_x, 3);

    const struct {
        float x, z;
        int32_t gate;
    } picks[] = {{52, 53, 1}, {47, 42, -1}, {200, 200, -1}};
    for (const auto &p : picks) {
        press_at(p.x, p.z);
        EXPECT_EQ(g_editor.gate, p.gate) << p.x << "," << p.z;
        EXPECT_EQ(g_editor.drag, 0);
        left(0);
    }

    t->edit_lock = 1;
    press_at(110, 120);
    mouse_at(30, 30);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(g_timing_gates[0].x, 110);
}

// A press on empty ground places one copy at once with the colour but not
// the alpha (the list full, so the add moves it); the held button sprays
// copies only one spacing from every billboard; presses on a stack cycle
// through it; Height takes the picked billboard's offset.
TEST_F(ObjectsTest, BillboardPlaceSprayAndCycle)
{
    g_editor.tool = TOOL_BILLBOARDS;
    trackobj_billboard_add(0, 0, 0, 1, 1, nullptr);  // two sprites
    trackobj_billboard_add(0, 0, 0, 1, 1, nullptr);
    g_file_billboards_start = 2;
    for (int i = 0; i < 3; i++)
        trackobj_billboard_add(20, 1.5f + i, 20, 4, 1, nullptr);  // a stack
    while (g_billboards.count < g_billboards.capacity)
        trackobj_billboard_add(250, 0, 250, 1, 1, nullptr);
    *bb(2) = {20, 1.5f, 20, 4, 1.5f, 1.5f, tree_texture(), 10, 20, 30, 40};

    std::vector<int32_t> picked;
    for (int i = 0; i < 4; i++) {
        press_at(20, 20);
        left(0);
        picked.push_back(g_editor.billboard);
    }
    EXPECT_EQ(picked, (std::vector<int32_t>{2, 3, 4, 2}));
    EXPECT_DOUBLE_EQ(g_ed_height.value, 1.5);
    EXPECT_EQ(g_editor.placed_billboard, -1);

    const int32_t before = g_billboards.count;
    press_at(100, 100);
    ASSERT_EQ(g_billboards.count, before + 1);
    const Billboard *copy = bb(before);
    EXPECT_EQ(g_editor.placed_billboard, before);
    EXPECT_FLOAT_EQ(copy->x, 100);
    EXPECT_FLOAT_EQ(copy->size, 4);
    EXPECT_FLOAT_EQ(copy->size2, 1.5f);
    EXPECT_FLOAT_EQ(copy->y_offset, 1.5f);
    EXPECT_EQ(copy->r, 10);
    EXPECT_EQ(copy->g, 20);
    EXPECT_EQ(copy->b, 30);
    EXPECT_EQ(copy->a, 255);
    EXPECT_EQ(copy->texture, bb(2)->texture);

    g_ed_billboard_spacing.value = 1;  // D = 1 x 4 x 1.5 = 6 ft
    mouse_at(105, 100);
    ticks(3);
    EXPECT_EQ(g_billboards.count, before + 1);
    mouse_at(107, 100);
    ticks(3);
    EXPECT_EQ(g_billboards.count, before + 2);
    EXPECT_FLOAT_EQ(bb(before + 1)->x, 107);
    mouse_at(101, 106);  // 8.5 ft from the newest, 6.1 from the first copy
    ticks(1);
    EXPECT_EQ(g_billboards.count, before + 3);
    mouse_at(108, 105);  // 7.1 ft from the newest, but 5.1 from the one before it
    ticks(1);
    EXPECT_EQ(g_billboards.count, before + 3);
    left(0);
}

// A particle or flagger sprite has no texture of its own for the file to
// name: a press or a spray from it places nothing and says so, and the
// file billboards are copied as before.
TEST_F(ObjectsTest, BillboardCopyOfASpriteRefused)
{
    g_editor.tool = TOOL_BILLBOARDS;
    trackobj_billboard_add(20, 0, 20, 1, 1, nullptr);  // a sprite
    g_file_billboards_start = 1;
    const int32_t file = trackobj_billboard_add(60, 0, 60, 1, 1, nullptr);
    bb(file)->texture = tree_texture();
    press_at(20, 20);  // picks the sprite
    left(0);
    ASSERT_EQ(g_editor.billboard, 0);
    press_at(100, 100);
    mouse_at(150, 150);
    ticks(3);
    left(0);
    EXPECT_EQ(g_billboards.count, 2);
    EXPECT_EQ(g_editor.placed_billboard, -1);
    EXPECT_STREQ(g_editor.status, "No texture to copy!");
    press_at(60, 60);  // the file billboard copies
    left(0);
    press_at(100, 100);
    left(0);
    EXPECT_EQ(g_billboards.count, 3);
}

// Delete takes the first billboard the cyclic search finds, and nothing
// when that is a sprite; a selection left past the list's end does nothing.
TEST_F(ObjectsTest, BillboardDeleteSparesSprites)
{
    g_editor.tool = TOOL_BILLBOARDS;
    trackobj_billboard_add(30, 0, 30, 1, 1, nullptr);  // a sprite
    g_file_billboards_start = 1;
    trackobj_billboard_add(30, 0, 30, 2, 1, nullptr);
    trackobj_billboard_add(60, 0, 60, 2, 1, nullptr);

    g_editor.billboard = 2;  // the search starts after it: at the sprite
    mouse_at(30, 30);
    EXPECT_EQ(key("x"), 1);
    EXPECT_EQ(g_billboards.count, 3);
    g_editor.billboard = 0;
    key("x");
    ASSERT_EQ(g_billboards.count, 2);
    EXPECT_FLOAT_EQ(bb(1)->x, 60);
    EXPECT_EQ(g_billboard_draw_list.count, 4);

    g_editor.billboard = 5;  // past the end after the delete
    g_editor.placed_billboard = 7;
    press_at(120, 120);
    ticks(2);
    left(0);
    EXPECT_EQ(g_billboards.count, 2);
}

// Moving and turning by the handle; an upright statue stays upright and a
// camera-facing one keeps its angle; a gate piece is never deleted; "d"
// copies the selected statue at the mouse and keeps the selection.
TEST_F(ObjectsTest, StatueMoveTurnDeleteDuplicate)
{
    g_editor.tool = TOOL_STATUES;
    trackobj_statue_add(10, 0, 10, 0, nullptr, nullptr, nullptr);  // a gate piece
    g_file_statues_start = 1;
    const float upright = float(-2 * M_PI) - 1;
    trackobj_statue_add(100, 0.5f, 100, upright, nullptr, nullptr, nullptr);
    trackobj_statue_add(150, 0, 150, 4, nullptr, nullptr, nullptr);  // faces the camera

    press_at(100, 100);
    EXPECT_EQ(g_editor.statue, 1);
    EXPECT_EQ(g_editor.drag, 1);
    mouse_at(120, 90);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(st(1)->x, 120);
    EXPECT_FLOAT_EQ(st(1)->y, 0.5f);  // re-seated: the ground is flat at 0

    const float m = 2.56f, handle = 4 * m;
    press_at(120 - std::sin(upright) * handle, 90 - std::cos(upright) * handle);
    EXPECT_EQ(g_editor.drag, 2);
    mouse_at(130, 90);  // due +x: the handle turns to point at it
    ticks(1);
    left(0);
    EXPECT_LE(st(1)->angle, float(-2 * M_PI));
    EXPECT_NEAR(std::sin(st(1)->angle), -1, 1e-5);
    EXPECT_NEAR(std::cos(st(1)->angle), 0, 1e-5);

    press_at(150 - std::sin(4.0f) * handle, 150 - std::cos(4.0f) * handle);
    EXPECT_EQ(g_editor.statue, 2);
    mouse_at(160, 150);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(st(2)->angle, 4);

    g_editor.statue = 1;
    mouse_at(200, 40);
    EXPECT_EQ(key("d"), 1);
    ASSERT_EQ(g_statues.count, 4);
    EXPECT_FLOAT_EQ(st(3)->x, 200);
    EXPECT_FLOAT_EQ(st(3)->y_offset, 0.5f);
    EXPECT_FLOAT_EQ(st(3)->angle, st(1)->angle);
    EXPECT_EQ(g_editor.statue, 1);

    mouse_at(10, 10);
    key("x");
    EXPECT_EQ(g_statues.count, 4);  // the gate piece stays
    mouse_at(150, 150);
    key("x");
    ASSERT_EQ(g_statues.count, 3);
    EXPECT_FLOAT_EQ(st(2)->x, 200);

    t->edit_lock = 1;
    mouse_at(200, 40);
    key("x");
    key("d");
    press_at(200, 40);
    mouse_at(220, 60);
    ticks(1);
    left(0);
    EXPECT_EQ(g_statues.count, 3);
    EXPECT_FLOAT_EQ(st(2)->x, 200);
    g_editor.statue = 9;  // out of range after the deletes: the keys do nothing
    t->edit_lock = 0;
    key("d");
    key("i");
    EXPECT_EQ(g_statues.count, 3);
}

// "i" spaces the statues between the selected one and the last evenly on
// the line between them, angles kept; refused over a different texture;
// nothing with the selection among the last two.
TEST_F(ObjectsTest, StatueInterpolate)
{
    g_editor.tool = TOOL_STATUES;
    const float xs[] = {0, 8, 30, 31, 90, 40};
    for (int i = 0; i < 6; i++)
        trackobj_statue_add(xs[i], 0, 7, 0.25f * i, nullptr, nullptr, nullptr);
    g_file_statues_start = 0;
    st(0)->texture = 9;  // before the selection: not compared

    g_editor.statue = 1;
    st(3)->texture = 5;
    key("i");
    EXPECT_STREQ(g_editor.status, "Bad match for interpolate!");
    EXPECT_FLOAT_EQ(st(2)->x, 30);
    st(3)->texture = 0;

    key("i");
    const float want[] = {0, 8, 16, 24, 32, 40};
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(st(i)->x, want[i]) << i;
        EXPECT_FLOAT_EQ(st(i)->z, 7) << i;
        EXPECT_FLOAT_EQ(st(i)->angle, 0.25f * i) << i;
    }

    for (int32_t sel : {4, 5}) {
        st(4)->x = 33;
        g_editor.statue = sel;
        key("i");
        EXPECT_FLOAT_EQ(st(4)->x, 33) << sel;
    }
}
