// The Timing Gate tool: a press grabs a gate's point (move) or the end of
// its direction handle (aim), or picks the gate whose half disc is under
// the mouse; the held step drags what was grabbed.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <cmath>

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
