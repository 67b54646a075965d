// The decal index against a brute force over random edits (add, move as
// remove-change-add, delete and insert with their shifts): every query
// gives the ascending, unique union of the cells it touches; and the
// ground under a changed decal is marked stale oldest-first.
#include "terrain/terrain.h"

#include "state/graphics.h"
#include "terrain/decals.h"
#include "terrain/terrain_local.h"
#include "terrain/tests/ground_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

static int32_t cell_of(const Terrain *t, float c) { return std::clamp(int32_t(floorf(8 * c / t->side)), 0, 7); }

// Decals whose box shares a grid cell with the rectangle, worked out from the geometry.
static std::vector<int32_t> brute_force(const Terrain *t, float x0, float z0, float x1, float z1)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < t->decals.count; i++) {
        const Decal *d = static_cast<const Decal *>(grow_array_at(&t->decals, i));
        const float ex = fabsf(d->size * d->size2 * d->cos_angle) / 2 + fabsf(d->size * d->sin_angle) / 2;
        const float ez = fabsf(d->size * d->size2 * d->sin_angle) / 2 + fabsf(d->size * d->cos_angle) / 2;
        const int overlap_x = cell_of(t, d->x - ex) <= cell_of(t, x1) && cell_of(t, x0) <= cell_of(t, d->x + ex);
        const int overlap_z = cell_of(t, d->z - ez) <= cell_of(t, z1) && cell_of(t, z0) <= cell_of(t, d->z + ez);
        if (overlap_x && overlap_z)
            out.push_back(i);
    }
    return out;
}

static std::vector<int32_t> query(Terrain *t, float x0, float z0, float x1, float z1)
{
    const GrowArray *list = ground_decal_query(t, x0, z0, x1, z1);
    const int32_t *e = static_cast<const int32_t *>(list->data);
    return std::vector<int32_t>(e, e + list->count);
}

static Decal random_decal(std::mt19937 &rng, float side)
{
    std::uniform_real_distribution<float> pos(-50, side + 50), size(1, 200), turn(-4, 4);
    Decal d = {};
    d.x = pos(rng), d.z = pos(rng), d.angle = turn(rng), d.size = size(rng), d.size2 = size(rng) / 50;
    d.sin_angle = sinf(d.angle), d.cos_angle = cosf(d.angle);
    return d;
}

TEST(GroundDecal, IndexFollowsRandomEdits)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    EXPECT_EQ(ground_decal_query(t, 0, 0, 10, 10), nullptr);  // no "decals" file: nothing indexed
    ground_scene_decal_list(t);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-100, t->side + 100);
    for (int step = 0; step < 600; step++) {
        const int op = t->decals.count < 5 ? 0 : int(rng() % 4);
        if (op == 0) {  // append
            Decal d = random_decal(rng, t->side);
            grow_array_append(&t->decals, &d);
            ground_decal_index_add(t, t->decals.count - 1);
        } else if (op == 1) {  // move
            const int32_t i = int32_t(rng() % uint32_t(t->decals.count));
            ground_decal_index_remove(t, i);
            *static_cast<Decal *>(grow_array_at(&t->decals, i)) = random_decal(rng, t->side);
            ground_decal_index_add(t, i);
        } else if (op == 2) {  // delete
            const int32_t i = int32_t(rng() % uint32_t(t->decals.count));
            ground_decal_index_remove(t, i);
            grow_array_remove(&t->decals, i);
            ground_decal_index_shift(t, i, -1);
        } else {  // insert in the middle of the list
            const int32_t i = int32_t(rng() % uint32_t(t->decals.count));
            Decal d = random_decal(rng, t->side);
            grow_array_append(&t->decals, &d);  // room, then move the rest up
            Decal *all = static_cast<Decal *>(t->decals.data);
            memmove(all + i + 1, all + i, size_t(t->decals.count - 1 - i) * sizeof(Decal));
            all[i] = d;
            ground_decal_index_shift(t, i, 1);
            ground_decal_index_add(t, i);
        }
        for (int q = 0; q < 3; q++) {
            float x0 = pos(rng), z0 = pos(rng), x1 = x0 + float(rng() % 400), z1 = z0 + float(rng() % 400);
            if (q == 0)
                x1 = x0, z1 = z0;  // one cell: the cell's own list
            ASSERT_EQ(query(t, x0, z0, x1, z1), brute_force(t, x0, z0, x1, z1)) << "step " << step;
        }
    }
    EXPECT_GT(t->decals.count, 20);
}

// A change stamps the blocks and LOD slots under the decal that are clean
// with the current frame stamp; older stamps and forced blocks stay.
TEST(GroundDecal, ChangesMarkTheGroundStale)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 8, 2.0f), 1);  // 4 x 4 blocks of 256 ft
    t->texture_mode = TERRAIN_TEXTURE_CPU;
    terrain_make_ground_textures(t);
    for (int i = 0; i < 16; i++)
        t->block_serials[i] = 0;
    t->block_serials[1] = -1;
    t->block_serials[4] = 3;
    t->lod_centre_x = t->lod_centre_z = 0;
    const int saved = g_ground_texture_detail;
    g_ground_texture_detail = 4;
    t->frame_stamp = 11;
    ground_scene_decal_list(t);
    // 60 ft square across the corner of blocks 0, 1, 4 and 5 (x, z = 256).
    std::vector<uint8_t> picture = ground_decal_picture();
    ground_scene_add_decal(t, picture.data(), 8, 8, 0, 256, 256, 0, 60, 1);
    EXPECT_EQ(t->block_serials[0], 11);
    EXPECT_EQ(t->block_serials[1], -1);
    EXPECT_EQ(t->block_serials[4], 3);
    EXPECT_EQ(t->block_serials[5], 11);
    EXPECT_EQ(t->block_serials[2], 0);
    // Level 5 slots are 64 spacings (128 ft) from the corner: x 226..286 ft is
    // vertex 113..143, slots 1 and 2; level 4 (32 spacings) slots 3 and 4 are
    // outside its window of 0..3, so only slot 3.
    EXPECT_EQ(t->lod_tile_serial[5][1][1], 11);
    EXPECT_EQ(t->lod_tile_serial[5][2][2], 11);
    EXPECT_EQ(t->lod_tile_serial[5][0][0], 0);
    EXPECT_EQ(t->lod_tile_serial[4][3][3], 11);
    EXPECT_EQ(t->lod_tile_serial[3][3][3], 0);  // finer than the detail in use
    t->frame_stamp = 12;
    ground_decal_index_remove(t, 0);
    EXPECT_EQ(t->block_serials[0], 11);  // already stale: keeps the older stamp
    EXPECT_TRUE(query(t, 0, 0, t->side, t->side).empty());
    ground_decal_index_remove(t, 5);  // no such decal: nothing
    g_ground_texture_detail = saved;
}

// The loader drops decals with no extent or a number that is not one.
TEST(GroundDecal, DegenerateDecalsAreDropped)
{
    TrackFiles f = level7_track();
    write_track("decal_bad", f);
    const std::string dir = track_path("decal_bad");
    rvtest_write_file(dir + "arrow.ppm", ppm(4, 4, 200));
    rvtest_write_file(dir + "decals", "[ 10 10 ] 0 5 1 @decal_bad/arrow.ppm\n[ 20 20 ] 0 0 1 @decal_bad/arrow.ppm\n"
                                      "[ 30 30 ] 0 5 -2 @decal_bad/arrow.ppm\n"
                                      "[ 40 40 ] 1 6 2 @decal_bad/arrow.ppm\n");
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@decal_bad", TERRAIN_TEXTURE_CPU), 1);
    ASSERT_EQ(t->decals.count, 2);
    EXPECT_EQ(static_cast<const Decal *>(grow_array_at(&t->decals, 1))->x, 40.0f);
}
