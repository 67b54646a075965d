// What the gradient tools do with a gradient: the profile's value (straight
// Line pieces and cubic Curve pieces whose tangents join their neighbours
// without a kink), the Linear and Radial ways of laying it on the map, the
// Placement tool that moves and turns the axis, and the Edit tool that
// picks, inserts, drags and deletes profile points in the graph the map
// view draws (point i at map (x0 + t_i, z0 - h_i)). The two tools' map
// overlays (the axes, the handles, the profile graph) and panel rows are
// here too.
//
// Degenerate shapes have defined values: an axis of no length lays the
// profile's start everywhere (Linear) or in circles about the start
// (Radial), and a piece of the profile whose two points share a distance
// has slope 0, so no tool ever paints a value that is not finite.
#include "editor/editor.h"

#include "editor/editor_local.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The profile graph draws at most this many lines of each grid and this
// many samples of its curve, whatever the profile's span.
static constexpr int32_t GRAPH_LINES_MAX = 4096;
static constexpr int32_t GRAPH_SAMPLES_MAX = 65536;

using View = EditorView;

static const GradientPoint *point_at(const Gradient *g, int32_t i)
{
    return static_cast<const GradientPoint *>(grow_array_at(&g->points, i));
}

static uint8_t type_at(const Gradient *g, int32_t i)
{
    const uint8_t *t = static_cast<const uint8_t *>(grow_array_at(&g->segment_types, i));
    return t ? *t : uint8_t(SEGMENT_LINE);
}

// Slope of segment j (points j and j + 1); 0 where the two share a distance.
static double chord_slope(const Gradient *g, int32_t j)
{
    const GradientPoint *a = point_at(g, j), *b = point_at(g, j + 1);
    if (!a || !b)
        return 0;
    const double dt = double(b->distance) - a->distance;
    if (!(dt != 0))
        return 0;
    const double s = (double(b->height) - a->height) / dt;
    return std::isfinite(s) ? s : 0;
}

// The unit axis; 0 when the axis has no length.
static int axis_unit(const Gradient *g, double *ux, double *uz)
{
    const double ax = double(g->x1) - g->x0, az = double(g->z1) - g->z0, len = std::hypot(ax, az);
    if (!(len > 0) || !std::isfinite(len))
        return 0;
    *ux = ax / len;
    *uz = az / len;
    return 1;
}

static float finite_or_zero(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

float editor_pick_size()
{
    return std::max(1.0f, editor_view_extent() * 0.01f);
}

float gradient_tangent_at(const Gradient *g, int32_t i)
{
    const int32_t k = g ? g->points.count : 0;
    if (k < 2)
        return 0;
    if (i < 1)
        return float(chord_slope(g, 0));
    if (i >= k - 1)
        return float(chord_slope(g, k - 2));
    if (type_at(g, i - 1) == SEGMENT_CURVE) {
        if (type_at(g, i) == SEGMENT_CURVE)
            return float((chord_slope(g, i - 1) + chord_slope(g, i)) / 2);
        return float(chord_slope(g, i));
    }
    return float(chord_slope(g, i - 1));
}

float gradient_profile_at(const Gradient *g, float t)
{
    const int32_t k = g ? g->points.count : 0;
    if (k < 1)
        return 0;
    const GradientPoint *p = point_at(g, 0);
    if (!(t > p[0].distance))
        return p[0].height;
    // The points are in increasing distance: the segment holding t is the
    // last one starting at or before it.
    const GradientPoint *after =
        std::upper_bound(p, p + k, t, [](float v, const GradientPoint &q) { return v < q.distance; });
    const int32_t i = int32_t(after - p) - 1;
    if (i >= k - 1)
        return p[k - 1].height;
    const double t0 = p[i].distance, t1 = p[i + 1].distance, h0 = p[i].height, h1 = p[i + 1].height;
    const double dt = t1 - t0;
    if (!(dt > 0))
        return p[i].height;
    const double u = (t - t0) / dt;
    if (type_at(g, i) != SEGMENT_CURVE)
        return finite_or_zero(h0 + u * (h1 - h0));
    const double m0 = double(gradient_tangent_at(g, i)) * dt, m1 = double(gradient_tangent_at(g, i + 1)) * dt;
    return finite_or_zero(h0 + m0 * u + (3 * (h1 - h0) - 2 * m0 - m1) * u * u + (m0 + m1 + 2 * (h0 - h1)) * u * u * u);
}

float gradient_linear_at(const Gradient *g, float x, float z)
{
    if (!g || g->points.count < 1)
        return 0;
    double ux, uz;
    if (!axis_unit(g, &ux, &uz))
        return gradient_profile_at(g, 0);
    const double t = (double(x) - g->x0) * ux + (double(z) - g->z0) * uz;
    return gradient_profile_at(g, float(t));
}

float gradient_radial_at(const Gradient *g, float x, float z)
{
    if (!g || g->points.count < 1)
        return 0;
    const double dx = double(x) - g->x0, dz = double(z) - g->z0;
    double ux, uz, r = std::hypot(dx, dz);
    if (axis_unit(g, &ux, &uz) && dx * ux + dz * uz < 0) {
        const double along = dx * ux + dz * uz;
        r = std::hypot(dx - ux * along, dz - uz * along);
    }
    return gradient_profile_at(g, float(r));
}

int gradient_profile_untouched(const Gradient *g)
{
    if (!g || g->points.count > 2)
        return 0;
    for (int32_t i = 0; i < g->points.count; i++)
        if (point_at(g, i)->height != 0)
            return 0;
    return 1;
}

void gradient_pick_by_ends()
{
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    const double reach = editor_pick_size() / 2;
    for (int32_t i = 0; i < e->gradients.count; i++) {
        const Gradient *g = static_cast<const Gradient *>(grow_array_at(&e->gradients, i));
        if (std::hypot(double(p[0]) - g->x0, double(p[1]) - g->z0) <= reach ||
            std::hypot(double(p[0]) - g->x1, double(p[1]) - g->z1) <= reach) {
            e->gradient = i;
            e->gradient_point = -1;
        }
    }
}

void gradient_placement_press()
{
    EditorState *e = &g_editor;
    const Gradient *g = editor_selected_gradient();
    if (!g)
        return;
    float p[2];
    editor_mouse_map(p);
    const double reach = editor_pick_size() / 2;
    if (std::hypot(double(p[0]) - g->x0, double(p[1]) - g->z0) <= reach) {
        e->drag = 1;
    } else if (std::hypot(double(p[0]) - g->x1, double(p[1]) - g->z1) <= reach) {
        e->drag = 2;
    } else {
        e->drag = 0;
        gradient_pick_by_ends();
    }
}

void gradient_placement_release()
{
    if (g_editor.drag == 0)
        return;
    Gradient *g = editor_selected_gradient();
    if (gradient_profile_untouched(g))
        gradient_reset_profile(g);
}

void gradient_placement_step()
{
    EditorState *e = &g_editor;
    Gradient *g = editor_selected_gradient();
    if (!g || (e->drag != 1 && e->drag != 2))
        return;
    float p[2];
    editor_mouse_map(p);
    const int untouched = gradient_profile_untouched(g);
    if (e->drag == 1) {
        if (!untouched) {  // the whole gradient moves with its start
            g->x1 += p[0] - g->x0;
            g->z1 += p[1] - g->z0;
        }
        g->x0 = p[0];
        g->z0 = p[1];
        return;
    }
    if (untouched) {
        g->x1 = p[0];
        g->z1 = p[1];
        return;
    }
    // Turn about the start towards the mouse, keeping the profile's length;
    // with the mouse on the start there is no direction and the end stays.
    const double dx = double(p[0]) - g->x0, dz = double(p[1]) - g->z0, d = std::hypot(dx, dz);
    if (!(d > 0))
        return;
    const double length = point_at(g, g->points.count - 1)->distance;
    g->x1 = float(g->x0 + dx / d * length);
    g->z1 = float(g->z0 + dz / d * length);
}

void gradient_edit_press()
{
    EditorState *e = &g_editor;
    Gradient *g = editor_selected_gradient();
    if (!g)
        return;
    float p[2];
    editor_mouse_map(p);
    const double reach = editor_pick_size() / 2;
    const int32_t k = g->points.count;
    for (int32_t i = 0; i < k; i++) {
        const GradientPoint *q = point_at(g, i);
        if (std::hypot(double(p[0]) - (double(g->x0) + q->distance), double(p[1]) - (double(g->z0) - q->height)) <=
            reach) {
            e->gradient_point = i;
            e->drag = 1;
            g_ed_segment_type.current = type_at(g, i);
            return;
        }
    }
    e->drag = 0;
    if (k < 2)
        return;
    for (int32_t i = 1; i < k; i++) {
        if (!(double(g->x0) + point_at(g, i - 1)->distance <= p[0] && p[0] < double(g->x0) + point_at(g, i)->distance))
            continue;
        const GradientPoint fresh = {p[0] - g->x0, g->z0 - p[1]};
        if (!(point_at(g, i - 1)->distance < fresh.distance && fresh.distance < point_at(g, i)->distance))
            return;  // would share a neighbour's distance once rounded
        const uint8_t type = type_at(g, i - 1);
        grow_array_insert(&g->points, i, &fresh);
        grow_array_insert(&g->segment_types, i, &type);
        e->gradient_point = i;
        e->drag = 1;
        g_ed_segment_type.current = type;
        return;
    }
}

void gradient_edit_step()
{
    EditorState *e = &g_editor;
    Gradient *g = editor_selected_gradient();
    const int32_t i = e->gradient_point, k = g ? g->points.count : 0;
    if (!g || e->drag != 1 || i < 0 || i >= k)
        return;
    float p[2];
    editor_mouse_map(p);
    double t = double(p[0]) - g->x0, h = double(g->z0) - p[1];
    const double grain = g_ed_granularity.value;
    if (grain != 0) {
        t = std::floor(t / grain + 0.5) * grain;
        h = std::floor(h / grain + 0.5) * grain;
    }
    GradientPoint *q = static_cast<GradientPoint *>(grow_array_at(&g->points, i));
    if (i == 0 || i == k - 1) {
        q->height = float(h);  // the ends keep the profile's span
        return;
    }
    const float tf = float(t);
    if (point_at(g, i - 1)->distance < tf && tf < point_at(g, i + 1)->distance) {
        q->distance = tf;
        q->height = float(h);
        return;
    }
    // Dragged onto or past a neighbour: the point goes.
    grow_array_remove(&g->points, i);
    grow_array_remove(&g->segment_types, i);
    e->drag = 0;
    e->gradient_point = -1;
}

static void gradient_overlay(const View &v, int32_t i, GradientLook look)
{
    const EditorState *e = &g_editor;
    const Gradient *g = static_cast<const Gradient *>(grow_array_at(&e->gradients, i));
    const int selected = i == e->gradient;
    const float alpha = selected && look == GRADIENT_PLACEMENT ? 1.0f : 0.25f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    editor_draw_colour(1, alpha);
    glBegin(GL_LINES);
    editor_draw_vertex(g->x0, g->z0);
    editor_draw_vertex(g->x1, g->z1);
    editor_draw_vertex(g->x0 - 2 * v.m, g->z0);
    editor_draw_vertex(g->x0 + 2 * v.m, g->z0);
    editor_draw_vertex(g->x0, g->z0 - 2 * v.m);
    editor_draw_vertex(g->x0, g->z0 + 2 * v.m);
    glEnd();
    editor_draw_handle(g->x0, g->z0, v.m, 0, 1, alpha);
    editor_draw_handle(g->x1, g->z1, v.m, 0, 1, alpha);
    if (selected) {
        double r = std::hypot(double(g->x1) - g->x0, double(g->z1) - g->z0);
        if (look == GRADIENT_EDIT && e->gradient_point >= 0) {
            const GradientPoint *q = static_cast<const GradientPoint *>(grow_array_at(&g->points, e->gradient_point));
            if (!q) {
                glDisable(GL_BLEND);
                return;  // a selection beyond the points: nothing more
            }
            r = q->distance;
        }
        editor_draw_colour(1, 0.25f);
        editor_draw_circle(g->x0, g->z0, r);
    }
    glDisable(GL_BLEND);
}

// Lines across the graph every `pitch` feet of height and distance.
static void graph_grid(double x0, double z0, double d0, double d1, double pitch, float alpha)
{
    editor_draw_colour(0, alpha);
    glBegin(GL_LINES);
    for (int32_t j = 0; j <= GRAPH_LINES_MAX && j * pitch <= 100; j++) {
        editor_draw_vertex(x0 + d0, z0 - j * pitch);
        editor_draw_vertex(x0 + d1, z0 - j * pitch);
    }
    for (int32_t j = 0; j <= GRAPH_LINES_MAX && j * pitch <= d1 - d0; j++) {
        editor_draw_vertex(x0 + d0 + j * pitch, z0);
        editor_draw_vertex(x0 + d0 + j * pitch, z0 - 100);
    }
    glEnd();
}

// The selected gradient's profile in the map plane from its start point,
// distance to the right and height up the window.
static void profile_graph(const View &v)
{
    const EditorState *e = &g_editor;
    const Gradient *g = editor_selected_gradient();
    if (!g || g->points.count < 1)
        return;
    const GradientPoint *pts = static_cast<const GradientPoint *>(g->points.data);
    const uint8_t *types = static_cast<const uint8_t *>(g->segment_types.data);
    const int32_t k = g->points.count;
    const double x0 = g->x0, z0 = g->z0, d0 = pts[0].distance, d1 = pts[k - 1].distance;
    if (!std::isfinite(d0) || !std::isfinite(d1))
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    editor_draw_colour(1, 0.25f);
    glBegin(GL_QUADS);
    editor_draw_vertex(x0 + d0, z0);
    editor_draw_vertex(x0 + d1, z0);
    editor_draw_vertex(x0 + d1, z0 - 100);
    editor_draw_vertex(x0 + d0, z0 - 100);
    glEnd();
    graph_grid(x0, z0, d0, d1, 10, 0.25f);
    graph_grid(x0, z0, d0, d1, 2.5, 0.0625f);
    glDisable(GL_BLEND);

    editor_draw_colour(0, 1);
    glBegin(GL_LINE_LOOP);
    editor_draw_vertex(x0 + d0, z0);
    int32_t budget = GRAPH_SAMPLES_MAX;
    for (int32_t i = 0; i < k; i++) {
        if (types[i] == SEGMENT_CURVE && i + 1 < k) {
            const double a = pts[i].distance, b = pts[i + 1].distance;
            const double step = std::max(0.25, (b - a) / std::max(budget, 1));
            for (int32_t s = 0; a + s * step < b && budget > 0; s++, budget--) {
                const double d = a + s * step;
                editor_draw_vertex(x0 + d, z0 - gradient_profile_at(g, float(d)));
            }
        } else {
            editor_draw_vertex(x0 + pts[i].distance, z0 - pts[i].height);
        }
    }
    editor_draw_vertex(x0 + d1, z0);
    glEnd();
    for (int32_t i = 0; i < k; i++) {
        const int sel = i == e->gradient_point;
        editor_draw_handle(x0 + pts[i].distance, z0 - pts[i].height, v.m, sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
    }
}

void editor_gradients_overlay(const View &v, GradientLook look)
{
    for (int32_t i = 0; i < g_editor.gradients.count; i++)
        gradient_overlay(v, i, look);
}

void editor_placement_overlay(const EditorView *v, Terrain *) { editor_gradients_overlay(*v, GRADIENT_PLACEMENT); }

void editor_edit_overlay(const EditorView *v, Terrain *)
{
    if (!editor_selected_gradient())
        return;
    editor_gradients_overlay(*v, GRADIENT_EDIT);
    profile_graph(*v);
}

void editor_placement_rows(EditorPanel *p)
{
    editor_panel_button(p, &g_ed_new_gradient);
    editor_panel_button(p, &g_ed_copy_gradient);
    if (const Gradient *g = editor_selected_gradient()) {
        char s[96];
        snprintf(s, sizeof s, "Length: %.2f", std::hypot(double(g->x1) - g->x0, double(g->z1) - g->z0));
        editor_panel_text(p, s);
    }
}

void editor_edit_rows(EditorPanel *p)
{
    editor_panel_choice(p, &g_ed_segment_type);
    editor_panel_number(p, &g_ed_granularity);
    editor_panel_next_row(p);
    editor_panel_button(p, &g_ed_set_from_terrain);
    editor_panel_button(p, &g_ed_flatten);
    char slope[96], height[96];
    if (editor_point_readout(slope, height, sizeof slope)) {
        editor_panel_text(p, slope);
        editor_panel_text(p, height);
    }
}
