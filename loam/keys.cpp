// Keys: SDL scancodes to set-1 scan codes, the typed characters that text
// input leaves out, the key-name table and the system's key names.
//
// Key codes are 0x1000 plus the set-1 make code, with 0x100 for the extended
// keys, as the game's bindings have always counted them. The system names
// come from SDL (they follow the keyboard layout); the fixed table after them
// keeps the traditional names ("Esc", "Enter", "Page Up") working in
// configuration files.
#include "loam/window_local.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Translates between SDL scancodes, set-1 scan codes, key names and the numeric codes bindings
// hold. One pair list is turned at compile time into two lookup arrays, one for each direction.
// The system names are read from SDL on the first name lookup, copied into the interned-name table
// and kept until a forced rebuild or a forget. Name to code tries exact spelling, then loose
// spelling, then hexadecimal; code to name prefers the system's word. The binding names at the end
// rest on both directions, since a stored name has to read back as the same code.
struct ScanPair {
    SDL_Scancode sdl;
    uint16_t scan;
};

// Where two SDL keys share a set-1 code, the first is the one named.
static constexpr ScanPair k_scan_pairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_PAUSE, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_RCTRL, 0x11D},
    {SDL_SCANCODE_KP_DIVIDE, 0x135}, {SDL_SCANCODE_PRINTSCREEN, 0x137}, {SDL_SCANCODE_RALT, 0x138},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x145}, {SDL_SCANCODE_HOME, 0x147}, {SDL_SCANCODE_UP, 0x148},
    {SDL_SCANCODE_PAGEUP, 0x149}, {SDL_SCANCODE_LEFT, 0x14B}, {SDL_SCANCODE_RIGHT, 0x14D},
    {SDL_SCANCODE_END, 0x14F}, {SDL_SCANCODE_DOWN, 0x150}, {SDL_SCANCODE_PAGEDOWN, 0x151},
    {SDL_SCANCODE_INSERT, 0x152}, {SDL_SCANCODE_DELETE, 0x153}, {SDL_SCANCODE_LGUI, 0x15B},
    {SDL_SCANCODE_RGUI, 0x15C}, {SDL_SCANCODE_APPLICATION, 0x15D},
};

// Indexed by SDL scancode; 0 marks a key with no set-1 code. The entries are 16 bits wide because
// extended keys go past a byte, such as 0x11C for the keypad Enter.
static constexpr std::array<uint16_t, SDL_NUM_SCANCODES> k_sdl_to_scan = [] {
    std::array<uint16_t, SDL_NUM_SCANCODES> a{};
    for (const ScanPair &p : k_scan_pairs)
        a[p.sdl] = p.scan;
    return a;
}();

// The reverse array. The zero test lets the first pair win: 0x2B stays with BACKSLASH although
// NONUSHASH maps to it too, so the order of the pairs matters. A pair whose scan is LOAM_KEY_CODES
// or more would index past the array and stop the build.
static constexpr std::array<uint16_t, LOAM_KEY_CODES> k_scan_to_sdl = [] {
    std::array<uint16_t, LOAM_KEY_CODES> a{};
    for (const ScanPair &p : k_scan_pairs)
        if (a[p.scan] == 0)
            a[p.scan] = (uint16_t)p.sdl;
    return a;
}();

// Returns 0 for a key without a scan code as well as for a value out of range, so callers must
// test for 0 before building a key code from the result.
int32_t loam_scan_from_sdl(SDL_Scancode sc)
{
    return sc > 0 && sc < SDL_NUM_SCANCODES ? k_sdl_to_scan[sc] : 0;
}

SDL_Scancode loam_sdl_from_scan(int32_t scan)
{
    return scan > 0 && scan < LOAM_KEY_CODES ? (SDL_Scancode)k_scan_to_sdl[scan] : SDL_SCANCODE_UNKNOWN;
}

// Returns a character code, or -1 when the key gives none here. 0 is a real result (Ctrl+2), so a
// caller has to test for a negative value, not for zero.
int32_t loam_key_char(SDL_Keycode sym, SDL_Scancode sc, uint16_t mod)
{
    int ctrl = (mod & KMOD_CTRL) != 0;
    // These keys go by position, before the layout's symbol is looked at. Escape gives 27 with or
    // without Ctrl, while Ctrl+Tab gives nothing.
    switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return ctrl ? 127 : 8;
    case SDL_SCANCODE_TAB: return ctrl ? -1 : 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return ctrl ? 10 : 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: break;
    }
    // Without Ctrl, whatever is left is ordinary typing and belongs to text input. With Ctrl, the
    // layout's symbol decides: Ctrl+C has sym 'c', so 99 - 97 + 1 = 3.
    if (!ctrl)
        return -1;
    // Ctrl with a letter of the layout gives 1..26; with [ \ ] 27..29.
    if (sym >= 'a' && sym <= 'z')
        return sym - 'a' + 1;
    if (sym == '[')
        return 27;
    if (sym == '\\')
        return 28;
    if (sym == ']')
        return 29;
    // Ctrl+2 (Ctrl+@), Ctrl+6 (Ctrl+^) and Ctrl+- (Ctrl+_) give 0, 30, 31.
    if (sym == '2')
        return 0;
    if (sym == '6')
        return 30;
    if (sym == '-')
        return 31;
    return -1;
}

// Order matters where a scan code appears twice: 0x39 is listed as "Space" and then " ", so both
// spellings are understood but a search by scan code finds "Space".
const LoamKeyName g_loam_key_names[LOAM_KEY_NAME_COUNT] = {
    {0x01, "Esc"}, {0x0B, "0"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"},
    {0x07, "6"}, {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x1E, "A"}, {0x30, "B"}, {0x2E, "C"},
    {0x20, "D"}, {0x12, "E"}, {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x17, "I"}, {0x24, "J"},
    {0x25, "K"}, {0x26, "L"}, {0x32, "M"}, {0x31, "N"}, {0x18, "O"}, {0x19, "P"}, {0x10, "Q"},
    {0x13, "R"}, {0x1F, "S"}, {0x14, "T"}, {0x16, "U"}, {0x2F, "V"}, {0x11, "W"}, {0x2D, "X"},
    {0x15, "Y"}, {0x2C, "Z"}, {0x0C, "-"}, {0x0D, "="}, {0x1A, "["}, {0x1B, "]"}, {0x27, ";"},
    {0x28, "'"}, {0x29, "`"}, {0x2B, "\\"}, {0x33, ","}, {0x34, "."}, {0x35, "/"},
    {0x0E, "Backspace"}, {0x0F, "Tab"}, {0x1C, "Enter"}, {0x1D, "Left Ctrl"}, {0x2A, "Left Shift"},
    {0x36, "Right Shift"}, {0x39, "Space"}, {0x39, " "}, {0x3A, "Caps Lock"}, {0x11D, "Right Ctrl"},
    {0x152, "Insert"}, {0x153, "Delete"}, {0x147, "Home"}, {0x14F, "End"}, {0x149, "Page Up"},
    {0x151, "Page Down"}, {0x148, "Up"}, {0x150, "Down"}, {0x14B, "Left"}, {0x14D, "Right"},
    {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"}, {0x3F, "F5"}, {0x40, "F6"}, {0x41, "F7"},
    {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"}, {0x57, "F11"}, {0x58, "F12"}, {0x45, "Pause"},
    {0x145, "Num Lock"}, {0x135, "Keypad /"}, {0x37, "Keypad *"}, {0x4A, "Keypad -"},
    {0x47, "Keypad 7"}, {0x48, "Keypad 8"}, {0x49, "Keypad 9"}, {0x4E, "Keypad +"},
    {0x4B, "Keypad 4"}, {0x4C, "Keypad 5"}, {0x4D, "Keypad 6"}, {0x4F, "Keypad 1"},
    {0x50, "Keypad 2"}, {0x51, "Keypad 3"}, {0x11C, "Keypad Enter"}, {0x52, "Keypad 0"},
    {0x53, "Keypad ."},
};

// ---------------------------------------------------------------- interned names

// Sorted, and never freed: every name handed out lives until the program ends.
static char **g_loam_names;
// Entries 0 to count - 1 are in strcmp order without duplicates, which the binary search relies
// on.
static int32_t g_loam_name_count, g_loam_name_capacity;

// Equal texts get the same pointer. The array holds pointers to separate copies, so a name stays
// where it is when the array grows or shifts. Returns null when memory runs out, with the table
// still usable.
const char *loam_name_intern(const char *text)
{
    int32_t lo = 0, hi = g_loam_name_count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        int c = strcmp(g_loam_names[mid], text);
        if (c == 0)
            return g_loam_names[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Room is made before the text is copied, so a failure here leaves nothing to free. The
    // capacity goes 64, 128, 256 and so on.
    if (g_loam_name_count == g_loam_name_capacity) {
        int32_t cap = g_loam_name_capacity ? g_loam_name_capacity * 2 : 64;
        char **names = (char **)realloc(g_loam_names, (size_t)cap * sizeof *names);
        if (!names)
            return nullptr;
        // Stored only after success: a failed realloc leaves the old block valid and still in use.
        g_loam_names = names;
        g_loam_name_capacity = cap;
    }
    char *copy = strdup(text);
    if (!copy)
        return nullptr;
    // The search ended with lo at the insertion point. With 5 names and lo = 2, the pointers at 2
    // to 4 move up to 3 to 5 and slot 2 takes the new one.
    memmove(g_loam_names + lo + 1, g_loam_names + lo, (size_t)(g_loam_name_count - lo) * sizeof *g_loam_names);
    g_loam_names[lo] = copy;
    g_loam_name_count++;
    return copy;
}

// ---------------------------------------------------------------- system key names

static const char *g_loam_system_key_names[LOAM_KEY_CODES];   // "" when the key has none
static int g_loam_key_names_ready;

// Fills the system names once; force rebuilds them, as is needed after a layout change. The ready
// flag is set even when video is down, so names found empty then stay empty until a forced call or
// loam_key_names_forget.
void loam_key_names_init(int force)
{
    if (g_loam_key_names_ready && !force)
        return;
    // Before the video subsystem starts SDL has no key map and names nothing;
    // once it has stopped, its old map no longer stands for the keyboard.
    const int video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    for (int32_t scan = 0; scan < LOAM_KEY_CODES; scan++) {
        SDL_Scancode sc = video ? loam_sdl_from_scan(scan) : SDL_SCANCODE_UNKNOWN;
        const char *name = sc != SDL_SCANCODE_UNKNOWN ? SDL_GetKeyName(SDL_GetKeyFromScancode(sc)) : "";
        // SDL may reuse the buffer behind SDL_GetKeyName on its next call, so the text is interned
        // before the loop goes on.
        const char *kept = loam_name_intern(name ? name : "");
        g_loam_system_key_names[scan] = kept ? kept : "";
    }
    g_loam_key_names_ready = 1;
}

// Drops only the pointers; the strings belong to the interned table and stay valid for whoever
// holds them. The next name lookup fills the array again.
void loam_key_names_forget()
{
    for (const char *&name : g_loam_system_key_names)
        name = nullptr;
    g_loam_key_names_ready = 0;
}

// ---------------------------------------------------------------- names to codes

struct SpecialName {
    int32_t code;
    const char *name;
};

static const SpecialName k_special_names[] = {
    {LOAM_CLOSE, "Close"},
    {LOAM_MOUSE_LEFT, "Mouse Left"},
    {LOAM_MOUSE_MIDDLE, "Mouse Middle"},
    {LOAM_MOUSE_RIGHT, "Mouse Right"},
};

// The underscore counts as a blank, so "Page_Up" can stand for "Page Up" where a name must be one
// word. The range from tab to carriage return takes in the line breaks.
static int is_blank(unsigned char c)
{
    return c == '_' || c == ' ' || (c >= '\t' && c <= '\r');
}

// Blanks match one for one: "page_up" equals "Page Up", but two blanks do not equal one. Case is
// folded for A to Z alone, so the bytes of accented letters must match exactly.
int loam_name_equal_loose(const char *a, const char *b)
{
    for (;; a++, b++) {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (!ca || !cb)
            return !ca && !cb;
        if (is_blank(ca) && is_blank(cb))
            continue;
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return 0;
    }
}

// Nonzero means equal, the opposite sense to strcmp.
typedef int (*NameEqual)(const char *a, const char *b);

static int name_equal_exact(const char *a, const char *b)
{
    return strcmp(a, b) == 0;
}

// The special names, the system names, then the table, under one comparison.
static int key_code_match(const char *name, NameEqual eq, int32_t *code)
{
    for (const SpecialName &s : k_special_names)
        if (eq(s.name, name)) {
            *code = s.code;
            return 1;
        }
    // When two keys share a system name, the lower scan code wins.
    for (int32_t scan = 0; scan < LOAM_KEY_CODES; scan++) {
        const char *sys = g_loam_system_key_names[scan];
        if (sys && *sys && eq(sys, name)) {
            *code = LOAM_KEY_BASE + scan;
            return 1;
        }
    }
    for (const LoamKeyName &k : g_loam_key_names)
        if (eq(k.name, name)) {
            *code = LOAM_KEY_BASE + k.scan;
            return 1;
        }
    return 0;
}

// Writes the code only on success. The exact pass covers all three lists before the loose one
// starts, so an exact spelling in the table beats a loose match among the system names.
int loam_key_code_from_name(int32_t *code, const char *name)
{
    if (!name || !*name)
        return 0;
    loam_key_names_init(0);
    if (key_code_match(name, name_equal_exact, code) || key_code_match(name, loam_name_equal_loose, code))
        return 1;
    // The %c catches trailing text: "0x1e" converts one item and gives LOAM_KEY_BASE + 30, while
    // "0x1ez" converts two and is refused.
    unsigned value;
    char end;
    // "0x%x" and nothing after it, at most 511.
    if (sscanf(name, "0x%x%c", &value, &end) == 1 && value < (unsigned)LOAM_KEY_CODES) {
        *code = LOAM_KEY_BASE + (int32_t)value;
        return 1;
    }
    return 0;
}

// Special codes are looked up before the range check, so they need not lie in the key range. Null
// means the code is neither special nor a key, or that memory ran out.
const char *loam_key_name_of(int32_t code)
{
    for (const SpecialName &s : k_special_names)
        if (s.code == code)
            return s.name;
    if (code < LOAM_KEY_BASE || code >= LOAM_KEY_BASE + LOAM_KEY_CODES)
        return nullptr;
    int32_t scan = code - LOAM_KEY_BASE;
    loam_key_names_init(0);
    const char *sys = g_loam_system_key_names[scan];
    if (sys && *sys)
        return sys;
    for (const LoamKeyName &k : g_loam_key_names)
        if (k.scan == scan)
            return k.name;
    // A key with no name anywhere gets its number, such as "0x54", a form loam_key_code_from_name
    // reads back. It is interned because the buffer ends with this call.
    char text[16];
    snprintf(text, sizeof text, "0x%x", (unsigned)scan);
    return loam_name_intern(text);
}

// ---------------------------------------------------------------- names bindings store

// The name in lower case when it names the code back, else null.
static const char *lower_naming(const char *name, int32_t code)
{
    char text[256];
    const size_t n = name ? strlen(name) : 0;
    if (n == 0 || n >= sizeof text)
        return nullptr;
    // Runs to i == n so that the terminator is copied too; the length check above leaves room for
    // it.
    for (size_t i = 0; i <= n; i++)
        text[i] = name[i] >= 'A' && name[i] <= 'Z' ? (char)(name[i] - 'A' + 'a') : name[i];
    // The lower-case text usually matches in the loose pass: "esc" finds "Esc" and gives 0x01
    // again.
    int32_t back = 0;
    if (!loam_key_code_from_name(&back, text) || back != code)
        return nullptr;
    return loam_name_intern(text);
}

// On a French layout, scan 0x10 is "Q" in the table but "A" to the system. "q" reads back as 0x1E,
// the key the system calls "Q", so it is turned down and "a" is returned instead.
const char *loam_key_binding_name(int32_t code)
{
    const char *shown = loam_key_name_of(code);
    if (!shown)
        return nullptr;
    if (code >= LOAM_KEY_BASE && code < LOAM_KEY_BASE + LOAM_KEY_CODES) {
        // The table's name first: the defaults are written in it. A layout
        // that puts another letter on the key names it by the system's.
        for (const LoamKeyName &k : g_loam_key_names)
            if (k.scan == code - LOAM_KEY_BASE) {
                if (const char *name = lower_naming(k.name, code))
                    return name;
                // Only the first table entry for the key is tried, so the space bar is never
                // stored as " ".
                break;
            }
    }
    // If the lower-case form leads to another key, as when two keys share a system name, the shown
    // name is returned unchanged.
    const char *name = lower_naming(shown, code);
    return name ? name : shown;
}
