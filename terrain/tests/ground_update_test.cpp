// The per-frame ground update, headless: what it draws and in which order
// (forced blocks at once, then one texture per call: undrawn LOD slots
// coarsest first, then the oldest change with ties to the finer level and
// to the LOD tiles), and how the LOD slots follow the camera.
#include "terrain/terrain.h"

#include "state/graphics.h"
#include "terrain/lod.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tests/terrain_gl_recorder.h"

#include <gtest/gtest.h>

// A level-9 grid with its ground textures made as a load would make them
// (texture mode 2: every area goes to the recording table).
static void make_ground(Terrain *t)
{
    ASSERT_EQ(terrain_make_grid(t, 9, 2.0f), 1);
    t->texture_mode = TERRAIN_TEXTURE_COPY;
    terrain_make_ground_textures(t);
}

static void camera_at(Terrain *t, float x, float z)
{
    t->camera_pos[0] = x, t->camera_pos[1] = 10, t->camera_pos[2] = z;
}

// The ground texture detail for one test.
struct DetailScope {
    int saved = g_ground_texture_detail;
    explicit DetailScope(int detail) { g_ground_texture_detail = detail; }
    ~DetailScope() { g_ground_texture_detail = saved; }
};

// Made, with the camera at (x, z) feet and every block and LOD slot of the
// detail in use drawn; the record then starts empty.
static void settled_ground(Terrain *t, float x, float z)
{
    make_ground(t);
    camera_at(t, x, z);
    for (int k = 0; k < 1 + (6 - g_ground_texture_detail) * 16; k++)
        ground_update(t);
    g_gl_record.areas.clear();
}

TEST(GroundUpdate, ForcedBlocksThenUndrawnSlotsCoarsestFirst)
{
    RecordGl record;
    DetailScope detail(2);
    TestTerrain t;
    make_ground(t);
    camera_at(t, 500, 700);
    ground_update(t);
    ASSERT_EQ(g_gl_record.areas.size(), 8u * 8u + 1u);
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(g_gl_record.areas[size_t(i)].size, 64);
        EXPECT_EQ(g_gl_record.areas[size_t(i)].cx, 64 * (i % 8));
        EXPECT_EQ(g_gl_record.areas[size_t(i)].cz, 64 * (i / 8));
        EXPECT_EQ(g_gl_record.areas[size_t(i)].colour, t->block_colour[i]);
        EXPECT_EQ(t->block_serials[i], 0);
    }
    // Level 5 around vertex (250, 350): window start ((250 - 32) >> 6) - 1 = 2, ((350 - 32) >> 6) - 1 = 3.
    const RecordedArea first = g_gl_record.areas.back();
    EXPECT_EQ(first.size, 32);
    EXPECT_EQ(first.cx, 2 * 32);
    EXPECT_EQ(first.cz, 3 * 32);
    EXPECT_EQ(t->lod_tile_state[5][0][0], 1);
    for (int k = 1; k < 4 * 16; k++)
        ground_update(t);
    ASSERT_EQ(g_gl_record.areas.size(), 64u + 4u * 16u);
    EXPECT_EQ(g_gl_record.areas[64 + 16].size, 16);  // level 4 after all of level 5
    EXPECT_EQ(g_gl_record.areas.back().size, 4);     // level 2, the finest in use
    ground_update(t);
    EXPECT_EQ(g_gl_record.areas.size(), 64u + 4u * 16u);  // nothing stale: nothing drawn
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(t->lod_tile_state[1][r][c], 0);  // below the detail in use
}

// The smallest stamp first; on a tie the finer LOD level, then the LOD
// tiles before the blocks.
TEST(GroundUpdate, OldestChangeFirst)
{
    RecordGl record;
    DetailScope detail(1);
    TestTerrain t;
    settled_ground(t, 100, 100);
    t->block_serials[9] = 7;
    t->lod_tile_serial[4][1][2] = 7;
    t->lod_tile_serial[2][3][0] = 7;
    t->lod_tile_serial[5][0][0] = 9;
    t->block_serials[3] = 5;
    const int32_t x2 = terrain_lod_window_start(t, t->lod_centre_x, 2), z2 = terrain_lod_window_start(t, t->lod_centre_z, 2);
    const int32_t x4 = terrain_lod_window_start(t, t->lod_centre_x, 4), z4 = terrain_lod_window_start(t, t->lod_centre_z, 4);
    for (int k = 0; k < 6; k++)
        ground_update(t);
    ASSERT_EQ(g_gl_record.areas.size(), 5u);
    EXPECT_EQ(g_gl_record.areas[0].colour, t->block_colour[3]);
    EXPECT_EQ(g_gl_record.areas[1].cx, x2 * 4);
    EXPECT_EQ(g_gl_record.areas[1].cz, (z2 + 3) * 4);
    EXPECT_EQ(g_gl_record.areas[2].cx, (x4 + 2) * 16);
    EXPECT_EQ(g_gl_record.areas[2].cz, (z4 + 1) * 16);
    EXPECT_EQ(g_gl_record.areas[3].colour, t->block_colour[9]);
    EXPECT_EQ(g_gl_record.areas[4].size, 32);
}

// One slot's move rotates the level's textures and keeps what still
// shows the same ground; a jump of more than four slots leaves nothing.
TEST(GroundUpdate, SlotsFollowTheCamera)
{
    RecordGl record;
    DetailScope detail(3);
    TestTerrain t;
    settled_ground(t, 452, 400);  // vertex 226: moving to 233 crosses a level-3 slot edge only
    uint32_t before[4][4];
    memcpy(before, t->lod_tile_colour[3], sizeof before);
    const int32_t x3 = terrain_lod_window_start(t, t->lod_centre_x, 3);
    camera_at(t, 466, 400);
    ground_update(t);
    ASSERT_EQ(terrain_lod_window_start(t, t->lod_centre_x, 3), x3 + 1);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(t->lod_tile_colour[3][r][c], before[r][(c + 1) % 4]);
        EXPECT_EQ(t->lod_tile_state[3][r][0], 1);
    }
    // The new column was drawn or waits: level 5 and 4 did not move, so the
    // first undrawn slot is level 3's (0, 3).
    EXPECT_EQ(t->lod_tile_state[3][1][3], 0);
    EXPECT_EQ(g_gl_record.areas.back().size, 8);

    camera_at(t, 900, 900);
    ground_update(t);
    int drawn = 0;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            drawn += t->lod_tile_state[3][r][c];
    EXPECT_LE(drawn, 1);  // every slot new; at most the one drawn this call

    // A track without ground textures (nothing loaded) is left alone.
    TestTerrain empty;
    ground_update(empty);
    terrain_draw(empty);
}
