// The Billboards and Statues tools. Billboards: a press picks the next
// billboard under the mouse after the selected one (so presses on a stack
// cycle through it) or places a copy of the selected one, and the held
// button sprays copies along the mouse path, none nearer than the spacing
// to another. Statues: a press grabs a statue (move) or its turning handle
// (turn); keys delete, duplicate and line statues up. The two tools' map
// overlays and panel rows close the file.
//
// The selections are plain indices that deletes do not adjust, so every
// use checks them against the list first. An add may move the list, so a
// source record is copied (with its names) before anything is appended.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "state/hooks.h"
#include "terrain/object_grid.h"
#include "terrain/track_objects.h"

#include <algorithm>
#include <cmath>
#include <string>

using View = EditorView;

static Billboard *billboard_at(int32_t i) { return static_cast<Billboard *>(grow_array_at(&g_billboards, i)); }
static Statue *statue_at(int32_t i) { return static_cast<Statue *>(grow_array_at(&g_statues, i)); }

// The first billboard within r of p, searching cyclically from the one
// after the selected; -1 when none.
static int32_t billboard_find(const float p[2], float r)
{
    const int32_t c = g_billboards.count;
    if (c <= 0)
        return -1;
    const int32_t s = g_editor.billboard < 0 ? 0 : g_editor.billboard >= c ? c - 1 : g_editor.billboard;
    for (int32_t k = 1; k <= c; k++) {
        const int32_t i = (s + k) % c;
        const Billboard *b = billboard_at(i);
        if (std::hypot(b->x - p[0], b->z - p[1]) < r)
            return i;
    }
    return -1;
}

// A copy of the selected billboard at p (its colour but not its alpha);
// the new index, or -1 without a valid selection. A billboard with no
// texture name of its own (a particle or flagger sprite) is not copied:
// the "billboards" file could not keep the copy, so it is refused on the
// status line rather than shown and then lost at the save.
static int32_t billboard_place_copy(const float p[2])
{
    const Billboard *src = billboard_at(g_editor.billboard);
    if (!src)
        return -1;
    const Billboard b = *src;
    const char *name = b.texture ? tex_name(b.texture) : nullptr;
    if (!name || !*name) {
        g_editor.status = "No texture to copy!";
        return -1;
    }
    const std::string texture = name;
    const int32_t i = trackobj_billboard_add(p[0], b.y_offset, p[1], b.size, b.size2, texture.c_str());
    Billboard *placed = billboard_at(i);
    placed->r = b.r;
    placed->g = b.g;
    placed->b = b.b;
    return i;
}

static float wrap_pi(float a)
{
    const double f = (double(a) + M_PI) / (2 * M_PI);
    return float((f - std::floor(f)) * 2 * M_PI - M_PI);
}

static int objects_locked() { return !g_editor.terrain || g_editor.terrain->edit_lock; }
static void set_modified()
{
    if (g_editor.terrain)
        g_editor.terrain->modified = 1;
}

void billboard_tool_press()
{
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    const int32_t found = billboard_find(p, editor_pick_size() / 2);
    if (found >= 0) {
        e->billboard = found;
        e->placed_billboard = -1;
        g_ed_height.value = billboard_at(found)->y_offset;
        return;
    }
    const int32_t placed = billboard_place_copy(p);
    if (placed >= 0)
        e->placed_billboard = placed;
}

void billboard_tool_step()
{
    EditorState *e = &g_editor;
    const Billboard *placed = billboard_at(e->placed_billboard);
    if (!billboard_at(e->billboard) || !placed)
        return;
    float p[2];
    editor_mouse_map(p);
    const float d = float(g_ed_billboard_spacing.value) * placed->size * placed->size2;
    if (std::hypot(placed->x - p[0], placed->z - p[1]) < d)
        return;
    if (billboard_find(p, d) >= 0)
        return;
    const int32_t i = billboard_place_copy(p);
    if (i >= 0)
        e->placed_billboard = i;
}

void billboard_tool_delete()
{
    float p[2];
    editor_mouse_map(p);
    const int32_t i = billboard_find(p, editor_pick_size() / 2);
    if (i < 0 || i < g_file_billboards_start)
        return;  // nothing, or a particle or flagger sprite
    grow_array_remove(&g_billboards, i);
    // The drawing keeps two slots per sprite.
    if (g_billboard_draw_list.count >= 2) {
        grow_array_remove(&g_billboard_draw_list, g_billboard_draw_list.count - 1);
        grow_array_remove(&g_billboard_draw_list, g_billboard_draw_list.count - 1);
    }
}

void statue_tool_press()
{
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    const float m = editor_pick_size(), r = m / 2, handle = 4 * m;
    for (int32_t i = 0; i < g_statues.count; i++) {
        const Statue *s = statue_at(i);
        if (std::hypot(s->x - p[0], s->z - p[1]) < r) {
            e->statue = i;
            e->drag = 1;
            return;
        }
    }
    for (int32_t i = 0; i < g_statues.count; i++) {
        const Statue *s = statue_at(i);
        const float hx = s->x - std::sin(s->angle) * handle, hz = s->z - std::cos(s->angle) * handle;
        if (std::hypot(hx - p[0], hz - p[1]) < r) {
            e->statue = i;
            e->drag = 2;
            return;
        }
    }
    e->drag = 0;
    e->statue = -1;
}

void statue_tool_step()
{
    EditorState *e = &g_editor;
    Statue *s = statue_at(e->statue);
    if (objects_locked() || !s)
        return;
    float p[2];
    editor_mouse_map(p);
    if (e->drag == 1) {
        s->x = p[0];
        s->z = p[1];
        s->y = 0;
        trackobj_statue_reseat(s);
        set_modified();
        trackobj_grid_rebuild();
    } else if (e->drag == 2) {
        const float a = wrap_pi(std::atan2(s->x - p[0], s->z - p[1]));
        if (s->angle >= 3.25f)
            return;  // faces the camera: no heading to turn
        s->angle = s->angle > float(-2 * M_PI) ? a : a - float(4 * M_PI);
        trackobj_statue_reseat(s);
        set_modified();
    }
}

void statue_tool_delete()
{
    if (objects_locked())
        return;
    float p[2];
    editor_mouse_map(p);
    const float r = editor_pick_size() / 2;
    for (int32_t i = g_file_statues_start < 0 ? 0 : g_file_statues_start; i < g_statues.count; i++) {
        Statue *s = statue_at(i);
        if (!(std::hypot(s->x - p[0], s->z - p[1]) < r))
            continue;
        game_hook_shape_free(s->shape);
        grow_array_remove(&g_statues, i);
        trackobj_grid_rebuild();
        set_modified();
        return;
    }
}

void statue_tool_duplicate()
{
    const Statue *src = statue_at(g_editor.statue);
    if (objects_locked() || !src)
        return;
    const Statue s = *src;
    const char *texture = tex_name(s.texture);
    const char *shape = s.shape ? game_hook_shape_name(s.shape) : nullptr;
    const std::string model_name = s.model && s.model->name ? s.model->name : "";
    const std::string texture_name = texture ? texture : "", shape_name = shape ? shape : "";
    float p[2];
    editor_mouse_map(p);
    trackobj_statue_add(p[0], s.y_offset, p[1], s.angle, model_name.empty() ? nullptr : model_name.c_str(),
                        texture_name.empty() ? nullptr : texture_name.c_str(),
                        shape_name.empty() ? nullptr : shape_name.c_str());
    trackobj_grid_rebuild();
    set_modified();
}

void statue_tool_interpolate()
{
    if (objects_locked())
        return;
    const int32_t c = g_statues.count, i = g_editor.statue;
    if (i < 0 || i > c - 3)
        return;
    const Statue *first = statue_at(i);
    for (int32_t j = i + 1; j < c; j++) {
        const Statue *s = statue_at(j);
        if (s->model != first->model || s->texture != first->texture) {
            g_editor.status = "Bad match for interpolate!";
            return;
        }
    }
    const float x0 = first->x, z0 = first->z;
    const float x1 = statue_at(c - 1)->x, z1 = statue_at(c - 1)->z;
    for (int32_t j = i + 1; j <= c - 2; j++) {
        Statue *s = statue_at(j);
        const float f = float(j - i) / float(c - 1 - i);
        s->x = x0 + (x1 - x0) * f;
        s->z = z0 + (z1 - z0) * f;
        s->y = 0;
        trackobj_statue_reseat(s);
        set_modified();
    }
    trackobj_grid_rebuild();
}

// The object tools' keys act only with their tool.
int editor_billboard_keys(int32_t code)
{
    if (code != 0x7f && code != 'x')
        return 0;
    billboard_tool_delete();
    return 1;
}

int editor_statue_keys(int32_t code)
{
    if (code == 0x7f || code == 'x')
        statue_tool_delete();
    else if (code == 'd')
        statue_tool_duplicate();
    else if (code == 'i')
        statue_tool_interpolate();
    else
        return 0;
    return 1;
}

void editor_billboard_overlay(const EditorView *vp, Terrain *)
{
    const View &v = *vp;
    const int32_t count = g_billboards.count;
    const Billboard *b = static_cast<const Billboard *>(g_billboards.data);
    for (int32_t i = std::max(g_file_billboards_start, 0); i < count; i++) {
        editor_draw_colour(0, 1);
        editor_draw_circle(b[i].x, b[i].z, b[i].size * b[i].size2 / 2);
        editor_draw_handle(b[i].x, b[i].z, v.m, 0.5f, 0);
    }
    const int32_t s = g_editor.billboard;
    if (s >= 0 && s < count) {
        editor_draw_colour(1, 1);
        editor_draw_circle(b[s].x, b[s].z, b[s].size * b[s].size2 / 2);
        editor_draw_handle(b[s].x, b[s].z, v.m, 0, 1);
    }
}

void editor_billboard_rows(EditorPanel *p)
{
    editor_panel_number(p, &g_ed_billboard_spacing);
    editor_panel_number(p, &g_ed_height);
    const Billboard *b = static_cast<const Billboard *>(grow_array_at(&g_billboards, g_editor.billboard));
    const char *name = b ? tex_name(b->texture) : nullptr;
    editor_panel_text(p, name && name[0] ? name : "[none]");
}

void editor_statue_overlay(const EditorView *vp, Terrain *)
{
    const View &v = *vp;
    const Statue *s = static_cast<const Statue *>(g_statues.data);
    for (int32_t i = 0; i < g_statues.count; i++) {
        const int sel = i == g_editor.statue;
        editor_draw_pointer(s[i].x, s[i].z, s[i].angle, v.m, sel ? 0.0f : 0.5f, sel ? 1.0f : 0.0f);
    }
}

void editor_statue_rows(EditorPanel *p) { editor_panel_button(p, &g_ed_snap_to_gradient); }
