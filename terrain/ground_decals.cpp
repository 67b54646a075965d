// The decal index: an 8 x 8 grid over the terrain whose cells list, in
// ascending order, the decals whose bounding box touches them. The ground
// textures ask it for the decals over their area; every change to a decal
// flags the ground under it as stale.
#include "terrain/decals.h"

#include "terrain/terrain_local.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstring>

struct DecalBox {
    float x0, z0, x1, z1;  // world feet
};

static DecalBox decal_box(const Decal *d)
{
    const float ex = fabsf(d->size * d->size2 * d->cos_angle) / 2 + fabsf(d->size * d->sin_angle) / 2;
    const float ez = fabsf(d->size * d->size2 * d->sin_angle) / 2 + fabsf(d->size * d->cos_angle) / 2;
    return {d->x - ex, d->z - ez, d->x + ex, d->z + ez};
}

static int32_t cell_of(const Terrain *t, float c)
{
    return terrain_float_to_index(floorf(float(TERRAIN_DECAL_GRID) * c / t->side), 0, TERRAIN_DECAL_GRID - 1);
}

static GrowArray *cell(Terrain *t, int32_t cx, int32_t cz) { return &t->decal_grid[cz * TERRAIN_DECAL_GRID + cx]; }
static int32_t *entries(const GrowArray *a) { return static_cast<int32_t *>(a->data); }

static const Decal *decal_at(const Terrain *t, int32_t i)
{
    return t->decals.data ? static_cast<const Decal *>(grow_array_at(&t->decals, i)) : nullptr;
}

// Puts i into an ascending list, after any entries equal to it.
static void list_insert(GrowArray *list, int32_t i)
{
    int32_t at = 0;
    while (at < list->count && entries(list)[at] <= i)
        at++;
    grow_array_append(list, &i);
    int32_t *e = entries(list);
    memmove(e + at + 1, e + at, size_t(list->count - 1 - at) * sizeof(int32_t));
    e[at] = i;
}

// Takes the first entry i out of a list, if it holds one.
static void list_remove(GrowArray *list, int32_t i)
{
    for (int32_t at = 0; at < list->count; at++)
        if (entries(list)[at] == i) {
            grow_array_remove(list, at);
            break;
        }
}

// Flags the ground under decal i as stale, then applies change to i in the
// list of every cell its box touches. Nothing for a decal that is not there.
static void change_cells(Terrain *t, int32_t i, void (*change)(GrowArray *list, int32_t i))
{
    const Decal *d = decal_at(t, i);
    if (!d)
        return;
    ground_invalidate_decal(t, i);
    const DecalBox box = decal_box(d);
    for (int32_t cz = cell_of(t, box.z0); cz <= cell_of(t, box.z1); cz++)
        for (int32_t cx = cell_of(t, box.x0); cx <= cell_of(t, box.x1); cx++)
            change(cell(t, cx, cz), i);
}

void ground_decal_index_add(Terrain *t, int32_t i) { change_cells(t, i, list_insert); }

// Taken out of every cell, not only those under its box: the same when the
// caller removes a decal before changing it, and no stale entry (which a
// later shift could turn into an index past the list) when it did not.
void ground_decal_index_remove(Terrain *t, int32_t i)
{
    if (!decal_at(t, i))
        return;
    ground_invalidate_decal(t, i);
    for (GrowArray &list : t->decal_grid)
        list_remove(&list, i);
}

void ground_decal_index_shift(Terrain *t, int32_t first, int32_t delta)
{
    if (!t->decals.data)
        return;
    for (GrowArray &list : t->decal_grid)
        for (int32_t at = 0; at < list.count; at++)
            if (entries(&list)[at] >= first)
                entries(&list)[at] += delta;
}

const GrowArray *ground_decal_query(Terrain *t, float x0, float z0, float x1, float z1)
{
    if (!t->decals.data)
        return nullptr;
    const int32_t cx0 = cell_of(t, x0), cz0 = cell_of(t, z0), cx1 = cell_of(t, x1), cz1 = cell_of(t, z1);
    if (cx0 == cx1 && cz0 == cz1)
        return cell(t, cx0, cz0);
    GrowArray *result = &t->decal_query_a, *other = &t->decal_query_b;
    result->count = other->count = 0;
    for (int32_t cz = cz0; cz <= cz1; cz++)
        for (int32_t cx = cx0; cx <= cx1; cx++) {
            terrain_merge_ascending(result, cell(t, cx, cz), other);
            GrowArray *swap = result;
            result = other;
            other = swap;
        }
    return result;
}

void ground_invalidate_decal(Terrain *t, int32_t i)
{
    const Decal *d = decal_at(t, i);
    if (!d || !t->block_serials)
        return;
    const DecalBox box = decal_box(d);
    const float s = t->spacing;
    const int32_t far = int32_t(1) << 30;
    ground_stamp_rect(t, terrain_float_to_index(box.x0 / s, -far, far), terrain_float_to_index(box.z0 / s, -far, far),
                      terrain_float_to_index(box.x1 / s, -far, far), terrain_float_to_index(box.z1 / s, -far, far));
}
