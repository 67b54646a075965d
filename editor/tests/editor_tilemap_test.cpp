// The Tilemap Edit tool on a synthetic tile list: plain tiles 0, 1 and 2,
// then the fourteen mixed corner patterns of the pair 0/2 (tile 3 + c - 1
// has corner bits c set to 2), and optionally a variant of plain 2.
#include "editor/tests/editor_fixture.h"

#include <set>

static constexpr int32_t M = 128;  // cells a side of the level-7 tile map

class TilemapTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        rand15_seed(5);
        tiles(0);
        load();
        g_editor.tool = TOOL_TILEMAP_EDIT;
    }
    // The tile list, with extra variants of plain 2 after the mixed ones;
    // skip leaves one mixed pattern out.
    void tiles(int32_t variants, int32_t skip = 0)
    {
        int32_t k = 0;
        for (int32_t p = 0; p < 3; p++)
            t->tile_transition[k++] = p << 16 | p << 8;
        for (int32_t c = 1; c < 15; c++)
            if (c != skip)
                t->tile_transition[k++] = 2 << 8 | c;
        for (int32_t v = 0; v < variants; v++)
            t->tile_transition[k++] = 2 << 16 | 2 << 8;
        t->tile_count = k;
    }
    uint8_t &cell(int32_t tx, int32_t tz) { return t->tile_map[tz * M + tx]; }
    static int32_t mixed(int32_t corners) { return corners == 0 ? 0 : corners == 15 ? 2 : 3 + corners - 1; }
    // One cell painted: a stroke of radius 0.5 ft at its centre.
    void paint(int32_t tx, int32_t tz) { tilemap_brush_stroke(2 * tx + 1, 2 * tz + 1, 2 * tx + 1, 2 * tz + 1, 0.5f); }
    std::vector<uint8_t> map() { return std::vector<uint8_t>(t->tile_map, t->tile_map + M * M); }
};

// Every corner pattern of the pair with every mask, set to either tile:
// the cell takes the tile whose corners are the pattern with the masked
// corners replaced (plain 0 and plain 2 for the full patterns).
TEST_F(TilemapTest, SetCornersEveryCombination)
{
    for (int32_t have = 0; have < 16; have++)
        for (int32_t mask = 1; mask < 16; mask++)
            for (int32_t to : {0, 2}) {
                cell(40, 40) = uint8_t(mixed(have));
                tilemap_set_corners(40, 40, to, mask);
                const int32_t want = to == 2 ? have | mask : have & ~mask;
                EXPECT_EQ(cell(40, 40), mixed(want)) << have << " " << mask << " " << to;
            }
}

// One cell of plain 2 into a field of 0: the four edge neighbours get two
// corners of 2, the diagonal ones one, nothing else changes; painting it
// again changes nothing.
TEST_F(TilemapTest, SingleCellFitsItsNeighbours)
{
    g_ed_tile.value = 2;
    paint(50, 60);
    const int32_t around[3][3] = {{1, 3, 2}, {5, 15, 10}, {4, 12, 8}};  // rows tz - 1 .. tz + 1
    std::vector<uint8_t> want(M * M, 0);
    for (int32_t dz = -1; dz <= 1; dz++)
        for (int32_t dx = -1; dx <= 1; dx++)
            want[size_t((60 + dz) * M + 50 + dx)] = uint8_t(mixed(around[dz + 1][dx + 1]));
    EXPECT_EQ(map(), want);
    EXPECT_EQ(t->modified, 1);
    paint(50, 60);
    EXPECT_EQ(map(), want);
    // A brush that reaches no cell centre paints nothing.
    tilemap_brush_stroke(10, 10, 30, 10, 0.9f);
    EXPECT_EQ(map(), want);
}

// A pattern the list lacks leaves that neighbour as it was; tile-map
// bytes past the list are not read as tiles; the map's edges and corners
// are painted (the last row and column too) without writing outside.
TEST_F(TilemapTest, MissingTransitionsAndEdges)
{
    tiles(0, 3);  // no tile with corners 2 at bits 2 and 1
    g_ed_tile.value = 2;
    cell(51, 61) = 250;
    paint(50, 60);
    EXPECT_EQ(cell(50, 59), 0);    // mask 3 has no tile
    EXPECT_EQ(cell(51, 61), 250);  // not a tile of the list
    EXPECT_EQ(cell(49, 60), 6);    // corners 5: tile 3 + 5 - 2 (one pattern fewer before it)

    for (const auto &[tx, tz] : {std::pair{0, 0}, {M - 1, M - 1}, {M - 1, 0}, {0, M - 1}}) {
        paint(tx, tz);
        EXPECT_EQ(cell(tx, tz), 2) << tx << "," << tz;
    }
    EXPECT_EQ(cell(M - 2, M - 2), 3);  // the far corner's diagonal neighbour: corners 1
}

// A Tile value with a variant fills an area with a mixture of both and
// nothing else; a value past the list is brought into it; the edit lock
// and an empty list paint nothing; the held button paints on the first
// tick and every 32nd after.
TEST_F(TilemapTest, VariantsLimitsAndRate)
{
    tiles(1);  // tile 17: a variant of plain 2
    g_ed_tile.value = 2;
    tilemap_brush_stroke(100, 100, 100, 100, 12);
    std::set<int32_t> inner;
    for (int32_t tz = 40; tz < 60; tz++)
        for (int32_t tx = 40; tx < 60; tx++)
            if (std::hypot(2 * tx + 1 - 100, 2 * tz + 1 - 100) <= 12)
                inner.insert(cell(tx, tz));
    EXPECT_EQ(inner, (std::set<int32_t>{2, 17}));

    g_ed_tile.value = 200;
    paint(10, 10);
    EXPECT_LT(cell(10, 10), t->tile_count);

    const std::vector<uint8_t> before = map();
    t->edit_lock = 1;
    g_ed_tile.value = 1;
    paint(20, 20);
    EXPECT_EQ(map(), before);
    t->edit_lock = 0;
    t->tile_count = 0;
    paint(20, 20);
    EXPECT_EQ(map(), before);

    tiles(0);
    g_ed_tile.value = 1;
    g_ed_radius.value = 1;  // half a foot
    mouse_at(61, 61);       // cell (30, 30)
    left(1);
    ticks(1);
    EXPECT_EQ(cell(30, 30), 1);
    mouse_at(71, 61);  // cell (35, 30): not until the 33rd tick
    ticks(31);
    EXPECT_EQ(cell(35, 30), 0);
    ticks(1);
    EXPECT_EQ(cell(35, 30), 1);
    EXPECT_EQ(cell(33, 30), 1);  // the stroke ran from the last point
    left(0);
    EXPECT_EQ(g_editor.anchor_x, -1);
}
