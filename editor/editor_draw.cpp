// The editor's map view: the terrain straight from above in an
// orthographic projection whose window height spans side / 2^Zoom feet,
// the statues, the current tool's overlay drawn over everything, then the
// panel. Map x runs to the right and map z down the window; overlays lie in
// the map plane (height 0) and draw with the depth test passing always.
// Each tool's overlay lives in its own file, drawn with the primitives of
// editor_overlay_kit.cpp.
//
// The projection's extents at the plane z = -1 are the perspective view's,
// so the panel and whatever the main loop draws after it (race overlay,
// menus) land where they would over the 3D scene; the perspective
// projection is put back at the end all the same.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/model.h"
#include "gfx/shader.h"
#include "present/scene.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "terrain/lod.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>

#include <cmath>

using View = EditorView;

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
