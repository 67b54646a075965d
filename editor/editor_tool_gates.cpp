// The Timing Gate tool: a press grabs a gate's point (move) or the end of
// its direction handle (aim), or picks the gate whose half disc is under
// the mouse; the held step drags what was grabbed. Its map overlay draws
// every gate's half disc, handles and number; its panel rows show, set and
// clear the selected gate's switch point.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/text.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

using View = EditorView;

void gate_tool_press()
{
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    const float r = editor_pick_size() / 2;
    for (int32_t i = 0; i < g_timing_gate_count; i++) {
        const TimingGate *g = &g_timing_gates[i];
        if (std::hypot(g->x - p[0], g->z - p[1]) < r) {
            e->gate = i;
            e->drag = 1;
            return;
        }
        const float len = std::hypot(g->dir_x, g->dir_z);
        if (len > 0) {
            const float hx = g->x + g->dir_x / len * g->radius, hz = g->z + g->dir_z / len * g->radius;
            if (std::hypot(hx - p[0], hz - p[1]) < r) {
                e->gate = i;
                e->drag = 2;
                return;
            }
        }
    }
    for (int32_t i = 0; i < g_timing_gate_count; i++) {
        const TimingGate *g = &g_timing_gates[i];
        const float dx = g->x - p[0], dz = g->z - p[1];
        if (std::hypot(dx, dz) < g->radius && dx * g->dir_x + dz * g->dir_z < 0) {
            e->gate = i;
            e->drag = 0;
            return;
        }
    }
    e->gate = -1;
    e->drag = 0;
}

void gate_tool_step()
{
    EditorState *e = &g_editor;
    Terrain *t = e->terrain;
    if (!t || t->edit_lock || e->gate < 0 || e->gate >= g_timing_gate_count || !g_timing_gates)
        return;
    TimingGate *g = &g_timing_gates[e->gate];
    float p[2];
    editor_mouse_map(p);
    if (e->drag == 1) {
        g->x = p[0];
        g->y = 0;
        g->z = p[1];
    } else if (e->drag == 2) {
        const float dx = p[0] - g->x, dz = p[1] - g->z, len = std::hypot(dx, dz);
        // On the point itself the direction has no length: a gate without
        // one can never be passed, and its handle could not be drawn.
        if (!(len > 0) || !std::isfinite(len))
            return;
        g->dir_x = dx;
        g->dir_y = 0;
        g->dir_z = dz;
        g->radius = len;
    } else {
        return;
    }
    t->modified = 1;
}

void editor_gates_overlay(const EditorView *vp, Terrain *)
{
    const View &v = *vp;
    for (int32_t i = 0; g_timing_gates && i < g_timing_gate_count; i++) {
        const TimingGate &gt = g_timing_gates[i];
        const int sel = i == g_editor.gate;
        const double a = std::atan2(double(gt.dir_x), double(gt.dir_z));
        editor_draw_colour(sel ? 1.0f : 0.0f, 1);
        glBegin(GL_LINE_LOOP);
        editor_draw_vertex(gt.x, gt.z);
        for (int32_t s = 0; s <= 32; s++) {
            const double t = a - M_PI / 2 + s * M_PI / 32;
            editor_draw_vertex(gt.x + std::sin(t) * gt.radius, gt.z + std::cos(t) * gt.radius);
        }
        glEnd();
        editor_draw_handle(gt.x, gt.z, v.m, sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
        const double dl = std::hypot(double(gt.dir_x), double(gt.dir_z));
        if (dl > 0)
            editor_draw_handle(gt.x + gt.dir_x / dl * gt.radius, gt.z + gt.dir_z / dl * gt.radius, v.m,
                               sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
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

void editor_gate_rows(EditorPanel *p)
{
    editor_panel_text(p, editor_switch_point_text(g_editor.gate));
    editor_panel_button(p, &g_ed_set_switch);
    editor_panel_button(p, &g_ed_clear_switch);
}
