// The gradient tools: the profile's value and tangents worked out by hand,
// the Linear and Radial layouts, the paint and add strokes on a small
// terrain, and the Placement and Edit tools driven by the mouse.
#include "editor/tests/editor_fixture.h"

#include "editor/editor_local.h"

struct Pt {
    float t, h;
    uint8_t type;
};

// The selected gradient (made when none is) with exactly these points.
static Gradient *set_profile(std::initializer_list<Pt> pts)
{
    if (!editor_selected_gradient())
        editor_gradient_add();
    Gradient *g = editor_selected_gradient();
    g->points.count = g->segment_types.count = 0;
    for (const Pt &p : pts) {
        const GradientPoint q = {p.t, p.h};
        grow_array_append(&g->points, &q);
        grow_array_append(&g->segment_types, &p.type);
    }
    return g;
}

static const GradientPoint &pt(const Gradient *g, int32_t i) { return *static_cast<const GradientPoint *>(grow_array_at(&g->points, i)); }
static uint8_t type(const Gradient *g, int32_t i) { return *static_cast<const uint8_t *>(grow_array_at(&g->segment_types, i)); }

static constexpr uint8_t L = SEGMENT_LINE, C = SEGMENT_CURVE;

TEST_F(EditorTest, ProfileValuesAndTangents)
{
    load();
    Gradient *g = set_profile({{0, 0, L}, {10, 5, L}, {20, 5, L}});
    for (auto [t, want] : {std::pair{5.0f, 2.5f}, {15, 5}, {100, 5}, {-3, 0}, {0, 0}, {10, 5}})
        EXPECT_FLOAT_EQ(gradient_profile_at(g, t), want) << t;

    // Two Curves over (0, 0), (10, 10), (20, 0): flat on top, the chords'
    // slopes at the ends; halfway up the first, the Hermite value by hand.
    g = set_profile({{0, 0, C}, {10, 10, C}, {20, 0, C}});
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 1), 0);
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 0), 1);
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 2), -1);
    // m0 = 10, m1 = 0: 0.5 h1 + 0.125 m0 = 5 + 1.25.
    EXPECT_FLOAT_EQ(gradient_profile_at(g, 5), 6.25f);

    // A Curve between two Lines takes each Line's slope at its ends.
    g = set_profile({{0, 0, L}, {10, 10, C}, {20, 10, L}, {30, 0, L}});
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 1), 1);
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 2), -1);
    // m0 = 10, m1 = -10 between two heights of 10: 10 + 5 - 2.5.
    EXPECT_FLOAT_EQ(gradient_profile_at(g, 15), 12.5f);

    // Degenerate profiles give finite values: one point everywhere, two
    // points at one distance, none at all.
    g = set_profile({{4, 3, C}});
    EXPECT_FLOAT_EQ(gradient_profile_at(g, -10), 3);
    EXPECT_FLOAT_EQ(gradient_profile_at(g, 10), 3);
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 0), 0);
    g = set_profile({{0, 0, C}, {5, 2, C}, {5, 9, C}, {10, 0, C}});
    for (float t = -1; t < 12; t += 0.5f)
        EXPECT_TRUE(std::isfinite(gradient_profile_at(g, t))) << t;
    EXPECT_FLOAT_EQ(gradient_tangent_at(g, 1), 0.2f);  // the mean of 0.4 and the flat step's 0
    g = set_profile({});
    EXPECT_FLOAT_EQ(gradient_profile_at(g, 1), 0);
    EXPECT_FLOAT_EQ(gradient_linear_at(g, 1, 1), 0);
    EXPECT_FLOAT_EQ(gradient_radial_at(g, 1, 1), 0);
    EXPECT_FLOAT_EQ(gradient_linear_at(nullptr, 1, 1), 0);
}

// Linear lays bands square to the axis; Radial circles ahead of the start
// and bands along the axis behind it; an axis of no length still gives a
// value.
TEST_F(EditorTest, LinearAndRadialLayouts)
{
    load();
    Gradient *g = set_profile({{0, 0, L}, {100, 100, L}});
    g->x0 = 50, g->z0 = 50, g->x1 = 50, g->z1 = 150;  // along +z
    const struct {
        float x, z, linear, radial;
    } cases[] = {
        {50, 60, 10, 10},
        {80, 90, 40, 50},    // 30 across, 40 along: radius 50
        {54, 20, 0, 4},      // behind the start, 4 from the axis
        {54, -200, 0, 4},    // however far behind
        {20, 50, 0, 30},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(gradient_linear_at(g, c.x, c.z), c.linear, 1e-4) << c.x << "," << c.z;
        EXPECT_NEAR(gradient_radial_at(g, c.x, c.z), c.radial, 1e-4) << c.x << "," << c.z;
    }
    g->x1 = g->x0, g->z1 = g->z0;
    EXPECT_FLOAT_EQ(gradient_linear_at(g, 90, 90), 0);
    EXPECT_NEAR(gradient_radial_at(g, 80, 90), 50, 1e-4);
}

// Paint pulls the ground to the profile, Add lays it on the heights of the
// last snapshot; below Strength 0 each application moves a share of the way.
TEST_F(EditorTest, PaintAndAddStrokes)
{
    fill_heights(t, [](int32_t ix, int32_t) { return ix < 128 ? 1.0f : 2.0f; });
    load();
    Gradient *g = set_profile({{0, 3, L}});
    g->x0 = g->z0 = 128;
    g_ed_strength.value = 0;
    g_editor.tool = TOOL_GRADIENT_RADIAL_PAINT;
    mouse_at(128, 128);
    left(1);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(h(128, 128), 3);
    EXPECT_FLOAT_EQ(h(120, 128), 3);   // 8 ft off: inside the inner 16 ft
    EXPECT_FLOAT_EQ(h(100, 100), 1);   // outside the brush
    EXPECT_EQ(g_editor.undo_count, 1); // the paint tools take no snapshot

    // Strength -1 on fresh ground: half way on the first application, there
    // on the second, never past.
    fill_heights(t, [](int32_t, int32_t) { return 1.0f; });
    editor_free();
    load();
    g = set_profile({{0, 0, L}, {200, 200, L}});
    g->x0 = 0, g->z0 = 128, g->x1 = 200, g->z1 = 128;  // height = x
    g_editor.tool = TOOL_GRADIENT_LINEAR_PAINT;
    g_ed_strength.value = -1;
    mouse_at(128, 128);
    left(1);
    ticks(1);
    EXPECT_FLOAT_EQ(h(128, 128), 1 + (128 - 1) / 2.0f);
    ticks(32);
    EXPECT_FLOAT_EQ(h(128, 128), 128);
    ticks(64);
    EXPECT_FLOAT_EQ(h(128, 128), 128);
    left(0);

    // Add on top of the base heights: base 1 plus the profile's x.
    g_editor.tool = TOOL_GRADIENT_LINEAR_ADD;
    g_ed_strength.value = 3;
    g_editor.dirty = 1;
    editor_push_undo();
    fill_heights(t, [](int32_t, int32_t) { return 1.0f; });
    std::copy(t.t->heights, t.t->heights + 257 * 257, g_editor.base_heights);
    stroke(120, 128, 1);
    EXPECT_FLOAT_EQ(h(120, 128), 121);
    EXPECT_FLOAT_EQ(h(112, 128), 113);
}

// Placement: an untouched profile's ends move alone and the release makes
// the flat profile span the new length; a shaped one moves whole with its
// start and turns about it keeping its length; a press away from the ends
// picks the gradient whose end is under the mouse.
TEST_F(EditorTest, GradientPlacement)
{
    load();
    g_editor.tool = TOOL_GRADIENT_PLACEMENT;
    editor_gradient_add();  // (128, 128) to (178, 128)
    mouse_at(178, 128);
    left(1);
    EXPECT_EQ(g_editor.drag, 2);
    mouse_at(178, 158);
    ticks(1);
    left(0);
    Gradient *g = editor_selected_gradient();
    EXPECT_FLOAT_EQ(g->x1, 178);
    EXPECT_FLOAT_EQ(g->z1, 158);
    ASSERT_EQ(g->points.count, 2);
    EXPECT_FLOAT_EQ(pt(g, 1).distance, std::hypot(50.0f, 30.0f));

    g = set_profile({{0, 0, L}, {20, 4, C}, {40, 0, L}});
    mouse_at(128, 128);
    left(1);
    EXPECT_EQ(g_editor.drag, 1);
    mouse_at(100, 100);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(g->x0, 100);
    EXPECT_FLOAT_EQ(g->x1, 150);
    EXPECT_FLOAT_EQ(g->z1, 130);
    mouse_at(150, 130);
    left(1);
    EXPECT_EQ(g_editor.drag, 2);
    mouse_at(100, 0);  // straight up from the start
    ticks(1);
    mouse_at(100, 100);  // onto the start: no direction, the end stays
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(g->x1, 100);
    EXPECT_FLOAT_EQ(g->z1, 60);  // 40 ft, the last point's distance
    EXPECT_EQ(g->points.count, 3);

    editor_gradient_add();  // a second one, selected
    mouse_at(100, 60);      // the first one's end
    left(1);
    left(0);
    EXPECT_EQ(g_editor.gradient, 0);
    EXPECT_EQ(g_editor.drag, 0);
}

// Edit: a press on a point grabs it, a press between points inserts one
// with its segment's type; dragging snaps to the granularity, an end point
// moves only up and down, a middle point dragged onto its neighbour goes.
TEST_F(EditorTest, GradientEdit)
{
    load();
    g_editor.tool = TOOL_GRADIENT_EDIT;
    Gradient *g = set_profile({{0, 0, L}, {20, 0, C}, {40, 0, L}});
    g->x0 = g->z0 = 100;
    mouse_at(110, 96);  // graph point (10, 4), in the first segment
    left(1);
    ASSERT_EQ(g->points.count, 4);
    EXPECT_EQ(g_editor.gradient_point, 1);
    EXPECT_FLOAT_EQ(pt(g, 1).distance, 10);
    EXPECT_FLOAT_EQ(pt(g, 1).height, 4);
    EXPECT_EQ(type(g, 1), L);  // the type of the segment it split
    g_ed_granularity.value = 1;  // (the mouse moves in half feet)
    mouse_at(112.5f, 94.5f);
    ticks(1);
    EXPECT_FLOAT_EQ(pt(g, 1).distance, 13);
    EXPECT_FLOAT_EQ(pt(g, 1).height, 6);
    g_ed_granularity.value = 0.25;
    mouse_at(111, 95.5f);
    ticks(1);
    EXPECT_FLOAT_EQ(pt(g, 1).distance, 11);
    EXPECT_FLOAT_EQ(pt(g, 1).height, 4.5f);
    mouse_at(100, 90);  // onto the first point's distance: deleted
    ticks(1);
    left(0);
    EXPECT_EQ(g->points.count, 3);
    EXPECT_EQ(g_editor.gradient_point, -1);
    EXPECT_EQ(g_editor.drag, 0);
    g_ed_granularity.value = 0;

    mouse_at(140, 100);  // the last point: grabbed, its type shown
    left(1);
    EXPECT_EQ(g_editor.gradient_point, 2);
    mouse_at(170, 93);
    ticks(1);
    left(0);
    EXPECT_FLOAT_EQ(pt(g, 2).distance, 40);
    EXPECT_FLOAT_EQ(pt(g, 2).height, 7);
    mouse_at(120, 100);
    left(1);
    left(0);
    EXPECT_EQ(g_ed_segment_type.current, 1);  // point 1 is a Curve
}
