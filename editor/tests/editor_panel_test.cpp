// The panel as a track maker uses it, with no window: the layout-only pass
// writes the rects, and clicks land on them as injected mouse events.
// Which rows each tool shows, the tool buttons, the gradient buttons
// (New, Copy, Set From Terrain, Flatten, Segment Type), the switch points,
// Snap to Gradient and Save.
#include "editor/tests/editor_fixture.h"

#include "editor/editor_local.h"
#include "state/hooks.h"
#include "terrain/object_grid.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <unistd.h>

static const GradientPoint &pt(const Gradient *g, int32_t i) { return *static_cast<const GradientPoint *>(grow_array_at(&g->points, i)); }
static uint8_t type(const Gradient *g, int32_t i) { return *static_cast<const uint8_t *>(grow_array_at(&g->segment_types, i)); }

class EditorPanelTest : public EditorTest {
protected:
    void TearDown() override
    {
        grow_array_free(&g_statues);
        g_lap_gates = nullptr;
        g_first_lap_gate_count = g_normal_lap_gate_count = 0;
        EditorTest::TearDown();
    }
    // Lays the panel out, then clicks the middle of the control.
    void click(const ControlRect &r)
    {
        editor_layout_panel(512);
        ASSERT_GE(r.x0, 0) << "not on the panel";
        ui_fixture_mouse((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        left(1);
        left(0);
    }
    void click(const ButtonControl &b) { click(b.rect); }
};

// Each tool shows its own rows and no others; the panel column is 20 of
// the page's 64 units wide.
TEST_F(EditorPanelTest, RowsOfEachTool)
{
    load();
    const struct {
        int32_t tool;
        std::vector<int32_t> shown;  // among panel indices 22..37
    } cases[] = {
        {TOOL_RAISE, {}},
        {TOOL_BILLBOARDS, {22, 23}},
        {TOOL_GRADIENT_PLACEMENT, {24, 25}},
        {TOOL_GRADIENT_EDIT, {26, 27, 28, 29}},
        {TOOL_TIMING_GATE, {30, 31}},
        {TOOL_TILEMAP_EDIT, {32}},
        {TOOL_STATUES, {33}},
        {TOOL_DECALS, {34, 35, 36, 37}},
    };
    for (const auto &c : cases) {
        g_editor.tool = c.tool;
        editor_layout_panel(512);
        for (int32_t i = 0; i <= 21; i++)
            EXPECT_GE(g_editor_panel_rects[i]->x0, 0) << c.tool << " " << i;
        for (int32_t i = 22; i <= 37; i++) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
            EXPECT_EQ(g_editor_panel_rects[i]->x0 >= 0, shown) << "tool " << c.tool << " index " << i;
        }
    }
    EXPECT_EQ(g_ed_panel_area.rect.x0, 0);
    EXPECT_EQ(g_ed_panel_area.rect.x1, 160);
    EXPECT_EQ(g_ed_panel_area.rect.y1, 512);
    // The rows go down the column in order, 1.5 units (12 px) apart.
    EXPECT_EQ(g_ed_tool_buttons[1].rect.y0 - g_ed_tool_buttons[0].rect.y0, 12);
    EXPECT_GT(g_ed_radius.rect.y0, g_ed_save.rect.y0);
}

// A tool button chooses its tool, taking a snapshot of pending changes; the
// current tool's button changes nothing. A click anywhere in the column
// never reaches the map.
TEST_F(EditorPanelTest, ToolButtons)
{
    load();
    h(200, 200) = 3;
    g_editor.dirty = 1;
    click(g_ed_tool_buttons[TOOL_RAISE]);
    EXPECT_EQ(g_editor.undo_count, 1);
    click(g_ed_tool_buttons[TOOL_GRADIENT_EDIT]);
    EXPECT_EQ(g_editor.tool, TOOL_GRADIENT_EDIT);
    EXPECT_EQ(g_editor.undo_count, 2);
    EXPECT_STREQ(g_editor.status, "OK");
    g_editor.tool = TOOL_RAISE;
    editor_layout_panel(512);
    ui_fixture_mouse(150, 500);  // the column below the rows
    EXPECT_EQ(left(1), 0);
    ticks(64);
    left(0);
    EXPECT_FLOAT_EQ(h(75, 250), 0);
}

// New Gradient starts one at the view centre; Copy Gradient, with the list
// full so the append moves it, puts the copy 10 ft to the side with every
// point and type, and selects it; without a selection it only says so.
TEST_F(EditorPanelTest, NewAndCopyGradient)
{
    load();
    g_editor.tool = TOOL_GRADIENT_PLACEMENT;
    click(g_ed_copy_gradient);
    EXPECT_STREQ(g_editor.status, "No gradient selected");
    EXPECT_EQ(g_editor.gradients.count, 0);
    for (int i = 0; i < 16; i++)
        click(g_ed_new_gradient);
    ASSERT_EQ(g_editor.gradients.count, 16);
    ASSERT_EQ(g_editor.gradients.capacity, 16);
    g_editor.gradient = 3;
    Gradient *s = editor_selected_gradient();
    s->x0 = 10, s->z0 = 20, s->x1 = 40, s->z1 = 60;  // axis (30, 40), length 50
    const GradientPoint extra = {25, 7};
    const uint8_t curve = SEGMENT_CURVE;
    grow_array_insert(&s->points, 1, &extra);
    grow_array_insert(&s->segment_types, 1, &curve);
    click(g_ed_copy_gradient);
    ASSERT_EQ(g_editor.gradients.count, 17);
    EXPECT_EQ(g_editor.gradient, 16);
    const Gradient *n = editor_selected_gradient();
    EXPECT_FLOAT_EQ(n->x0, 10 + 8);  // (40, -30) x 10 / 50
    EXPECT_FLOAT_EQ(n->z0, 20 - 6);
    EXPECT_FLOAT_EQ(n->x1, 40 + 8);
    EXPECT_FLOAT_EQ(n->z1, 60 - 6);
    ASSERT_EQ(n->points.count, 3);
    EXPECT_FLOAT_EQ(pt(n, 1).distance, 25);
    EXPECT_FLOAT_EQ(pt(n, 1).height, 7);
    EXPECT_EQ(type(n, 1), SEGMENT_CURVE);
    EXPECT_EQ(type(n, 2), SEGMENT_LINE);

    Gradient *z = editor_selected_gradient();  // an axis of no length copies without NaN
    z->x1 = z->x0, z->z1 = z->z0;
    click(g_ed_copy_gradient);
    EXPECT_FLOAT_EQ(editor_selected_gradient()->x0, 18);
    EXPECT_FLOAT_EQ(editor_selected_gradient()->z0, 4);
}

// Set From Terrain follows the heights of the last snapshot along the axis
// and keeps only the points where the ground bends; Flatten resets it.
TEST_F(EditorPanelTest, SetFromTerrainAndFlatten)
{
    // A ramp of slope 1/2 across x up to x = 40, level beyond.
    fill_heights(t, [](int32_t ix, int32_t) { return 0.5f * float(std::min(ix, 40)); });
    load();
    h(60, 100) = 50;  // not in the snapshot: never sampled
    g_editor.tool = TOOL_GRADIENT_EDIT;
    editor_gradient_add();
    Gradient *g = editor_selected_gradient();
    g->x0 = 20, g->z0 = 100, g->x1 = 80, g->z1 = 100;
    g_editor.gradient_point = 1;
    click(g_ed_set_from_terrain);
    ASSERT_EQ(g->points.count, 3);
    const struct {
        float t, h;
        uint8_t type;
    } want[] = {{0, 10, SEGMENT_LINE}, {20, 20, SEGMENT_LINE}, {60, 20, SEGMENT_CURVE}};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(pt(g, i).distance, want[i].t) << i;
        EXPECT_FLOAT_EQ(pt(g, i).height, want[i].h) << i;
        EXPECT_EQ(type(g, i), want[i].type) << i;
    }
    EXPECT_EQ(g_editor.gradient_point, -1);

    // A gently curving bank: the points stay one spacing apart, Curve.
    fill_heights(t, [](int32_t ix, int32_t) { return float(ix * ix) / 64; });
    g_editor.dirty = 1;
    editor_push_undo();
    click(g_ed_set_from_terrain);
    EXPECT_GT(g->points.count, 8);
    EXPECT_EQ(type(g, 1), SEGMENT_CURVE);
    for (int32_t i = 0; i < g->points.count; i++)
        EXPECT_NEAR(pt(g, i).height, (20 + pt(g, i).distance) * (20 + pt(g, i).distance) / 64, 1e-3) << i;

    // Shorter than the spacing: its two ends, one Curve.
    g->x1 = 20.5f;
    click(g_ed_set_from_terrain);
    ASSERT_EQ(g->points.count, 2);
    EXPECT_FLOAT_EQ(pt(g, 1).distance, 0.5f);
    EXPECT_EQ(type(g, 0), SEGMENT_CURVE);

    g->x1 = 60;
    click(g_ed_flatten);
    ASSERT_EQ(g->points.count, 2);
    EXPECT_FLOAT_EQ(pt(g, 1).distance, 40);
    EXPECT_FLOAT_EQ(pt(g, 0).height, 0);
    EXPECT_FLOAT_EQ(pt(g, 1).height, 0);
}

// Segment Type sets the selected point's segment; with no point selected
// it only changes the choice.
TEST_F(EditorPanelTest, SegmentType)
{
    load();
    g_editor.tool = TOOL_GRADIENT_EDIT;
    editor_gradient_add();
    Gradient *g = editor_selected_gradient();
    click(g_ed_segment_type.rect);
    EXPECT_EQ(g_ed_segment_type.current, 1);
    EXPECT_EQ(type(g, 0), SEGMENT_LINE);
    g_editor.gradient_point = 0;
    click(g_ed_segment_type.rect);
    click(g_ed_segment_type.rect);
    EXPECT_EQ(type(g, 0), SEGMENT_CURVE);
    g_editor.gradient_point = 5;  // beyond the list: nothing
    click(g_ed_segment_type.rect);
    EXPECT_EQ(type(g, 1), SEGMENT_LINE);
}

// Set and Clear AI Switch Point change every lap entry of the gate, in both
// laps, and the read-out counts them.
TEST_F(EditorPanelTest, SwitchPoints)
{
    load();
    int32_t laps[] = {0, 2, 1, 2 + AI_SWITCH_OFF, 2, 1 + AI_SWITCH_OFF};
    g_lap_gates = laps;
    g_first_lap_gate_count = 3;
    g_normal_lap_gate_count = 3;
    g_editor.tool = TOOL_TIMING_GATE;
    g_editor.gate = 2;
    EXPECT_STREQ(editor_switch_point_text(2), "Switch Point: Mixed");
    click(g_ed_clear_switch);
    EXPECT_EQ(std::vector<int32_t>(laps, laps + 6),
              (std::vector<int32_t>{0, 2 + AI_SWITCH_OFF, 1, 2 + AI_SWITCH_OFF, 2 + AI_SWITCH_OFF, 1 + AI_SWITCH_OFF}));
    EXPECT_STREQ(editor_switch_point_text(2), "Switch Point: No");
    click(g_ed_set_switch);
    EXPECT_EQ(std::vector<int32_t>(laps, laps + 6), (std::vector<int32_t>{0, 2, 1, 2, 2, 1 + AI_SWITCH_OFF}));
    EXPECT_STREQ(editor_switch_point_text(2), "Switch Point: Yes");
    EXPECT_STREQ(editor_switch_point_text(7), "Gate not referenced");
}

// Snap to Gradient: a statue near the axis line goes onto it facing along
// it; one nearer a profile distance goes onto that circle about the start;
// an upright statue stays upright; one on the start stays put.
TEST_F(EditorPanelTest, SnapToGradient)
{
    load();
    grow_array_init(&g_statues, sizeof(Statue));
    g_editor.tool = TOOL_STATUES;
    editor_gradient_add();
    Gradient *g = editor_selected_gradient();
    g->x0 = 100, g->z0 = 100, g->x1 = 100, g->z1 = 200;  // along +z, profile to 100 ft
    const double pi = M_PI, k = 50 / std::hypot(42.0, 30.0);
    const struct {
        float x, z, angle;
        double want_x, want_z, want_angle;
    } cases[] = {
        {101, 175, 0, 100, 175, -pi},                                              // 1 ft off the line
        {142, 130, 0, 100 + 42 * k, 100 + 30 * k, std::atan2(-30.0, 42.0)},        // near the 50 ft circle
        {101, 175, -7, 100, 175, -pi - 4 * pi},                                    // kept upright
        {101, 175, 3.5f, 100, 175, 3.5},                                           // faces the camera
        {100, 100, 0.5f, 100, 100, 0.5},                                           // on the start: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " angle " << c.angle);
        Statue s = {};
        s.x = c.x, s.z = c.z, s.angle = c.angle;
        g_statues.count = 0;
        grow_array_append(&g_statues, &s);
        g_editor.statue = 0;
        click(g_ed_snap_to_gradient);
        const Statue *got = static_cast<const Statue *>(grow_array_at(&g_statues, 0));
        EXPECT_NEAR(got->x, c.want_x, 1e-3);
        EXPECT_NEAR(got->z, c.want_z, 1e-3);
        EXPECT_NEAR(got->angle, c.want_angle, 1e-4);
    }
    EXPECT_STREQ(g_editor.status, "Statue on gradient start");

    // Riders meet a snapped statue where it now stands: the collision grid
    // moves with it (from x = 200 onto the 50 ft circle at x = 150).
    Terrain *const track = g_terrain;
    const GameHooks hooks = g_game_hooks;
    g_terrain = t.t;
    g_game_hooks.shape_radius = [](const Shape *) { return 1.0f; };
    static char shape_bytes[256];
    Statue moved = {};
    moved.shape = reinterpret_cast<Shape *>(shape_bytes);
    moved.x = 200, moved.z = 100;
    g_statues.count = 0;
    grow_array_append(&g_statues, &moved);
    trackobj_grid_rebuild();
    const auto listed = [](float x, float z) {
        const GrowArray *c = trackobj_grid_candidates(x, z, 1);
        return c && c->count == 1 && *static_cast<const int32_t *>(grow_array_at(c, 0)) == 0;
    };
    ASSERT_TRUE(listed(200, 100));
    click(g_ed_snap_to_gradient);
    EXPECT_NEAR(static_cast<const Statue *>(grow_array_at(&g_statues, 0))->x, 150, 1e-3);
    EXPECT_TRUE(listed(150, 100));
    EXPECT_FALSE(listed(200, 100));
    static_cast<Statue *>(grow_array_at(&g_statues, 0))->shape = nullptr;
    trackobj_grid_rebuild();
    g_game_hooks = hooks;
    g_terrain = track;

    t.t->edit_lock = 1;  // a race on a server: nothing moves
    Statue *s = static_cast<Statue *>(grow_array_at(&g_statues, 0));
    s->x = 130;
    click(g_ed_snap_to_gradient);
    EXPECT_FLOAT_EQ(s->x, 130);
}

// The Save button saves the whole track, the gradients into "edinfo".
TEST_F(EditorPanelTest, SaveButton)
{
    load();
    g_editor.tool = TOOL_GRADIENT_PLACEMENT;
    click(g_ed_new_gradient);
    click(g_ed_save);
    EXPECT_STREQ(g_editor.status, "Saved!");
    EXPECT_EQ(file_text(user_track_dir("edtrack") + "edinfo"),
              "add_gradient 128.000000 128.000000 178.000000 128.000000\n"
              "add_point 0 0.000000 0.000000\nadd_point 0 50.000000 0.000000\n");
}

// The Tile value names a tile of the loaded track's list, whatever it was
// left at (another track, a value typed beyond the list).
TEST_F(EditorPanelTest, TileWithinTheTrackList)
{
    load();
    t.t->tile_count = 3;
    for (auto [value, want] : {std::pair{0.0, 0}, {1.6, 2}, {2.0, 2}, {300.0, 2}, {-4.0, 0}}) {
        g_ed_tile.value = value;
        EXPECT_EQ(editor_panel_tile(), want) << value;
    }
    t.t->tile_count = 0;
    g_ed_tile.value = 5;
    EXPECT_EQ(editor_panel_tile(), 0);
}
