// The control channels: keys and axes summed into the nine channels, and
// the hand-over to a rider with the clutch, sticky dab and reversed steering.
#include "game/settings_local.h"
#include "game/tests/race_fixture.h"

#include <cmath>
#include <limits>

struct Rows {
    ControlChannel rows[CONTROL_CHANNEL_ROWS + 1];
    Rows()
    {
        std::copy(g_control_channels, g_control_channels + CONTROL_CHANNEL_ROWS + 1, rows);
        int32_t code = 100;
        for (ControlChannel *r = rows; r->binding; r++)
            r->binding->key_code = code++;  // Left 100, Right 101, Throttle 102 ...
    }
    ~Rows()
    {
        for (ControlChannel *r = rows; r->binding; r++)
            r->binding->key_code = 0;
    }
    float sum(int32_t channel)
    {
        float out[CONTROL_CHANNELS];
        controls_sum(rows, out);
        return out[channel];
    }
};

TEST(Controls, ChannelSums)
{
    Rows t;
    controls_key_event(t.rows, 100, 1);
    EXPECT_EQ(t.sum(CTRL_STEER), 1);
    controls_key_event(t.rows, 101, 1);
    EXPECT_EQ(t.sum(CTRL_STEER), 0);  // Left and Right together
    controls_key_event(t.rows, 100, 0);
    EXPECT_EQ(t.sum(CTRL_STEER), -1);
    controls_key_event(t.rows, 110, 1);  // Lean Forward
    EXPECT_EQ(t.sum(CTRL_LEAN), -1);
    controls_key_event(t.rows, 106, 1);  // Downshift
    EXPECT_EQ(t.sum(CTRL_SHIFT), -1);
    // Two bindings on one key both follow it.
    g_bind_front_brake.key_code = g_bind_rear_brake.key_code = 555;
    controls_key_event(t.rows, 555, 1);
    EXPECT_EQ(t.sum(CTRL_FRONT_BRAKE), 1);
    EXPECT_EQ(t.sum(CTRL_REAR_BRAKE), 1);
    controls_key_event(t.rows, 555, 0);
    EXPECT_EQ(t.sum(CTRL_FRONT_BRAKE) + t.sum(CTRL_REAR_BRAKE), 0);
    // Code 0 (unbound) never moves a row.
    g_bind_throttle.key_code = 0;
    controls_key_event(t.rows, 0, 1);
    EXPECT_EQ(t.sum(CTRL_THROTTLE), 0);
}

TEST(Controls, AxisValues)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float start, end;
        int32_t raw;
        float want;
    } cases[] = {
        {0.0625f, 0.9375f, 16384, (0.5f - 0.0625f) / 0.875f},
        {-0.0625f, -0.9375f, -16384, 0.5f},  // a negative movement
        {-0.0625f, -0.9375f, 32767, 0},      // beyond either end clamps
        {-0.0625f, -0.9375f, -32768, 1},
        {0.5f, 0.5f, 32767, 0},              // equal ends: 0, never NaN
        {NaN, 1, 100, 0},
        {0, NaN, 100, 0},
    };
    for (const auto &c : cases) {
        ControlBinding b = {"x", nullptr, 0, "a", nullptr, c.start, c.end, {}};
        const float v = ui_binding_axis_value(&b, c.raw);
        EXPECT_FLOAT_EQ(v, c.want) << c.start << " " << c.end << " " << c.raw;
    }
}

class HandOver : public RaceTest {
  protected:
    Rider *r = nullptr;
    float ch[CONTROL_CHANNELS] = {};
    void SetUp() override
    {
        RaceTest::SetUp();
        settings_reset_defaults();
        controls_reset_latch();
        r = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        rider_free(r);
        settings_reset_defaults();
        RaceTest::TearDown();
    }
};

TEST_F(HandOver, SteeringBrakesAndThrottle)
{
    ch[CTRL_STEER] = 0.5f, ch[CTRL_THROTTLE] = 1, ch[CTRL_FRONT_BRAKE] = 0.25f, ch[CTRL_LEAN] = -1;
    controls_hand_over(r, ch);
    EXPECT_FLOAT_EQ(r->steer, -0.5f);  // "Reversed Steering" is "Yes" by default
    EXPECT_FLOAT_EQ(r->throttle, 1);
    EXPECT_FLOAT_EQ(r->front_brake, 0.25f);
    EXPECT_FLOAT_EQ(r->lean, -1);
    setup_parse_key("reverse_steering", "No");
    controls_hand_over(r, ch);
    EXPECT_FLOAT_EQ(r->steer, 0.5f);
}

// Pulling the lever acts at once; letting it out engages at most 4 per
// second, so full engagement takes 32 ticks or more.
TEST_F(HandOver, ClutchEngagesAtMostFourPerSecond)
{
    ch[CTRL_CLUTCH] = 1;
    controls_hand_over(r, ch);
    EXPECT_EQ(rider_get_clutch(r), 0);
    ch[CTRL_CLUTCH] = 0;
    int32_t ticks = 0;
    while (rider_get_clutch(r) < 1 && ticks < 100) {
        controls_hand_over(r, ch);
        ticks++;
    }
    EXPECT_GE(ticks, 32);
    EXPECT_LE(ticks, 33);
    ch[CTRL_CLUTCH] = 0.5f;  // half the lever: 1 - 0.5 x 8/7 at once
    controls_hand_over(r, ch);
    EXPECT_NEAR(rider_get_clutch(r), 1 - 0.5f * 8 / 7, 1e-6);
}

TEST_F(HandOver, StickyDabFlipsOnEachPress)
{
    setup_parse_key("sticky_dab", "Yes");
    const float presses[] = {1, 1, 1, 0, 0, 1, 0, 1};
    const float latch[] = {1, 1, 1, 1, 1, 0, 0, 1};
    for (size_t i = 0; i < std::size(presses); i++) {
        ch[CTRL_SIT_DAB] = presses[i];
        controls_hand_over(r, ch);
        EXPECT_FLOAT_EQ(r->sit_dab, latch[i]) << i;
    }
    setup_parse_key("sticky_dab", "No");
    ch[CTRL_SIT_DAB] = 0.75f;
    controls_hand_over(r, ch);
    EXPECT_FLOAT_EQ(r->sit_dab, 0.75f);
}
