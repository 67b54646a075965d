// terrain_load: good folders in their variants, and a table of damaged ones,
// each refused with its message and the record released.
#include "terrain/terrain.h"

#include "gfx/image.h"
#include "state/graphics.h"
#include "state/program.h"
#include "terrain/decals.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tile_info.h"
#include "terrain/track_lighting.h"

#include <gtest/gtest.h>

#include <cmath>

static void expect_released(Terrain *t)
{
    EXPECT_EQ(t->heights, nullptr);
    EXPECT_EQ(t->shading, nullptr);
    EXPECT_EQ(t->tile_map, nullptr);
    EXPECT_EQ(t->block_colour, nullptr);
    EXPECT_EQ(t->lod_node_error, nullptr);
    EXPECT_EQ(t->texture_mode, 0);
}

TEST(TerrainLoad, EmbeddedSamplesFillTheRecord)
{
    gfx_device_install(&g_recording_device);
    TrackFiles f = level7_track(0);
    std::vector<uint16_t> samples(257 * 257);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = uint16_t((i * 37) % 65536);
    std::vector<uint8_t> le = u16_le(samples);
    f.hf = "7 4.0 -10.0 55.535\n  \n:" + std::string(le.begin(), le.end());
    write_track("good", f);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@good", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->level, 7);
    EXPECT_EQ(t->n, 257);
    EXPECT_FLOAT_EQ(t->side, 1024.0f);
    EXPECT_FLOAT_EQ(t->tile_size, 8.0f);
    for (size_t i : {size_t(0), size_t(1), size_t(1000), samples.size() - 1})
        EXPECT_NEAR(t->heights[i], -10.0f + float(samples[i]) * 65.535f / 65535.0f, 1e-4f) << i;
    EXPECT_EQ(t->texture_mode, TERRAIN_TEXTURE_CPU);
    EXPECT_TRUE(msg_ring_has("Terrain texture rendering with TexSubImage"));
    EXPECT_EQ(t->shading[0], 64);
    EXPECT_EQ(t->shadow[500], 0);  // no "shadows.pgm": all lit
    EXPECT_EQ(t->tile_count, 1);
    EXPECT_EQ(t->change_serial, 1);
    EXPECT_EQ(t->lod_centre_x, TERRAIN_LOD_CENTRE_NONE);
    EXPECT_EQ(t->decals.data, nullptr);  // no "decals" file: no list
    // 6 x 16 LOD tile placeholders and 2 x 2 black blocks, every block forced.
    EXPECT_EQ(g_device_log.live_textures, 96 + 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(t->block_serials[i], -1);
    terrain_free(t);
    EXPECT_EQ(g_device_log.live_textures, 0);
    expect_released(t);
}

// The same heights from "terrain.png": a smaller picture repeats its last
// row and column, a larger one is cut, a missing one leaves the ground flat.
TEST(TerrainLoad, HeightMapPictureIsExtendedOrCut)
{
    TrackFiles f = level7_track();
    f.hf = "7 4.0 1.0 66.535\n";
    for (int side : {65, 300}) {
        std::vector<uint16_t> png(size_t(side) * side);
        for (int j = 0; j < side; j++)
            for (int i = 0; i < side; i++)
                png[size_t(j) * side + i] = uint16_t(i * 100 + j);
        const std::string name = "png" + std::to_string(side);
        write_track(name, f);
        ASSERT_EQ(img_write_png_gray16((track_path(name) + "terrain.png").c_str(), png.data(), side, side), 1);
        TestTerrain t;
        ASSERT_EQ(terrain_load(t, ("@" + name).c_str(), TERRAIN_TEXTURE_CPU), 1);
        for (int j : {0, 64, 65, 200, 256})
            for (int i : {0, 3, 64, 100, 256}) {
                const int pi = i < side ? i : side - 1, pj = j < side ? j : side - 1;
                EXPECT_NEAR(height(t, i, j), 1.0f + float(pi * 100 + pj) / 1000.0f, 1e-3f) << side << ":" << i << "," << j;
            }
    }
    write_track("flat", f);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@flat", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_FLOAT_EQ(height(t, 17, 90), 1.0f);
}

// The two forms of the same samples give the same heights and, at debug
// level 2, log the same digest of them.
TEST(TerrainLoad, EmbeddedAndPictureFormsAgree)
{
    const std::string log = rvtest_dir() + "log.txt";
    setenv("LOAM_LOGFILE", log.c_str(), 1);
    g_debug_level = 2;
    std::vector<uint16_t> samples(257 * 257);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = uint16_t(i * 7919);
    TrackFiles f = level7_track();
    std::vector<uint8_t> le = u16_le(samples);
    f.hf = "7 2.0 -5.0 60.535\n:" + std::string(le.begin(), le.end());
    write_track("inline", f);
    f.hf = "7 2.0 -5.0 60.535\n";
    write_track("picture", f);
    ASSERT_EQ(img_write_png_gray16((track_path("picture") + "terrain.png").c_str(), samples.data(), 257, 257), 1);
    TestTerrain a, b;
    ASSERT_EQ(terrain_load(a, "@inline", TERRAIN_TEXTURE_CPU), 1);
    ASSERT_EQ(terrain_load(b, "@picture", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(memcmp(a->heights, b->heights, samples.size() * sizeof(float)), 0);
    uint8_t d[20];
    rmd160_digest(le.data(), le.size(), d);
    char hex[41];
    rmd160_hex(d, hex);
    const std::string text = file_text(log);
    const size_t first = text.find(hex);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(hex, first + 40), std::string::npos) << text;
}

TEST(TerrainLoad, FullScaleShadingIsHalvedAndShadowsInverted)
{
    TrackFiles f = level7_track();
    f.shading.clear();
    write_track("full", f);
    rvtest_write_file(track_path("full") + "shading.ppm", ppm(257, 257, 201));
    rvtest_write_file(track_path("full") + "shadows.pgm", ppm(257, 257, 55, "P5"));
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@full", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->shading[3 * 1000 + 1], 100);
    EXPECT_EQ(t->shadow[1000], 200);
}

// Every damaged or missing piece makes the load fail with its reason (for
// the caller, who names the track with it) and leaves nothing allocated; the header checks keep a bad level or spacing
// away from shifts, allocations and divisions.
TEST(TerrainLoad, DamagedFoldersAreRefused)
{
    const TrackFiles good = level7_track();
    struct Case {
        const char *what;
        std::function<void(TrackFiles &)> damage;
        const char *message;  // terrain_load_failure()
    };
    const Case cases[] = {
        {"no header numbers", [](TrackFiles &f) { f.hf = "hello\n"; }, "Bad height field parameters"},
        {"three numbers", [](TrackFiles &f) { f.hf = "7 4 0\n"; }, "Bad height field parameters"},
        {"level 40", [](TrackFiles &f) { f.hf = "40 4 0 10\n:"; }, "Bad height field parameters"},
        {"level 6", [](TrackFiles &f) { f.hf = "6 4 0 10\n:"; }, "Bad height field parameters"},
        {"level 13", [](TrackFiles &f) { f.hf = "13 4 0 10\n:"; }, "Bad height field parameters"},
        {"level -3", [](TrackFiles &f) { f.hf = "-3 4 0 10\n:"; }, "Bad height field parameters"},
        {"spacing 0", [](TrackFiles &f) { f.hf = "7 0 0 10\n:"; }, "Bad height field parameters"},
        {"negative spacing", [](TrackFiles &f) { f.hf = "7 -4 0 10\n:"; }, "Bad height field parameters"},
        {"spacing past any side", [](TrackFiles &f) { f.hf = "7 1e38 0 10\n:"; }, "Bad height field parameters"},
        {"overflowing max", [](TrackFiles &f) { f.hf = "7 4 0 1e39\n:"; }, "Bad height field parameters"},
        {"range past a float", [](TrackFiles &f) { f.hf = "7 4 -3e38 3e38\n:" + f.hf.substr(f.hf.find(':') + 1); },
         "Bad height field parameters"},
        {"short samples", [&](TrackFiles &f) { f.hf = "7 4 0 10\n:" + std::string(1000, 'x'); },
         "Error reading heights"},
        {"no terrain.hf", [](TrackFiles &f) { f.hf.clear(); }, "Can't open '@bad/terrain.hf'"},
        {"no shading", [](TrackFiles &f) { f.shading.clear(); }, "Can't open '@bad/shading.ppm'"},
        {"unreadable shading", [](TrackFiles &f) { f.shading = "P6\n257 257\n255\nshort"; }, "Error reading shading"},
        {"shading 256x257", [](TrackFiles &f) { f.shading = ppm(256, 257, 1); }, "Bad shading dimensions (256x257)"},
        {"no tile files", [](TrackFiles &f) { f.tileinfo.clear(); }, "Can't open '@bad/texturelist'"},
        {"no tilemap", [](TrackFiles &f) { f.tilemap.clear(); }, "Can't open '@bad/tilemap'"},
        {"short tilemap", [](TrackFiles &f) { f.tilemap.resize(128 * 128 - 1); }, "Error reading '@bad/tilemap'"},
    };
    gfx_device_install(&g_recording_device);
    for (const Case &c : cases) {
        msg_clear();
        TrackFiles f = good;
        c.damage(f);
        const std::string dir = track_path("bad");
        for (const char *name : {"terrain.hf", "shadingx2.ppm", "tileinfo", "tilemap", "shadows.pgm"})
            remove((dir + name).c_str());
        write_track("bad", f);
        // The check ahead of a load finds the same fault.
        EXPECT_EQ(terrain_check("@bad"), 0) << c.what;
        EXPECT_STREQ(terrain_load_failure(), c.message) << c.what;
        TestTerrain t;
        EXPECT_EQ(terrain_load(t, "@bad", TERRAIN_TEXTURE_CPU), 0) << c.what;
        EXPECT_STREQ(terrain_load_failure(), c.message) << c.what;
        expect_released(t);
        EXPECT_EQ(g_device_log.live_textures, 0) << c.what;
    }
    // Shadow maps: an unreadable one and a wrong-sized one.
    const std::string dir = track_path("bad");
    write_track("bad", good);
    EXPECT_EQ(terrain_check("@bad"), 1);
    EXPECT_STREQ(terrain_load_failure(), "");
    for (const auto &[file, message] : {std::pair<std::string, const char *>{"P5\n257 257\n255\nxx", "Error reading shadows"},
                                        {ppm(257, 100, 0, "P5"), "Bad shadow dimensions (257x100)"}}) {
        msg_clear();
        rvtest_write_file(dir + "shadows.pgm", file);
        EXPECT_EQ(terrain_check("@bad"), 0);
        TestTerrain t;
        EXPECT_EQ(terrain_load(t, "@bad", TERRAIN_TEXTURE_CPU), 0);
        EXPECT_STREQ(terrain_load_failure(), message);
        expect_released(t);
    }
}

// Requested texture modes: a framebuffer mode falls back to the CPU mode (not
// the copy mode) without framebuffer objects; the GPU modes upload the
// shading in chunks and, with dynamic lighting and normal maps, carry the
// normal layers.
TEST(TerrainLoad, TextureModesAndNormalLayer)
{
    gfx_device_install(&g_recording_device);
    write_track("modes", level7_track());
    g_ground_block_resolution = 512;
    struct Case {
        int requested, fbo, lighting, mode, resolution, normal_layer;
    };
    const Case cases[] = {
        {3, 1, 0, 3, 512, 0}, {3, 0, 0, 1, 256, 0}, {2, 0, 0, 2, 256, 0},
        {1, 1, 1, 1, 256, 0}, {2, 0, 1, 2, 256, 1}, {3, 1, 1, 3, 512, 1},
    };
    for (const Case &c : cases) {
        g_device_log.fbo_supported = c.fbo;
        g_dynamic_lighting = c.lighting;
        TestTerrain t;
        ASSERT_EQ(terrain_load(t, "@modes", c.requested), 1);
        EXPECT_EQ(t->texture_mode, c.mode) << c.requested << c.fbo;
        EXPECT_EQ(t->block_resolution, c.resolution);
        EXPECT_EQ(t->normal_layer, c.normal_layer);
        const int gpu = c.mode != 1;
        EXPECT_EQ(t->shading_chunk_count, gpu ? 1 : 0);
        EXPECT_EQ(t->framebuffer != 0, c.mode == 3);
        const int layers = c.normal_layer ? 3 : 1;
        EXPECT_EQ(g_device_log.live_textures, (96 + 4) * layers + gpu);
        if (c.normal_layer) {
            ASSERT_NE(t->normal_bytes, nullptr);
            EXPECT_EQ(t->normal_bytes[1], 255);  // G = 255 - shadow
            EXPECT_EQ(t->normal_bytes[0], 128);  // flat ground: x and z of the normal are 0
            EXPECT_EQ(t->normal_bytes[2], 128);
        }
        terrain_free(t);
        EXPECT_EQ(g_device_log.live_textures, 0);
        EXPECT_EQ(g_device_log.framebuffers, 0);
    }
}

// A tile map may name tiles the track never defined: they are clamped to
// the last tile, and with no tile at all every cell names tile 255, whose
// tables hold the defaults rather than whatever memory held.
TEST(TerrainLoad, TileMapIsClampedToDefinedTiles)
{
    TrackFiles f = level7_track();
    f.tilemap[0] = 7;
    f.tilemap[5] = 1;
    f.tileinfo = "addtile\naddtile\n";
    write_track("two", f);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@two", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->tile_map[0], 1);
    EXPECT_EQ(t->tile_map[5], 1);
    f.tileinfo = "friction 0.5 3\n";  // a tile never stored
    write_track("none", f);
    ASSERT_EQ(terrain_load(t, "@none", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->tile_count, 0);
    EXPECT_EQ(t->tile_map[0], 255);
    EXPECT_EQ(t->tile_map[77], 255);
    EXPECT_FLOAT_EQ(t->friction_key[255][0], 1.0f);
    EXPECT_FLOAT_EQ(t->friction_value[255][0], 1.0f);
    EXPECT_FLOAT_EQ(t->erode[255].max_slope, 0.25f);
    EXPECT_FLOAT_EQ(tile_friction_at(t, terrain_tile_at(t, 10, 10), 100.0f), 1.0f);
}

// Decals load with their pictures, are dropped when the picture does not
// load or the name reaches outside the data folders, and are indexed.
TEST(TerrainLoad, DecalsLoadAndAreIndexed)
{
    TrackFiles f = level7_track();
    write_track("dec", f);
    const std::string dir = track_path("dec");
    rvtest_write_file(dir + "arrow.ppm", ppm(8, 8, 200));
    rvtest_write_file(dir + "decals",
                      "[ 100 100 ] 0 10 2 @dec/arrow.ppm\n"
                      "[ 512 300 ] 0.5 40 1 @dec/arrow.ppm\n"
                      "[ 10 10 ] 0 4 1 @dec/missing.ppm\n"
                      "[ 20 20 ] 0 4 1 /etc/hostname\n"
                      "[ 900 900 ] 0 4 1 @dec/arrow.ppm\n");
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@dec", TERRAIN_TEXTURE_CPU), 1);
    ASSERT_EQ(t->decals.count, 3);
    const Decal *d = static_cast<const Decal *>(grow_array_at(&t->decals, 1));
    EXPECT_FLOAT_EQ(d->x, 512);
    EXPECT_FLOAT_EQ(d->size, 40);
    EXPECT_NEAR(d->sin_angle, sinf(0.5f), 1e-6f);
    EXPECT_NE(d->cpu_pixels, nullptr);
    EXPECT_EQ(d->cpu_width, 8);
    EXPECT_TRUE(msg_ring_has("Refused file name '/etc/hostname'"));
    // Decal 1 straddles the cell line at x = 512: listed in both cells, once in a query over both.
    const GrowArray *left = ground_decal_query(t, 400, 300, 400, 300);
    const GrowArray *right = ground_decal_query(t, 600, 300, 600, 300);
    ASSERT_EQ(left->count, 1);
    ASSERT_EQ(right->count, 1);
    const GrowArray *both = ground_decal_query(t, 0, 0, 1023, 1023);
    ASSERT_EQ(both->count, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(static_cast<const int32_t *>(both->data)[i], i);
}
