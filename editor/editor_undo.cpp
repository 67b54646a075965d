// The undo ring: eight snapshots of the terrain's heights, shading and
// normal bytes (nothing else: tiles, decals, objects and gradients are not
// in it). The newest is always in slot (undo_next + 7) mod 8, and
// base_heights always equals its heights. There is no redo: the slot
// stepped back over is overwritten by the next snapshot.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"

#include <cstring>

static void copy_terrain_into(const Terrain *t, UndoSnapshot *u, float *base)
{
    const size_t nn = editor_vertex_count(t);
    memcpy(base, t->heights, nn * sizeof(float));
    memcpy(u->heights, t->heights, nn * sizeof(float));
    memcpy(u->shading, t->shading, nn * 3);
    if (editor_has_normal_layer(t) && u->normal)
        memcpy(u->normal, t->normal_bytes, nn * 3);
}

void editor_push_undo()
{
    EditorState *e = &g_editor;
    e->status = "OK";
    if (!e->dirty || !e->terrain)
        return;
    e->dirty = 0;
    copy_terrain_into(e->terrain, &e->undo[e->undo_next], e->base_heights);
    e->undo_next = (e->undo_next + 1) % EDITOR_UNDO_LEVELS;
    e->undo_count = e->undo_count + 1 < EDITOR_UNDO_LEVELS ? e->undo_count + 1 : EDITOR_UNDO_LEVELS;
}

void editor_undo()
{
    EditorState *e = &g_editor;
    Terrain *t = e->terrain;
    if (!t)
        return;
    editor_push_undo();
    if (e->undo_count <= 1) {
        e->status = "No more undo levels!";
        return;
    }
    e->undo_count -= 1;
    e->undo_next = (e->undo_next + EDITOR_UNDO_LEVELS - 1) % EDITOR_UNDO_LEVELS;
    const UndoSnapshot *u = &e->undo[(e->undo_next + EDITOR_UNDO_LEVELS - 1) % EDITOR_UNDO_LEVELS];
    e->dirty = 0;
    const size_t nn = editor_vertex_count(t);
    memcpy(e->base_heights, u->heights, nn * sizeof(float));
    memcpy(t->heights, u->heights, nn * sizeof(float));
    memcpy(t->shading, u->shading, nn * 3);
    if (editor_has_normal_layer(t) && u->normal)
        memcpy(t->normal_bytes, u->normal, nn * 3);
    terrain_heights_changed(t, 0, 0, t->n, t->n, TERRAIN_REDO_DRAWN);
    e->status = "Undo!";
}
