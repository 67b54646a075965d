// The setup screens on a real driver (Mesa under a virtual display; these
// fail without one): each screen saved beside the test program
// (menu_bike_setup.png, menu_suspension.png, menu_stability.png,
// menu_controls.png, menu_graphics.png, menu_advanced_graphics.png), the
// availability boxes in their colours, a binding chosen on the controls
// screen with keys, a virtual pad's button and its axes, and "Switch To
// Selected Mode Now" resizing the window.
#include "present/menu_local.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/settings.h"
#include "gfx/gl_local.h"
#include "gfx/tests/reset_state.h"
#include "loam/loam.h"
#include "present/scene.h"
#include "present/tests/gl_frame.h"
#include "testsupport/rvtest.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

extern int g_scene_suite_open;  // the per-test reset leaves the suite's GL state alone

using namespace gl_frame;

class SetupScreensGl : public ::testing::Test {
  protected:
    static inline LoamWindow *window;
    static void SetUpTestSuite()
    {
        window = loam_gl_window_open("setup screens", W, H, 24 | LOAM_WINDOW_FIXED, 8, 24, 8, 0);
        ASSERT_NE(window, nullptr) << "no display: run under xvfb-run";
        reset_graphics_state();  // what a suite before left loaded
        g_scene_suite_open = 1;
        gfx_init_caps();
        ASSERT_TRUE(gfx_device_install_gl());
        ASSERT_TRUE(rvtest_install_built_archive());
        ASSERT_TRUE(file_find_game_data());
        font_load_all();
    }
    static void TearDownTestSuite()
    {
        reset_graphics_state();  // freed while the context lives
        loam_gl_window_close(window);
        window = nullptr;
        g_scene_suite_open = 0;
    }
    void SetUp() override
    {
        settings_reset_defaults();
        settings_apply_compatibility();
        menu_fixture_start();
        ui_fixture_window(W, H);
    }
    void TearDown() override
    {
        g_menu_screen = MENU_NONE;
        settings_reset_defaults();
    }
    static std::vector<uint8_t> draw(int32_t screen, int32_t cursor)
    {
        g_menu_screen = screen;
        g_menu_cursor = cursor;
        view_set_projection(W, H, 90);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        menu_draw();
        return read_frame();
    }
    // The middle of a rect's left end, inside its frame.
    static Rgb left_end(const std::vector<uint8_t> &f, const ControlRect &r)
    {
        return pixel(f, r.x0 + 3, (r.y0 + r.y1) / 2);
    }
};

TEST_F(SetupScreensGl, EachScreenDrawsItsRowsWithTheCursorsRowHighlighted)
{
    const struct {
        int32_t screen, cursor;
        const char *png;
    } screens[] = {
        {MENU_BIKE_SETUP, 10, "menu_bike_setup.png"},  {MENU_SUSPENSION, 3, "menu_suspension.png"},
        {MENU_STABILITY, 3, "menu_stability.png"},     {MENU_CONTROLS, 1, "menu_controls.png"},
        {MENU_GRAPHICS, 6, "menu_graphics.png"},       {MENU_ADVANCED_GRAPHICS, 6, "menu_advanced_graphics.png"},
    };
    for (const auto &s : screens) {
        const std::vector<uint8_t> f = draw(s.screen, s.cursor);
        save(s.png, f);
        ControlRect *const *rows = menu_hover_list(s.screen);
        ASSERT_TRUE(rows);
        int32_t n = 0;
        while (rows[n])
            n++;
        ASSERT_GT(n, s.cursor) << s.png;
        for (int32_t i = 0; i < n; i++)
            EXPECT_LT(rows[i]->x0, rows[i]->x1) << s.png << " row " << i << " laid out";
        // Every row sits inside the window, none on top of another.
        for (int32_t i = 0; i < n; i++) {
            EXPECT_GE(rows[i]->x0, 0) << s.png << " row " << i;
            EXPECT_LE(rows[i]->x1, W) << s.png << " row " << i;
            EXPECT_GE(rows[i]->y0, 0) << s.png << " row " << i;
            EXPECT_LE(rows[i]->y1, H) << s.png << " row " << i;
            for (int32_t j = 0; j < i; j++) {
                const ControlRect &a = *rows[i], &b = *rows[j];
                const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
                EXPECT_TRUE(apart) << s.png << " rows " << j << " and " << i << " overlap";
            }
        }
        // The highlighted row's box is drawn apart from its neighbour's.
        const ControlRect &hl = *rows[s.cursor], &next = *rows[s.cursor + 1 < n ? s.cursor + 1 : s.cursor - 1];
        const Rgb a = left_end(f, hl), b = left_end(f, next);
        EXPECT_NE(a.r * 65536 + a.g * 256 + a.b, b.r * 65536 + b.g * 256 + b.b) << s.png;
    }
}

// Beside "Terrain Rendering Method": green "Available", or red "Not
// Available" for "Hardware/Direct" on a card without framebuffer objects.
TEST_F(SetupScreensGl, AvailabilityBoxesInTheirColours)
{
    const GlCaps saved = g_gl_caps;
    const struct {
        const char *method;
        int fbo;
        bool green;
    } cases[] = {{"Hardware/Direct", 0, false}, {"Hardware/Direct", 1, true}, {"Shaders/Direct", 0, true}};
    for (const auto &c : cases) {
        g_gl_caps.has_fbo = c.fbo;
        ASSERT_TRUE(ui_choice_set_by_name(&g_set_render_texture, c.method));
        const std::vector<uint8_t> f = draw(MENU_ADVANCED_GRAPHICS, 0);
        if (!c.fbo && !c.green)
            save("menu_advanced_not_available.png", f);
        const ControlRect &r = g_set_render_texture.rect;
        const float unit = float(r.x1 - r.x0) / 31.67f;
        const Rgb box = pixel(f, r.x1 + int(unit * (3 * g_ui_border + 0.4f)), (r.y0 + r.y1) / 2);
        if (c.green)
            EXPECT_TRUE(box.g > 100 && box.r < 60) << c.method << ": " << box.r << "," << box.g << "," << box.b;
        else
            EXPECT_TRUE(box.r > 100 && box.g < 60) << c.method << ": " << box.r << "," << box.g << "," << box.b;
    }
    g_gl_caps = saved;
}

// ---------------------------------------------------------------- choosing a binding

static int attach_pad(const char *name, int axes, int buttons)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

static SDL_Joystick *pad_named(const char *name)
{
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_strcmp(SDL_JoystickNameForIndex(i), name) == 0)
            return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    return nullptr;
}

// The controls screen with a window of its own and two virtual pads; the
// presses go as the main loop hands them: to the watch first, else to the
// menu, and after the events the watched axes are checked.
class ChooseBinding : public ::testing::Test {
  protected:
    ControlBinding saved[4] = {g_bind_throttle, g_bind_front_brake, g_bind_rear_brake, g_bind_left};
    SDL_Joystick *a = nullptr, *b = nullptr;
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_GE(attach_pad("CapPadA", 2, 2), 0) << SDL_GetError();
        ASSERT_GE(attach_pad("CapPadB", 2, 0), 0) << SDL_GetError();
        g_window = loam_gl_window_open("Rutvane", 160, 120, 24, 0, 16, 0, 0);
        ASSERT_NE(g_window, nullptr);
        a = pad_named("CapPadA"), b = pad_named("CapPadB");
        ASSERT_TRUE(a && b);
        settings_reset_defaults();
        menu_fixture_start();
        menu_set_screen(MENU_CONTROLS);
    }
    void TearDown() override
    {
        controls_watch_end();
        for (ControlBinding *bind : {&g_bind_throttle, &g_bind_front_brake, &g_bind_rear_brake, &g_bind_left})
            loam_axis_close(bind->axis);
        g_bind_throttle = saved[0], g_bind_front_brake = saved[1], g_bind_rear_brake = saved[2];
        g_bind_left = saved[3];
        g_menu_screen = MENU_NONE;
        if (g_window)
            loam_gl_window_close(g_window);
        g_window = nullptr;
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }
    static void press(int32_t code)
    {
        if (!controls_watch_press(g_window, code))
            menu_handle_key(code);
    }
    static void frame()
    {
        int32_t code, pressed;
        while (loam_event_next(g_window, &code, &pressed))
            if (pressed)
                press(code);
        controls_watch_check();
    }
    static void start(int32_t row)
    {
        g_menu_cursor = row;
        menu_handle_key(g_menu_key_enter);
        ASSERT_NE(g_axis_watch, nullptr);
        press(13);  // the Enter's typed twin: no name, the watch goes on
        ASSERT_NE(g_axis_watch, nullptr);
    }
    static std::string text(const ControlBinding &bind)
    {
        char t[1100];
        menu_binding_text(&bind, t, sizeof t);
        return t;
    }
    static int32_t key(const char *name)
    {
        int32_t code = 0;
        EXPECT_TRUE(loam_input_code_from_name(g_window, &code, name)) << name;
        return code;
    }
};

TEST_F(ChooseBinding, AKeyEscAndAPadButton)
{
    start(1);
    EXPECT_EQ(text(g_bind_throttle), "<<PRESS A KEY>>");
    press(key("esc"));
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_EQ(text(g_bind_throttle), "x") << "Esc keeps the binding";
    EXPECT_EQ(g_menu_screen, MENU_CONTROLS) << "and the menu open";

    start(1);
    press(key("space"));
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_EQ(g_bind_throttle.key_code, key("space"));
    EXPECT_EQ(text(g_bind_throttle), "space") << "shown as the defaults are";
    EXPECT_EQ(g_menu_screen, MENU_CONTROLS);
    EXPECT_EQ(g_menu_cursor, 1);

    start(2);
    SDL_JoystickSetVirtualButton(a, 1, SDL_PRESSED);
    frame();
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_EQ(text(g_bind_front_brake), "CapPadA button 1");
    SDL_JoystickSetVirtualButton(a, 1, SDL_RELEASED);
    frame();
}

TEST_F(ChooseBinding, AnAxisEitherWayAndNotOneResting)
{
    // Pad B's axis 0 rests past half way before the watch: never bound,
    // however far it goes.
    SDL_JoystickSetVirtualAxis(b, 0, 20000);
    frame();
    start(3);
    SDL_JoystickSetVirtualAxis(b, 0, 32767);
    SDL_JoystickSetVirtualAxis(a, 0, 12000);  // under half travel
    frame();
    EXPECT_EQ(g_axis_watch, &g_bind_rear_brake);
    SDL_JoystickSetVirtualAxis(a, 0, -19000);
    SDL_JoystickSetVirtualAxis(b, 1, 17500);  // both past half: the further wins
    frame();
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_EQ(text(g_bind_rear_brake), "CapPadA axis 0 (Negative)");
    EXPECT_EQ(g_bind_rear_brake.key_name, nullptr);
    EXPECT_FLOAT_EQ(g_bind_rear_brake.axis_start, -0.0625f);
    EXPECT_FLOAT_EQ(g_bind_rear_brake.axis_end, -0.9375f);
    EXPECT_NE(g_bind_rear_brake.axis, nullptr);

    SDL_JoystickSetVirtualAxis(a, 0, 0);
    SDL_JoystickSetVirtualAxis(b, 1, 0);
    frame();
    start(4);
    SDL_JoystickSetVirtualAxis(a, 1, 20000);
    frame();
    EXPECT_EQ(text(g_bind_left), "CapPadA axis 1 (Positive)");
    EXPECT_FLOAT_EQ(g_bind_left.axis_start, 0.0625f);
    EXPECT_FLOAT_EQ(g_bind_left.axis_end, 0.9375f);

    // The axis row bound to a key again: the key shows, the axis is closed.
    start(3);
    press(key("j"));
    EXPECT_EQ(text(g_bind_rear_brake), "j");
    EXPECT_EQ(g_bind_rear_brake.axis, nullptr);
    EXPECT_EQ(g_bind_rear_brake.axis_name, nullptr);
}

// ---------------------------------------------------------------- the video mode

TEST(VideoModeSwitch, WindowedReopensTheWindowAtTheNewSize)
{
    g_window = loam_gl_window_open("Rutvane", 320, 240, 24, 0, 16, 0, 0);
    ASSERT_NE(g_window, nullptr) << "no display: run under xvfb-run";
    settings_reset_defaults();
    menu_fixture_start();
    menu_build_video_modes_from(nullptr);
    const int32_t xres = g_xres, yres = g_yres;
    g_xres = 400, g_yres = 300;
    menu_set_screen(MENU_GRAPHICS);
    g_menu_cursor = 6;
    menu_handle_key(g_menu_key_right);  // "Windowed"
    ASSERT_STREQ(g_set_video_mode.options[g_set_video_mode.current], "Windowed");
    g_menu_cursor = 7;
    menu_handle_key(g_menu_key_enter);
    EXPECT_EQ(g_video_mode_in_use, 1);
    loam_pump_messages(g_window);
    LoamFrame *f = loam_frame_begin(g_window);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 400);
    EXPECT_EQ(f->height, 300);
    loam_frame_end(g_window);

    // A window of fixed size cannot switch: it stays, and says so.
    LoamWindow *fixed = loam_gl_window_open("Rutvane", 200, 150, 24 | LOAM_WINDOW_FIXED, 0, 16, 0, 0);
    ASSERT_NE(fixed, nullptr);
    g_video_mode_in_use = 0;
    EXPECT_EQ(menu_switch_video_mode(fixed), 0);
    EXPECT_EQ(g_video_mode_in_use, 0);
    EXPECT_STREQ(g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES], "Can't switch to video mode Windowed");
    loam_gl_window_close(fixed);

    g_xres = xres, g_yres = yres;
    g_menu_screen = MENU_NONE;
    settings_reset_defaults();
    loam_gl_window_close(g_window);
    g_window = nullptr;
}
