// The graphics variant lists: which pictures of the data folders each list
// offers and in what order, the bike's own list following the "bike" key,
// and the local rider built with the chosen variants.
#include "game/settings_local.h"
#include "game/tests/race_fixture.h"

#include <string>
#include <vector>

static std::vector<std::string> texts(const std::vector<const char *> &v)
{
    std::vector<std::string> out;
    for (const char *s : v)
        out.emplace_back(s ? s : "(null)");
    return out;
}

TEST(GraphicsVariants, ListsColourPicturesOfTheFamily)
{
    const std::string d = rvtest_home_dir();
    for (const char *f : {"rider_body-red.png", "rider_body-red_norm.png", "rider_body-blue.png.scram",
                          "gear/rider_body-green.png", "rider_body-x_spec.png.scram", "rider_body-y.txt",
                          "rider_body-z.PNG", "rider_head-a.png", "old_rider_body-b.png"})
        ASSERT_TRUE(rvtest_write_file(d + f, std::string("x")));
    file_index_reset();
    std::vector<const char *> paths = {"stale"}, names = {"stale"};
    menu_list_graphics_variants(&paths, &names, "rider_body-");
    // File-list order (case-insensitive), folders kept in the path, ".scram"
    // cut off so the path names the picture.
    EXPECT_EQ(texts(names), (std::vector<std::string>{"default", "green", "blue", "red"}));
    EXPECT_EQ(texts(paths), (std::vector<std::string>{"(null)", "@gear/rider_body-green.png",
                                                      "@rider_body-blue.png", "@rider_body-red.png"}));
    // A scrambled variant is a local picture of its family like a plain one.
    EXPECT_EQ(rider_texture_name_is_local("@rider_body.png", "@rider_body-blue.png"), 1);
    EXPECT_EQ(rider_texture_name_is_local("@rider_body.png", "@rider_body-x_spec.png"), 0);
    menu_list_graphics_variants(&paths, &names, nullptr);  // a bike without paint of its own
    EXPECT_EQ(texts(names), (std::vector<std::string>{"default"}));
}

// The starter data's variants, as start-up lists them, and a race on
// cedarcreek whose local rider wears the chosen ones.
class StarterVariants : public StarterDataRace {};

TEST_F(StarterVariants, BikeKeyRebuildsItsListAndTheRiderWearsTheChoices)
{
    setup_build_graphics_lists();
    EXPECT_EQ(texts(g_rider_variants.names), (std::vector<std::string>{"default", "alt1", "alt2", "alt3"}));
    EXPECT_EQ(texts(g_head_variants.names), (std::vector<std::string>{"default", "alt1", "alt2", "alt3"}));
    EXPECT_EQ(texts(g_wheel_variants.names), (std::vector<std::string>{"default", "gold"}));
    EXPECT_STREQ(g_bike_graphics_prefixes[0], "crf450v2013-");
    EXPECT_EQ(texts(g_bike_variants.names), (std::vector<std::string>{"default", "black"}));
    EXPECT_EQ(g_setup_bike_texture.options, g_bike_variants.names.data());

    // The configuration names another bike, then its paint: the list is the
    // new bike's, and its default is chosen before the paint key is read.
    g_setup_bike_texture.current = 1;
    ASSERT_EQ(setup_parse_key("bike", "yz250f(2009)"), 1);
    EXPECT_STREQ(g_bike_graphics_prefixes[g_setup_bike.current], "yz250f-");
    EXPECT_EQ(texts(g_bike_variants.names), (std::vector<std::string>{"default", "white"}));
    EXPECT_EQ(g_setup_bike_texture.current, 0);
    EXPECT_EQ(g_setup_rider_texture.count, 4);  // the other lists stay
    setup_parse_key("bike_texture", "white");
    setup_parse_key("rider_texture", "alt2");
    setup_parse_key("head_texture", "alt3");
    setup_parse_key("wheel_texture", "gold");

    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_LOCAL;
    race_reset(g_lineup, 0, 0, 0, 1, 0);
    ASSERT_NE(g_riders[0], nullptr);
    EXPECT_STREQ(rider_get_model_name(g_riders[0]), "yz250f(2009)");
    EXPECT_STREQ(rider_get_bike_texture_name(g_riders[0]), "@yz250f-white.png");
    EXPECT_STREQ(rider_get_body_texture_name(g_riders[0]), "@rider_body-alt2.png");
    EXPECT_STREQ(rider_get_head_texture_name(g_riders[0]), "@rider_head-alt3.png");
    EXPECT_STREQ(rider_get_wheel_texture_name(g_riders[0]), "@wheels-gold.png");
    // "default" is the bike's own paint.
    setup_parse_key("bike_texture", "default");
    race_reset(g_lineup, 0, 0, 0, 1, 0);
    EXPECT_STREQ(rider_get_bike_texture_name(g_riders[0]), "@yz250f.png");
}
