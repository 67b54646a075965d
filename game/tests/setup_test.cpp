// The bike setup: the Stability presets, the setup applied to a rider with
// its unit conversions, keys taken in file order, and setup files.
#include "game/settings_local.h"
#include "game/tests/race_fixture.h"

#include <cmath>

class SetupTest : public RaceTest {
  protected:
    Rider *r = nullptr;
    void SetUp() override
    {
        RaceTest::SetUp();
        settings_reset_defaults();
        r = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        rider_free(r);
        g_no_arcade = 0;
        settings_reset_defaults();
        RaceTest::TearDown();
    }
};

TEST(Stability, Presets)
{
    setup_set_stability(50);  // t = 2.5: halfway between columns 2 and 3
    EXPECT_FLOAT_EQ(float(g_setup_roll_damping.value), 65);
    EXPECT_FLOAT_EQ(float(g_setup_roll_limit_factor.value), 21);
    EXPECT_FLOAT_EQ(float(g_setup_restricted_lock.value), 7.5f);
    EXPECT_FLOAT_EQ(float(g_setup_slow_damping_factor.value), 1.75f);
    setup_set_stability(0);
    EXPECT_EQ(g_setup_roll_limit_angle.value, 90);
    EXPECT_EQ(g_setup_direct_steering.value, 1);
    EXPECT_EQ(g_setup_restricted_lock.value, 45);
    setup_set_stability(100);
    EXPECT_EQ(g_setup_roll_damping.value, 80);
    EXPECT_EQ(g_setup_roll_limit_angle.value, 35);
    EXPECT_EQ(g_setup_direct_steering.value, 0);
    EXPECT_EQ(g_setup_restricted_lock.value, 5);
    setup_set_stability(33);  // t = 1.65 in single precision, not snapped to the step
    const float t = 33.0f * 5.0f * 0.01f, f = t - 1;
    EXPECT_EQ(float(g_setup_roll_damping.value), 50 + (60 - 50) * f);
    EXPECT_EQ(float(g_setup_restricted_lock.value), 15 + (10 - 15) * f);
    setup_set_stability(-20);
    EXPECT_EQ(g_setup_roll_limit_angle.value, 90);
    setup_set_stability(500);
    EXPECT_EQ(g_setup_roll_limit_angle.value, 35);
    settings_reset_defaults();
    // After start-up's Stability 100 the sliders hold column 5, not their
    // records' first values.
    EXPECT_EQ(g_setup_roll_damping.value, 80);
    EXPECT_EQ(g_setup_roll_limit_factor.value, 32);
    // A first start steers with its own strength and damping, not the
    // preset's; the Stability slider moved gives the preset's again.
    EXPECT_EQ(g_setup_steering_strength.value, 100);
    EXPECT_EQ(g_setup_steering_damping.value, 30);
    setup_parse_key("stability", "100");
    EXPECT_EQ(g_setup_steering_strength.value, 75);
    EXPECT_EQ(g_setup_steering_damping.value, 45);
    settings_reset_defaults();
}

TEST_F(SetupTest, AppliedWithConversions)
{
    setup_parse_key("fork_compression_adjustment", "0");
    setup_parse_key("fork_rebound_adjustment", "100");
    setup_parse_key("shock_compression_adjustment", "50");
    setup_parse_key("stop_wheelies", "Front Only");
    setup_parse_key("roll_limit_angle", "35");
    setup_parse_key("restricted_lock", "45");
    setup_parse_key("max_dab_speed", "30");
    setup_parse_key("rider_yspring", "25");
    setup_parse_key("rider_zdamping", "80");
    setup_parse_key("auto_shift", "No");
    setup_apply(r);
    EXPECT_FLOAT_EQ(r->fork_compression, r->model.fork_compression * 0.5f);
    EXPECT_FLOAT_EQ(r->fork_rebound, r->model.fork_rebound * 2.0f);
    EXPECT_FLOAT_EQ(r->shock_compression, r->model.shock_compression);
    EXPECT_EQ(r->options & RIDER_OPT_STOP_WHEELIES, RIDER_OPT_WHEELIE_FREE_FRONT);
    EXPECT_FLOAT_EQ(r->roll_limit_angle, float(35 * 0.017453292519943295));
    EXPECT_FLOAT_EQ(r->restricted_lock_angle, float(M_PI / 4));
    EXPECT_FLOAT_EQ(r->max_dab_speed, float(30 * 1.4666666666666666));
    EXPECT_FLOAT_EQ(r->rider_yspring, 0.25f);
    EXPECT_FLOAT_EQ(r->rider_zdamping, 0.8f);
    EXPECT_EQ(r->options & RIDER_OPT_AUTO_SHIFT, 0);
    EXPECT_EQ(r->options2 & RIDER_OPT2_ARCADE, RIDER_OPT2_ARCADE);
    setup_parse_key("stop_wheelies", "Yes");
    g_no_arcade = 1;  // the server forbids arcade whatever the setup says
    setup_apply(r);
    EXPECT_EQ(r->options & RIDER_OPT_STOP_WHEELIES, RIDER_OPT_STOP_WHEELIES);
    EXPECT_EQ(r->options2 & RIDER_OPT2_ARCADE, 0);
}

// Keys apply in the order of the file: a later slider wins over the
// Stability that came before it, and a bike resets its graphics choice
// while a later graphics line still applies.
TEST_F(SetupTest, KeysInFileOrder)
{
    EXPECT_EQ(setup_parse_key("stability", "0"), 1);
    EXPECT_EQ(setup_parse_key("leveling", "33"), 1);
    EXPECT_EQ(g_setup_leveling.value, 33);
    EXPECT_EQ(g_setup_roll_limit_angle.value, 90);
    EXPECT_EQ(setup_parse_key("stability", "50.9"), 1);  // truncated to 50 for the presets
    EXPECT_FLOAT_EQ(float(g_setup_roll_damping.value), 65);
    EXPECT_EQ(setup_parse_key("xres", "800"), 0);
    EXPECT_EQ(setup_parse_key("bike", g_bike_models[3]->name), 1);
    EXPECT_EQ(g_setup_bike.current, 3);
    EXPECT_EQ(g_setup_bike_texture.current, 0);
    EXPECT_EQ(setup_parse_key("bike", "no such bike"), 1);
    EXPECT_EQ(g_setup_bike.current, 3);
    EXPECT_EQ(setup_parse_key("name", std::string(100, 'n').c_str()), 1);
    EXPECT_EQ(strlen(g_setup_name.buffer), 63u);
    EXPECT_EQ(setup_parse_key("number", "12345"), 1);
    EXPECT_STREQ(g_setup_number.buffer, "123");
    EXPECT_EQ(setup_parse_key("rider_mass_distribution", "0.1"), 1);
    EXPECT_FLOAT_EQ(float(g_setup_rider_mass_distribution.value), 0.33f);
}

// Setup files hold the setup keys alone, under plain names only.
TEST_F(SetupTest, SetupFiles)
{
    for (const char *bad : {"", "../config", "a/b", "..", ".hidden", "a\\b", "name with blanks", "x..y"})
        EXPECT_EQ(setup_name_is_safe(bad), 0) << bad;
    for (const char *good : {"race", "my-setup_2.txt", "A"})
        EXPECT_EQ(setup_name_is_safe(good), 1) << good;
    EXPECT_EQ(setup_save_file("../config"), 0);
    setup_parse_key("leveling", "12");
    setup_parse_key("name", "Setup Saver");
    ASSERT_EQ(setup_save_file("mine"), 1);
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(rvtest_user_dir() + "setups/mine", &ok);
    ASSERT_EQ(ok, 1);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("bike=", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), SETUP_KEY_COUNT);
    settings_reset_defaults();
    ASSERT_EQ(setup_load_file("mine"), 1);
    EXPECT_EQ(g_setup_leveling.value, 12);
    EXPECT_STREQ(g_setup_name.buffer, "Setup Saver");
    EXPECT_EQ(setup_load_file("../config"), 0);
}
