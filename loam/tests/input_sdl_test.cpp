// SDL's events as LOAM events, without a display: keys, the typed characters
// made from them, text, mouse buttons, the close request, and joysticks
// through SDL's virtual joysticks.
#include "loam/tests/events_fixture.h"
#include "loam/window_local.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Drives the SDL side of a LoamWindow: hand-made SDL events go into SDL's queue, and drain(w)
// reads the results back as code and pressed pairs. Tests compare the whole sequence, so an extra
// or misplaced event fails as surely as a lost one. The two clock tests skip the queue and call
// the translation or time conversion directly. Device tests depend on order: the roll call comes
// before a device or axis is looked up, a button's code is asked for by name before its device
// events appear, and axis values are read after a pump.
static void push_key(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error, so only 1 will do. A failed ASSERT returns from this helper alone; the
    // calling test runs on.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// SDL reports typed text apart from the key press, so a test that wants both has to push both. The
// event holds the text in a small fixed array, and snprintf cuts what does not fit; keep the
// strings short.
static void push_text(const char *utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

static void push_mouse(uint8_t button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Owns SDL and one window record for the length of a test. Only the events subsystem is started
// here; a test that attaches joysticks starts that subsystem itself, and SDL_Quit shuts it down
// too.
class InputSdl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        w = loam_window_record_new("input");
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed ASSERT in SetUp, when w can still be null.
        if (w)
            loam_window_record_free(w);
        SDL_Quit();
    }
    LoamWindow *w = nullptr;
};

TEST_F(InputSdl, KeysGiveScanCodesAndControlCharacters)
{
    push_key(SDL_SCANCODE_A, SDLK_a, 0, true);
    push_text("a");
    push_key(SDL_SCANCODE_A, SDLK_a, 0, false);
    push_key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, true);
    push_key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, true);   // a repeat, with Ctrl
    push_key(SDL_SCANCODE_TAB, SDLK_TAB, 0, true);
    push_key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, true);
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, true);
    push_key(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, true);
    push_key(SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, true);
    push_key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, false);
    // A press gives 0x1000 plus the scan code, and extended keys add 0x100: keypad Enter, scan
    // code 0x1C, is 0x111C. Backspace, Tab, Enter, Escape and Ctrl+C are followed at once by their
    // character, while 'a' appears only because of its text event. Ctrl turns Backspace's 8 into
    // 127, and Ctrl+C gives 3. Pause makes no character, and releases give the key code alone.
    const std::vector<Ev> want = {
        {0x101E, 1}, {'a', 1},  {0x101E, 0}, {0x100E, 1}, {8, 1},     {0x100E, 1}, {127, 1}, {0x100F, 1},
        {9, 1},      {0x111C, 1}, {13, 1},   {0x1001, 1}, {27, 1},    {0x102E, 1}, {3, 1},   {0x1045, 1},
        {0x114D, 0},
    };
    EXPECT_EQ(drain(w), want);
}

TEST_F(InputSdl, AltChordsAreTheSystemsButReleasesPass)
{
    push_key(SDL_SCANCODE_X, SDLK_x, 0, true);
    push_key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true);
    push_key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT, true);
    push_key(SDL_SCANCODE_X, SDLK_x, KMOD_LALT, false);   // let go while Alt is down
    push_key(SDL_SCANCODE_LALT, SDLK_LALT, 0, false);
    push_key(SDL_SCANCODE_F10, SDLK_F10, 0, true);   // the system's menu key
    push_key(SDL_SCANCODE_F10, SDLK_F10, 0, false);
    push_key(SDL_SCANCODE_V, SDLK_v, KMOD_RALT, true);  // a right Alt chord
    push_key(SDL_SCANCODE_F9, SDLK_F9, 0, true);
    // X's release must pass although Alt is down, or X would seem held for good after its press.
    // Tab and V vanish as chords, and left Alt itself gives nothing either way. F10 loses its
    // press but keeps its release, 0x1044.
    const std::vector<Ev> want = {{0x102D, 1}, {0x102D, 0}, {0x1044, 0}, {0x1043, 1}};
    EXPECT_EQ(drain(w), want);
}

TEST_F(InputSdl, ControlCharactersOfDigitsAndDash)
{
    push_key(SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, true);
    push_key(SDL_SCANCODE_6, SDLK_6, KMOD_RCTRL, true);
    push_key(SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LCTRL, true);
    push_key(SDL_SCANCODE_3, SDLK_3, KMOD_LCTRL, true);  // no character
    // Code 0 from Ctrl+2 is a real character event, not an absence of one. Ctrl+3 shows the other
    // case: its key code 0x1004 comes with nothing after it.
    const std::vector<Ev> want = {{0x1003, 1}, {0, 1}, {0x1007, 1}, {30, 1}, {0x100C, 1}, {31, 1}, {0x1004, 1}};
    EXPECT_EQ(drain(w), want);
}

// With the whole roll call the keyboard is a device too: its keys named
// "Keyboard.key[N]" by scan code (extended keys plus 0x80) give their own
// events once a binding asked for one.
TEST_F(InputSdl, KeyboardDeviceNamesKeysByScanCode)
{
    // Has to be set before the roll call, which finds the keyboard under this option.
    setenv("LOAM_OPTIONS", "[dinputsticksonly:no]", 1);
    ASSERT_TRUE(loam_dinput_roll_call(w));
    LoamDevice *kb = loam_device_find(w, "Keyboard");
    ASSERT_NE(kb, nullptr);
    push_key(SDL_SCANCODE_X, SDLK_x, 0, true);
    EXPECT_EQ(drain(w), (std::vector<Ev>{{0x102D, 1}}));  // buttons not asked for yet
    int32_t x = 0, rctrl = 0;
    // These lookups do more than translate: they are the asking that turns the device's own events
    // on. Both spellings take the number in decimal: 45 is 0x2D for X, and 157 is 0x9D, right
    // Ctrl's 0x1D plus 0x80.
    ASSERT_TRUE(loam_input_code_from_name(w, &x, "Keyboard.key[45]"));
    ASSERT_TRUE(loam_input_code_from_name(w, &rctrl, "Keyboard button 157"));
    EXPECT_EQ(x, kb->id | 0x2D);
    EXPECT_EQ(rctrl, kb->id | 0x9D);
    push_key(SDL_SCANCODE_X, SDLK_x, 0, false);
    push_key(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, true);
    // Each key now reports twice, first as the window's key and then as the device's, whose code
    // is the device id combined with the key number.
    const std::vector<Ev> want = {{0x102D, 0}, {x, 0}, {0x111D, 1}, {rctrl, 1}};
    EXPECT_EQ(drain(w), want);
    EXPECT_STREQ(loam_input_name(w, rctrl), "Keyboard button 157");
}

TEST_F(InputSdl, TextGivesLatinOneCharacters)
{
    push_text("b\xc3\xa9");          // "bé"
    push_text("\xe2\x82\xac!");      // the euro sign has no code; "!" does
    push_text("\xc3\xbf\x7f");       // 255; DEL from text is not a character
    // The bytes are decoded as UTF-8 and the code point becomes the event code: C3 A9 gives 3 * 64
    // + 0x29 = 0xE9. The euro sign, U+20AC, lies above 0xFF and is skipped without losing the rest
    // of its string.
    const std::vector<Ev> want = {{'b', 1}, {0xE9, 1}, {'!', 1}, {0xFF, 1}};
    EXPECT_EQ(drain(w), want);
}

TEST_F(InputSdl, MouseButtonsAndCloseRequests)
{
    push_mouse(SDL_BUTTON_LEFT, true);
    push_mouse(SDL_BUTTON_RIGHT, true);
    push_mouse(SDL_BUTTON_MIDDLE, false);
    push_mouse(SDL_BUTTON_X1, true);   // not a window button
    push_mouse(SDL_BUTTON_LEFT, false);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = w->sdl_id;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    SDL_Event other = close;
    other.window.windowID = w->sdl_id + 7;   // some other window's
    ASSERT_EQ(SDL_PushEvent(&other), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // Middle is 0x2001 and right 0x2002, unlike SDL's own order of left, middle, right only in
    // name, not in sequence. Of the three closing events two arrive as 0xDEAD: the one carrying
    // this window's id and SDL_QUIT.
    const std::vector<Ev> want = {{0x2000, 1}, {0x2002, 1}, {0x2001, 0}, {0x2000, 0}, {0xDEAD, 1}, {0xDEAD, 1}};
    EXPECT_EQ(drain(w), want);
}

TEST_F(InputSdl, EventTimesAreOnTheLoamClock)
{
    // before is taken ahead of the stamp, so a pause of the test anywhere in
    // between only widens the window and never fails the bounds.
    int64_t before = loam_time_usec();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_Z;
    e.key.timestamp = SDL_GetTicks() - 40;   // 40 ms old when read
    // Translated directly because SDL_PushEvent would overwrite the timestamp with the current
    // time, and the 40 ms of age would be lost.
    loam_window_translate(w, &e);
    int64_t after = loam_time_usec();
    int32_t code, pressed, us;
    int64_t s;
    ASSERT_TRUE(loam_event_next_timed(w, &code, &pressed, &s, &us));
    EXPECT_EQ(code, 0x102C);
    int64_t t = s * 1000000 + us;
    // SDL's milliseconds allow one either side.
    EXPECT_GE(t, before - 41000);
    EXPECT_LE(t, after - 39000);
}

// Events queued in one millisecond and read across a boundary of SDL's
// clock must not come out reversed (a release before its press).
TEST_F(InputSdl, EventTimesKeepTheQueueOrder)
{
    const uint32_t stamp = SDL_GetTicks();
    // last_stamped is the converter's memory between calls, kept by the caller; last is the test's
    // own copy of the previous result.
    int64_t last = 0, last_stamped = 0;
    int backwards = 0;
    const int64_t until = loam_time_usec() + 5000;   // spans several of SDL's ticks
    while (loam_time_usec() < until) {
        int64_t s;
        int32_t us;
        loam_time_of_sdl(stamp, &last_stamped, &s, &us);
        const int64_t t = s * 1000000 + us;
        // Equal times are fine, since the ring keeps arrival order for them; only a smaller time
        // would sort an event ahead of an earlier one.
        backwards += t < last;
        last = t;
    }
    EXPECT_EQ(backwards, 0);
}

// ---------------------------------------------------------------- joysticks

static std::string log_path() { return rvtest_dir() + "joy.log"; }

// Returns SDL's device index, or a negative number on failure, which is why callers check for at
// least 0.
static int attach_virtual(const char *name, int axes, int buttons)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = (Uint16)axes;
    desc.nbuttons = (Uint16)buttons;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

// Looks for SDL's own name, before LOAM alters it. SDL_JoystickFromInstanceID finds only joysticks
// that are already open, so a result also shows that the roll call opened the device. No reference
// is added, so the caller must not close it.
static SDL_Joystick *joystick_named(const char *name)
{
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_strcmp(SDL_JoystickNameForIndex(i), name) == 0)
            return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    return nullptr;
}

TEST_F(InputSdl, JoysticksBecomeNamedDevices)
{
    setenv("LOAM_LOGFILE", log_path().c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_GE(attach_virtual("Game Pad.", 2, 4), 0) << SDL_GetError();
    ASSERT_GE(attach_virtual("GamePad", 3, 2), 0) << SDL_GetError();
    ASSERT_TRUE(loam_dinput_roll_call(w));
    loam_window_axis_names_finish(w);

    const char *const *axes = loam_window_axis_names(w);
    std::vector<std::string> names;
    for (int i = 0; axes[i]; i++)
        names.push_back(axes[i]);
    // Both pads come out as "GamePad" once the space and dot are dropped, so the second one gets
    // "#2" to keep the names distinct.
    EXPECT_EQ(names, (std::vector<std::string>{"GamePad axis 0", "GamePad axis 1", "GamePad#2 axis 0",
                                               "GamePad#2 axis 1", "GamePad#2 axis 2"}));
    EXPECT_STREQ(loam_alias_resolve("joystick-a-x"), "GamePad.axis[0]");
    // Aliases count buttons from 1 and keys count from 0, so button 2 of the second joystick is
    // key[1].
    EXPECT_STREQ(loam_alias_resolve("joystick-b-2"), "GamePad#2.key[1]");

    SDL_Joystick *first = joystick_named("Game Pad.");
    ASSERT_NE(first, nullptr);
    LoamAxis *x = loam_axis_open(w, "joystick-a-x");
    LoamAxis *y = loam_axis_open(w, "GamePad axis 1");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // SDL holds a virtual joystick's new values until its next update, so the axes show them only
    // after the pump below.
    SDL_JoystickSetVirtualAxis(first, 0, -32768);
    SDL_JoystickSetVirtualAxis(first, 1, 12345);
    loam_pump_messages(w);
    EXPECT_EQ(loam_axis_read(x), -32767);   // the range is symmetric
    EXPECT_EQ(loam_axis_read(y), 12345);
    loam_axis_close(x);
    loam_axis_close(y);

    // Buttons flow once a binding asked for them, with the device's id.
    SDL_JoystickSetVirtualButton(first, 1, SDL_PRESSED);
    loam_pump_messages(w);
    // The press of button 1 is dropped, not saved: it does not turn up in the later drain either.
    EXPECT_TRUE(drain(w).empty());
    int32_t code = 0;
    ASSERT_TRUE(loam_input_code_from_name(w, &code, "joystick-a-2"));
    LoamDevice *pad = loam_device_find(w, "GamePad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(code, pad->id | 1);
    SDL_JoystickSetVirtualButton(first, 1, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(first, 3, SDL_PRESSED);
    // Asking for one button turned on the whole device: button 3 reports although only button 1
    // was looked up.
    const std::vector<Ev> want = {{pad->id | 1, 0}, {pad->id | 3, 1}};
    EXPECT_EQ(drain(w), want);
    EXPECT_STREQ(loam_input_name(w, pad->id | 3), "GamePad button 3");
}

TEST_F(InputSdl, MouseDeviceGivesMotionOnce)
{
    setenv("LOAM_OPTIONS", "[dinputsticksonly:no]", 1);
    ASSERT_TRUE(loam_dinput_roll_call(w));
    LoamAxis *mx = loam_axis_open(w, "mouse-x");
    LoamAxis *my = loam_axis_open(w, "Mouse axis 1");
    ASSERT_NE(mx, nullptr);
    ASSERT_NE(my, nullptr);
    for (int dx : {5, 7}) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = -2;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    loam_pump_messages(w);
    // Motion adds up until it is read, 5 + 7 = 12, and reading takes it, so the second read gives
    // 0. Each axis keeps its own sum: reading x twice leaves y at -2 - 2 = -4.
    EXPECT_EQ(loam_axis_read(mx), 12);
    EXPECT_EQ(loam_axis_read(mx), 0);
    EXPECT_EQ(loam_axis_read(my), -4);
    loam_axis_close(mx);
    loam_axis_close(my);
    // Its buttons: left, right, middle.
    int32_t code = 0;
    ASSERT_TRUE(loam_input_code_from_name(w, &code, "mouse-middle"));
    push_mouse(SDL_BUTTON_MIDDLE, true);
    const std::vector<Ev> want = {{0x2001, 1}, {code, 1}};
    EXPECT_EQ(drain(w), want);
}

TEST_F(InputSdl, RollCallCanBeTurnedOff)
{
    setenv("LOAM_OPTIONS", "[dinput:no]", 1);
    // Set before the roll call, since the log makes a single attempt to open its file.
    setenv("LOAM_LOGFILE", log_path().c_str(), 1);
    EXPECT_FALSE(loam_dinput_roll_call(w));
    EXPECT_EQ(w->devices, nullptr);
    std::vector<uint8_t> bytes = rvtest_read_file(log_path());
    // Searched for as a part of the text, because a log line starts with a time stamp and the
    // opening lines come before it.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("DirectInput disabled\n"), std::string::npos);
}
