// The key tables of the configuration and setup files: each key names one
// setting record, read and written by its kind, and says how the record
// takes effect.
//
// A new setting: its record beside the others (settings.cpp, with its label,
// range and default), one row in g_config_keys (config.cpp) in file order,
// naming the runtime value it feeds (feeds) or its apply function (applies),
// and one case in settings_apply_test.cpp that follows its line to the value
// its reader uses. A screen that shows it gets the record's place in its
// row's list of g_menu_screens (menu_screens.cpp): the screen draws, takes
// keys and hovers from that list, and a change takes effect at once. A fed
// value and its record start from one named default beside the value.
#pragma once
#include "game/settings.h"

#include <type_traits>

struct Stream;

enum SettingKind : int32_t {
    SETTING_INT,      // int32_t, "%d"
    SETTING_NUMBER,   // NumberControl, six decimals
    SETTING_CHOICE,   // ChoiceControl, by option text
    SETTING_TEXT,     // TextControl
    SETTING_BINDING,  // ControlBinding
    // The configuration's own rows (config.cpp):
    SETTING_TRACK,    // "track": the wanted folder
    SETTING_GATES,    // "slot%02d", 40 gate choices
    SETTING_SETUP,    // the bike setup keys
    SETTING_HISTORY,  // "server_name_hist%02d", 16 texts
    SETTING_USE_FBO,  // read only: an older form of "render_texture"
    SETTING_IGNORED,  // read only, ignored
};

// How a record takes effect: what settings_apply does with it.
enum SettingFeed : int32_t {
    FEED_RECORD,  // its users read the record itself (menus, race start, start-up)
    FEED_INT,     // int32_t target = the option index, the number truncated, the int
    FEED_FLOAT,   // float target = the number
    FEED_DOUBLE,  // double target = the number
    FEED_APPLY,   // apply() puts it into effect
    FEED_START,   // taken over by start-up alone (startup_derive_settings): next restart
};

// One setting: its file key, its record (which holds its label, range and
// default) and how it takes effect.
struct SettingKey {
    const char *key;
    SettingKind kind;
    void *control;
    SettingFeed feed = FEED_RECORD;
    void *target = nullptr;     // FEED_INT, FEED_FLOAT, FEED_DOUBLE
    void (*apply)() = nullptr;  // FEED_APPLY
};

// Puts one row's record into effect (nothing for FEED_RECORD and FEED_START).
void setting_feed(const SettingKey *k);
// "use_shader": the programs are used when asked for and the context can
// run them (built once per context); before a context is known only "No"
// takes effect.
void settings_apply_shaders();

// Sets the record of k from a value text (bad values leave it, numbers are
// clamped to the record's range).
void setting_parse(const SettingKey *k, const char *value);
// "key=value\n" of the record (a binding with neither a key nor an axis
// writes nothing).
void setting_write(Stream *s, const SettingKey *k);
// Numbers as "%f" writes them, and read back, whatever the C locale says.
void setting_format_number(char *out, size_t size, double value);
int setting_read_number(const char *text, double *out);
void setting_number_set(NumberControl *n, const char *text);

// The settings screens' records, off screen until drawn.
constexpr ChoiceControl setting_choice(const char *label, const char **options, int32_t count, int32_t current)
{
    return ChoiceControl{label, options, count, current, {-1, -1, -1, -1}};
}
constexpr NumberControl setting_number(const char *label, double value, double step, double min, double max)
{
    return NumberControl{label, value, step, min, max, {-1, -1, -1, -1}, 0, 0};
}
inline const char *g_setting_no_yes[] = {"No", "Yes"};

// One row's record value, to put back.
struct SettingValue {
    double number;                 // SETTING_NUMBER
    int32_t whole;                 // SETTING_INT, SETTING_CHOICE
    float axis_start, axis_end;    // SETTING_BINDING
    char text[128];                // SETTING_TEXT; a binding's key name
};
static_assert(std::is_trivially_copyable_v<SettingValue>);
// The rows' record values into out[0..count-1], and back.
void setting_snapshot(const SettingKey *keys, int32_t count, SettingValue *out);
void setting_restore(const SettingKey *keys, int32_t count, const SettingValue *values);
// The setup keys' start values, kept once (settings_init).
void setup_keep_defaults();

// Reads key=value lines from s; setup_only takes the setup keys alone.
void config_read_stream(Stream *s, int setup_only);

// Gate i's option at start-up (0-based): gates 18, 19, 21, 22, 23 start
// robots, gate 20 the player.
constexpr int32_t settings_gate_default(int32_t i)
{
    return i == 19 ? 1 : (i == 17 || i == 18 || i == 20 || i == 21 || i == 22) ? 2 : 0;
}

// The configuration's rows in write order (then the read-only ones).
extern const SettingKey g_config_keys[];
extern const int32_t g_config_key_count;
// The setup file's keys, in file order.
extern const SettingKey g_setup_keys[SETUP_KEY_COUNT];
