// Tile information: the "tileinfo" and "texturelist" readers, transition
// codes, and the curves as the tyre model evaluates them.
#include "terrain/terrain.h"

#include "terrain/terrain_local.h"
#include "terrain/tests/terrain_fixture.h"
#include "terrain/tile_info.h"

#include <gtest/gtest.h>

#include <cmath>

// Reads text as a "tileinfo" (or, with list set, a "texturelist") into t.
static void read_tiles(Terrain *t, const std::string &text, int list = 0)
{
    const std::string path = rvtest_dir() + (list ? "texturelist" : "tileinfo");
    // A failed ASSERT returns from this helper alone, not from the test that called it, so the
    // test goes on with whatever t then holds.
    ASSERT_EQ(rvtest_write_file(path, text), 1);
    Stream *s = stream_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    if (list)
        texturelist_load(t, s);
    else
        tile_info_load(t, s);
    stream_close(s);
}

TEST(TileInfo, CurvesAreSortedAndClamped)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    t->texture_mode = TERRAIN_TEXTURE_CPU;
    // A curve line gives its value before its key, and "addtile" closes the tile described by the
    // lines above it. The two points on top therefore belong to tile 0, the indented lines to tile
    // 1, and the last "addtile" makes tile 2 with no points of its own.
    read_tiles(t,
               "friction 0.5 20\n"
               "friction 1.2 5\n"
               "addtile\n"
               "  friction -1 0\n"
               "\troll_resist 3 -1 2\n"
               "addtile\n"
               "addtile\n");
    ASSERT_EQ(t->tile_count, 3);
    // The point with key 20 is written first but comes out second: keys must rise for the curve
    // walks to find the two points around a speed.
    EXPECT_FLOAT_EQ(t->friction_key[0][0], 5);
    EXPECT_FLOAT_EQ(t->friction_value[0][0], 1.2f);
    EXPECT_FLOAT_EQ(t->friction_key[0][1], 20);
    EXPECT_FLOAT_EQ(t->friction_value[0][1], 0.5f);
    EXPECT_FLOAT_EQ(t->friction_key[0][2], 0);
    EXPECT_FLOAT_EQ(t->friction_value[0][2], 1.0f);
    // "friction -1 0" is out of range in both numbers: the value is raised to 0 and the key to
    // TILE_KEY_MIN.
    EXPECT_FLOAT_EQ(t->friction_value[1][0], 0);
    EXPECT_FLOAT_EQ(t->friction_key[1][0], TILE_KEY_MIN);
    // Two values and then the key: 3 is kept, -1 is raised to 0, and 2 is the key.
    EXPECT_FLOAT_EQ(t->roll_value[1][0][0], 3);
    EXPECT_FLOAT_EQ(t->roll_value[1][0][1], 0);
    EXPECT_FLOAT_EQ(t->roll_key[1][0], 2);
    EXPECT_FLOAT_EQ(t->roll_value[1][1][0], 5);  // unused slot
    EXPECT_FLOAT_EQ(t->roll_value[1][1][1], 15);
    // A tile with no points has the single point (key 1, value 1) / (key 1, 5, 15).
    EXPECT_FLOAT_EQ(t->friction_key[2][0], 1);
    EXPECT_FLOAT_EQ(t->friction_value[2][0], 1);
    EXPECT_FLOAT_EQ(t->roll_key[2][0], 1);
    EXPECT_FLOAT_EQ(t->roll_key[2][1], 0);
}

// The exchange sort is not stable: keys [2a, 2b, 1] come out [1, 2b, 2a].
TEST(TileInfo, EqualKeysKeepTheExchangeSortOrder)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    // The 0.1 point starts in slot 0. It is not exchanged with its equal 0.2, but it is with the
    // smaller key of 0.3, which throws it into slot 2, behind 0.2.
    read_tiles(t, "friction 0.1 2\nfriction 0.2 2\nfriction 0.3 1\naddtile\n");
    EXPECT_FLOAT_EQ(t->friction_value[0][0], 0.3f);
    EXPECT_FLOAT_EQ(t->friction_value[0][1], 0.2f);
    EXPECT_FLOAT_EQ(t->friction_value[0][2], 0.1f);
    // Equal keys never divide by zero: past them the walk takes the later point.
    EXPECT_FLOAT_EQ(tile_friction_at(t, 0, 4.0f), 0.1f);
    // 2.5 lies between the squares of keys 1 and 2, so this walk interpolates on the way up to the
    // equal pair.
    EXPECT_TRUE(std::isfinite(tile_friction_at(t, 0, 2.5f)));
}

TEST(TileInfo, RoostTokensAndWarnings)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    rvtest_write_file(rvtest_home_dir() + "mud spray.ppm", ppm(4, 4, 90));
    // The quotes keep a file name with a space in one token. The byte \x08 must separate size from
    // drag just as a space does; its literal is closed there because the "d" of "drag" would
    // otherwise be read as another hex digit of the escape.
    read_tiles(t,
               "roost count=20 \"texture=@mud spray.png\" fade_a=-512 r=300 g=-1 b=abc\n"
               "roost splash=1 size=0.5\x08" "drag=2 fade_r=200 count=1e3 colour=4\n"
               "roost\nroost\nroost\n"
               "friction 1\nroll_resist 1 2\nerode_radius x\nerode_upper 99\nbounce 3\n"
               "friction 1 1\nfriction 1 2\nfriction 1 3\nfriction 1 4\nfriction 1 5\nfriction 1 6\n"
               "friction 1 7\nfriction 1 8\nfriction 1 9\n"
               "addtile\n");
    const RoostParams &r = t->roost[0][0];
    EXPECT_EQ(r.kind, 1);
    EXPECT_FLOAT_EQ(r.count, 20);
    // -512 becomes -4 here and 200 becomes 1 in fade_r below, which fits a division by 128 that
    // drops the fraction.
    EXPECT_EQ(r.fade_a, -4);
    // Colours keep their low 8 bits instead of being clamped: 300 - 256 = 44.
    EXPECT_EQ(r.r, 44);
    EXPECT_EQ(r.g, 255);  // -1 in its low 8 bits
    EXPECT_EQ(r.b, 0);    // bad number stores 0
    EXPECT_TRUE(msg_ring_has("tileinfo warning: bad b"));
    const RoostParams &s = t->roost[0][1];
    // "splash=1" makes the kind 2; a roost line without it has kind 1, even a bare one such as the
    // fourth.
    EXPECT_EQ(s.kind, 2);
    EXPECT_FLOAT_EQ(s.size, 0.5f);
    EXPECT_FLOAT_EQ(s.drag, 2);
    EXPECT_EQ(s.fade_r, 1);
    EXPECT_FLOAT_EQ(s.count, 1000);
    EXPECT_TRUE(msg_ring_has("tileinfo warning: unknown roost parameter 'colour=4'"));
    EXPECT_EQ(t->roost[0][3].kind, 1);
    // The text has five roost lines and a tile holds four, so the fifth is dropped with a warning.
    EXPECT_TRUE(msg_ring_has("tileinfo warning: too many roost types"));
    EXPECT_TRUE(msg_ring_has("tileinfo warning: bad friction parameters"));
    EXPECT_TRUE(msg_ring_has("tileinfo warning: bad roll_resist parameters"));
    EXPECT_TRUE(msg_ring_has("tileinfo warning: bad erode_radius"));
    // A value that is no number leaves the field as it was, here at 4.
    EXPECT_FLOAT_EQ(t->erode[0].radius, 4);
    EXPECT_FLOAT_EQ(t->erode[0].upper, 99);
    EXPECT_TRUE(msg_ring_has("tileinfo warning: Unknown identifier 'bounce'"));
    EXPECT_TRUE(msg_ring_has("tileinfo warning: too many friction points"));
    // Nine good points follow the bad line; the eighth fills the last slot and the ninth is
    // dropped.
    EXPECT_FLOAT_EQ(t->friction_key[0][7], 8);
}

TEST(TileInfo, TileCountStopsAt256AndUnfinishedTileIsDropped)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "addtile\n";
    read_tiles(t, text);
    EXPECT_EQ(t->tile_count, 256);
    // A second read starts counting from 0 again, and the friction line with no "addtile" after it
    // makes no tile: 1, not 257 or 2.
    read_tiles(t, "addtile\nfriction 0.3 2\n");
    EXPECT_EQ(t->tile_count, 1);
}

TEST(TileInfo, TextureListLines)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    t->texture_mode = TERRAIN_TEXTURE_CPU;
    rvtest_write_file(rvtest_home_dir() + "dirt.ppm", ppm(4, 4, 120));
    // The three numbers before a name are optional and stand for friction and the two rolling
    // values. An empty line makes no tile, so four lines give three tiles.
    read_tiles(t, "0.8 4 12 dirt.ppm\n\n   grass.ppm\ndirt.ppm\r\n", 1);
    ASSERT_EQ(t->tile_count, 3);
    // The value is repeated in slots past the first, unlike in a "tileinfo" curve, where unused
    // slots hold defaults.
    EXPECT_FLOAT_EQ(t->friction_value[0][5], 0.8f);
    EXPECT_FLOAT_EQ(t->roll_value[0][7][0], 4);
    EXPECT_FLOAT_EQ(t->roll_value[0][7][1], 12);
    // One point at key 1 and then key 0: the curve is flat, with the same value at any speed.
    EXPECT_FLOAT_EQ(t->friction_key[0][0], 1);
    EXPECT_FLOAT_EQ(t->friction_key[0][1], 0);
    EXPECT_FLOAT_EQ(t->friction_value[1][3], 1.0f);
    EXPECT_FLOAT_EQ(t->roll_value[1][3][1], 15.0f);
    EXPECT_EQ(t->roost[0][0].kind, 1);
    EXPECT_EQ(t->roost[0][1].kind, 0);
    EXPECT_NE(t->tile_pixels[0], nullptr);  // "@dirt.ppm"
    EXPECT_EQ(t->tile_pixels[1], nullptr);  // no grass picture
    // Two tiles that name one picture share one pixel buffer, so code that frees it must do so
    // once.
    EXPECT_EQ(t->tile_pixels[2], t->tile_pixels[0]);  // a DOS line end still names the file
}

TEST(TileInfo, TransitionCodes)
{
    // The null stands for a tile without a texture: it must be stepped over and still count, so
    // that "rock" is number 4.
    const char *names[] = {"dirt.png", "grass.png", "mud.ppm", nullptr, "rock.png"};
    struct Case {
        const char *name;
        int32_t code;
    };
    // A code holds the first texture's number from bit 16 up, the second's from bit 8, and the
    // four binary digits at the bottom: "dirt-grass-0110" is 0, 1 and 6, or 262. Digits that are
    // damaged or too few count as 0. An "alt" name pairs a texture with itself. An unknown second
    // part gives -256, and an unknown first part or a name without a dash gives -1.
    const Case cases[] = {
        {"dirt-grass-0110.png", 0 << 16 | 1 << 8 | 6},
        {"grass-dirt-1000.png", 1 << 16 | 0 << 8 | 8},
        {"mud-alt2.png", 2 << 16 | 2 << 8},
        {"dirt-grass-01x0.png", 0 << 16 | 1 << 8},
        {"dirt-grass-011", 0 << 16 | 1 << 8},
        {"dirt-sand-0110.png", -256},
        {"dirt-grass.png", -256},
        {"sand-dirt-0110.png", -1},
        {"dirt.png", -1},
        {"rock-grass-0001.png", 4 << 16 | 1 << 8 | 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tile_parse_name(c.name, names, 5), c.code) << c.name;
    // Short names of textures in a folder keep their '/': the first part
    // still matches, the second (without one) matches nothing.
    const char *in_folder[] = {"/dirt.png", "/grass.png"};
    EXPECT_EQ(tile_parse_name("/dirt-grass-0110.png", in_folder, 2), -256);
}

TEST(TileInfo, TransitionCodesOfLoadedTiles)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    read_tiles(t,
               "texture @dirt.png\naddtile\n"
               "texture @grass.png\naddtile\n"
               "texture @dirt-grass-0011.png\naddtile\n"
               "addtile\n");
    // tile_parse_name gives -1 for a plain name, but a loaded tile then gets its own number in
    // both halves; so does tile 3, which has no texture at all.
    EXPECT_EQ(t->tile_transition[0], 0 << 16 | 0 << 8);
    EXPECT_EQ(t->tile_transition[1], 1 << 16 | 1 << 8);
    EXPECT_EQ(t->tile_transition[2], 0 << 16 | 1 << 8 | 3);
    EXPECT_EQ(t->tile_transition[3], 3 << 16 | 3 << 8);
}

// The curve walks of the tyre model: friction in squared speed, rolling
// resistance in speed, interpolated between the points around it.
TEST(TileInfo, CurveEvaluation)
{
    TestTerrain t;
    ASSERT_EQ(terrain_make_grid(t, 7, 4.0f), 1);
    read_tiles(t, "friction 1.0 4\nfriction 0.5 8\nroll_resist 2 10 1\nroll_resist 4 20 3\naddtile\n");
    // Keys are plain speeds and are squared for the walk: 40 is halfway from 16 to 64, which gives
    // 0.75. Outside the points the nearest end value holds.
    static const struct { float speed_sq, value; } friction[] = {
        {0, 1.0f}, {16, 1.0f}, {40, 0.75f}, {64, 0.5f}, {10000, 0.5f},
    };
    for (const auto &c : friction)
        EXPECT_NEAR(tile_friction_at(t, 0, c.speed_sq), c.value, 1e-5f) << c.speed_sq;
    // Here the keys 1 and 3 are compared with the speed itself, so 2 is halfway and gives 3 and
    // 15.
    static const struct { float speed, a, b; } roll[] = {
        {0, 2, 10}, {1, 2, 10}, {2, 3, 15}, {3, 4, 20}, {100, 4, 20},
    };
    for (const auto &c : roll) {
        float a, b;
        tile_roll_resist_at(t, 0, c.speed, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-5f) << c.speed;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.speed;
    }
    // Out-of-range tiles are clamped; a NaN speed still gives a curve value.
    EXPECT_FLOAT_EQ(tile_friction_at(t, 999, NAN), 1.0f);
}
