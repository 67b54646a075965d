// The terrain brushes. Raise, Lower, Smooth and Smudge work on a circular
// brush dragged along the mouse path; Snap flattens the aligned cell under
// the mouse into its two triangles. The gradient brushes paint or add the
// selected gradient's profile the same way. Their map overlays (the brush
// outline, Snap's cell) are here too.
//
// Every application is measured against base_heights, the heights of the
// newest snapshot, and a vertex only moves when its new change is larger
// than the one it has: within one stroke (between the press and the
// release, which both take snapshots) holding still or going over the same
// ground again changes nothing more.
//
// Positions come from the mouse and the view, which can be panned and
// zoomed without limit, so every conversion to a vertex index is clamped
// in floating point before the cast (terrain_float_to_index), and no height
// that is not finite is ever stored.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

static constexpr int32_t SMOOTH_RADIUS_MAX = 1024;

using View = EditorView;

static float base_at(const float *base, int32_t n, int32_t ix, int32_t iz)
{
    ix = std::clamp(ix, 0, n - 1);
    iz = std::clamp(iz, 0, n - 1);
    return base[size_t(iz) * size_t(n) + size_t(ix)];
}

// The two-triangle surface of the aligned cell of s = 2^c spacings holding
// vertex-unit point (vx, vz). The diagonal runs from (x0, z0) to
// (x0 + s, z0 + s) in cells with x0/s + z0/s even, else the other way; a
// point on the diagonal takes the first triangle.
static float cell_surface(const float *base, int32_t n, int32_t c, double vx, double vz)
{
    const int32_t s = 1 << c;
    // Far off the grid every corner reads the border, so the point can be
    // brought near it first without changing the result.
    vx = std::clamp(vx, -2.0 * s, double(n) + 2.0 * s);
    vz = std::clamp(vz, -2.0 * s, double(n) + 2.0 * s);
    if (std::isnan(vx))
        vx = 0;
    if (std::isnan(vz))
        vz = 0;
    const int32_t x0 = int32_t(std::floor(vx)) & ~(s - 1), z0 = int32_t(std::floor(vz)) & ~(s - 1);
    double fx = vx - x0, fz = vz - z0;
    int32_t xa = x0, xb = x0 + s, za = z0, zc = z0 + s;
    if (((x0 >> c) & 1) == ((z0 >> c) & 1)) {
        xa = x0 + s;
        xb = x0;
        fx = s - fx;
    }
    if (fx + fz > s) {
        std::swap(xa, xb);
        za = z0 + s;
        zc = z0;
        fx = s - fx;
        fz = s - fz;
    }
    const double h0 = base_at(base, n, xa, za), h1 = base_at(base, n, xb, za), h2 = base_at(base, n, xa, zc);
    return float(h0 + (h1 - h0) * fx / s + (h2 - h0) * fz / s);
}

// floor(v / spacing) or ceil, within the grid.
static int32_t vertex_floor(double v, float spacing, int32_t n) { return terrain_float_to_index(floorf(float(v / spacing)), 0, n - 1); }
static int32_t vertex_ceil(double v, float spacing, int32_t n) { return terrain_float_to_index(ceilf(float(v / spacing)), 0, n - 1); }

static void after_application(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    g_editor.dirty = 1;
    g_editor.status = "Update needed!";
    terrain_heights_changed(t, x0, z0, x1, z1, TERRAIN_REDO_SHADING);
}

// The Smooth kernel: a disc of rows -(r-1)..r-1, row j holding the columns
// -half[|j|]..half[|j|]. Along a row of the brush box the sum is carried
// from one vertex to the next; a vertex not next to the last one computed
// sums the whole disc.
struct SmoothKernel {
    int32_t r;
    std::vector<int32_t> half;
    int32_t samples;
    int32_t last_ix = -2, last_iz = -2;
    double sum = 0;

    explicit SmoothKernel(float amount)
    {
        r = terrain_float_to_index(amount, 1, SMOOTH_RADIUS_MAX);
        half.resize(size_t(r));
        samples = 0;
        for (int32_t i = 0; i < r; i++)
            half[size_t(i)] = int32_t(std::sqrt(double(r) * r - double(i) * i));
        for (int32_t j = -(r - 1); j <= r - 1; j++)
            samples += 2 * half[size_t(std::abs(j))] + 1;
    }

    float mean(const float *base, int32_t n, int32_t ix, int32_t iz)
    {
        if (iz == last_iz && ix == last_ix + 1) {
            for (int32_t j = -(r - 1); j <= r - 1; j++) {
                const int32_t h = half[size_t(std::abs(j))];
                sum -= base_at(base, n, ix - h - 1, iz + j);
                sum += base_at(base, n, ix + h, iz + j);
            }
        } else {
            sum = 0;
            for (int32_t j = -(r - 1); j <= r - 1; j++) {
                const int32_t h = half[size_t(std::abs(j))];
                for (int32_t i = -h; i <= h; i++)
                    sum += base_at(base, n, ix + i, iz + j);
            }
        }
        last_ix = ix;
        last_iz = iz;
        return float(sum / samples);
    }
};

// Smudge: the mean of the ground behind the vertex, sampled every half
// spacing back along the mouse path (u points back) for A spacings.
static float smudge_target(const float *base, const Terrain *t, double wx, double wz, double ux, double uz, float amount)
{
    const int32_t count = std::max(1, int32_t(std::ceil(std::min(2.0 * amount, 1e6))));
    double sum = 0;
    for (int32_t k = 0; k < count; k++) {
        const double d = k * double(t->spacing) / 2;
        sum += cell_surface(base, t->n, 0, (wx + ux * d) / t->spacing, (wz + uz * d) / t->spacing);
    }
    return float(sum / count);
}

// The brush tools' targets at one vertex.
static float raise_target(const BrushPoint *p) { return p->h0 + p->amount; }
static float lower_target(const BrushPoint *p) { return p->h0 - p->amount; }
static float smooth_target(const BrushPoint *p) { return p->kernel->mean(p->base, p->t->n, p->ix, p->iz); }
static float smudge_point_target(const BrushPoint *p)
{
    return smudge_target(p->base, p->t, p->wx, p->wz, p->ux, p->uz, p->amount);
}
static float linear_paint_target(const BrushPoint *p) { return gradient_linear_at(p->g, float(p->wx), float(p->wz)); }
static float linear_add_target(const BrushPoint *p) { return p->h0 + gradient_linear_at(p->g, float(p->wx), float(p->wz)); }
static float radial_paint_target(const BrushPoint *p) { return gradient_radial_at(p->g, float(p->wx), float(p->wz)); }
static float radial_add_target(const BrushPoint *p) { return p->h0 + gradient_radial_at(p->g, float(p->wx), float(p->wz)); }

float editor_cell_height(int32_t c, int32_t ix, int32_t iz)
{
    const Terrain *t = g_editor.terrain;
    if (!t || !g_editor.base_heights)
        return 0;
    return cell_surface(g_editor.base_heights, t->n, std::clamp(c, 0, 20), ix, iz);
}

float editor_cell_height_at(int32_t c, float x, float z)
{
    const Terrain *t = g_editor.terrain;
    if (!t || !g_editor.base_heights)
        return 0;
    return cell_surface(g_editor.base_heights, t->n, std::clamp(c, 0, 20), double(x) / t->spacing,
                        double(z) / t->spacing);
}

void editor_brush_stroke(float (*target)(const BrushPoint *p), uint32_t rules)
{
    EditorState *e = &g_editor;
    Terrain *t = e->terrain;
    if (!t || !e->base_heights)
        return;
    float p[2];
    editor_mouse_map(p);
    double ux = 0, uz = 0;  // Smudge: back along the mouse path
    if (rules & BRUSH_TRAIL) {
        const double dx = double(e->press_x) - p[0], dz = double(e->press_y) - p[1];
        const double d2 = dx * dx + dz * dz;
        if (!(d2 >= 1))
            return;  // the trail point is within a foot: nothing this time
        const double d = std::sqrt(d2);
        ux = dx / d;
        uz = dz / d;
        e->press_x = float(p[0] + ux);
        e->press_y = float(p[1] + uz);
    }
    double sx = p[0], sz = p[1];
    if (e->anchor_x >= 0) {
        sx = e->anchor_x;
        sz = e->anchor_z;
    }
    e->anchor_x = p[0];
    e->anchor_z = p[1];

    const double k = editor_feet_per_pixel();
    const double rw = g_ed_radius.value * k, rf = g_ed_radius.value * g_ed_focus.value * k;
    const float amount = float(exp2(g_ed_strength.value));
    const double ex = p[0] - sx, ez = p[1] - sz, e2 = ex * ex + ez * ez;
    const int32_t n = t->n;
    const int32_t ix0 = vertex_floor(std::min<double>(p[0], sx) - rw, t->spacing, n);
    const int32_t ix1 = vertex_ceil(std::max<double>(p[0], sx) + rw, t->spacing, n);
    const int32_t iz0 = vertex_floor(std::min<double>(p[1], sz) - rw, t->spacing, n);
    const int32_t iz1 = vertex_ceil(std::max<double>(p[1], sz) + rw, t->spacing, n);
    const float *base = e->base_heights;
    SmoothKernel kernel(rules & BRUSH_SMOOTH ? amount : 1);
    const int32_t submode = g_ed_submode.current;
    const Gradient *g = editor_selected_gradient();

    for (int32_t iz = iz0; iz <= iz1; iz++)
        for (int32_t ix = ix0; ix <= ix1; ix++) {
            const double wx = double(ix) * t->spacing, wz = double(iz) * t->spacing;
            const double tt = (wx - sx) * ex + (wz - sz) * ez;
            double dist;
            if (tt >= e2)
                dist = std::hypot(wx - p[0], wz - p[1]);
            else if (tt <= 0)
                dist = std::hypot(wx - sx, wz - sz);
            else
                dist = std::hypot(wx - (sx + ex * tt / e2), wz - (sz + ez * tt / e2));
            if (!(dist < rw))
                continue;
            double w = 1;
            if (dist >= rf) {
                const double u = (dist - rf) / (rw - rf);
                w = 2 * u * u * u - 3 * u * u + 1;
            }
            const size_t index = size_t(iz) * size_t(n) + size_t(ix);
            const float h0 = base[index], hc = t->heights[index];
            const BrushPoint bp = {base, t, ix, iz, wx, wz, h0, amount, ux, uz, g, &kernel};
            const float v = target(&bp);
            float nv = float(h0 + w * (double(v) - h0));
            if (std::fabs(nv - h0) <= std::fabs(hc - h0))
                continue;
            if (rules & BRUSH_SHARE) {  // each application moves at most a share of the whole change
                const float d = float((double(nv) - h0) * std::min(double(amount), 1.0));
                nv = d >= 0 ? std::min(nv, hc + d) : std::max(nv, hc + d);
            }
            if (submode == 1)
                nv = std::max(nv, h0);
            else if (submode == 2)
                nv = std::min(nv, h0);
            terrain_set_height(t, index, nv);
        }
    after_application(t, ix0, iz0, ix1, iz1);
}

void editor_smudge_press()
{
    float p[2];
    editor_mouse_map(p);
    g_editor.press_x = p[0];
    g_editor.press_y = p[1];
    editor_push_undo();
}

void editor_raise_step() { editor_brush_stroke(raise_target, 0); }
void editor_lower_step() { editor_brush_stroke(lower_target, 0); }
void editor_smooth_step() { editor_brush_stroke(smooth_target, BRUSH_SMOOTH); }
void editor_smudge_step() { editor_brush_stroke(smudge_point_target, BRUSH_TRAIL); }
void editor_linear_paint_step() { editor_brush_stroke(linear_paint_target, BRUSH_SHARE); }
void editor_linear_add_step() { editor_brush_stroke(linear_add_target, BRUSH_SHARE); }
void editor_radial_paint_step() { editor_brush_stroke(radial_paint_target, BRUSH_SHARE); }
void editor_radial_add_step() { editor_brush_stroke(radial_add_target, BRUSH_SHARE); }

void editor_snap_step()
{
    EditorState *e = &g_editor;
    Terrain *t = e->terrain;
    if (!t || !e->base_heights)
        return;
    float p[2];
    editor_mouse_map(p);
    const double amount = exp2(g_ed_strength.value);
    int32_t c = 0;
    while (c < 20 && double(t->spacing) * double(1 << c) < amount)
        c++;
    const int32_t s = 1 << c, n = t->n;
    const int32_t x0 = std::clamp(vertex_floor(p[0], t->spacing, n + s) & ~(s - 1), 0, n - 1);
    const int32_t z0 = std::clamp(vertex_floor(p[1], t->spacing, n + s) & ~(s - 1), 0, n - 1);
    const int32_t x1 = std::min(x0 + s, n - 1), z1 = std::min(z0 + s, n - 1);
    for (int32_t iz = z0; iz <= z1; iz++)
        for (int32_t ix = x0; ix <= x1; ix++)
            terrain_set_height(t, size_t(iz) * size_t(n) + size_t(ix), editor_cell_height(c, ix, iz));
    after_application(t, x0 - 1, z0 - 1, x1 + 1, z1 + 1);
}

// The brush: two circles, or two capsules from the anchor to the mouse.
static void brush_outline(const View &v)
{
    const EditorState *e = &g_editor;
    const double radii[2] = {g_ed_radius.value * v.fpp, g_ed_radius.value * g_ed_focus.value * v.fpp};
    editor_draw_colour(1, 1);
    for (int k = 0; k < 2; k++) {
        const double r = radii[k];
        if (k == 1 && !(g_ed_focus.value > 0))
            break;
        if (e->anchor_x < 0) {
            editor_draw_circle(v.p[0], v.p[1], r);
            continue;
        }
        const double a = std::atan2(double(v.p[0]) - e->anchor_x, double(v.p[1]) - e->anchor_z);
        glBegin(GL_LINE_LOOP);
        for (int32_t i = 0; i <= 32; i++) {  // round the mouse, away from the anchor
            const double t = a - M_PI / 2 + i * M_PI / 32;
            editor_draw_vertex(v.p[0] + std::sin(t) * r, v.p[1] + std::cos(t) * r);
        }
        for (int32_t i = 0; i <= 32; i++) {  // round the anchor, away from the mouse
            const double t = a + M_PI / 2 + i * M_PI / 32;
            editor_draw_vertex(e->anchor_x + std::sin(t) * r, e->anchor_z + std::cos(t) * r);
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
    editor_draw_colour(1, 1);
    glBegin(GL_LINE_LOOP);
    editor_draw_vertex(x0, z0);
    editor_draw_vertex(x0 + c, z0);
    editor_draw_vertex(x0 + c, z0 + c);
    editor_draw_vertex(x0, z0 + c);
    glEnd();
}

void editor_brush_overlay(const EditorView *v, Terrain *) { brush_outline(*v); }
void editor_snap_overlay(const EditorView *v, Terrain *t) { snap_cell(*v, t); }

void editor_gradient_brush_overlay(const EditorView *v, Terrain *)
{
    editor_gradients_overlay(*v, GRADIENT_DIM);
    brush_outline(*v);
}
