// The editor's map view: the terrain straight from above in an
// orthographic projection whose window height spans side / 2^Zoom feet,
// the statues, the current tool's overlay drawn over everything, then the
// panel. Map x runs to the right and map z down the window; overlays lie in
// the map plane (height 0) and draw with the depth test passing always.
//
// The projection's extents at the plane z = -1 are the perspective view's,
// so the panel and whatever the main loop draws after it (race overlay,
// menus) land where they would over the 3D scene; the perspective
// projection is put back at the end all the same.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/model.h"
#include "gfx/shader.h"
#include "gfx/text.h"
#include "present/scene.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "terrain/decals.h"
#include "terrain/lod.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The profile graph draws at most this many lines of each grid and this
// many samples of its curve, whatever the profile's span.
static constexpr int32_t GRAPH_LINES_MAX = 4096;
static constexpr int32_t GRAPH_SAMPLES_MAX = 65536;

using View = EditorView;

static void colour(float grey, float alpha) { glColor4f(grey, grey, grey, alpha); }
static void vertex(double x, double z) { glVertex3f(float(x), 0, float(z)); }

// A flat annulus between radii r - w/2 and r + w/2.
static void ring(double cx, double cz, double r, double w)
{
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i <= 64; i++) {
        const double a = i * M_PI / 32;
        vertex(cx + std::sin(a) * (r - w / 2), cz + std::cos(a) * (r - w / 2));
        vertex(cx + std::sin(a) * (r + w / 2), cz + std::cos(a) * (r + w / 2));
    }
    glEnd();
}

static void handle(double cx, double cz, float m, float outer, float inner, float alpha = 1)
{
    colour(outer, alpha);
    ring(cx, cz, 0.5 * m, 0.375 * m);
    colour(inner, alpha);
    ring(cx, cz, 0.5 * m, 0.25 * m);
}

static void circle(double cx, double cz, double r)
{
    glBegin(GL_LINE_LOOP);
    for (int32_t i = 0; i < 64; i++) {
        const double a = i * M_PI / 32;
        vertex(cx + std::sin(a) * r, cz + std::cos(a) * r);
    }
    glEnd();
}

static void bar(double ax, double az, double bx, double bz, double w)
{
    const double dx = bx - ax, dz = bz - az, len = std::hypot(dx, dz);
    if (!(len > 0))
        return;
    const double nx = -dz / len * w / 2, nz = dx / len * w / 2;
    glBegin(GL_QUADS);
    vertex(ax + nx, az + nz);
    vertex(ax - nx, az - nz);
    vertex(bx - nx, bz - nz);
    vertex(bx + nx, bz + nz);
    glEnd();
}

// The arrow of a statue or decal, in local units scaled by the pick size.
static void pointer_shape(double w)
{
    ring(0, 0, 0.5, w);
    ring(0, -4, 0.5, w);
    bar(0, -0.5, 0, -3.5, w);
    bar(0, -3.5, 1, -2.5, w);
    bar(0, -3.5, -1, -2.5, w);
}

static void pointer(double x, double z, double angle, float m, float outer, float inner)
{
    glPushMatrix();
    glTranslatef(float(x), 0, float(z));
    glRotatef(float(angle * 180 / M_PI), 0, 1, 0);
    glScalef(m, m, m);
    colour(outer, 1);
    pointer_shape(0.375);
    colour(inner, 1);
    pointer_shape(0.25);
    glPopMatrix();
}

// The brush: two circles, or two capsules from the anchor to the mouse.
static void brush_outline(const View &v)
{
    const EditorState *e = &g_editor;
    const double radii[2] = {g_ed_radius.value * v.fpp, g_ed_radius.value * g_ed_focus.value * v.fpp};
    colour(1, 1);
    for (int k = 0; k < 2; k++) {
        const double r = radii[k];
        if (k == 1 && !(g_ed_focus.value > 0))
            break;
        if (e->anchor_x < 0) {
            circle(v.p[0], v.p[1], r);
            continue;
        }
        const double a = std::atan2(double(v.p[0]) - e->anchor_x, double(v.p[1]) - e->anchor_z);
        glBegin(GL_LINE_LOOP);
        for (int32_t i = 0; i <= 32; i++) {  // round the mouse, away from the anchor
            const double t = a - M_PI / 2 + i * M_PI / 32;
            vertex(v.p[0] + std::sin(t) * r, v.p[1] + std::cos(t) * r);
        }
        for (int32_t i = 0; i <= 32; i++) {  // round the anchor, away from the mouse
            const double t = a + M_PI / 2 + i * M_PI / 32;
            vertex(e->anchor_x + std::sin(t) * r, e->anchor_z + std::cos(t) * r);
        }
        glEnd();
    }
}

static void snap_cell(const View &v, const Terrain *t)
{
    const double amount = exp2(g_ed_strength.value);
    double c = t->spacing;
    for (int i = 0; i < 40 && c < amount; i++)
        c *= 2;
    const double x0 = std::floor(v.p[0] / c) * c, z0 = std::floor(v.p[1] / c) * c;
    colour(1, 1);
    glBegin(GL_LINE_LOOP);
    vertex(x0, z0);
    vertex(x0 + c, z0);
    vertex(x0 + c, z0 + c);
    vertex(x0, z0 + c);
    glEnd();
}

// How the gradients draw: dim, the selected one bright (Placement), or
// dim with the selected point's distance ringed (Edit).
enum GradientLook { GRADIENT_DIM, GRADIENT_PLACEMENT, GRADIENT_EDIT };

static void gradient_overlay(const View &v, int32_t i, GradientLook look)
{
    const EditorState *e = &g_editor;
    const Gradient *g = static_cast<const Gradient *>(grow_array_at(&e->gradients, i));
    const int selected = i == e->gradient;
    const float alpha = selected && look == GRADIENT_PLACEMENT ? 1.0f : 0.25f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    colour(1, alpha);
    glBegin(GL_LINES);
    vertex(g->x0, g->z0);
    vertex(g->x1, g->z1);
    vertex(g->x0 - 2 * v.m, g->z0);
    vertex(g->x0 + 2 * v.m, g->z0);
    vertex(g->x0, g->z0 - 2 * v.m);
    vertex(g->x0, g->z0 + 2 * v.m);
    glEnd();
    handle(g->x0, g->z0, v.m, 0, 1, alpha);
    handle(g->x1, g->z1, v.m, 0, 1, alpha);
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
        colour(1, 0.25f);
        circle(g->x0, g->z0, r);
    }
    glDisable(GL_BLEND);
}

// Lines across the graph every `pitch` feet of height and distance.
static void graph_grid(double x0, double z0, double d0, double d1, double pitch, float alpha)
{
    colour(0, alpha);
    glBegin(GL_LINES);
    for (int32_t j = 0; j <= GRAPH_LINES_MAX && j * pitch <= 100; j++) {
        vertex(x0 + d0, z0 - j * pitch);
        vertex(x0 + d1, z0 - j * pitch);
    }
    for (int32_t j = 0; j <= GRAPH_LINES_MAX && j * pitch <= d1 - d0; j++) {
        vertex(x0 + d0 + j * pitch, z0);
        vertex(x0 + d0 + j * pitch, z0 - 100);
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
    colour(1, 0.25f);
    glBegin(GL_QUADS);
    vertex(x0 + d0, z0);
    vertex(x0 + d1, z0);
    vertex(x0 + d1, z0 - 100);
    vertex(x0 + d0, z0 - 100);
    glEnd();
    graph_grid(x0, z0, d0, d1, 10, 0.25f);
    graph_grid(x0, z0, d0, d1, 2.5, 0.0625f);
    glDisable(GL_BLEND);

    colour(0, 1);
    glBegin(GL_LINE_LOOP);
    vertex(x0 + d0, z0);
    int32_t budget = GRAPH_SAMPLES_MAX;
    for (int32_t i = 0; i < k; i++) {
        if (types[i] == SEGMENT_CURVE && i + 1 < k) {
            const double a = pts[i].distance, b = pts[i + 1].distance;
            const double step = std::max(0.25, (b - a) / std::max(budget, 1));
            for (int32_t s = 0; a + s * step < b && budget > 0; s++, budget--) {
                const double d = a + s * step;
                vertex(x0 + d, z0 - gradient_profile_at(g, float(d)));
            }
        } else {
            vertex(x0 + pts[i].distance, z0 - pts[i].height);
        }
    }
    vertex(x0 + d1, z0);
    glEnd();
    for (int32_t i = 0; i < k; i++) {
        const int sel = i == e->gradient_point;
        handle(x0 + pts[i].distance, z0 - pts[i].height, v.m, sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
    }
}

static void gradients_overlay(const View &v, GradientLook look)
{
    for (int32_t i = 0; i < g_editor.gradients.count; i++)
        gradient_overlay(v, i, look);
}

void editor_brush_overlay(const EditorView *v, Terrain *) { brush_outline(*v); }
void editor_snap_overlay(const EditorView *v, Terrain *t) { snap_cell(*v, t); }

void editor_gradient_brush_overlay(const EditorView *v, Terrain *)
{
    gradients_overlay(*v, GRADIENT_DIM);
    brush_outline(*v);
}

void editor_placement_overlay(const EditorView *v, Terrain *) { gradients_overlay(*v, GRADIENT_PLACEMENT); }

void editor_edit_overlay(const EditorView *v, Terrain *)
{
    if (!editor_selected_gradient())
        return;
    gradients_overlay(*v, GRADIENT_EDIT);
    profile_graph(*v);
}

void editor_gates_overlay(const EditorView *vp, Terrain *)
{
    const View &v = *vp;
    for (int32_t i = 0; g_timing_gates && i < g_timing_gate_count; i++) {
        const TimingGate &gt = g_timing_gates[i];
        const int sel = i == g_editor.gate;
        const double a = std::atan2(double(gt.dir_x), double(gt.dir_z));
        colour(sel ? 1.0f : 0.0f, 1);
        glBegin(GL_LINE_LOOP);
        vertex(gt.x, gt.z);
        for (int32_t s = 0; s <= 32; s++) {
            const double t = a - M_PI / 2 + s * M_PI / 32;
            vertex(gt.x + std::sin(t) * gt.radius, gt.z + std::cos(t) * gt.radius);
        }
        glEnd();
        handle(gt.x, gt.z, v.m, sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
        const double dl = std::hypot(double(gt.dir_x), double(gt.dir_z));
        if (dl > 0)
            handle(gt.x + gt.dir_x / dl * gt.radius, gt.z + gt.dir_z / dl * gt.radius, v.m, sel ? 0.0f : 0.5f,
                   sel ? 1.0f : 0.0f);
    }
    for (int32_t i = 0; g_timing_gates && i < g_timing_gate_count; i++) {
        char s[16];
        snprintf(s, sizeof s, "%d", int(i));
        glPushMatrix();
        glTranslatef(g_timing_gates[i].x, 0, g_timing_gates[i].z);
        glRotatef(-90, 1, 0, 0);
        glScalef(25, 25, 25);
        text_draw_white(s);
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void editor_billboard_overlay(const EditorView *vp, Terrain *)
{
    const View &v = *vp;
    const int32_t count = g_billboards.count;
    const Billboard *b = static_cast<const Billboard *>(g_billboards.data);
    for (int32_t i = std::max(g_file_billboards_start, 0); i < count; i++) {
        colour(0, 1);
        circle(b[i].x, b[i].z, b[i].size * b[i].size2 / 2);
        handle(b[i].x, b[i].z, v.m, 0.5f, 0);
    }
    const int32_t s = g_editor.billboard;
    if (s >= 0 && s < count) {
        colour(1, 1);
        circle(b[s].x, b[s].z, b[s].size * b[s].size2 / 2);
        handle(b[s].x, b[s].z, v.m, 0, 1);
    }
}

void editor_statue_overlay(const EditorView *vp, Terrain *)
{
    const View &v = *vp;
    const Statue *s = static_cast<const Statue *>(g_statues.data);
    for (int32_t i = 0; i < g_statues.count; i++) {
        const int sel = i == g_editor.statue;
        pointer(s[i].x, s[i].z, s[i].angle, v.m, sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
    }
}

static int decal_selected(int32_t i)
{
    const GrowArray *sel = &g_editor.selected_decals;
    for (int32_t k = 0; k < sel->count; k++)
        if (*static_cast<const int32_t *>(grow_array_at(sel, k)) == i)
            return 1;
    return 0;
}

void editor_decal_overlay(const EditorView *vp, Terrain *t)
{
    const View &v = *vp;
    if (!t->decals.data)
        return;
    const GrowArray *near = ground_decal_query(t, v.p[0] - 100, v.p[1] - 100, v.p[0] + 100, v.p[1] + 100);
    if (!near)
        return;
    const Decal *d = static_cast<const Decal *>(t->decals.data);
    const Decal *chosen = static_cast<const Decal *>(grow_array_at(&t->decals, g_editor.decal));
    const int hide = g_ed_hide_different.current == 1;
    for (int32_t k = 0; k < near->count; k++) {
        const int32_t i = *static_cast<const int32_t *>(grow_array_at(near, k));
        if (i < 0 || i >= t->decals.count)
            continue;
        if (!(std::hypot(double(d[i].x) - v.p[0], double(d[i].z) - v.p[1]) < 100))
            continue;
        if (hide && chosen && (d[i].colour_texture != chosen->colour_texture || d[i].cpu_pixels != chosen->cpu_pixels))
            continue;
        if (i == g_editor.decal)
            pointer(d[i].x, d[i].z, d[i].angle, v.m, 0, 1);
        else if (decal_selected(i))
            pointer(d[i].x, d[i].z, d[i].angle, v.m, 0, 0.5f);
        else
            pointer(d[i].x, d[i].z, d[i].angle, v.m, 0.5f, 0);
    }
}

static void tool_overlay(const View &v, Terrain *t)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    editor_tool_row()->overlay(&v, t);
    glEnable(GL_CULL_FACE);
}

static void draw_statues()
{
    render_set_sun();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.75f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor4f(0, 0, 0, 1);
    const Statue *s = static_cast<const Statue *>(g_statues.data);
    for (int32_t i = 0; i < g_statues.count; i++) {
        if (!s[i].model)
            continue;
        const float *o = s[i].orientation;
        const float m[16] = {o[0], o[3], o[6], 0, o[1], o[4], o[7], 0, o[2], o[5], o[8], 0, 0, 0, 0, 1};
        glPushMatrix();
        glTranslatef(s[i].x, s[i].y, s[i].z);
        glMultMatrixf(m);
        model_draw_wireframe(s[i].model);
        glPopMatrix();
    }
    const float eye[3] = {0, 1000, 0};
    render_draw_statues(eye);
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_ALWAYS);
}

void editor_draw(int32_t width, int32_t height)
{
    EditorState *e = &g_editor;
    Terrain *t = e->terrain;
    if (!t || width <= 0 || height <= 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (height > 0)
            editor_draw_panel(height);
        return;
    }
    View v;
    editor_mouse_map(v.p);
    v.m = editor_pick_size();
    v.fpp = editor_feet_per_pixel();
    t->camera_pos[0] = v.p[0];
    t->camera_pos[1] = 0;
    t->camera_pos[2] = v.p[1];
    t->view_dir[0] = t->view_dir[1] = t->view_dir[2] = 0;  // detail is refined around the mouse
    for (int i = 0; i < 8; i++)
        ground_update(t);

    const float ex = g_view_extent_x, ey = g_view_extent_y;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-ex, ex, -ey, ey, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (g_use_shaders) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        shader_set_envmat(identity);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float s = float(2 * exp2(g_ed_zoom.value) / t->side * ey);
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, -1, 0);
    glScalef(s, s, s);
    glTranslatef(-e->center_x, 0, -e->center_z);

    const int32_t detail = g_ground_texture_detail;
    if (!(editor_tool_row()->flags & EDITOR_TOOL_GROUND_DETAIL))
        g_ground_texture_detail = 6;  // the ground blocks alone, no detail tiles round the mouse
    terrain_draw(t);
    g_ground_texture_detail = detail;
    draw_statues();
    tool_overlay(v, t);
    editor_draw_panel(height);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    view_set_projection(float(width), float(height), float(g_fov));
}
