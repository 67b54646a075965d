// The setup screens driven by injected presses with no window: the bike
// setup's changes reaching the local viewed rider exactly as its setters
// would, the bike choice and the rider info, Stability and its '*', the
// controls rows starting a watch, the rendering presets, and every camera,
// sound and rendering row reaching the value its reader uses.
#include "present/menu_local.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/client.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "riders/physics.h"
#include "riders/rider_controls.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/menu_keys.h"
#include "state/physics.h"
#include "state/race.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// Two riders alike: slot 0 is this player's, viewed; the twin takes the
// setters directly, so a screen's change is checked against the setter it
// should have called.
class SetupScreens : public ::testing::Test {
  protected:
    Rider *twin = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(rvtest_install_built_archive());
        ASSERT_TRUE(file_find_game_data());
        riders_init();
        physics_world_open();
        settings_reset_defaults();
        menu_fixture_start();
        g_riders[0] = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
        twin = rider_create(g_bike_models[0]->name, 1, "1", nullptr, nullptr, nullptr, nullptr);
        g_rider_slot_kind[0] = SLOT_LOCAL;
        g_viewed_slot = 0;
        g_rider_info_dirty = 0;
        g_no_arcade = 0;
        roost = g_roost_frequency, reflections = g_reflections;
    }
    void TearDown() override
    {
        controls_watch_end();
        rider_free(g_riders[0]);
        g_riders[0] = nullptr;
        rider_free(twin);
        physics_world_close();
        riders_shutdown();
        g_no_arcade = 0;
        g_rider_info_dirty = 0;
        g_menu_screen = MENU_NONE;
        settings_reset_defaults();
        settings_apply();
        g_roost_frequency = roost, g_reflections = reflections;
    }
    int32_t roost = 0, reflections = 0;
    Rider *live() const { return g_riders[0]; }
    // The screen with the cursor put on item (moving there by keys would
    // also hand each row on the way the key).
    static void open(int32_t screen, int32_t item)
    {
        menu_set_screen(screen);
        g_menu_screen_changed = 0;
        g_menu_cursor = item;
    }
    // The setup values (a run of floats) and the option bits alike.
    void expect_same_setup(const char *what) const
    {
        const size_t n = size_t(reinterpret_cast<const char *>(&live()->restricted_lock_angle + 1) -
                                reinterpret_cast<const char *>(&live()->roll_damping));
        EXPECT_EQ(memcmp(&live()->roll_damping, &twin->roll_damping, n), 0) << what;
        EXPECT_EQ(live()->options, twin->options) << what;
        EXPECT_EQ(live()->options2, twin->options2) << what;
    }
};

TEST_F(SetupScreens, TheBikeChoiceRebuildsItsGraphicsAndFlagsTheRiderInfo)
{
    setup_build_graphics_lists();
    open(MENU_BIKE_SETUP, 3);
    EXPECT_EQ(g_rider_info_dirty, 0) << "moving onto a row changes nothing";
    menu_fixture_key("right");
    EXPECT_EQ(g_setup_bike.current, 1);
    EXPECT_EQ(g_rider_info_dirty, 1);
    EXPECT_EQ(g_setup_bike_texture.options, g_bike_variants.names.data()) << "the new bike's list";
    EXPECT_EQ(g_setup_bike_texture.current, 0);

    // The chooser: the same bike changes nothing, another one is taken.
    g_rider_info_dirty = 0;
    menu_fixture_key("enter");
    ASSERT_EQ(g_menu_screen, MENU_LIST_CHOOSER);
    EXPECT_EQ(menu_refresh_preview(1), 1);
    EXPECT_EQ(g_rider_info_dirty, 0);
    menu_refresh_preview(4);
    EXPECT_EQ(g_setup_bike.current, 4);
    EXPECT_EQ(g_rider_info_dirty, 1);
    menu_refresh_preview(BIKE_MODEL_COUNT);  // past the list: refused
    EXPECT_EQ(g_setup_bike.current, 4);

    // Name and Number take typing; a change flags the rider info.
    open(MENU_BIKE_SETUP, 5);
    g_rider_info_dirty = 0;
    g_setup_number.cursor = 0;
    menu_fixture_codes(ui_fixture_typing("42"));
    EXPECT_STREQ(g_setup_number.buffer, "429") << "overwrite mode, three characters";
    EXPECT_EQ(g_rider_info_dirty, 1);
}

TEST_F(SetupScreens, StabilityMovesItsPresetOnlyWhenItsWholePartChanges)
{
    open(MENU_BIKE_SETUP, 10);
    menu_fixture_key("left");
    EXPECT_EQ(g_setup_stability.value, 99);
    const double leveling = g_setup_leveling.value;
    setup_set_stability(99);
    EXPECT_EQ(g_setup_leveling.value, leveling) << "the screen ran the preset of 99";
    setup_apply(twin);
    expect_same_setup("stability 99 applied");

    // A key that leaves the value as it is runs no preset but still applies.
    g_setup_leveling.value = 3;
    menu_fixture_key("x");
    EXPECT_EQ(g_setup_leveling.value, 3);
    setup_apply(twin);
    expect_same_setup("applied after an unchanged value");

    // The typed '*' opens the sliders behind it, the value left alone.
    open(MENU_BIKE_SETUP, 10);
    g_menu_screen_changed = 0;
    menu_handle_key('*');
    EXPECT_EQ(g_menu_screen, MENU_STABILITY);
    EXPECT_EQ(g_setup_stability.value, 99);
}

TEST_F(SetupScreens, AssistsReachTheLiveRiderAsTheirSettersWould)
{
    const struct {
        int32_t item;
        const char *key;
        int no_arcade;
        void (*setter)(Rider *, int32_t);
        int32_t argument;
    } cases[] = {
        {15, "left", 0, rider_set_arcade, 0},  // "Yes" to "No"
        {15, "left", 1, rider_set_arcade, 0},  // back to "Yes", but forbidden by the server
        {16, "left", 0, rider_set_front_brake_antilock, 0},
        {17, "right", 0, rider_set_rear_brake_antilock, 1},
        {18, "right", 0, rider_set_stop_wheelies, 3},  // "Yes"
        {18, "right", 0, rider_set_stop_wheelies, 2},  // "Front Only"
        {19, "left", 0, rider_set_auto_shift, 0},
        {20, "left", 0, rider_set_auto_dab, 0},
        {22, "left", 0, rider_set_auto_align, 0},
    };
    for (const auto &c : cases) {
        g_no_arcade = c.no_arcade;
        open(MENU_BIKE_SETUP, c.item);
        menu_fixture_key(c.key);
        c.setter(twin, c.argument);
        expect_same_setup(std::to_string(c.item).c_str());
    }
    EXPECT_EQ(g_setup_arcade.current, 1) << "the record keeps what the player chose";
    EXPECT_EQ(live()->options2 & 1, 0);

    // Items the controls and the HUD read: the record alone.
    open(MENU_BIKE_SETUP, 23);
    menu_fixture_key("left");
    EXPECT_EQ(setup_reverse_steering(), 0);
    expect_same_setup("reversed steering");
}

TEST_F(SetupScreens, EachStabilitySliderReachesItsSetterInItsUnits)
{
    const struct {
        void (*setter)(Rider *, float);
        double scale;
    } items[STABILITY_SLIDERS] = {
        {rider_set_leveling, 1},           {rider_set_roll_damping, 1},        {rider_set_roll_limit_angle, M_PI / 180},
        {rider_set_roll_limit_factor, 1},  {rider_set_steering_damping, 1},    {rider_set_steering_strength, 1},
        {rider_set_max_steering_force, 1}, {rider_set_direct_steering, 1},     {rider_set_slow_damping_speed, 1},
        {rider_set_slow_damping_factor, 1}, {rider_set_land_damping_falloff, 1}, {rider_set_land_damping_factor, 1},
        {rider_set_full_lock_speed, 1},    {rider_set_restricted_lock_speed, 1}, {rider_set_restricted_lock_angle, M_PI / 180},
    };
    // Screen order: Max Steering Force before Direct Steering.
    NumberControl *const numbers[STABILITY_SLIDERS] = {
        &g_setup_leveling,           &g_setup_roll_damping,          &g_setup_roll_limit_angle,
        &g_setup_roll_limit_factor,  &g_setup_steering_damping,      &g_setup_steering_strength,
        &g_setup_max_steering_force, &g_setup_direct_steering,       &g_setup_slow_damping_speed,
        &g_setup_slow_damping_factor, &g_setup_land_damping_falloff, &g_setup_land_damping_factor,
        &g_setup_full_lock_speed,    &g_setup_restricted_lock_speed, &g_setup_restricted_lock,
    };
    for (int32_t i = 0; i < STABILITY_SLIDERS; i++) {
        open(MENU_STABILITY, 1 + i);
        const double before = numbers[i]->value;
        menu_fixture_key(numbers[i]->value > numbers[i]->min ? "left" : "right");
        EXPECT_NE(numbers[i]->value, before) << numbers[i]->label;
        items[i].setter(twin, float(numbers[i]->value * items[i].scale));
        expect_same_setup(numbers[i]->label);
    }
}

TEST_F(SetupScreens, WithoutALiveRiderChangesAreOnlyStored)
{
    g_rider_slot_kind[0] = SLOT_ROBOT;
    open(MENU_STABILITY, 1);
    menu_fixture_key("right");
    open(MENU_SUSPENSION, 10);
    menu_fixture_key("right");
    open(MENU_BIKE_SETUP, 18);
    menu_fixture_key("right");
    EXPECT_EQ(g_setup_leveling.value, 21);
    EXPECT_EQ(g_setup_front_sprocket.value, 1);
    EXPECT_EQ(g_setup_stop_wheelies.current, 1);
    expect_same_setup("the robot's rider is left alone");
}

TEST_F(SetupScreens, SuspensionAppliesAndShowsPhysicalUnits)
{
    open(MENU_SUSPENSION, 10);  // "Countershaft Sprocket"
    menu_fixture_key("left");
    EXPECT_EQ(g_setup_front_sprocket.value, -1);
    setup_apply(twin);
    expect_same_setup("sprocket applied");
    char text[64];
    ASSERT_EQ(menu_suspension_readout(10, text, sizeof text), 1);
    const BikeModel *m = bike_find_model(g_setup_bike.options[0]);
    ASSERT_TRUE(m);
    char want[64];
    snprintf(want, sizeof want, "%.2f teeth", double(bike_get_front_sprocket(m)) - 1);
    EXPECT_STREQ(text, want);
    ASSERT_EQ(menu_suspension_readout(3, text, sizeof text), 1);
    EXPECT_NE(strstr(text, " kg/mm"), nullptr);
    EXPECT_EQ(menu_suspension_readout(1, text, sizeof text), 0) << "damping has no readout";
    const char *unknown[] = {"no such bike"};
    ChoiceControl saved = g_setup_bike;
    g_setup_bike.options = unknown;
    g_setup_bike.count = 1;
    g_setup_bike.current = 0;
    EXPECT_EQ(menu_suspension_readout(3, text, sizeof text), 0) << "no model: no readout";
    g_setup_bike = saved;
}

// The controls screen with no window: Enter and a click inside a row start
// the watch (no axes to watch), a typed space does not, the cursor stays.
TEST_F(SetupScreens, ControlsRowsStartAWatchOnEnterOrAClickNeverOnSpace)
{
    open(MENU_CONTROLS, 1);
    menu_draw();
    char text[64];
    menu_binding_text(&g_bind_throttle, text, sizeof text);
    EXPECT_STREQ(text, "x");
    menu_fixture_key("space");
    EXPECT_EQ(g_axis_watch, nullptr);
    menu_fixture_key("enter");
    EXPECT_EQ(g_axis_watch, &g_bind_throttle);
    EXPECT_EQ(g_menu_screen, MENU_CONTROLS);
    EXPECT_EQ(g_menu_cursor, 1);
    menu_binding_text(&g_bind_throttle, text, sizeof text);
    EXPECT_STREQ(text, "<<PRESS A KEY>>");
    controls_watch_end();

    // A click inside row 20's rect, and one just outside it.
    open(MENU_CONTROLS, 20);
    menu_draw();
    const ControlRect r = g_bind_screenshot.rect;
    ui_fixture_mouse(r.x0, (r.y0 + r.y1) / 2);
    menu_handle_key(g_menu_key_click);
    EXPECT_EQ(g_axis_watch, nullptr) << "the edge is outside";
    ui_fixture_mouse(r.x0 + 1, (r.y0 + r.y1) / 2);
    menu_handle_key(g_menu_key_click);
    EXPECT_EQ(g_axis_watch, &g_bind_screenshot);

    // The value texts of an axis and of nothing.
    ControlBinding b = {"Test", nullptr, 0, "Pad axis 1", nullptr, -0.0625f, -0.9375f, {}};
    menu_binding_text(&b, text, sizeof text);
    EXPECT_STREQ(text, "Pad axis 1 (Negative)");
    b.axis_start = 0.0625f, b.axis_end = 0.9375f;
    menu_binding_text(&b, text, sizeof text);
    EXPECT_STREQ(text, "Pad axis 1 (Positive)");
    b.axis_name = nullptr;
    menu_binding_text(&b, text, sizeof text);
    EXPECT_STREQ(text, "None");
}

TEST_F(SetupScreens, PresetsAreSetAndRecognised)
{
    settings_apply_compatibility();
    EXPECT_STREQ(menu_graphics_preset_text(), "Current Settings: Compatibility");
    const char *names[] = {"Compatibility", "High FPS", "Normal", "High Detail"};
    for (int32_t c = 0; c < 4; c++) {
        open(MENU_GRAPHICS, 2 + c);
        menu_fixture_key("enter");
        EXPECT_EQ(menu_graphics_preset(), c);
        EXPECT_EQ(std::string(menu_graphics_preset_text()), std::string("Current Settings: ") + names[c]);
    }
    // High Detail as the advanced screen then shows it; the live roost copy
    // waits for its own row.
    EXPECT_STREQ(g_set_ground_texture_dim.options[g_set_ground_texture_dim.current], "256x256");
    EXPECT_STREQ(g_set_render_texture.options[g_set_render_texture.current], "Shaders/Direct");
    EXPECT_STREQ(g_set_texture_compress.options[g_set_texture_compress.current], "No");
    g_roost_frequency = 123;
    open(MENU_GRAPHICS, 3);  // High FPS: roost 0
    menu_fixture_key("enter");
    EXPECT_EQ(g_roost_frequency, 123);

    menu_apply_graphics_preset(0);
    open(MENU_ADVANCED_GRAPHICS, 10);  // "Roost Density"
    menu_fixture_key("left");
    EXPECT_EQ(g_set_roost_density.value, 990);
    EXPECT_EQ(g_roost_frequency, 990);
    EXPECT_STREQ(menu_graphics_preset_text(), "Current Settings: Custom");
    open(MENU_ADVANCED_GRAPHICS, 12);  // "Enable Reflections"
    menu_fixture_key("left");
    EXPECT_EQ(g_reflections, 0);
}

// Each camera, sound and rendering row changed on its screen reaches the
// value its reader uses (the records' own readers read the record).
TEST_F(SetupScreens, EveryRowReachesItsReader)
{
    const struct {
        int32_t screen, item;
        const char *key;
        double (*reader)();
        double want;
    } cases[] = {
        {MENU_GRAPHICS, 8, "right", [] { return double(g_hide_rider); }, 1},
        {MENU_GRAPHICS, 9, "right", [] { return double(g_rigid_camera); }, 1},
        {MENU_GRAPHICS, 10, "left", [] { return double(g_fov); }, 109},
        {MENU_GRAPHICS, 11, "right", [] { return double(g_first_person_height); }, 0.03125},
        {MENU_GRAPHICS, 12, "right", [] { return double(g_first_person_angle); }, 1},
        {MENU_GRAPHICS, 13, "right", [] { return double(g_third_person_height); }, 6},
        {MENU_GRAPHICS, 14, "right", [] { return double(g_third_person_distance); }, 11},
        {MENU_GRAPHICS, 15, "left", [] { return g_set_volume.value; }, 9},
        {MENU_GRAPHICS, 6, "right", [] { return double(g_set_video_mode.current); }, 1},
        {MENU_ADVANCED_GRAPHICS, 7, "left", [] { return double(g_use_shaders); }, 0},
        {MENU_ADVANCED_GRAPHICS, 8, "right", [] { return double(g_model_detail); }, 51},
        {MENU_ADVANCED_GRAPHICS, 11, "left", [] { return double(g_lens_flares); }, 0},
        // Taken over at the next start: the record holds it.
        {MENU_ADVANCED_GRAPHICS, 1, "right", [] { return g_set_ground_detail.value; }, 71},
        {MENU_ADVANCED_GRAPHICS, 3, "right", [] { return double(g_set_ground_texture_dim.current); }, 2},
        {MENU_ADVANCED_GRAPHICS, 4, "left", [] { return double(g_set_ground_mipmaps.current); }, 0},
        {MENU_ADVANCED_GRAPHICS, 6, "right", [] { return double(g_set_render_texture.current); }, 1},
        {MENU_BIKE_SETUP, 24, "left", [] { return double(g_setup_lean_indicator.current); }, 0},
        {MENU_BIKE_SETUP, 21, "right", [] { return double(setup_sticky_dab()); }, 1},
    };
    settings_apply_compatibility();
    settings_apply();
    for (const auto &c : cases) {
        open(c.screen, c.item);
        menu_fixture_key(c.key);
        EXPECT_EQ(c.reader(), c.want) << c.screen << " item " << c.item;
    }
}

// The rows a restart puts into effect, as the note under them lists them:
// what the ground textures and the model textures are built with when
// loaded. The shader programs, model detail, lens flares and the two rows
// with live copies act at once.
TEST_F(SetupScreens, AdvancedRowsThatWaitForARestart)
{
    const int waits[13] = {0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0};
    for (int32_t item = 0; item <= 12; item++)
        EXPECT_EQ(menu_rendering_waits_for_restart(item), waits[item]) << "item " << item;
    const int32_t ground = g_ground_mipmaps, method = g_render_texture;
    open(MENU_ADVANCED_GRAPHICS, 4);
    menu_fixture_key("left");
    open(MENU_ADVANCED_GRAPHICS, 6);
    menu_fixture_key("right");
    EXPECT_EQ(g_ground_mipmaps, ground);
    EXPECT_EQ(g_render_texture, method);
}

TEST_F(SetupScreens, MethodsTheCardDecides)
{
    const GlCaps saved = g_gl_caps;
    const int32_t capable = g_shader_capable;
    const struct {
        const char *method;
        int fbo;
        int available;
    } cases[] = {
        {"Hardware/Direct", 0, 0}, {"Hardware/Direct", 1, 1}, {"Shaders/Direct", 0, 1}, {"Software", 0, 1}};
    for (const auto &c : cases) {
        g_gl_caps.has_fbo = c.fbo;
        ASSERT_TRUE(ui_choice_set_by_name(&g_set_render_texture, c.method));
        EXPECT_EQ(menu_render_method_available(), c.available) << c.method << " fbo " << c.fbo;
    }
    g_shader_capable = 0;
    EXPECT_EQ(menu_shaders_available(), 0);
    g_shader_capable = 1;
    EXPECT_EQ(menu_shaders_available(), 1);
    g_gl_caps = saved;
    g_shader_capable = capable;
}

// With no window to switch, the switch says so and the mode in use stays.
TEST_F(SetupScreens, AVideoModeSwitchThatCannotBeMadeKeepsTheModeInUse)
{
    menu_build_video_modes_from(nullptr);
    g_video_mode_in_use = 0;
    g_set_video_mode.current = 1;
    const int32_t head = g_msg_head;
    open(MENU_GRAPHICS, 7);
    menu_fixture_key("enter");
    EXPECT_EQ(g_video_mode_in_use, 0);
    EXPECT_NE(g_msg_head, head);
    EXPECT_STREQ(g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES], "Can't switch to video mode Windowed");
}
