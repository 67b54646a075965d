// The panel's input: the code goes to the control under the mouse (the map
// view clears the rect of every control it does not show, so a control is
// only reachable while its tool is current). Tool buttons choose the tool,
// Save saves, the numbers and choices take their own input, and the
// gradient, switch-point and statue buttons act on the selection.
//
// Actions that append to a list hold indices across the append, never a
// pointer: the append may move the list.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "terrain/object_grid.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <algorithm>
#include <cmath>
#include <vector>

static NumberControl *const k_numbers[] = {&g_ed_zoom, &g_ed_strength, &g_ed_focus, &g_ed_radius, &g_ed_billboard_spacing,
                                           &g_ed_granularity, &g_ed_tile, &g_ed_decal_spacing};
static ChoiceControl *const k_choices[] = {&g_ed_submode, &g_ed_orientation, &g_ed_hide_different, &g_ed_level};

// Set From Terrain samples at most this many points along an axis (a longer
// one, dragged far off the map, is sampled more coarsely).
static constexpr int32_t SAMPLE_TERRAIN_SIDES = 16;

static Gradient *gradient_at(int32_t i) { return static_cast<Gradient *>(grow_array_at(&g_editor.gradients, i)); }

static void set_height()
{
    EditorState *e = &g_editor;
    Billboard *b = static_cast<Billboard *>(grow_array_at(&g_billboards, e->billboard));
    if (!b || !e->terrain)
        return;
    b->y_offset = float(g_ed_height.value);
    b->y = terrain_height_at(e->terrain, b->x, b->z) + b->y_offset;
}

static void set_segment_type()
{
    const EditorState *e = &g_editor;
    Gradient *g = editor_selected_gradient();
    uint8_t *type = g ? static_cast<uint8_t *>(grow_array_at(&g->segment_types, e->gradient_point)) : nullptr;
    if (type)
        *type = g_ed_segment_type.current == 1 ? SEGMENT_CURVE : SEGMENT_LINE;
}

static void copy_gradient()
{
    EditorState *e = &g_editor;
    const int32_t source = e->gradient;
    const Gradient *s = gradient_at(source);
    if (!s) {
        e->status = "No gradient selected";
        return;
    }
    const double ax = double(s->x1) - s->x0, az = double(s->z1) - s->z0, length = std::hypot(ax, az);
    // Ten feet to the side; an axis of no length goes the way one along +x would.
    double ox = 0, oz = -10;
    if (length > 0) {
        ox = az * 10 / length;
        oz = -ax * 10 / length;
    }
    editor_gradient_add();  // may move the list: both are found again by index
    Gradient *n = gradient_at(e->gradient);
    s = gradient_at(source);
    n->x0 = float(s->x0 + ox);
    n->z0 = float(s->z0 + oz);
    n->x1 = float(s->x1 + ox);
    n->z1 = float(s->z1 + oz);
    n->points.count = 0;
    n->segment_types.count = 0;
    for (int32_t i = 0; i < s->points.count; i++) {
        grow_array_append(&n->points, grow_array_at(&s->points, i));
        grow_array_append(&n->segment_types, grow_array_at(&s->segment_types, i));
    }
}

// Removes every interior point lying within tolerance of the line through
// its neighbours, walking from the end towards the start as one pass that
// removes them one at a time would (the right neighbour is the nearest
// point kept so far). pass_curves: only points between two Curve segments
// (the second pass); else each removal makes the segment before it Line.
static void thin(std::vector<GradientPoint> &pts, std::vector<uint8_t> &types, double tolerance, int pass_curves)
{
    const int32_t n = int32_t(pts.size());
    if (n < 3)
        return;
    std::vector<int32_t> kept;  // from the end
    kept.push_back(n - 1);
    for (int32_t i = n - 2; i >= 1; i--) {
        const GradientPoint &a = pts[size_t(i - 1)], &p = pts[size_t(i)], &b = pts[size_t(kept.back())];
        const int eligible = !pass_curves || (types[size_t(i - 1)] == SEGMENT_CURVE && types[size_t(i)] == SEGMENT_CURVE);
        const double dt = double(b.distance) - a.distance;
        const double on_line = dt != 0 ? a.height + (double(p.distance) - a.distance) * (double(b.height) - a.height) / dt
                                       : a.height;
        if (eligible && std::fabs(p.height - on_line) <= tolerance) {
            if (!pass_curves)
                types[size_t(i - 1)] = SEGMENT_LINE;
            continue;
        }
        kept.push_back(i);
    }
    kept.push_back(0);
    std::vector<GradientPoint> out_pts;
    std::vector<uint8_t> out_types;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        out_pts.push_back(pts[size_t(*it)]);
        out_types.push_back(types[size_t(*it)]);
    }
    pts.swap(out_pts);
    types.swap(out_types);
}

static void set_from_terrain()
{
    EditorState *e = &g_editor;
    Gradient *g = editor_selected_gradient();
    const Terrain *t = e->terrain;
    if (!g || !t || !e->base_heights)
        return;
    const double sx = g->x0, sz = g->z0, ex = g->x1, ez = g->z1;
    const double length = std::hypot(ex - sx, ez - sz);
    const double cap = double(SAMPLE_TERRAIN_SIDES) * t->n;
    double step = t->spacing;
    if (length / step > cap)
        step = length / cap;
    std::vector<GradientPoint> pts;
    std::vector<uint8_t> types;
    for (int64_t i = 0; double(i) * step < length; i++) {
        const double d = double(i) * step;
        const float x = float(sx + (ex - sx) * d / length), z = float(sz + (ez - sz) * d / length);
        pts.push_back({float(d), terrain_heights_at(t, e->base_heights, x, z)});
        types.push_back(SEGMENT_CURVE);
    }
    pts.push_back({float(length), terrain_heights_at(t, e->base_heights, g->x1, g->z1)});
    types.push_back(SEGMENT_CURVE);
    thin(pts, types, 1.0 / 1024, 0);
    thin(pts, types, 1.0 / 16, 1);
    g->points.count = 0;
    g->segment_types.count = 0;
    for (size_t i = 0; i < pts.size(); i++) {
        grow_array_append(&g->points, &pts[i]);
        grow_array_append(&g->segment_types, &types[i]);
    }
    e->gradient_point = -1;
}

static void set_switch(int on)
{
    const int32_t gate = g_editor.gate;
    if (gate < 0 || !g_lap_gates)
        return;
    const int32_t from = on ? gate + AI_SWITCH_OFF : gate, to = on ? gate : gate + AI_SWITCH_OFF;
    for (int32_t i = 0; i < g_first_lap_gate_count + g_normal_lap_gate_count; i++)
        if (g_lap_gates[i] == from)
            g_lap_gates[i] = to;
}

// Onto the gradient's axis line or onto the circle about its start through
// the nearest profile distance, whichever is nearer, facing along it.
static void snap_to_gradient()
{
    EditorState *e = &g_editor;
    Terrain *t = e->terrain;
    Statue *st = static_cast<Statue *>(grow_array_at(&g_statues, e->statue));
    const Gradient *g = editor_selected_gradient();
    if (!t || t->edit_lock || !st || !g)
        return;
    const double rx = double(st->x) - g->x0, rz = double(st->z) - g->z0, d = std::hypot(rx, rz);
    if (!(d > 0)) {
        e->status = "Statue on gradient start";
        return;
    }
    double best = 0;
    for (int32_t i = 0; i < g->points.count; i++) {
        const double pd = static_cast<const GradientPoint *>(grow_array_at(&g->points, i))->distance;
        if (std::fabs(pd - d) < std::fabs(best - d))
            best = pd;
    }
    const double delta = std::fabs(best - d);
    const double ax = double(g->x1) - g->x0, az = double(g->z1) - g->z0, a2 = ax * ax + az * az;
    double px = 0, pz = 0, off_axis = INFINITY;  // an axis of no length has no line to snap to
    if (a2 > 0) {
        const double along = (rx * ax + rz * az) / a2;
        px = ax * along;
        pz = az * along;
        off_axis = std::hypot(px - rx, pz - rz);
    }
    double theta, nx, nz;
    if (off_axis < delta) {
        theta = std::atan2(-px, -pz);
        nx = g->x0 + px;
        nz = g->z0 + pz;
    } else {
        theta = std::atan2(-rz, rx);
        nx = g->x0 + rx * best / d;
        nz = g->z0 + rz * best / d;
    }
    const double turns = (theta + M_PI) / (2 * M_PI);
    const float a = float((turns - std::floor(turns)) * 2 * M_PI - M_PI);
    float angle = a;
    if (st->angle >= 3.25f)
        angle = st->angle;  // faces the camera
    else if (st->angle <= float(-2 * M_PI))
        angle = float(double(a) - 4 * M_PI);  // kept upright
    if (angle != st->angle) {
        st->angle = angle;
        trackobj_statue_reseat(st);
        t->modified = 1;
    }
    st->x = float(nx);
    st->z = float(nz);
    st->y = 0;
    trackobj_statue_reseat(st);
    t->modified = 1;
    trackobj_grid_rebuild();  // riders meet it where it now stands
}

static int is_button(int32_t i, const ButtonControl *b) { return g_editor_panel_rects[i] == &b->rect; }

void editor_handle_panel(int32_t code)
{
    const int32_t i = g_editor_hover;
    if (i < 0 || i >= EDITOR_PANEL_CONTROLS)
        return;
    ControlRect *rect = g_editor_panel_rects[i];
    if (i < TOOL_COUNT) {
        if (ui_button_activated(&g_ed_tool_buttons[i], code) && i != g_editor.tool) {
            g_editor.status = "OK";
            editor_select_tool(i);
        }
        return;
    }
    if (rect == &g_ed_height.rect) {
        ui_number_input(&g_ed_height, code);
        set_height();
        return;
    }
    if (rect == &g_ed_segment_type.rect) {
        ui_choice_input(&g_ed_segment_type, code);
        set_segment_type();
        return;
    }
    for (NumberControl *n : k_numbers)
        if (rect == &n->rect) {
            ui_number_input(n, code);
            return;
        }
    for (ChoiceControl *c : k_choices)
        if (rect == &c->rect) {
            ui_choice_input(c, code);
            return;
        }
    static const struct {
        const ButtonControl *button;
        void (*act)();
    } k_buttons[] = {
        {&g_ed_save, [] { editor_save(); }},
        {&g_ed_new_gradient, editor_gradient_add},
        {&g_ed_copy_gradient, copy_gradient},
        {&g_ed_set_from_terrain, set_from_terrain},
        {&g_ed_flatten, [] { gradient_reset_profile(editor_selected_gradient()); }},
        {&g_ed_set_switch, [] { set_switch(1); }},
        {&g_ed_clear_switch, [] { set_switch(0); }},
        {&g_ed_snap_to_gradient, snap_to_gradient},
    };
    for (const auto &b : k_buttons)
        if (is_button(i, b.button)) {
            if (ui_button_activated(b.button, code))
                b.act();
            return;
        }
}
