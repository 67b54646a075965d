// The Decals tool on small decal lists: where new decals enter the list,
// stamping and its orientations, the selection copied and carried along,
// scaling, the Hide different filter, deletes that reselect, and the decal
// index kept equal to one rebuilt from scratch over random tool use.
#include "editor/tests/editor_fixture.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

class DecalTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        g_ed_orientation.current = 0;  // "Copy"
        g_ed_level.current = 2;        // "Over Current"
        g_ed_hide_different.current = 0;
        g_ed_decal_spacing.value = 0.75;
        rand15_seed(33);
        grow_array_init(&t->decals, sizeof(Decal));
        grow_array_init(&t->decal_query_a, sizeof(int32_t));
        grow_array_init(&t->decal_query_b, sizeof(int32_t));
        for (GrowArray &cell : t->decal_grid)
            grow_array_init(&cell, sizeof(int32_t));
        load();
        g_editor.tool = TOOL_DECALS;
    }
    // A decal of texture tex (4 ft, so a spacing is 3 ft) indexed at the end.
    void add(uint32_t tex, float x, float z, float angle = 0)
    {
        Decal d = {};
        d.colour_texture = tex;
        d.x = x, d.z = z, d.size = 4, d.size2 = 1;
        d.angle = angle, d.sin_angle = std::sin(angle), d.cos_angle = std::cos(angle);
        grow_array_append(&t->decals, &d);
        ground_decal_index_add(t, t->decals.count - 1);
    }
    Decal *dc(int32_t i) { return static_cast<Decal *>(grow_array_at(&t->decals, i)); }
    std::vector<uint32_t> textures()
    {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < t->decals.count; i++)
            out.push_back(dc(i)->colour_texture);
        return out;
    }
    std::vector<int32_t> selection()
    {
        const int32_t *s = static_cast<const int32_t *>(g_editor.selected_decals.data);
        return std::vector<int32_t>(s, s + g_editor.selected_decals.count);
    }
    void click(float x, float z)
    {
        mouse_at(x, z);
        left(1);
        left(0);
    }
};

static int32_t cell_of(const Terrain *t, float c) { return std::clamp(int32_t(floorf(8 * c / t->side)), 0, 7); }

// Runs of [A A B B B A]: "Over Current" enters after the run from i on,
// "Under Current" at the start of the run ending at i.
TEST_F(DecalTest, InsertIndexByLevel)
{
    const uint32_t tex[] = {1, 1, 2, 2, 2, 1};
    for (int i = 0; i < 6; i++)
        add(tex[i], 20.0f * (i + 1), 50);
    const int32_t want[4][6] = {
        {6, 6, 6, 6, 6, 6},  // Top
        {0, 0, 2, 2, 2, 5},  // Under Current
        {2, 2, 5, 5, 5, 6},  // Over Current
        {0, 0, 0, 0, 0, 0},  // Bottom
    };
    for (int32_t level = 0; level < 4; level++) {
        g_ed_level.current = level;
        for (int32_t i = 0; i < 6; i++)
            EXPECT_EQ(decal_insert_index(i), want[level][i]) << level << " " << i;
    }
    // Stamping with "Top" and "Bottom" puts the copy over or under them all.
    g_editor.decal = 3;
    g_ed_level.current = 0;
    click(200, 200);
    EXPECT_EQ(g_editor.decal, 6);
    EXPECT_FLOAT_EQ(dc(6)->x, 200);
    g_editor.decal = 1;
    g_ed_level.current = 3;
    click(200, 220);
    EXPECT_EQ(g_editor.decal, 0);
    EXPECT_EQ(textures(), (std::vector<uint32_t>{1, 1, 1, 2, 2, 2, 1, 2}));
}

// The held button stamps a copy each spacing along the path; "Flow" turns
// each to point back along the travel, "Random" draws each angle within
// [-pi, pi] from the 15-bit generator, "Uphill" takes the slope and falls
// back to random angles on flat ground.
TEST_F(DecalTest, StampingAndOrientation)
{
    add(1, 100, 100, 1.0f);
    g_editor.decal = 0;
    g_ed_orientation.current = 2;  // "Flow"
    mouse_at(100, 150);
    left(1);  // on empty ground: a stamp at once
    EXPECT_EQ(t->decals.count, 2);
    for (float x = 100.5f; x <= 111; x += 0.5f) {
        mouse_at(x, 150);
        ticks(1);
    }
    left(0);
    ASSERT_EQ(t->decals.count, 5);  // more than 3 ft apart over 11 ft
    for (int32_t i = 2; i < 5; i++) {
        EXPECT_NEAR(dc(i)->angle, -M_PI / 2, 1e-5) << i;  // travelling +x
        EXPECT_NEAR(dc(i)->x - dc(i - 1)->x, 3.5f, 0.51f) << i;
    }

    g_ed_orientation.current = 1;  // "Random"
    std::set<float> angles;
    for (int k = 0; k < 6; k++) {
        click(20 + 10.0f * k, 200);
        const float a = dc(g_editor.decal)->angle;
        EXPECT_GE(a, -M_PI);
        EXPECT_LE(a, M_PI);
        EXPECT_NEAR(dc(g_editor.decal)->sin_angle, std::sin(a), 1e-6);
        angles.insert(a);
    }
    EXPECT_GE(angles.size(), 5u);

    g_ed_orientation.current = 4;  // "Uphill"
    angles.clear();
    for (int k = 0; k < 4; k++) {
        click(20 + 10.0f * k, 230);
        angles.insert(dc(g_editor.decal)->angle);
    }
    EXPECT_GE(angles.size(), 3u);  // flat: random
    fill_heights(t, [](int32_t i, int32_t) { return 0.5f * float(i); });
    click(60, 60);
    EXPECT_NEAR(dc(g_editor.decal)->angle, -M_PI / 2, 1e-4);  // the normal leans to -x
}

// Placing with a selection copies it too and moves the copies as the new
// decal moved from the selected one; "d" on the selected decal's centre
// steps one spacing along its heading; "}" five times and "{" five times
// bring the selection back.
TEST_F(DecalTest, SelectionFollowsPlaceDuplicateAndScale)
{
    add(1, 100, 100, 0);
    add(2, 110, 100, 0);  // 10 ft to +x of decal 0
    add(2, 200, 200, 0);
    click(100, 100);
    EXPECT_EQ(g_editor.decal, 0);
    EXPECT_EQ(g_editor.drag, 1);
    mouse_at(110, 100);
    key("m");
    mouse_at(200, 200);
    key("m");
    key("m");  // toggled out again
    EXPECT_EQ(selection(), (std::vector<int32_t>{1}));
    mouse_at(100, 100);
    key("m");  // the selected decal itself never joins
    EXPECT_EQ(selection(), (std::vector<int32_t>{1}));

    g_ed_orientation.current = 2;  // "Flow": stamping at (100, 130) turns the copy to angle pi
    g_ed_level.current = 0;
    click(100, 130);
    ASSERT_EQ(t->decals.count, 5);
    EXPECT_EQ(g_editor.decal, 3);
    ASSERT_EQ(selection().size(), 1u);
    const Decal *copy = dc(selection()[0]);
    EXPECT_EQ(selection()[0], 4);
    EXPECT_NEAR(copy->x, 90, 1e-4);  // the 10 ft offset turned by pi
    EXPECT_NEAR(copy->z, 130, 1e-4);
    EXPECT_NEAR(std::fabs(copy->angle), M_PI, 1e-5);

    const float x0 = copy->x, z0 = copy->z;
    for (int k = 0; k < 5; k++)
        key("}");
    EXPECT_NEAR(dc(4)->x, 100 - 10 * std::pow(16.0 / 15, 5), 1e-3);
    EXPECT_FLOAT_EQ(dc(4)->size, 4);
    for (int k = 0; k < 5; k++)
        key("{");
    EXPECT_NEAR(dc(4)->x, x0, 1e-4);
    EXPECT_NEAR(dc(4)->z, z0, 1e-4);

    g_editor.selected_decals.count = 0;
    mouse_at(100, 130);  // the selected decal's centre
    g_ed_orientation.current = 0;
    key("d");
    const Decal *dup = dc(g_editor.decal);
    ASSERT_TRUE(std::isfinite(dup->x) && std::isfinite(dup->z));
    EXPECT_NEAR(dup->x, 100 + 3 * std::sin(dup->angle), 1e-4);
    EXPECT_NEAR(dup->z, 130 + 3 * std::cos(dup->angle), 1e-4);
    mouse_at(100, 160);
    key("d");
    EXPECT_NEAR(dc(g_editor.decal)->z, dup->z + 3, 1e-3);
}

// "Hide different" with no selected decal: picking, "m", "M" and deleting
// find nothing. Deleting the selected decal selects the last decal of its
// texture; "X" takes every decal within the brush.
TEST_F(DecalTest, HideDifferentAndDeletes)
{
    add(1, 50, 50);
    add(2, 50, 50);
    add(1, 80, 50);
    add(2, 140, 50);
    add(1, 60, 50);
    g_editor.decal = -1;
    g_ed_hide_different.current = 1;
    click(50, 50);
    EXPECT_EQ(g_editor.decal, -1);
    EXPECT_EQ(t->decals.count, 5);
    mouse_at(50, 50);
    key("m");
    key("M");
    key("x");
    key("X");
    EXPECT_EQ(t->decals.count, 5);
    EXPECT_TRUE(selection().empty());

    g_editor.decal = 1;  // texture 2: only its kind counts
    mouse_at(50, 50);
    key("x");
    EXPECT_EQ(textures(), (std::vector<uint32_t>{1, 1, 2, 1}));
    EXPECT_EQ(g_editor.decal, 2);  // the last of texture 2

    g_ed_hide_different.current = 0;
    g_ed_radius.value = 50;  // 25 ft
    g_editor.decal = 0;
    mouse_at(65, 50);
    key("M");
    EXPECT_EQ(selection(), (std::vector<int32_t>{1, 3}));
    key("X");  // all three texture-1 decals within 25 ft
    EXPECT_EQ(textures(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(g_editor.decal, -1);  // no decal of texture 1 is left
    EXPECT_TRUE(selection().empty());
}

// Random tool use (stamp, pick, move, turn, duplicate, select, scale,
// delete at every level and orientation): after every step the indices
// are valid, the selection holds no repeats and not the selected decal,
// and every cell of the decal index lists exactly the decals whose boxes
// touch it.
TEST_F(DecalTest, IndexMatchesBruteForceAfterRandomUse)
{
    for (int i = 0; i < 6; i++)
        add(1 + uint32_t(i % 3), 30.0f + 35 * i, 40.0f + 25 * i, 0.5f * i);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20, 276);
    const char *const keys[] = {"d", "m", "M", "x", "X", "{", "}"};
    for (int step = 0; step < 400; step++) {
        g_ed_level.current = int32_t(rng() % 4);
        g_ed_orientation.current = int32_t(rng() % 5);
        g_ed_hide_different.current = int32_t(rng() % 4 == 0);
        g_ed_radius.value = 4 + rng() % 30;
        const float x = pos(rng), z = pos(rng);
        mouse_at(x, z);
        switch (rng() % 4) {
        case 0: {
            left(1);
            for (int k = 0; k < 6; k++) {
                mouse_at(x + float(k), z - float(k) / 2);
                ticks(1);
            }
            left(0);
            break;
        }
        case 1:
            if (t->decals.count) {
                const Decal *d = dc(int32_t(rng() % uint32_t(t->decals.count)));
                mouse_at(d->x, d->z);
                left(1);
                mouse_at(x, z);
                ticks(2);
                left(0);
            }
            break;
        default: key(keys[rng() % 7]); break;
        }
        if (t->decals.count == 0)
            add(1, 128, 128);
        const int32_t count = t->decals.count;
        ASSERT_GE(g_editor.decal, -1);
        ASSERT_LT(g_editor.decal, count);
        const std::vector<int32_t> sel = selection();
        std::set<int32_t> unique(sel.begin(), sel.end());
        ASSERT_EQ(unique.size(), sel.size()) << step;
        for (int32_t i : sel) {
            ASSERT_GE(i, 0);
            ASSERT_LT(i, count);
            ASSERT_NE(i, g_editor.decal);
        }
        std::vector<std::vector<int32_t>> cells(64);
        for (int32_t i = 0; i < count; i++) {
            const Decal *d = dc(i);
            ASSERT_TRUE(std::isfinite(d->x) && std::isfinite(d->z) && std::isfinite(d->angle)) << step;
            const float ex = fabsf(d->size * d->size2 * d->cos_angle) / 2 + fabsf(d->size * d->sin_angle) / 2;
            const float ez = fabsf(d->size * d->size2 * d->sin_angle) / 2 + fabsf(d->size * d->cos_angle) / 2;
            for (int32_t cz = cell_of(t, d->z - ez); cz <= cell_of(t, d->z + ez); cz++)
                for (int32_t cx = cell_of(t, d->x - ex); cx <= cell_of(t, d->x + ex); cx++)
                    cells[size_t(cz * 8 + cx)].push_back(i);
        }
        for (int32_t c = 0; c < 64; c++) {
            const int32_t *e = static_cast<const int32_t *>(t->decal_grid[c].data);
            ASSERT_EQ(std::vector<int32_t>(e, e + t->decal_grid[c].count), cells[size_t(c)])
                << "cell " << c << " after step " << step;
        }
    }
    EXPECT_GT(t->decals.count, 10);
}

// Without a decals file there is no list: every key and press does nothing.
TEST_F(DecalTest, NoListDoesNothing)
{
    editor_free();
    terrain_free(t);
    ASSERT_EQ(terrain_make_grid(t, 7, 1.0f), 1);
    load();
    g_editor.tool = TOOL_DECALS;
    click(100, 100);
    for (const char *k : {"d", "m", "M", "x", "X", "{", "}"})
        EXPECT_EQ(key(k), 1) << k;
    EXPECT_EQ(t->decals.data, nullptr);
}
