// The procedural starter track: byte-for-byte the same every time, and a
// track the loader takes with its ground types, jumps and berms in place.
#include "terrain/terrain.h"

#include "terrain/tests/terrain_fixture.h"
#include "terrain/tile_info.h"
#include "terrain/track_gen.h"

#include <gtest/gtest.h>

#include <cstdlib>

static std::string digest_of(const std::string &path)
{
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(path, &ok);
    EXPECT_TRUE(ok) << path;
    uint8_t d[20];
    rmd160_digest(bytes.data(), bytes.size(), d);
    char hex[41];
    rmd160_hex(d, hex);
    return hex;
}

TEST(TerrainGenerate, FilesArePinned)
{
    const std::string dir = rvtest_home_dir() + "starter";
    ASSERT_EQ(terrain_generate_track(dir.c_str(), "starter", "Starter Valley"), 1);
    static const struct { const char *file, *digest; } pinned[] = {
        {"terrain.hf", "c42f21dbb42cc6fd28a1ef9a6e30369b0b1daa8c"},
        {"tilemap", "23594f0b371be18bc1736602d4c67953fbb63270"},
        {"tileinfo", "c819f30b0b08256afb6e80d34ca4ceec6629439f"},
        {"shadingx2.ppm", "f982e1a15ba25133de4f4b6ee85b9bb0e90e2f58"},
        {"shadows.pgm", "1560801c9046f2aff15b227fd08c1ea1558158ec"},
        {"dirt.ppm", "9be4f78552f9807b7241023ab724bda9ee87eea3"},
        {"grass.ppm", "5487b7856726a09861c8140d39ea476cc7497f1c"},
        {"mud.ppm", "19024c07fc2167067626e6d8de5aa3a0eddc7aa4"},
        {"lighting", "a8379a0a16798227a0f40a31371f9d7b5fefbbd0"},
    };
    for (const auto &p : pinned)
        EXPECT_EQ(digest_of(dir + "/" + p.file), p.digest) << p.file;
    EXPECT_EQ(file_text(dir + "/desc"), "Starter Valley\n");
}

// The tool writes the same folder as the function it wraps.
TEST(TerrainGenerate, ToolWritesTheSameFolder)
{
    const std::string tool = rvtest_bin_dir() + "../tools/rvtrack";
    const std::string a = rvtest_dir() + "a/starter", b = rvtest_dir() + "b/starter";
    ASSERT_EQ(terrain_generate_track(a.c_str(), "starter", "Starter Valley"), 1);
    ASSERT_EQ(system((tool + " " + b + " > /dev/null").c_str()), 0) << tool;
    for (const char *f : {"terrain.hf", "tilemap", "tileinfo", "shadingx2.ppm", "shadows.pgm", "desc"})
        EXPECT_EQ(rvtest_read_file(a + "/" + f), rvtest_read_file(b + "/" + f)) << f;
}

TEST(TerrainGenerate, TrackLoadsWithItsGround)
{
    ASSERT_EQ(terrain_generate_track((rvtest_home_dir() + "starter").c_str(), "starter", "Starter Valley"), 1);
    TestTerrain t;
    ASSERT_EQ(terrain_load(t, "@starter", TERRAIN_TEXTURE_CPU), 1);
    EXPECT_EQ(t->level, 7);
    EXPECT_FLOAT_EQ(t->side, 1024.0f);
    ASSERT_EQ(t->tile_count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(t->tile_pixels[i], nullptr) << i;
        EXPECT_EQ(t->tile_width[i], 64);
    }
    // Dirt grips better than grass, mud throws splash.
    EXPECT_GT(tile_friction_at(t, 0, 100), tile_friction_at(t, 1, 100));
    EXPECT_EQ(t->roost[2][0].kind, 2);
    EXPECT_EQ(t->roost[0][0].kind, 1);
    // The loop crosses x = 512 at z of about 262 and 762: dirt there, grass in the middle.
    EXPECT_EQ(terrain_tile_at(t, 512, 262), 0);
    EXPECT_EQ(terrain_tile_at(t, 512, 512), 1);
    int mud = 0, shadowed = 0;
    for (int i = 0; i < 128 * 128; i++)
        mud += t->tile_map[i] == 2;
    for (size_t i = 0; i < size_t(t->n) * t->n; i++)
        shadowed += t->shadow[i] > 0;
    EXPECT_GT(mud, 20);
    EXPECT_GT(shadowed, 100);
    // The ground stays inside the header's range and the jumps stand above the bed.
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < size_t(t->n) * t->n; i++)
        lo = std::min(lo, t->heights[i]), hi = std::max(hi, t->heights[i]);
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 48.0f);
    EXPECT_GT(hi - lo, 8.0f);
}
