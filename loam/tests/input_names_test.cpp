// Key codes and names, aliases, and devices with their ids, button names and
// axes, over a fake device kind that counts what it is asked. No display:
// the system's key names are then empty and the fixed table names keys.
#include "loam/window_local.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Only the alias test points LOAM_LOGFILE here; the other tests do not read the log.
static std::string log_path() { return rvtest_dir() + "input.log"; }

static std::string log_text()
{
    std::vector<uint8_t> bytes = rvtest_read_file(log_path());
    return std::string(bytes.begin(), bytes.end());
}

TEST(InputNames, ScancodesGiveSetOneCodes)
{
    // Bit 0x100 sets apart keys that share a base code: Enter on the keypad is 0x11C where the
    // main one is 0x1C, and the Up arrow 0x148 lies 0x100 above the keypad 8's place. A key with
    // no code, such as F20, gives 0.
    static const struct {
        SDL_Scancode sc;
        int32_t scan;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},     {SDL_SCANCODE_A, 0x1E},        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_7, 0x47},     {SDL_SCANCODE_PAUSE, 0x45},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x145}, {SDL_SCANCODE_RCTRL, 0x11D}, {SDL_SCANCODE_KP_ENTER, 0x11C},
        {SDL_SCANCODE_KP_DIVIDE, 0x135}, {SDL_SCANCODE_UP, 0x148},      {SDL_SCANCODE_DOWN, 0x150},
        {SDL_SCANCODE_LEFT, 0x14B},      {SDL_SCANCODE_RIGHT, 0x14D},   {SDL_SCANCODE_INSERT, 0x152},
        {SDL_SCANCODE_DELETE, 0x153},    {SDL_SCANCODE_HOME, 0x147},    {SDL_SCANCODE_END, 0x14F},
        {SDL_SCANCODE_PAGEUP, 0x149},    {SDL_SCANCODE_PAGEDOWN, 0x151}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_RALT, 0x138},      {SDL_SCANCODE_LGUI, 0x15B},    {SDL_SCANCODE_F20, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loam_scan_from_sdl(c.sc), c.scan) << SDL_GetScancodeName(c.sc);
    // Every row of the name table is a key some SDL scancode makes, and back.
    for (const LoamKeyName &k : g_loam_key_names) {
        // Going from the table's code to SDL and back must end at the same code, so no two rows
        // may lead to one SDL key.
        SDL_Scancode sc = loam_sdl_from_scan(k.scan);
        EXPECT_NE(sc, SDL_SCANCODE_UNKNOWN) << k.name;
        EXPECT_EQ(loam_scan_from_sdl(sc), k.scan) << k.name;
    }
}

TEST(InputNames, KeyNamesResolveExactlyThenLoosely)
{
    // A key's code is 0x1000 plus its scan code, so Keypad Enter is 0x1000 + 0x11C = 0x111C. Case,
    // underscores and tabs are forgiven, but a trailing space or half a name is not. Hex names run
    // up to 0x1FF: 0x200 is refused, and so is a number with letters left over.
    static const struct {
        const char *name;
        int32_t code;   // 0: no match
    } cases[] = {
        {"Keypad Enter", 0x111C}, {"keypad_enter", 0x111C}, {"KEYPAD ENTER", 0x111C}, {"keypad\tenter", 0x111C},
        {"0x1c", 0x101C},         {"0x1FF", 0x11FF},        {"0x200", 0},             {"0x1cz", 0},
        {"Close", 0xDEAD},        {"Mouse Left", 0x2000},   {"mouse_right", 0x2002},  {"esc", 0x1001},
        {"enter", 0x101C},        {"page up", 0x1149},      {"page down", 0x1151},    {"x", 0x102D},
        {"right ctrl", 0x111D},   {"\\", 0x102B},           {"Space", 0x1039},        {" ", 0x1039},
        {"pause", 0x1045},        {"num lock", 0x1145},     {"F11", 0x1057},          {"Keypad Enter ", 0},
        {"Keypad", 0},            {"", 0},                  {"Nothing", 0},
    };
    for (const auto &c : cases) {
        // The result is compared with a bool, so success has to be exactly 1. On a refusal the
        // test leaves open what happens to code.
        int32_t code = -1;
        EXPECT_EQ(loam_key_code_from_name(&code, c.name), c.code != 0) << "'" << c.name << "'";
        if (c.code) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
    // An exact table name must win over any loose match, or a row could resolve to another row's
    // key.
    for (const LoamKeyName &k : g_loam_key_names) {
        int32_t code = 0;
        ASSERT_TRUE(loam_key_code_from_name(&code, k.name)) << k.name;
        EXPECT_EQ(code, LOAM_KEY_BASE + k.scan) << k.name;
    }
}

TEST(InputNames, CodesGiveTheirDisplayNames)
{
    EXPECT_STREQ(loam_input_name(nullptr, 0x1039), "Space");
    EXPECT_STREQ(loam_input_name(nullptr, 0x111C), "Keypad Enter");
    EXPECT_STREQ(loam_input_name(nullptr, 0x1001), "Esc");
    EXPECT_STREQ(loam_input_name(nullptr, 0x2001), "Mouse Middle");
    EXPECT_STREQ(loam_input_name(nullptr, 0xDEAD), "Close");
    // The made-up name holds the scan code without the base: 0x1059 - 0x1000 is 0x59. Looking it
    // up adds the base again, so the name still works as a binding.
    const char *odd = loam_input_name(nullptr, 0x1059);   // a key no table names
    EXPECT_STREQ(odd, "0x59");
    // This compares addresses, not text, so a caller may keep the pointer across later lookups of
    // the same code.
    EXPECT_EQ(loam_input_name(nullptr, 0x1059), odd);     // interned: one copy
    int32_t code = 0;
    ASSERT_TRUE(loam_key_code_from_name(&code, odd));
    EXPECT_EQ(code, 0x1059);
    // 'a' is 0x61, below the key base, so it cannot be mistaken for a key.
    EXPECT_EQ(loam_input_name(nullptr, 'a'), nullptr);    // typed characters have no name
}

// Bindings store names in the defaults' form: the table's, in lower case,
// each naming its key back.
TEST(InputNames, BindingNamesInTheDefaultsForm)
{
    // Where several spellings resolve to one key, just one is written: 0x1001 aside, each row here
    // is the table's name lowered, and a key outside the table keeps its hex form.
    static const struct {
        int32_t code;
        const char *name;
    } cases[] = {
        {0x1025, "k"},         {0x1039, "space"},      {0x111D, "right ctrl"}, {0x111C, "keypad enter"},
        {0x1045, "pause"},     {0x102B, "\\"},         {0x101C, "enter"},      {0x2000, "mouse left"},
        {0xDEAD, "close"},     {0x1059, "0x59"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(loam_input_binding_name(nullptr, c.code), c.name) << std::hex << c.code;
    EXPECT_EQ(loam_input_binding_name(nullptr, 'a'), nullptr);
    for (const LoamKeyName &k : g_loam_key_names) {
        const char *name = loam_input_binding_name(nullptr, LOAM_KEY_BASE + k.scan);
        ASSERT_NE(name, nullptr) << k.name;
        for (const char *p = name; *p; p++)
            EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << name;
        // Lowering the name must not lose the key, so each stored form is resolved again and has
        // to give the code it came from.
        int32_t code = 0;
        ASSERT_TRUE(loam_key_code_from_name(&code, name)) << name;
        EXPECT_EQ(code, LOAM_KEY_BASE + k.scan) << name;
    }
}

TEST(InputNames, TypedCharactersFromKeys)
{
    // Control with a letter gives the letter's place in the alphabet: P is the 16th, so 16, with
    // or without Shift. The key symbol decides, not the position, and -1 means the key types
    // nothing by itself. A digit with Control falls under that too.
    static const struct {
        SDL_Scancode sc;
        SDL_Keycode sym;
        uint16_t mod;
        int32_t ch;
    } cases[] = {
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 8},   {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, 127},
        {SDL_SCANCODE_TAB, SDLK_TAB, 0, 9},               {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 9},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 13},        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 13},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 27},        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 1},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, 26},         {SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL | KMOD_LSHIFT, 16},
        {SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, 1},          // the layout's letter counts
        {SDL_SCANCODE_A, SDLK_a, 0, -1},                  // plain letters come as text
        {SDL_SCANCODE_UP, SDLK_UP, 0, -1},                {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, -1},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loam_key_char(c.sym, c.sc, c.mod), c.ch) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
}

TEST(InputNames, AliasesResolveOneStepAndRefuseASecond)
{
    // Set before the first alias is added, so the refusal's log line lands in the file that
    // log_text reads.
    setenv("LOAM_LOGFILE", log_path().c_str(), 1);
    EXPECT_TRUE(loam_alias_add("cursor-left", "Mouse Left"));
    EXPECT_FALSE(loam_alias_add("cursor-left", "Mouse Right"));
    // The refused second alias must leave the first target in place.
    EXPECT_STREQ(loam_alias_resolve("cursor-left"), "Mouse Left");
    EXPECT_NE(log_text().find("Second alias for 'cursor-left' ('Mouse Right') ignored\n"), std::string::npos);
    int32_t code = 0;
    ASSERT_TRUE(loam_input_code_from_name(nullptr, &code, "cursor-left"));
    EXPECT_EQ(code, LOAM_MOUSE_LEFT);

    ASSERT_TRUE(loam_alias_add("hop", "cursor-left"));   // aliases of aliases stop after one step
    EXPECT_STREQ(loam_alias_resolve("hop"), "cursor-left");
    // "hop" turns into "cursor-left", which is itself an alias and no key or button name, so the
    // lookup ends without a match. One step also means two aliases naming each other cannot loop.
    EXPECT_FALSE(loam_input_code_from_name(nullptr, &code, "hop"));
    EXPECT_STREQ(loam_alias_resolve("plain"), "plain");
}

// ---------------------------------------------------------------- devices

struct FakeDevice {
    // This must stay the first member: the hooks cast a LoamDevice pointer straight to FakeDevice,
    // and fake_destroy frees the whole block through it.
    LoamDevice dev;
    int enables, opens, closes, destroys;
    int32_t value[4];
};

// Kept outside the device, because the device's own memory is gone once it has been destroyed.
static int g_destroyed;

// The count is raised before the comparison, so the first call already gives 1 > 0 and enabling
// succeeds.
static int fake_enable(LoamDevice *d) { return ++((FakeDevice *)d)->enables > 0; }
static int fake_open(LoamDevice *d) { return ++((FakeDevice *)d)->opens > 0; }
static void fake_close(LoamDevice *d) { ((FakeDevice *)d)->closes++; }
// The index must stay within the four values; the tests read only axis 2 this way.
static int32_t fake_read(LoamDevice *d, int32_t i) { return ((FakeDevice *)d)->value[i]; }
static void fake_poll(LoamDevice *) {}
static void fake_destroy(LoamDevice *d)
{
    g_destroyed++;
    free(d);
}

// The hooks are matched by position, so their order has to follow the fields of LoamDeviceOps.
static const LoamDeviceOps k_fake_ops = {fake_enable, fake_open, fake_close, fake_read, fake_poll, fake_destroy};

static FakeDevice *fake_add(LoamWindow *w, const char *raw, int32_t axes, int32_t buttons)
{
    // calloc starts the counters and axis values at zero and pairs with the free in fake_destroy.
    FakeDevice *f = (FakeDevice *)calloc(1, sizeof *f);
    // The name comes before the add: it is numbered against the devices already in the window, and
    // the id given on adding follows from it.
    loam_device_make_name(w, raw, f->dev.name);
    f->dev.axis_count = axes;
    f->dev.button_count = buttons;
    f->dev.ops = &k_fake_ops;
    // From here the window owns the device and releases it through the destroy hook; the returned
    // pointer is only for looking at it.
    loam_device_add(w, &f->dev);
    return f;
}

TEST(InputDevices, IdsFollowTheNameAndAvoidCollisions)
{
    // The values fit this sum: bytes at even places count once, those at odd places 256 times, and
    // the low 15 bits go into the upper half. "Mouse" gives 0x127 + 256 * 0xE2 = 0xE327, cut to
    // 0x6327. The lower half stays clear for a button number.
    EXPECT_EQ(loam_device_id_from_name(nullptr, "Joystick1"), 0x37CB0000);
    EXPECT_EQ(loam_device_id_from_name(nullptr, "cursor"), 0x5B440000);
    EXPECT_EQ(loam_device_id_from_name(nullptr, "Mouse"), 0x63270000);
    // Bytes count signed: 0xFF is -1.
    EXPECT_EQ(loam_device_id_from_name(nullptr, "\xff"), 0x7FFF0000);
    EXPECT_EQ(loam_device_id_from_name(nullptr, ""), 0x10000);   // 0 is never an id

    LoamWindow *w = loam_window_record_new("devices");
    FakeDevice *a = fake_add(w, "AB", 0, 1);
    FakeDevice *b = fake_add(w, "BA#", 0, 1);   // different name ...
    int32_t id_ab = ('B' * 256 + 'A') << 16;
    EXPECT_EQ(a->dev.id, id_ab);
    // The literal is split because B and 1 are hex digits and would otherwise join the escape. The
    // first and third bytes add up to 0x10 + 0x31 = 0x41, the 'A' of "AB".
    FakeDevice *c = fake_add(w, "\x10" "B1", 0, 1);   // ... same sums as "AB": the next id
    EXPECT_EQ(c->dev.id, id_ab + 0x10000);
    EXPECT_NE(b->dev.id, a->dev.id);
    // Cleared just before the window goes, so the count covers these three devices alone.
    g_destroyed = 0;
    loam_window_record_free(w);
    EXPECT_EQ(g_destroyed, 3);
}

TEST(InputDevices, NamesAreCleanedBoundedAndNumbered)
{
    LoamWindow *w = loam_window_record_new("devices");
    fake_add(w, "Game Pad.", 2, 4);
    FakeDevice *second = fake_add(w, "GamePad", 2, 4);
    FakeDevice *third = fake_add(w, "G.a.m.e Pad", 2, 4);
    // New devices go to the head of the list, so the first one added is third from the front. Its
    // cleaned name has lost the space and the dot.
    EXPECT_STREQ(w->devices->next->next->name, "GamePad");
    EXPECT_STREQ(second->dev.name, "GamePad#2");
    EXPECT_STREQ(third->dev.name, "GamePad#3");

    std::string longname(80, 'x');
    FakeDevice *l1 = fake_add(w, longname.c_str(), 1, 1);
    FakeDevice *l2 = fake_add(w, longname.c_str(), 1, 1);
    EXPECT_EQ(strlen(l1->dev.name), (size_t)LOAM_DEVICE_NAME_MAX);
    // The number takes its room from the name: 61 letters and "#2" make 63 characters. Were it
    // added after the cut, both devices would end up with the same name.
    EXPECT_EQ(std::string(l2->dev.name), std::string(61, 'x') + "#2");
    // Both can be named back by a binding.
    int32_t code = 0;
    ASSERT_TRUE(loam_input_code_from_name(w, &code, (std::string(l2->dev.name) + " button 0").c_str()));
    // Button 0 adds nothing, so its code equals the bare device id.
    EXPECT_EQ(code, l2->dev.id);
    loam_window_record_free(w);
}

TEST(InputDevices, ButtonNamesInBothFormsAndBounds)
{
    LoamWindow *w = loam_window_record_new("devices");
    FakeDevice *pad = fake_add(w, "Pad", 2, 12);
    int32_t a = 0, b = 0;
    ASSERT_TRUE(loam_input_code_from_name(w, &a, "Pad button 3"));
    ASSERT_TRUE(loam_input_code_from_name(w, &b, "Pad.key[3]"));
    // A button code is the device id with the button number in its low bits.
    EXPECT_EQ(a, pad->dev.id | 3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pad->enables, 1);   // enabled once, on the first binding
    EXPECT_EQ(pad->dev.buttons_enabled, 1);
    EXPECT_STREQ(loam_input_name(w, a), "Pad button 3");
    EXPECT_EQ(loam_input_name(w, 0x12340000 | 3), nullptr);   // no such device

    // With 12 buttons the last is 11. 4294967297 is 2^32 + 1, which would pass as button 1 if it
    // were cut to 32 bits, and the last number does not fit 64 bits either.
    static const char *const refused[] = {"Pad button 12", "Pad button 300", "Pad.key[-1]", "Pad button -5",
                                          "Other button 1", "Pad button", "Pad.key[x]",
                                          "Pad button 4294967297", "Pad.key[99999999999999999999]"};
    for (const char *name : refused) {
        int32_t code = 0;
        EXPECT_FALSE(loam_input_code_from_name(w, &code, name)) << name;
    }
    // 300 buttons: still only 0..255 can be coded.
    FakeDevice *big = fake_add(w, "Big", 0, 300);
    int32_t code = 0;
    // 255 is the most the low byte holds; 256 would set a bit above it, though the device claims
    // 300 buttons.
    EXPECT_TRUE(loam_input_code_from_name(w, &code, "Big button 255"));
    EXPECT_FALSE(loam_input_code_from_name(w, &code, "Big button 256"));
    EXPECT_EQ(code, big->dev.id | 255);
    loam_window_record_free(w);
}

TEST(InputDevices, AxesOpenOncePerDeviceAndCloseWithTheLast)
{
    LoamWindow *w = loam_window_record_new("devices");
    FakeDevice *pad = fake_add(w, "Pad", 3, 0);
    pad->value[2] = -32767;
    // The alias reaches the same axis by another name, so the two handles below share one device
    // through different paths.
    ASSERT_TRUE(loam_alias_add("pad-z", "Pad.axis[2]"));
    LoamAxis *x = loam_axis_open(w, "Pad axis 2");
    LoamAxis *y = loam_axis_open(w, "pad-z");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // The second handle joins the device already open; a second open call would leave the counts
    // unbalanced at the close.
    EXPECT_EQ(pad->opens, 1);
    EXPECT_EQ(loam_axis_read(x), -32767);
    EXPECT_EQ(loam_axis_read(y), -32767);
    loam_axis_close(x);
    // One handle still uses the device here, so it has to stay open until y is closed.
    EXPECT_EQ(pad->closes, 0);
    loam_axis_close(y);
    EXPECT_EQ(pad->closes, 1);

    // The pad has axes 0 to 2. 4294967296 is 2^32, which would turn into the valid axis 0 in 32
    // bits.
    static const char *const refused[] = {"Pad axis 3", "Pad.axis[-1]", "Pod axis 0", "Pad axes 0", "Pad axis 4294967296"};
    for (const char *name : refused)
        EXPECT_EQ(loam_axis_open(w, name), nullptr) << name;
    // Refused names must not open the device on the way, so the count still stands at 1.
    EXPECT_EQ(pad->opens, 1);

    // Axes still open when the devices close are closed first.
    LoamAxis *z = loam_axis_open(w, "Pad.axis[0]");
    ASSERT_NE(z, nullptr);
    // After this, z must not go to loam_axis_close or loam_axis_read, since its device is no
    // longer there.
    loam_devices_close_all(w);
    EXPECT_EQ(w->devices, nullptr);
    free(z);   // the handle outlived its device; only its memory is left
    loam_window_record_free(w);
}

TEST(InputDevices, AxisNameListEndsWithNull)
{
    LoamWindow *w = loam_window_record_new("devices");
    for (int i = 0; i < 40; i++) {   // past the first growth of the list
        char name[32];
        snprintf(name, sizeof name, "Stick axis %d", i);
        ASSERT_TRUE(loam_window_axis_name_add(w, name));
    }
    // Called after the last add and before the list is read: the loop below has no count to go by
    // and stops only at a null pointer.
    loam_window_axis_names_finish(w);
    const char *const *names = loam_window_axis_names(w);
    int n = 0;
    while (names[n])
        n++;
    EXPECT_EQ(n, 40);
    EXPECT_STREQ(names[39], "Stick axis 39");
    loam_window_record_free(w);
    // Even without a window the result is a list, an empty one, so a caller can walk it without a
    // null check first.
    EXPECT_EQ(loam_window_axis_names(nullptr)[0], nullptr);
}
