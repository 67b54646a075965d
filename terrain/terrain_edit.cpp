// Ground edits: the deformation brush and the editor's brushes, gradients
// and undo change heights only through here, so the edit lock, the
// modified flag, the height range and the change serial (which the LOD
// error pass follows) keep one rule.
#include "terrain/shading.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"

#include <cassert>
#include <cmath>

int terrain_set_height(Terrain *t, size_t index, float h)
{
    assert(t && t->heights && index < terrain_vertex_count(t));
    if (t->edit_lock || !std::isfinite(h))
        return 0;
    t->modified = 1;
    if (h > t->max_height)
        t->max_height = h;
    if (h < t->min_height)
        t->min_height = h;
    t->heights[index] = h;
    return 1;
}

void terrain_heights_changed(Terrain *t, int32_t x0, int32_t z0, int32_t x1, int32_t z1, TerrainRedo redo)
{
    switch (redo) {
    case TERRAIN_REDO_SHADING: terrain_update_shading(t, x0, z0, x1, z1); break;
    case TERRAIN_REDO_SHADING_LATER: terrain_shading_defer(t, x0, z0, x1, z1); break;
    case TERRAIN_REDO_DRAWN: ground_invalidate_rect(t, x0, z0, x1, z1); break;
    }
    t->change_serial = t->change_serial == 0x7fffffff ? 1 : t->change_serial + 1;
}
