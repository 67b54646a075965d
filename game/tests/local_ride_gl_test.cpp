// The local rider rides from the keyboard: key presses arrive as the
// window's events, the bindings turn them into the control channels, and
// the channels steer, brake and drive the bike on cedarcreek.
#include "files/tests/files_fixture.h"
#include "game/settings_local.h"
#include "game/tests/race_fixture.h"
#include "loam/loam.h"
#include "state/race.h"
#include "state/window.h"

#include <SDL.h>

#include <cmath>
#include <vector>

// Pushes made-up SDL key events and checks the summed channels as well as the rider they are
// handed to. The fixture sets up a race with the player alone, opens a real GL window and resolves
// its bindings against it. Each tick of ride() then feeds the waiting events to the bindings, sums
// them into ch, hands ch to the viewed rider and steps the race. A pushed key therefore has no
// effect until the next ride(), and it stays held until its release is pushed.
static double ground_speed(const Rider *r)
{
    const double *v = dBodyGetLinearVel(rider_get_frame_body(r));
    // Height (v[1]) is left out, so falling or bouncing does not count as speed.
    return std::hypot(v[0], v[2]);
}

static void push_key(SDL_Scancode sc, SDL_Keycode sym, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class LocalRide : public ::testing::Test {
  protected:
    ControlChannel rows[CONTROL_CHANNEL_ROWS + 1];
    float ch[CONTROL_CHANNELS] = {};

    void SetUp() override
    {
        ASSERT_EQ(rvtest_install_built_archive(), 1);
        ASSERT_TRUE(file_find_game_data());
        race_world_open();
        ASSERT_GT(track_list_build(file_list_names(), track_desc_from_data), 0);
        g_track_choice_index = track_list_find("cedarcreek");
        ASSERT_GE(g_track_choice_index, 0);
        settings_reset_defaults();
        g_window = loam_gl_window_open("Rutvane", 320, 240, 24, 0, 16, 0, 0);
        ASSERT_NE(g_window, nullptr);
        // The fixture resolves, feeds and releases its own rows rather than the global table; the
        // extra row past CONTROL_CHANNEL_ROWS is copied too.
        std::copy(g_control_channels, g_control_channels + CONTROL_CHANNEL_ROWS + 1, rows);
        controls_resolve(g_window, rows);
        g_tick = 0;
        race_reset(nullptr, 0, 0, 0, 1000, 1);  // time trial: the player alone, no gate
        ASSERT_NE(g_riders[g_viewed_slot], nullptr);
        ASSERT_EQ(g_rider_slot_kind[g_viewed_slot], SLOT_LOCAL);
    }
    void TearDown() override
    {
        controls_release(rows);
        race_world_close();
        // gtest runs TearDown even after a failed ASSERT in SetUp, so the window may never have
        // opened.
        if (g_window)
            loam_gl_window_close(g_window);
        g_window = nullptr;
        settings_reset_defaults();
    }
    // ticks of the main loop's input steps and the race.
    void ride(int32_t ticks)
    {
        for (int32_t i = 0; i < ticks; i++) {
            int32_t code, pressed;
            // The queue is emptied before the channels are summed, so several keys pushed
            // together, like the two releases and two brakes below, all count in the same tick.
            while (loam_event_next(g_window, &code, &pressed))
                controls_key_event(rows, code, pressed);
            controls_read_axes(rows);
            controls_sum(rows, ch);
            controls_hand_over(g_riders[g_viewed_slot], ch);
            race_tick();
        }
    }
};

TEST_F(LocalRide, KeysDriveTheBikeForward)
{
    Rider *r = g_riders[g_viewed_slot];
    ride(128);  // settle
    const double *p = dBodyGetPosition(rider_get_frame_body(r));
    // Copied because ODE returns a pointer into the body, whose values change as the race steps.
    const double start[3] = {p[0], p[1], p[2]};
    EXPECT_EQ(ch[CTRL_THROTTLE], 0);

    push_key(SDL_SCANCODE_X, SDLK_x, true);  // "Throttle"
    ride(1);
    EXPECT_EQ(ch[CTRL_THROTTLE], 1);
    EXPECT_EQ(r->throttle, 1);
    ride(4 * 128);
    p = dBodyGetPosition(rider_get_frame_body(r));
    const double moved = std::hypot(p[0] - start[0], p[2] - start[2]);
    EXPECT_GT(moved, 20.0) << "the bike stayed near its start";
    EXPECT_GT(ground_speed(r), 10.0);

    push_key(SDL_SCANCODE_LEFT, SDLK_LEFT, true);  // "Left": steering reversed by default
    ride(1);
    EXPECT_EQ(ch[CTRL_STEER], 1);
    // The reversal comes at the hand-over: the channel reads 1, the rider gets -1.
    EXPECT_EQ(r->steer, -1);
    push_key(SDL_SCANCODE_LEFT, SDLK_LEFT, false);
    push_key(SDL_SCANCODE_X, SDLK_x, false);
    push_key(SDL_SCANCODE_C, SDLK_c, true);  // "Front Brake"
    push_key(SDL_SCANCODE_V, SDLK_v, true);  // "Rear Brake"
    ride(1);
    EXPECT_EQ(ch[CTRL_STEER], 0);
    EXPECT_EQ(ch[CTRL_THROTTLE], 0);
    EXPECT_EQ(ch[CTRL_FRONT_BRAKE], 1);
    EXPECT_EQ(ch[CTRL_REAR_BRAKE], 1);
    EXPECT_EQ(r->front_brake, 1);
    // Taken one tick into the braking; from 30, say, two more seconds (256 ticks) must bring it
    // under 15.
    const double before = ground_speed(r);
    ride(2 * 128);
    EXPECT_LT(ground_speed(r), before * 0.5) << "the brakes did not slow the bike";
}
