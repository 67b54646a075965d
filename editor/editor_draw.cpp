// The editor view until the map view exists: the 3D scene seen straight
// down onto the map point at the window centre, from the height at which
// the window height shows side / 2^Zoom feet, with the status line below.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "game/globals/game_globals.h"
#include "present/globals/present_globals.h"
#include "gfx/gfx.h"
#include "present/present.h"

#include <GL/gl.h>

#include <algorithm>

void editor_draw(int32_t width, int32_t height)
{
    const EditorState *e = &g_editor;
    const Terrain *t = e->terrain;
    if (!t || width <= 0 || height <= 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const float extent = editor_view_extent();
    const float half_height = g_view_extent_y > 0 ? g_view_extent_y : 1;
    const float above = std::clamp(extent / (2 * half_height), 4.0f, g_far_plane * 0.5f);
    const float eye[3] = {e->center_x, t->max_height + above, e->center_z};
    // Columns right, up, backward: x to the right, -z up the window, the
    // view straight down.
    const float matrix[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    render_scene(eye, matrix, float(g_fov), -1);
    if (!e->status)
        return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ui_begin_overlay(30);
    glTranslatef(0.5f, -29, 0);
    text_draw_shadowed(1, 1, 1, 1, e->status);
    ui_end();
    glDisable(GL_BLEND);
}
