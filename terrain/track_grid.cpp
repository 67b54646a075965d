// The object grid: 8 x 8 cells over the middle three quarters of the
// terrain, each listing the statues whose shape reaches into it, and the
// merged, duplicate-free candidate list of the cells around a point.
#include "terrain/track_local.h"

#include "state/hooks.h"
#include "terrain/object_grid.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

#include <cmath>

// Sorts statues into cells by position so that a query looks only at those near a point.
// Registration and queries turn coordinates into cells through the same function, so they agree on
// the borders. With a side of 1024 a cell is 96 wide and the first begins at 128, so p = 500 gives
// 3.875 and cell 3. Each cell must list its statue indices in ascending order, because the merge
// relies on it.
int32_t trackobj_grid_cell(float p)
{
    const float side = g_terrain->side;
    return terrain_float_to_index(floorf(8.0f * 4.0f / 3.0f * (p / side - 0.125f)), 0, OBJECT_GRID_SIDE - 1);
}

static GrowArray &cell_at(int32_t cx, int32_t cz) { return g_object_grid[cz * OBJECT_GRID_SIDE + cx]; }

void trackobj_grid_register(int32_t statue)
{
    const Statue *s = static_cast<const Statue *>(grow_array_at(&g_statues, statue));
    if (!s || !s->shape)
        return;
    const float r = game_hook_shape_radius(s->shape);
    if (r < 0)
        return;
    const int32_t x0 = trackobj_grid_cell(s->x - r), x1 = trackobj_grid_cell(s->x + r);
    const int32_t z0 = trackobj_grid_cell(s->z - r), z1 = trackobj_grid_cell(s->z + r);
    for (int32_t cz = z0; cz <= z1; cz++)
        for (int32_t cx = x0; cx <= x1; cx++)
            grow_array_append(&cell_at(cx, cz), &statue);
}

void trackobj_grid_insert(int32_t statue)
{
    track_arrays_init();
    trackobj_grid_register(statue);
}

void trackobj_grid_rebuild()
{
    track_arrays_init();
    for (GrowArray &cell : g_object_grid)
        cell.count = 0;
    // Going up through the indices is what keeps each cell's list ascending.
    for (int32_t i = 0; i < g_statues.count; i++)
        trackobj_grid_register(i);
}

// Equal heads advance both lists and are stored once: {1, 4} and {4, 7} give 1, 4, 7. out must be
// neither input, since its count is cleared first.
void terrain_merge_ascending(const GrowArray *a, const GrowArray *b, GrowArray *out)
{
    const int32_t *pa = static_cast<const int32_t *>(a->data), *pb = static_cast<const int32_t *>(b->data);
    int32_t i = 0, j = 0;
    out->count = 0;
    while (i < a->count || j < b->count) {
        int32_t v;
        if (j >= b->count || (i < a->count && pa[i] < pb[j]))
            v = pa[i++];
        else if (i >= a->count || pb[j] < pa[i])
            v = pb[j++];
        else
            v = pa[i++], j++;
        grow_array_append(out, &v);
    }
}

const GrowArray *trackobj_grid_candidates(float x, float z, float radius)
{
    track_arrays_init();
    const int32_t x0 = trackobj_grid_cell(x - radius), x1 = trackobj_grid_cell(x + radius);
    const int32_t z0 = trackobj_grid_cell(z - radius), z1 = trackobj_grid_cell(z + radius);
    // One cell needs no merge, so the caller gets the grid's own list; otherwise the result is a
    // scratch list that the next such query overwrites.
    if (x0 == x1 && z0 == z1)
        return &cell_at(x0, z0);
    GrowArray *result = &g_object_query_a, *other = &g_object_query_b;
    result->count = 0;
    for (int32_t cz = z0; cz <= z1; cz++)
        for (int32_t cx = x0; cx <= x1; cx++) {
            terrain_merge_ascending(result, &cell_at(cx, cz), other);
            GrowArray *swap = result;
            result = other, other = swap;
        }
    return result;
}
