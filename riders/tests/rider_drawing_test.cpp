// What rider creation loads to draw: every row finds its part models and
// textures in the built data, the plate is made and given back, and custom
// texture names are taken only when they name a local graphics variant.
#include "riders/tests/riders_fixture.h"

#include "files/files.h"
#include "gfx/model.h"
#include "gfx/texture.h"

#include <gtest/gtest.h>

constexpr uint32_t RIDER_PLATE_MEMORY_BYTES = 87380;  // 128 x 128, four channels, every mip level

class DrawingDataTest : public PhysicsTest {
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(rvtest_install_built_archive());
        file_index_reset();
    }
};

TEST_F(DrawingDataTest, EveryRowLoadsItsModelsTexturesAndPlate)
{
    for (int row = 0; row < BIKE_MODEL_COUNT; row++) {
        SCOPED_TRACE(g_bike_models[row]->name);
        Rider *r = rider_create(g_bike_models[row]->name, row, "123", nullptr, nullptr, nullptr, nullptr);
        Model *models[] = {r->frame_model,      r->fork_upper_model,  r->fork_lower_model, r->swingarm_model,
                           r->front_wheel_model, r->rear_wheel_model, r->body_model,       r->body_fp_model,
                           r->head_model,       r->front_plate_model, r->side_plates_model, r->rider_plate_model};
        for (Model *m : models)
            EXPECT_NE(m, nullptr);
        EXPECT_EQ(r->body_model->bone_count, 9);
        EXPECT_STREQ(rider_get_bike_texture_name(r), g_bike_models[row]->bike_texture_file);
        EXPECT_STREQ(rider_get_wheel_texture_name(r), "@wheels.png");
        EXPECT_STREQ(rider_get_body_texture_name(r), "@rider_body.png");
        EXPECT_STREQ(rider_get_head_texture_name(r), "@rider_head.png");
        EXPECT_NE(r->number_plate_texture, 0u);
        rider_free(r);
    }
    // The plate's memory comes back; the cached textures stay counted.
    const uint32_t memory = g_tex_memory;
    Rider *r = rider_create("crf450(2013)", 0, "9", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_tex_memory, memory + RIDER_PLATE_MEMORY_BYTES);
    rider_free(r);
    EXPECT_EQ(g_tex_memory, memory);
}

TEST_F(DrawingDataTest, CustomNamesOnlyWhenTheyAreLocalVariants)
{
    struct Case {
        const char *bike, *body, *want_bike, *want_body;
    };
    const Case cases[] = {
        {"@crf450v2013-black.png", "@rider_body-alt2.png", "@crf450v2013-black.png", "@rider_body-alt2.png"},
        {"@crf450v2013-nothere.png", "@rider_head-alt1.png", "@crf450v2013.png", "@rider_body.png"},  // wrong family
        {"@../crf450v2013-black.png", "@rider_body.png", "@crf450v2013.png", "@rider_body.png"},
        {"@yz250f-white.png", "rider_body-alt1.png", "@crf450v2013.png", "@rider_body.png"},  // another bike's; no '@'
        {"@crf450v2013-black_norm.png", "@rider_body-alt3.png", "@crf450v2013.png", "@rider_body-alt3.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bike);
        Rider *r = rider_create("crf450(2013)", 0, "1", c.body, nullptr, c.bike, nullptr);
        EXPECT_STREQ(rider_get_bike_texture_name(r), c.want_bike);
        EXPECT_STREQ(rider_get_body_texture_name(r), c.want_body);
        rider_free(r);
    }
}
