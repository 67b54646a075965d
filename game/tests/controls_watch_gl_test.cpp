// Binding by watching, with a window and two virtual joysticks: Esc keeps
// the binding, a press binds its key, an input without a name is passed
// over, and the axis moved furthest beyond half travel is bound with the
// range of its direction.
#include "game/settings.h"
#include "loam/loam.h"
#include "state/window.h"
#include "testsupport/rvtest.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

static int attach_virtual(const char *name, int axes)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = Uint16(axes);
    desc.nbuttons = 1;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

static SDL_Joystick *joystick_named(const char *name)
{
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_strcmp(SDL_JoystickNameForIndex(i), name) == 0)
            return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    return nullptr;
}

static void pump()
{
    int32_t code, pressed;
    while (loam_event_next(g_window, &code, &pressed)) {
    }
}

class Watch : public ::testing::Test {
  protected:
    ControlBinding saved = g_bind_throttle;
    void SetUp() override
    {
        // Joystick moves reach a program only while one of its windows has
        // the keyboard, and other tests' windows on the same display take
        // it as they open: these tests read the pads whatever has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_GE(attach_virtual("WatchPadA", 2), 0) << SDL_GetError();
        ASSERT_GE(attach_virtual("WatchPadB", 2), 0) << SDL_GetError();
        g_window = loam_gl_window_open("Rutvane", 160, 120, 24, 0, 16, 0, 0);
        ASSERT_NE(g_window, nullptr);
    }
    void TearDown() override
    {
        controls_watch_end();
        loam_axis_close(g_bind_throttle.axis);
        g_bind_throttle = saved;
        if (g_window)
            loam_gl_window_close(g_window);
        g_window = nullptr;
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }
    static int32_t key(const char *name)
    {
        int32_t code = 0;
        EXPECT_EQ(loam_input_code_from_name(g_window, &code, name), 1) << name;
        return code;
    }
};

TEST_F(Watch, KeysEscAndNamelessInputs)
{
    controls_watch_start(g_window, &g_bind_throttle);
    EXPECT_EQ(controls_watch_press(g_window, key("esc")), 1);
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_STREQ(g_bind_throttle.key_name, "x");

    controls_watch_start(g_window, &g_bind_throttle);
    EXPECT_EQ(controls_watch_press(g_window, 0x7FFF0000 | 3), 1);  // a button of no device: no name
    EXPECT_EQ(g_axis_watch, &g_bind_throttle);
    const int32_t b = key("b");
    EXPECT_EQ(controls_watch_press(g_window, b), 1);
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_EQ(g_bind_throttle.key_code, b);
    EXPECT_STREQ(g_bind_throttle.key_name, "b");  // as the defaults are written
    controls_watch_start(g_window, &g_bind_throttle);
    EXPECT_EQ(controls_watch_press(g_window, key("space")), 1);
    EXPECT_STREQ(g_bind_throttle.key_name, "space");
    EXPECT_EQ(g_bind_throttle.axis_name, nullptr);
    EXPECT_EQ(controls_watch_press(g_window, b), 0);  // no watch: the press goes on as usual
}

TEST_F(Watch, TheAxisMovedFurthestIsBound)
{
    SDL_Joystick *a = joystick_named("WatchPadA"), *bpad = joystick_named("WatchPadB");
    ASSERT_TRUE(a && bpad);
    controls_watch_start(g_window, &g_bind_throttle);
    SDL_JoystickSetVirtualAxis(a, 0, 12000);  // under half travel: nothing yet
    pump();
    controls_watch_check();
    EXPECT_EQ(g_axis_watch, &g_bind_throttle);
    SDL_JoystickSetVirtualAxis(a, 0, 19661);      // 0.6
    SDL_JoystickSetVirtualAxis(bpad, 1, -22938);  // -0.7: further, the other way
    pump();
    controls_watch_check();
    EXPECT_EQ(g_axis_watch, nullptr);
    EXPECT_EQ(g_bind_throttle.key_name, nullptr);
    EXPECT_EQ(g_bind_throttle.key_code, 0);
    ASSERT_NE(g_bind_throttle.axis_name, nullptr);
    EXPECT_STREQ(g_bind_throttle.axis_name, "WatchPadB axis 1");
    EXPECT_FLOAT_EQ(g_bind_throttle.axis_start, -0.0625f);
    EXPECT_FLOAT_EQ(g_bind_throttle.axis_end, -0.9375f);
    ASSERT_NE(g_bind_throttle.axis, nullptr);  // the watched handle, still open

    // The bound axis now drives its channel: -0.5 is halfway along.
    ControlChannel rows[CONTROL_CHANNEL_ROWS + 1];
    std::copy(g_control_channels, g_control_channels + CONTROL_CHANNEL_ROWS + 1, rows);
    SDL_JoystickSetVirtualAxis(bpad, 1, -16384);
    pump();
    controls_read_axes(rows);
    float ch[CONTROL_CHANNELS];
    controls_sum(rows, ch);
    EXPECT_NEAR(ch[CTRL_THROTTLE], (-0.5f + 0.0625f) / -0.875f, 1e-4);
}
