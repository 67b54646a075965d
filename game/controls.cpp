// The control bindings and the nine control channels: keys and axes summed
// each tick into the channels, the channels handed to the local rider, and
// a binding assigned by watching the keys and axes.
#include "game/race.h"
#include "game/settings.h"

#include "loam/loam.h"
#include "riders/rider_controls.h"
#include "riders/riders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns key presses and joystick axes into rider input. controls_resolve looks up key codes and
// opens axes from the names stored in the bindings. After that, key events and axis reads store a
// value in each matching row, controls_sum folds the rows into one number per channel, and
// controls_hand_over passes those numbers to a rider. Rows point at the shared bindings here, so a
// change to a binding shows through every table that refers to it. controls_release closes the
// axes but keeps their names, so a later resolve can open them again.
ControlBinding g_bind_left = {"Left", "left", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_right = {"Right", "right", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_throttle = {"Throttle", "x", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_front_brake = {"Front Brake", "c", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_rear_brake = {"Rear Brake", "v", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_upshift = {"Upshift", "up", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_downshift = {"Downshift", "down", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_clutch = {"Clutch", "z", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_sit_dab = {"Sit/Dab", "right ctrl", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_back_up = {"Back up", "b", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_lean_forward = {"Lean Forward", "n", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_lean_backward = {"Lean Backward", "m", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_screenshot = {"Screenshot", "s", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_chat = {"Chat", "t", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_prev_bike = {"Previous Bike", "[", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_next_bike = {"Next Bike", "]", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_skip = {"Skip", "/", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_rewind = {"Rewind", "\\", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_step = {"Step", ".", 0, nullptr, nullptr, 0, 1, {}};
ControlBinding g_bind_pause = {"Pause", "pause", 0, nullptr, nullptr, 0, 1, {}};

// Two rows may feed one channel with opposite signs: left and right both held give 1 * 1 + 1 * -1
// = 0, no steering. The row with a null binding ends every loop over the rows, so it must stay
// last.
const ControlChannel g_control_channels[CONTROL_CHANNEL_ROWS + 1] = {
    {&g_bind_left, CTRL_STEER, 1, 0},
    {&g_bind_right, CTRL_STEER, -1, 0},
    {&g_bind_throttle, CTRL_THROTTLE, 1, 0},
    {&g_bind_front_brake, CTRL_FRONT_BRAKE, 1, 0},
    {&g_bind_rear_brake, CTRL_REAR_BRAKE, 1, 0},
    {&g_bind_upshift, CTRL_SHIFT, 1, 0},
    {&g_bind_downshift, CTRL_SHIFT, -1, 0},
    {&g_bind_clutch, CTRL_CLUTCH, 1, 0},
    {&g_bind_sit_dab, CTRL_SIT_DAB, 1, 0},
    {&g_bind_back_up, CTRL_BACK_UP, 1, 0},
    {&g_bind_lean_forward, CTRL_LEAN, -1, 0},
    {&g_bind_lean_backward, CTRL_LEAN, 1, 0},
    {nullptr, 0, 0, 0},
};

// These bindings feed no channel, so resolve and release have to walk them separately from the
// rows.
ControlBinding *const g_action_bindings[8] = {&g_bind_pause,     &g_bind_step,      &g_bind_rewind, &g_bind_skip,
                                              &g_bind_next_bike, &g_bind_prev_bike, &g_bind_chat,   &g_bind_screenshot};

static int g_dab_latch;
static float g_dab_previous;

// The value stays until the key's next event, so a held key keeps counting without repeats. Code 0
// means no key and matches nothing; a key shared by several rows sets them all.
void controls_key_event(ControlChannel *rows, int32_t code, int32_t pressed)
{
    for (ControlChannel *r = rows; r->binding; r++)
        if (r->binding->key_code && r->binding->key_code == code)
            r->value = pressed ? 1.0f : 0.0f;
}

// Run before controls_sum. An open axis overwrites its row's value; rows without one keep what the
// last key event left.
void controls_read_axes(ControlChannel *rows)
{
    for (ControlChannel *r = rows; r->binding; r++)
        if (r->binding->axis)
            r->value = ui_binding_axis_value(r->binding, loam_axis_read(r->binding->axis));
}

void controls_sum(const ControlChannel *rows, float out[CONTROL_CHANNELS])
{
    std::fill(out, out + CONTROL_CHANNELS, 0.0f);
    // A channel outside the array or a non-finite reading is dropped, so one bad row can't spoil
    // the sum. Sums are not clamped here.
    for (const ControlChannel *r = rows; r->binding; r++)
        if (r->channel >= 0 && r->channel < CONTROL_CHANNELS && std::isfinite(r->value))
            out[r->channel] += r->value * r->scale;
}

void controls_reset_latch() { g_dab_latch = 0, g_dab_previous = 0; }

void controls_hand_over(Rider *rider, const float ch[CONTROL_CHANNELS])
{
    rider_set_steer(rider, setup_reverse_steering() ? -ch[CTRL_STEER] : ch[CTRL_STEER]);
    rider_set_front_brake(rider, ch[CTRL_FRONT_BRAKE]);
    rider_set_rear_brake(rider, ch[CTRL_REAR_BRAKE]);
    rider_set_throttle(rider, ch[CTRL_THROTTLE]);
    float dab = ch[CTRL_SIT_DAB];
    if (setup_sticky_dab()) {
        // Only the crossing of 0.5 toggles the latch: readings 0, 1, 1, 0, 1 switch it on, hold
        // it, then switch it off at the second press.
        if (g_dab_previous < 0.5f && dab >= 0.5f)
            g_dab_latch = !g_dab_latch;
        g_dab_previous = dab;
        dab = g_dab_latch ? 1.0f : 0.0f;
    }
    rider_set_sit_dab(rider, dab);
    rider_set_back_up(rider, ch[CTRL_BACK_UP]);
    rider_set_lean(rider, ch[CTRL_LEAN]);
    // A lever pulled past 7/8 disengages fully; letting it out engages at
    // most 4 per second, pulling it acts at once.
    float t = std::clamp(1.0f - ch[CTRL_CLUTCH] * 8.0f / 7.0f, 0.0f, 1.0f);
    // Read before the set below, since the engagement limit is measured from the rider's present
    // clutch. A lever at 0.4375 asks for 1 - 0.5 = 0.5.
    const float current = rider_get_clutch(rider);
    if (t > current)
        t = current + 4.0f * float(TICK_DT);
    rider_set_clutch(rider, t);
    rider_shift(rider, ch[CTRL_SHIFT] > 0.5f ? 1 : ch[CTRL_SHIFT] < -0.5f ? -1 : 0);
}

void controls_resolve(LoamWindow *window, ControlChannel *rows)
{
    auto resolve = [window](ControlBinding *b) {
        // A key name takes precedence over an axis name. The code is cleared first so a failed
        // lookup doesn't leave the old key active.
        if (b->key_name) {
            b->key_code = 0;
            // A name in another form ("K" of an older file) is kept in the
            // defaults' form from now on.
            if (loam_input_code_from_name(window, &b->key_code, b->key_name))
                if (const char *name = loam_input_binding_name(window, b->key_code))
                    b->key_name = name;
        } else if (b->axis_name && !b->axis) {
            // Opened only when not already open, so resolving again keeps the existing handle.
            b->axis = loam_axis_open(window, b->axis_name);
        }
    };
    for (ControlChannel *r = rows; r->binding; r++)
        resolve(r->binding);
    for (ControlBinding *b : g_action_bindings)
        resolve(b);
}

void controls_release(ControlChannel *rows)
{
    for (ControlChannel *r = rows; r->binding; r++) {
        loam_axis_close(r->binding->axis);
        // Cleared at once, so no later read or second row with this binding uses the closed
        // handle.
        r->binding->axis = nullptr;
    }
    for (ControlBinding *b : g_action_bindings) {
        loam_axis_close(b->axis);
        b->axis = nullptr;
    }
}

int controls_time_trial_abort(const float ch[CONTROL_CHANNELS])
{
    // Written as a negated comparison so that a NaN reading also counts as not pressed.
    if (!g_time_trial || !(ch[CTRL_BACK_UP] > 0.5f) || g_set_time_trial_abort.current != 1)
        return 0;
    race_restart_time_trial();
    return 1;
}
