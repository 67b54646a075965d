// The model cache: look-ups by name, load generations, and the
// level-of-detail variants found among the data files.
#include "gfx/model_local.h"
#include "gfx/tests/model_fixtures.h"

#include "state/camera.h"
#include "state/graphics.h"
#include "state/program.h"
#include "state/race.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

// A triangle whose shininess tells which file it came from. (Text made by
// hand: the first stream opened would make the file list before the files
// below exist.)
static std::string marked_box(float mark)
{
    return "QM1\n" + std::to_string(mark) + " 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
}

// The data files, written before anything lists them (the file list is
// made at the first stream opened after a start).
struct ModelCache : testing::Test {
    void SetUp() override
    {
        const std::string dir = rvtest_home_dir() + "models/";
        rvtest_write_file(dir + "bike.qm", marked_box(1));
        rvtest_write_file(dir + "bike_lod2.qm", marked_box(2));
        rvtest_write_file(dir + "bike_lod2.qm.gz", marked_box(99));  // the same name to the file layer
        const std::string lod4 = marked_box(4);
        gzFile gz = gzopen((dir + "bike_lod4.qm.gz").c_str(), "wb");
        gzwrite(gz, lod4.data(), unsigned(lod4.size()));
        gzclose(gz);
        for (const char *skipped : {"bike_lodx.qm", "bike_lodinf.qm", "bike_lod1e9.qm", "bikes_lod1.qm", "bike.lod1.qm"})
            rvtest_write_file(dir + skipped, marked_box(50));
        rvtest_write_file(dir + "plain.qm", marked_box(7));
        rvtest_write_file(dir + "other.qm", marked_box(8));
    }
};

static Model *level_at(Model *m, float distance)
{
    const float at[3] = {distance, 0, 0};
    g_camera_position[0] = g_camera_position[1] = g_camera_position[2] = 0;
    return model_choose_level(m, at);
}

TEST_F(ModelCache, LevelsOfDetailComeFromTheFilesBeside)
{
    Model *m = model_get("@models/bike.qm");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->next_lod, nullptr);
    ASSERT_NE(m->next_lod->next_lod, nullptr);
    EXPECT_EQ(m->next_lod->next_lod->next_lod, nullptr) << m->next_lod->next_lod->next_lod->name;
    Model *lod2 = m->next_lod, *lod4 = lod2->next_lod;
    EXPECT_EQ(m->lod_distance, 0.0f);
    EXPECT_STREQ(lod2->name, "@models/bike_lod2.qm");
    EXPECT_EQ(lod2->shininess, 2.0f);
    EXPECT_EQ(lod2->lod_distance, 4.0f);
    EXPECT_STREQ(lod4->name, "@models/bike_lod4.qm");  // read through its ".gz"
    EXPECT_EQ(lod4->lod_distance, 16.0f);
    EXPECT_EQ(g_models.count, 1);  // the variants live and die with the base

    g_lod_scale = 1;
    g_lod_bias = 0;
    const struct {
        float distance, scale, bias;
        Model *level;
    } cases[] = {
        {3.9f, 1, 0, m}, {4, 1, 0, lod2}, {15.9f, 1, 0, lod2}, {16, 1, 0, lod4}, {100, 1, 0, lod4},
        {2, 2, 0, lod2},     // distances are scaled
        {2, 1, 2, lod2},     // and the bias brings levels nearer
        {0, 1, 50, lod4},    // a bias beyond every level: the coarsest everywhere
    };
    for (const auto &c : cases) {
        g_lod_scale = c.scale;
        g_lod_bias = c.bias;
        EXPECT_EQ(level_at(m, c.distance), c.level) << c.distance << " ft, scale " << c.scale << ", bias " << c.bias;
    }
    g_lod_scale = 1;
    g_lod_bias = 0;
}

TEST_F(ModelCache, NamesHitTheCacheExactlyOrWithAWarning)
{
    Model *m = model_get("@models/plain.qm");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->next_lod, nullptr);
    EXPECT_EQ(model_get("@models/plain.qm"), m);
    const size_t mark = fixture_log_mark();
    EXPECT_EQ(model_get("@models/PLAIN.qm"), m);
    EXPECT_NE(fixture_log_since(mark).find("Warning: case mismatch on '@models/PLAIN.qm'"), std::string::npos);
    EXPECT_EQ(g_models.count, 1);
    EXPECT_EQ(model_get("@models/none.qm"), nullptr);
    EXPECT_EQ(g_models.count, 1);  // a failure is not remembered
}

TEST_F(ModelCache, ReleaseFreesWhatTheLastGenerationDidNotUse)
{
    g_debug_level = 1;
    g_model_generation = 0;
    Model *early = model_get("@models/other.qm");  // before the first reset: permanent until used again
    g_model_generation = 1;
    Model *track1 = model_get("@models/bike.qm");
    ASSERT_TRUE(early && track1);
    track1->display_list = 77;  // as if drawn once
    model_release_stale();
    EXPECT_EQ(g_models.count, 2);

    g_model_generation = 2;
    EXPECT_EQ(model_get("@models/other.qm"), early);
    EXPECT_EQ(early->generation, 2);
    const size_t mark = fixture_log_mark();
    model_release_stale();
    ASSERT_EQ(g_models.count, 1);
    EXPECT_EQ(*static_cast<Model **>(grow_array_at(&g_models, 0)), early);
    EXPECT_NE(fixture_log_since(mark).find("deleting model @models/bike.qm"), std::string::npos);
    // Its display list waits for the next draw, which has a GL context.
    GrowArray *dead = model_dead_lists();
    ASSERT_EQ(dead->count, 1);
    EXPECT_EQ(*static_cast<uint32_t *>(grow_array_at(dead, 0)), 77u);

    g_model_generation = 3;
    model_release_stale();
    EXPECT_EQ(g_models.count, 0);
    g_debug_level = 0;
}
