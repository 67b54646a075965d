// Joysticks (and, on request, the "Keyboard" and the relative "Mouse") as
// named input devices, in the place of the DirectInput roll call. The option
// names stay: "dinput" turns the roll call off, "dinputsticksonly:no" adds
// the keyboard and mouse devices.
//
// SDL reports joystick buttons as time-stamped events, which the event pump
// hands to the device here; once a binding has asked for the device's
// buttons they go into the window's ring with their own stamps (so they sort
// in before later keys). Axes are read from SDL's joystick state, which the
// pump keeps current. Devices are found once when the window opens; there is
// no hot-plugging.
#include "loam/window_local.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr int32_t JOY_MAX_AXES = 100;
constexpr int32_t JOY_MAX_BUTTONS = 256;   // a code carries N in 8 bits

struct JoyDevice {
    LoamDevice dev;                        // first: the device list holds &dev
    SDL_Joystick *joy;
    SDL_JoystickID instance;
    uint8_t buttons[JOY_MAX_BUTTONS];      // last known states
};

// Its buttons are numbered by scan code, extended keys with 0x80 added
// ("Keyboard.key[157]" is the right Ctrl).
constexpr int32_t KEYBOARD_BUTTONS = 256;
struct KeyboardDevice {
    LoamDevice dev;
    uint8_t buttons[KEYBOARD_BUTTONS];
};

struct MouseDevice {
    LoamDevice dev;
    int32_t motion[2];                     // relative motion since the last read
    uint8_t buttons[3];                    // left, right, middle
};

static int joy_enable_buttons(LoamDevice *)
{
    return 1;
}

static int joy_open_axes(LoamDevice *)
{
    return 1;
}

static void joy_close_axes(LoamDevice *) {}

static int32_t joy_read_axis(LoamDevice *d, int32_t index)
{
    int32_t v = SDL_JoystickGetAxis(((JoyDevice *)d)->joy, index);
    return v < -32767 ? -32767 : v;
}

static void joy_poll(LoamDevice *) {}   // the pump delivers button events

static void joy_destroy(LoamDevice *d)
{
    JoyDevice *j = (JoyDevice *)d;
    loam_log("Killing %s\n", d->name);
    SDL_JoystickClose(j->joy);
    free(j);
}

static const LoamDeviceOps k_joy_ops = {
    .enable_buttons = joy_enable_buttons,
    .open_axes = joy_open_axes,
    .close_axes = joy_close_axes,
    .read_axis = joy_read_axis,
    .poll = joy_poll,
    .destroy = joy_destroy,
};

static int32_t mouse_read_axis(LoamDevice *d, int32_t index)
{
    MouseDevice *m = (MouseDevice *)d;
    int32_t v = m->motion[index];
    m->motion[index] = 0;   // each read gives the motion since the last
    return v;
}

static void mouse_destroy(LoamDevice *d)
{
    loam_log("Killing %s\n", d->name);
    free(d);
}

static int32_t keyboard_read_axis(LoamDevice *, int32_t) { return 0; }

static const LoamDeviceOps k_keyboard_ops = {
    .enable_buttons = joy_enable_buttons,
    .open_axes = joy_open_axes,
    .close_axes = joy_close_axes,
    .read_axis = keyboard_read_axis,
    .poll = joy_poll,
    .destroy = mouse_destroy,
};

static const LoamDeviceOps k_mouse_ops = {
    .enable_buttons = joy_enable_buttons,
    .open_axes = joy_open_axes,
    .close_axes = joy_close_axes,
    .read_axis = mouse_read_axis,
    .poll = joy_poll,
    .destroy = mouse_destroy,
};

// Counts above what a device may have are cut, with the first one left out named.
static int32_t joy_cut(int32_t count, int32_t max, const char *what)
{
    if (count <= max)
        return count;
    if (what[0] == 'a')
        loam_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"axis %d\"\n", max);
    else
        loam_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"button %d\"\n", max);
    return max;
}

static void joy_add_axes(LoamWindow *w, const LoamDevice *d)
{
    for (int32_t i = 0; i < d->axis_count; i++) {
        char name[256];
        snprintf(name, sizeof name, "%.200s axis %d", d->name, i);
        loam_log("axis %d is %s\n", i, "absolute");
        loam_log("Adding axis \"%s\"\n", name);
        loam_window_axis_name_add(w, name);
    }
}

// One joystick of SDL's list; 0 only when memory ran out.
static int joy_create(LoamWindow *w, int index)
{
    const char *raw = SDL_JoystickNameForIndex(index);
    const char *path = SDL_JoystickPathForIndex(index);
    loam_log("%s (%s)\n", raw ? raw : "", path ? path : "");
    JoyDevice *j = (JoyDevice *)calloc(1, sizeof *j);
    if (!j) {
        loam_log("Out of memory\n");
        return 0;
    }
    loam_device_make_name(w, raw ? raw : "", j->dev.name);
    j->joy = SDL_JoystickOpen(index);
    if (!j->joy) {
        loam_log("Can't create \"%s\"\n", j->dev.name);
        free(j);
        return 1;
    }
    int32_t axes = SDL_JoystickNumAxes(j->joy), buttons = SDL_JoystickNumButtons(j->joy);
    if (axes <= 0 && buttons <= 0) {
        loam_log("Ignoring Dunsel device\n");
        SDL_JoystickClose(j->joy);
        free(j);
        return 1;
    }
    loam_log("%d axes, %d keys\n", axes > 0 ? axes : 0, buttons > 0 ? buttons : 0);
    j->instance = SDL_JoystickInstanceID(j->joy);
    j->dev.axis_count = joy_cut(axes > 0 ? axes : 0, JOY_MAX_AXES, "axes");
    j->dev.button_count = joy_cut(buttons > 0 ? buttons : 0, JOY_MAX_BUTTONS, "buttons");
    j->dev.ops = &k_joy_ops;
    joy_add_axes(w, &j->dev);
    loam_device_add(w, &j->dev);
    return 1;
}

static void keyboard_create(LoamWindow *w)
{
    KeyboardDevice *k = (KeyboardDevice *)calloc(1, sizeof *k);
    if (!k) {
        loam_log("Out of memory\n");
        return;
    }
    loam_device_make_name(w, "Keyboard", k->dev.name);
    loam_log("%d axes, %d keys\n", 0, KEYBOARD_BUTTONS);
    k->dev.button_count = KEYBOARD_BUTTONS;
    k->dev.ops = &k_keyboard_ops;
    loam_device_add(w, &k->dev);
}

static void mouse_create(LoamWindow *w)
{
    MouseDevice *m = (MouseDevice *)calloc(1, sizeof *m);
    if (!m) {
        loam_log("Out of memory\n");
        return;
    }
    loam_device_make_name(w, "Mouse", m->dev.name);
    loam_log("%d axes, %d keys\n", 2, 3);
    loam_log("axis %d is %s\n", 0, "relative");
    loam_log("axis %d is %s\n", 1, "relative");
    m->dev.axis_count = 2;
    m->dev.button_count = 3;
    m->dev.ops = &k_mouse_ops;
    loam_device_add(w, &m->dev);
}

// The joystick aliases name the first two joysticks found (whatever their
// product names), else the traditional "Joystick1" and "Joystick2".
static void roll_call_aliases(LoamWindow *w, const char *first, const char *second)
{
    static const char *const k_fixed[][2] = {
        {"mouse-x", "Mouse.axis[0]"},      {"mouse-y", "Mouse.axis[1]"},     {"mouse-left", "Mouse.key[0]"},
        {"mouse-right", "Mouse.key[1]"},   {"mouse-middle", "Mouse.key[2]"},
    };
    for (const auto &a : k_fixed)
        loam_alias_add(a[0], a[1]);
    static const char *const k_joy[][2] = {
        {"x", "axis[0]"}, {"y", "axis[1]"}, {"1", "key[0]"}, {"2", "key[1]"},
    };
    const char *names[2] = {first ? first : "Joystick1", second ? second : "Joystick2"};
    for (int s = 0; s < 2; s++)
        for (const auto &a : k_joy) {
            char alias[32], target[LOAM_DEVICE_NAME_MAX + 16];
            snprintf(alias, sizeof alias, "joystick-%c-%s", 'a' + s, a[0]);
            snprintf(target, sizeof target, "%s.%s", names[s], a[1]);
            loam_alias_add(alias, target);
        }
}

int loam_dinput_roll_call(LoamWindow *w)
{
    if (!loam_option_bool("dinput", 1)) {
        loam_log("DirectInput disabled\n");
        return 0;
    }
    if (!w->joystick_up) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            loam_log("Can't open joystick input: %.200s\n", SDL_GetError());
            return 0;
        }
        w->joystick_up = 1;
    }
    loam_log("DirectInput roll call...\n");
    char first[LOAM_DEVICE_NAME_MAX + 1] = "", second[LOAM_DEVICE_NAME_MAX + 1] = "";
    int found = 0;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        LoamDevice *before = w->devices;
        if (!joy_create(w, i))
            break;
        if (w->devices != before && found < 2)
            snprintf(found++ == 0 ? first : second, LOAM_DEVICE_NAME_MAX + 1, "%s", w->devices->name);
    }
    if (!loam_option_bool("dinputsticksonly", 1)) {
        keyboard_create(w);
        mouse_create(w);
    }
    loam_log("End of DirectInput roll call\n");
    roll_call_aliases(w, found > 0 ? first : nullptr, found > 1 ? second : nullptr);
    return 1;
}

// A button change of a device: pushed once its button events are enabled.
static void device_button(LoamDevice *d, uint8_t *state, int32_t button, int pressed, int64_t s, int32_t us)
{
    if (button < 0 || button >= d->button_count || state[button] == (uint8_t)pressed)
        return;
    state[button] = (uint8_t)pressed;
    if (d->buttons_enabled)
        loam_event_push(d->window, d->id | button, pressed, s, us);
}

void loam_devices_sdl_event(LoamWindow *w, const SDL_Event *e, int64_t s, int32_t us)
{
    for (LoamDevice *d = w->devices; d; d = d->next) {
        if (d->ops == &k_joy_ops && (e->type == SDL_JOYBUTTONDOWN || e->type == SDL_JOYBUTTONUP)) {
            JoyDevice *j = (JoyDevice *)d;
            if (e->jbutton.which == j->instance)
                device_button(d, j->buttons, e->jbutton.button, e->type == SDL_JOYBUTTONDOWN, s, us);
        } else if (d->ops == &k_keyboard_ops && (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP)) {
            const int32_t scan = loam_scan_from_sdl(e->key.keysym.scancode);
            if (scan)
                device_button(d, ((KeyboardDevice *)d)->buttons, (scan & 0x7F) | (scan & 0x100 ? 0x80 : 0),
                              e->type == SDL_KEYDOWN, s, us);
        } else if (d->ops == &k_mouse_ops) {
            MouseDevice *m = (MouseDevice *)d;
            if (e->type == SDL_MOUSEMOTION) {
                m->motion[0] += e->motion.xrel;
                m->motion[1] += e->motion.yrel;
            } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
                int b = e->button.button;
                int32_t n = b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
                device_button(d, m->buttons, n, e->type == SDL_MOUSEBUTTONDOWN, s, us);
            }
        }
    }
}
