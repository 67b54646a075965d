// Vertex normals, shading, the deformation brush, and the flagging and
// upload of what is drawn from changed ground.
#include "terrain/terrain.h"

#include "state/graphics.h"
#include "terrain/shading.h"
#include "terrain/terrain_local.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/track_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

static void set_light(float sx, float sy, float sz, float sun, float ambient)
{
    const float len = sqrtf(sx * sx + sy * sy + sz * sz);
    g_sun_vector[0] = sx / len, g_sun_vector[1] = sy / len, g_sun_vector[2] = sz / len;
    for (int c = 0; c < 3; c++)
        g_sun_color[c] = sun, g_ambient[c] = ambient;
}

static std::vector<float> heights_of(Terrain *t) { return std::vector<float>(t->heights, t->heights + terrain_vertex_count(t)); }

TEST(TerrainShade, VertexNormals)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    float n[3];
    terrain_vertex_normal(t, 40, 40, n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 1.0f);
    EXPECT_EQ(n[2], 0.0f);
    // h = 0.5x - 0.25z (world feet): the normal is normalise(-0.5, 1, 0.25).
    fill_heights(t, [](int32_t i, int32_t j) { return 0.5f * float(i) * 2 - 0.25f * float(j) * 2; });
    const float len = sqrtf(0.25f + 1 + 0.0625f);
    for (auto [x, z] : {std::pair{10, 10}, {1, 200}, {255, 3}}) {
        terrain_vertex_normal(t, x, z, n);
        EXPECT_NEAR(n[0], -0.5f / len, 1e-5f) << x << "," << z;
        EXPECT_NEAR(n[1], 1.0f / len, 1e-5f);
        EXPECT_NEAR(n[2], 0.25f / len, 1e-5f);
    }
    for (auto [x, z] : {std::pair{0, 0}, {256, 256}, {0, 128}, {-3, 300}}) {
        terrain_vertex_normal(t, x, z, n);
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << x << "," << z;
        EXPECT_GT(n[1], 0);
    }
}

// Shading byte = 255 * 0.5 * (facing * (1 - shadow/255) * sun + ambient),
// clamped to 0..255 before it becomes an integer.
TEST(TerrainShade, ShadingFormula)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    struct Case {
        float sy, sun, ambient;
        uint8_t shadow, expected;
    };
    const Case cases[] = {
        {1, 1, 0.5f, 0, 191},      // full light: 127.5 * 1.5
        {1, 1, 0.5f, 255, 63},     // full shadow: only ambient
        {-1, 1, 0.5f, 0, 63},      // sun below the ground
        {1, 10, 0.5f, 0, 255},     // too bright: clamped
        {1, 1, -4.0f, 0, 0},       // dark: clamped at 0
        {1, 1, NAN, 0, 0},         // a broken lighting file does not reach the conversion
        {1, 1, 0.0f, 51, 102},     // 127.5 * 0.8
    };
    for (const Case &c : cases) {
        set_light(0, c.sy, 0, c.sun, c.ambient);
        memset(t->shadow, c.shadow, terrain_vertex_count(t));
        terrain_update_shading(t, 5, 5, 6, 6);
        EXPECT_EQ(t->shading[(5 * t->n + 5) * 3], c.expected) << c.sy << " " << c.sun << " " << c.ambient;
        EXPECT_EQ(t->shading[(6 * t->n + 6) * 3 + 2], c.expected);
        EXPECT_EQ(t->shading[(7 * t->n + 7) * 3], 0);  // outside the rectangle
    }
}

TEST(TerrainDeform, SmallRadiusTouchesOnlyTheCellUnderThePoint)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    // Point (10.6, 20.8) ft = vertex units (5.3, 10.4); r = 0.5 reaches only vertex (5, 10).
    terrain_deform(t, 10.6f, 20.8f, 1.0f, 3.0f);
    const float d = hypotf(0.3f, 0.4f) / 0.5f;
    EXPECT_NEAR(height(t, 5, 10), 3.0f * (2 * d * d * d - 3 * d * d + 1), 1e-5f);
    for (auto [i, j] : {std::pair{6, 10}, {5, 11}, {6, 11}, {4, 10}, {5, 9}})
        EXPECT_EQ(height(t, i, j), 0.0f) << i << "," << j;
    EXPECT_EQ(t->modified, 1);
    EXPECT_EQ(t->change_serial, 2);
    EXPECT_NEAR(t->max_height, height(t, 5, 10), 1e-6f);
    // On a vertex the full amount lands there; lowering widens min.
    terrain_deform(t, 40.0f, 40.0f, 6.0f, -2.0f);
    EXPECT_FLOAT_EQ(height(t, 20, 20), -2.0f);
    EXPECT_FLOAT_EQ(t->min_height, -2.0f);
}

TEST(TerrainDeform, EdgesLockAndBadInputs)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    terrain_deform(t, 0.0f, 0.0f, 8.0f, 1.0f);  // centred on the corner: only the grid's quarter changes
    EXPECT_FLOAT_EQ(height(t, 0, 0), 1.0f);
    EXPECT_GT(height(t, 2, 1), 0.0f);
    EXPECT_EQ(height(t, 5, 0), 0.0f);

    const std::vector<float> before = heights_of(t);
    t->edit_lock = 1;
    t->modified = 0;
    const int32_t serial = t->change_serial;
    terrain_deform(t, 100.0f, 100.0f, 10.0f, 5.0f);
    EXPECT_EQ(heights_of(t), before);
    EXPECT_EQ(t->modified, 0);
    EXPECT_EQ(t->change_serial, serial + 1);
    t->edit_lock = 0;

    for (float bad : {NAN, INFINITY, -INFINITY}) {
        terrain_deform(t, bad, 10, 5, 1);
        terrain_deform(t, 10, 10, bad, 1);
        terrain_deform(t, 10, 10, 5, bad);
    }
    terrain_deform(t, 10, 10, 5, 0.0f);
    EXPECT_EQ(heights_of(t), before);
    EXPECT_EQ(t->change_serial, serial + 1);

    // A huge radius or a point far away costs at most one pass over the grid;
    // a walk over the whole brush square would not end within the test's
    // time limit, so no clock is needed here.
    terrain_deform(t, 1e12f, -1e12f, 1e9f, 1.0f);
    terrain_deform(t, 200.0f, 200.0f, 3e38f, 1.0f);
    EXPECT_NEAR(height(t, 128, 128), 1.0f, 1e-4f);  // w is 1 all over the grid
    // A finite amount that would make a height infinite leaves it, and the
    // height range, as they were.
    const float top = t->max_height;
    terrain_deform(t, 200.0f, 200.0f, 3e38f, 3e38f);
    terrain_deform(t, 200.0f, 200.0f, 3e38f, 3e38f);
    EXPECT_TRUE(std::isfinite(height(t, 128, 128)));
    EXPECT_TRUE(std::isfinite(t->max_height));
    EXPECT_GE(t->max_height, top);
}

// After a deformation the shading over everything it changed (the vertex
// just past the brush's high side included) is what a full pass gives.
TEST(TerrainDeform, ShadingFollowsTheChangedGround)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
    set_light(0.3f, 1, 0.5f, 1, 0.4f);
    terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    // Vertex units (50.9, 60.9) with r = 2: the brush reaches column 52 and row 62.
    terrain_deform(t, 101.8f, 121.8f, 4.0f, 6.0f);
    ASSERT_NE(height(t, 52, 61), 0.0f);
    terrain_shading_flush(t);
    std::vector<uint8_t> after(t->shading, t->shading + terrain_vertex_count(t) * 3);
    terrain_update_shading(t, 0, 0, t->n - 1, t->n - 1);
    EXPECT_EQ(std::vector<uint8_t>(t->shading, t->shading + terrain_vertex_count(t) * 3), after);
}

// Dents wait for the flush to be lit: the heights after every dent are what
// relighting at once gives, and after the flush so is every shading and
// normal byte, vertices no dent reached keeping shading no pass would give
// them. More dents than the list holds flush on their own.
TEST(TerrainDeform, ShadingWaitsForTheFlush)
{
    TestTerrain now, later;
    for (Terrain *t : {now.t, later.t}) {
        ASSERT_EQ(terrain_make_grid(t, 7, 2.0f), 1);
        fill_heights(t, [](int32_t i, int32_t j) { return 0.1f * float((i * 7 + j * 3) % 5); });
        t->normal_layer = 1;
        t->normal_bytes = static_cast<uint8_t *>(terrain_alloc_zero(terrain_vertex_count(t), 3));
        memset(t->shading, 77, terrain_vertex_count(t) * 3);  // no pass gives 77 on this ground
        t->texture_mode = TERRAIN_TEXTURE_CPU;
        t->block_serials = static_cast<int32_t *>(terrain_alloc_zero(4, sizeof(int32_t)));
        t->frame_stamp = 4;
    }
    set_light(0.3f, 1, 0.5f, 1, 0.4f);
    const size_t bytes = terrain_vertex_count(now) * 3;
    auto shading = [bytes](Terrain *t) { return std::vector<uint8_t>(t->shading, t->shading + bytes); };
    const std::vector<uint8_t> before = shading(later);
    // A wheel's dig-and-pile pairs along a curve, overlapping tick after
    // tick, then one far off and one on the grid's corner.
    for (int k = 0; k < 2 * TERRAIN_SHADING_PENDING + 40; k++) {
        const float x = 60 + 0.7f * float(k % 150), z = 80 + 20 * sinf(0.05f * float(k % 150));
        const float amount = (k & 1 ? 0.02f : -0.02f);
        for (Terrain *t : {now.t, later.t})
            terrain_deform(t, x, z, 3.0f, amount);
        terrain_shading_flush(now);
        ASSERT_EQ(heights_of(now), heights_of(later)) << k;
        if (k == 0) {
            EXPECT_EQ(shading(later), before);  // nothing lit yet
            EXPECT_EQ(later->block_serials[0], 0);
            EXPECT_EQ(now->block_serials[0], 4);
        }
    }
    for (Terrain *t : {now.t, later.t}) {
        terrain_deform(t, 400, 30, 5.0f, 0.3f);
        terrain_deform(t, 0, 0, 4.0f, -0.2f);
    }
    terrain_shading_flush(now);
    EXPECT_NE(shading(later), shading(now));
    terrain_background_step(later);
    EXPECT_EQ(later->shading_pending_count, 0);
    EXPECT_EQ(shading(later), shading(now));
    EXPECT_EQ(std::vector<uint8_t>(later->normal_bytes, later->normal_bytes + bytes),
              std::vector<uint8_t>(now->normal_bytes, now->normal_bytes + bytes));
    EXPECT_EQ(later->shading[(200 * later->n + 200) * 3], 77);  // no dent reached it
    EXPECT_EQ(later->block_serials[0], 4);
    terrain_shading_flush(later);  // nothing left: changes nothing
    EXPECT_EQ(shading(later), shading(now));
}

// Texture mode 1 stamps blocks and LOD tile slots at once, keeping older
// stamps and forced entries; modes 2 and 3 only flag shading chunks.
TEST(TerrainShade, InvalidationStamps)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 8, 2.0f), 1);  // 4 x 4 blocks
    t->texture_mode = TERRAIN_TEXTURE_CPU;
    t->block_serials = static_cast<int32_t *>(terrain_alloc_zero(16, sizeof(int32_t)));
    t->block_serials[1] = -1;
    t->block_serials[2] = 5;
    t->frame_stamp = 9;
    t->lod_centre_x = t->lod_centre_z = 100;
    g_ground_texture_detail = 1;
    ground_invalidate_rect(t, 64, 0, 300, 5);  // blocks 0..2 of row 0
    EXPECT_EQ(t->block_serials[0], 9);
    EXPECT_EQ(t->block_serials[1], -1);
    EXPECT_EQ(t->block_serials[2], 5);
    EXPECT_EQ(t->block_serials[3], 0);
    EXPECT_EQ(t->block_serials[4], 0);
    // Level 5 slots are 64 spacings wide from column 0: x = 64 touches slots 0 and 1.
    EXPECT_EQ(t->lod_tile_serial[5][0][0], 9);
    EXPECT_EQ(t->lod_tile_serial[5][0][1], 9);
    EXPECT_EQ(t->lod_tile_serial[5][1][0], 0);
    EXPECT_EQ(t->lod_tile_serial[0][0][0], 0);  // level 0 is below the finest level in use
    t->frame_stamp = 12;
    ground_invalidate_rect(t, 0, 0, 1, 1);
    EXPECT_EQ(t->block_serials[0], 9);  // already stale: keeps its first stamp

    g_ground_texture_detail = 6;  // no LOD tiles
    ground_invalidate_rect(t, 0, 300, 10, 310);
    EXPECT_EQ(t->block_serials[8], 12);
    EXPECT_EQ(t->lod_tile_serial[5][3][0], 0);

    t->texture_mode = TERRAIN_TEXTURE_COPY;
    t->shading_chunk_count = 2;
    t->shading_chunk_dirty = static_cast<uint8_t *>(terrain_alloc_zero(1, 1));
    ground_invalidate_rect(t, 390, 0, 400, 10);
    EXPECT_EQ(t->shading_chunk_dirty[0], 0x02);
    EXPECT_EQ(t->block_serials[3], 0);
}

// The GPU modes send changed shading chunks one at a time, oldest position
// first, stamping the blocks over each as it goes.
TEST(TerrainShade, ChunkUploadStep)
{
    gfx_device_install(&g_recording_device);
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 10, 2.0f), 1);  // 6 x 6 chunks, 16 x 16 blocks
    t->texture_mode = TERRAIN_TEXTURE_COPY;
    terrain_make_ground_textures(t);
    ASSERT_EQ(t->shading_chunk_count, 6);
    EXPECT_EQ(g_device_log.live_textures, 36 + 96 + 256);
    for (int i = 0; i < 256; i++)
        t->block_serials[i] = 0;
    t->frame_stamp = 3;
    terrain_update_shading(t, 0, 0, 400, 400);  // chunks 0, 1, 6, 7
    EXPECT_EQ(t->block_serials[0], 0);          // not until the chunk goes up
    const uint32_t *tex = t->shading_chunk_textures;
    terrain_background_step(t);  // one chunk per frame
    ASSERT_EQ(g_device_log.updated, std::vector<uint32_t>({tex[0]}));
    EXPECT_EQ(t->block_serials[0], 3);
    EXPECT_EQ(t->block_serials[3], 3);   // the chunk's blocks, up to vertex 384
    EXPECT_EQ(t->block_serials[4], 0);
    terrain_shading_upload_step(t, 2);
    EXPECT_EQ(g_device_log.updated, std::vector<uint32_t>({tex[0], tex[1], tex[6]}));
    terrain_shading_upload_step(t, 0);
    terrain_shading_upload_step(t, 0);
    EXPECT_EQ(g_device_log.updated, std::vector<uint32_t>({tex[0], tex[1], tex[6], tex[7]}));
    terrain_background_finish(t);
    EXPECT_EQ(t->lod_centre_x, TERRAIN_LOD_CENTRE_NONE);

    t->texture_mode = TERRAIN_TEXTURE_CPU;  // mode 1 composes from the shading itself
    t->shading_chunk_dirty[0] = 0xff;
    terrain_shading_upload_step(t, 0);
    EXPECT_EQ(g_device_log.updates, 4);
    terrain_free(t);
    EXPECT_EQ(g_device_log.live_textures, 0);
}
