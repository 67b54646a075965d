// The bike setup: its 53 keys (inside "@config" and alone in setup files),
// the Stability presets that drive fifteen sliders, and the application of
// the setup to a rider.
#include "game/settings_local.h"

#include "files/files.h"
#include "riders/rider_controls.h"
#include "riders/riders.h"

#include <cmath>
#include <cstring>

// The position in the list is the stored value: yes() counts only index 1 as on, so "Antilock" has
// to stay second.
static const char *BRAKES[] = {"Normal", "Antilock"};
// These indexes pick from WHEELIE_BITS in setup_apply, so a reordered or added option needs the
// same change there.
static const char *WHEELIES[] = {"No", "Yes", "Front Only"};
// The one-entry list the four graphics choices begin with. Index 0 is the built-in look, for which
// setup_variant_path gives no file.
static const char *DEFAULT_VARIANT[] = {"default"};

// Room for the 63 characters that g_setup_name allows plus the closing zero; the two sizes have to
// change together.
static char g_name_buffer[64] = "Sam Sprockets";
// Three characters and the closing zero, matching the limit in g_setup_number.
static char g_number_buffer[4] = "999";

ChoiceControl g_setup_bike = setting_choice("Bike", g_bike_model_names, BIKE_MODEL_COUNT, 0);
TextControl g_setup_name = {"Name", 63, g_name_buffer, 0, 1, {-1, -1, -1, -1}};
TextControl g_setup_number = {"Number", 3, g_number_buffer, 0, 1, {-1, -1, -1, -1}};
ChoiceControl g_setup_rider_texture = setting_choice("Riding Gear", DEFAULT_VARIANT, 1, 0);
ChoiceControl g_setup_head_texture = setting_choice("Helmet", DEFAULT_VARIANT, 1, 0);
ChoiceControl g_setup_bike_texture = setting_choice("Bike Graphics", DEFAULT_VARIANT, 1, 0);
ChoiceControl g_setup_wheel_texture = setting_choice("Wheel Graphics", DEFAULT_VARIANT, 1, 0);
// The value 100 does not mean the sliders below already match that preset. Roll Damping, for
// example, begins at 60 while the preset for 100 holds 80; setup_start_values brings them into
// line.
NumberControl g_setup_stability = setting_number("Stability", 100, 1, 0, 100);
NumberControl g_setup_leveling = setting_number("Leveling", 20, 1, 0, 100);
NumberControl g_setup_roll_damping = setting_number("Roll Damping", 60, 1, 0, 100);
NumberControl g_setup_roll_limit_angle = setting_number("Roll Limit Angle", 45, 1, 0, 180);
NumberControl g_setup_roll_limit_factor = setting_number("Roll Limit Factor", 10, 1, 0, 64);
NumberControl g_setup_steering_damping = setting_number("Steering Damping", 45, 1, 0, 100);
NumberControl g_setup_steering_strength = setting_number("Steering Strength", 75, 1, 0, 100);
NumberControl g_setup_max_steering_force = setting_number("Max Steering Force", 400, 5, 0, 1000);
NumberControl g_setup_direct_steering = setting_number("Direct Steering", 1, 0.125, 0, 1);
NumberControl g_setup_slow_damping_speed = setting_number("Slow Damping Speed", 40, 1, 0, 100);
NumberControl g_setup_slow_damping_factor = setting_number("Slow Damping Factor", 2, 0.25, 1, 10);
NumberControl g_setup_land_damping_falloff = setting_number("Landing Damping Falloff", 0.25, 0.0625, 0, 0.5);
NumberControl g_setup_land_damping_factor = setting_number("Landing Damping Factor", 2, 0.25, 1, 3);
NumberControl g_setup_full_lock_speed = setting_number("Full Lock Speed", 10, 1, 1, 100);
NumberControl g_setup_restricted_lock_speed = setting_number("Restricted Lock Speed", 50, 1, 1, 100);
NumberControl g_setup_restricted_lock = setting_number("Restricted Lock Angle", 7.5, 0.125, 0, 45);
ChoiceControl g_setup_arcade = setting_choice("Arcade Physics", g_setting_no_yes, 2, 1);
ChoiceControl g_setup_front_brake = setting_choice("Front Brake", BRAKES, 2, 1);
ChoiceControl g_setup_rear_brake = setting_choice("Rear Brake", BRAKES, 2, 0);
ChoiceControl g_setup_stop_wheelies = setting_choice("Stop Wheelies", WHEELIES, 3, 0);
ChoiceControl g_setup_auto_shift = setting_choice("Automatic Shifting", g_setting_no_yes, 2, 1);
ChoiceControl g_setup_auto_dab = setting_choice("Dab When Stopped", g_setting_no_yes, 2, 1);
ChoiceControl g_setup_auto_align = setting_choice("Realign After Fall", g_setting_no_yes, 2, 1);
ChoiceControl g_setup_sticky_dab = setting_choice("Sticky Sit/Dab", g_setting_no_yes, 2, 0);
ChoiceControl g_setup_reverse_steering = setting_choice("Reversed Steering", g_setting_no_yes, 2, 1);
ChoiceControl g_setup_lean_indicator = setting_choice("Lean Indicator", g_setting_no_yes, 2, 1);
NumberControl g_setup_auto_clutch_rpms = setting_number("Auto Clutch RPMs", 5000, 100, 0, 5000);
NumberControl g_setup_brake_torque = setting_number("Braking Torque (Front)", 250, 10, 0, 500);
NumberControl g_setup_rear_brake_torque = setting_number("Braking Torque (Rear)", 250, 10, 0, 500);
NumberControl g_setup_max_dab_speed = setting_number("Max Dab Speed (MPH)", 20, 1, 5, 60);
NumberControl g_setup_front_sprocket = setting_number("Countershaft Sprocket", 0, 1, -2, 2);
NumberControl g_setup_rear_sprocket = setting_number("Rear Sprocket", 0, 1, -2, 2);
// The order is fixed by index: g_setup_keys ties each entry to its file key, and setup_apply
// treats entries 0 and 1 as damping and 2 to 4 as shares.
NumberControl g_setup_fork[5] = {
    setting_number("Fork Compression Damping", 50, 1, 0, 100), setting_number("Fork Rebound Damping", 50, 1, 0, 100),
    setting_number("Fork Spring Rate", 50, 1, 0, 100),         setting_number("Fork Preload", 50, 1, 0, 100),
    setting_number("Fork Oil Level", 50, 1, 0, 100),
};
// Same order as the fork, without an oil level.
NumberControl g_setup_shock[4] = {
    setting_number("Shock Compression Damping", 50, 1, 0, 100), setting_number("Shock Rebound Damping", 50, 1, 0, 100),
    setting_number("Shock Spring Rate", 50, 1, 0, 100),         setting_number("Shock Preload", 50, 1, 0, 100),
};
NumberControl g_setup_rider_yspring = setting_number("Rider Vertical Spring", 50, 1, 0, 100);
NumberControl g_setup_rider_ydamping = setting_number("Rider Vertical Damping", 50, 1, 0, 100);
NumberControl g_setup_rider_zspring = setting_number("Rider Forward Spring", 50, 1, 0, 100);
NumberControl g_setup_rider_zdamping = setting_number("Rider Forward Damping", 50, 1, 0, 100);
NumberControl g_setup_rider_mass_distribution = setting_number("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);

// Entry i is driven by row i of STABILITY_PRESETS, so both must be reordered together. Direct
// Steering comes before Max Steering Force here, the reverse of their order in g_setup_keys.
NumberControl *const g_stability_sliders[STABILITY_SLIDERS] = {
    &g_setup_leveling,           &g_setup_roll_damping,          &g_setup_roll_limit_angle,
    &g_setup_roll_limit_factor,  &g_setup_steering_damping,      &g_setup_steering_strength,
    &g_setup_direct_steering,    &g_setup_max_steering_force,    &g_setup_slow_damping_speed,
    &g_setup_slow_damping_factor, &g_setup_land_damping_falloff, &g_setup_land_damping_factor,
    &g_setup_full_lock_speed,    &g_setup_restricted_lock_speed, &g_setup_restricted_lock,
};

// Row order matters when a written setup is read back. "bike" precedes "bike_texture" because
// reading a bike resets its paint to the default, and "stability" precedes its fifteen sliders
// because reading it overwrites them all; the later lines then put the saved values back. The
// control pointer carries no type, so each row's kind must match its record. No row names a feed:
// the values reach a rider through setup_apply.
const SettingKey g_setup_keys[SETUP_KEY_COUNT] = {
    {"bike", SETTING_CHOICE, &g_setup_bike},
    {"name", SETTING_TEXT, &g_setup_name},
    {"number", SETTING_TEXT, &g_setup_number},
    {"rider_texture", SETTING_CHOICE, &g_setup_rider_texture},
    {"head_texture", SETTING_CHOICE, &g_setup_head_texture},
    {"bike_texture", SETTING_CHOICE, &g_setup_bike_texture},
    {"wheel_texture", SETTING_CHOICE, &g_setup_wheel_texture},
    {"stability", SETTING_NUMBER, &g_setup_stability},
    {"leveling", SETTING_NUMBER, &g_setup_leveling},
    {"roll_damping", SETTING_NUMBER, &g_setup_roll_damping},
    {"roll_limit_angle", SETTING_NUMBER, &g_setup_roll_limit_angle},
    {"roll_limit_factor", SETTING_NUMBER, &g_setup_roll_limit_factor},
    {"steering_damping", SETTING_NUMBER, &g_setup_steering_damping},
    {"steering_strength", SETTING_NUMBER, &g_setup_steering_strength},
    {"max_steering_force", SETTING_NUMBER, &g_setup_max_steering_force},
    {"direct_steering", SETTING_NUMBER, &g_setup_direct_steering},
    {"slow_damping_speed", SETTING_NUMBER, &g_setup_slow_damping_speed},
    {"slow_damping_factor", SETTING_NUMBER, &g_setup_slow_damping_factor},
    {"land_damping_falloff", SETTING_NUMBER, &g_setup_land_damping_falloff},
    {"land_damping_factor", SETTING_NUMBER, &g_setup_land_damping_factor},
    {"full_lock_speed", SETTING_NUMBER, &g_setup_full_lock_speed},
    {"restricted_lock_speed", SETTING_NUMBER, &g_setup_restricted_lock_speed},
    {"restricted_lock", SETTING_NUMBER, &g_setup_restricted_lock},
    {"arcade", SETTING_CHOICE, &g_setup_arcade},
    {"front_brake", SETTING_CHOICE, &g_setup_front_brake},
    {"rear_brake", SETTING_CHOICE, &g_setup_rear_brake},
    {"stop_wheelies", SETTING_CHOICE, &g_setup_stop_wheelies},
    {"auto_shift", SETTING_CHOICE, &g_setup_auto_shift},
    {"auto_dab", SETTING_CHOICE, &g_setup_auto_dab},
    {"auto_align", SETTING_CHOICE, &g_setup_auto_align},
    {"sticky_dab", SETTING_CHOICE, &g_setup_sticky_dab},
    {"reverse_steering", SETTING_CHOICE, &g_setup_reverse_steering},
    {"lean_indicator", SETTING_CHOICE, &g_setup_lean_indicator},
    {"auto_clutch_rpms", SETTING_NUMBER, &g_setup_auto_clutch_rpms},
    {"brake_torque", SETTING_NUMBER, &g_setup_brake_torque},
    {"rear_brake_torque", SETTING_NUMBER, &g_setup_rear_brake_torque},
    {"max_dab_speed", SETTING_NUMBER, &g_setup_max_dab_speed},
    {"front_sprocket_adjustment", SETTING_NUMBER, &g_setup_front_sprocket},
    {"rear_sprocket_adjustment", SETTING_NUMBER, &g_setup_rear_sprocket},
    {"fork_compression_adjustment", SETTING_NUMBER, &g_setup_fork[0]},
    {"fork_rebound_adjustment", SETTING_NUMBER, &g_setup_fork[1]},
    {"fork_spring_rate_adjustment", SETTING_NUMBER, &g_setup_fork[2]},
    {"fork_preload_adjustment", SETTING_NUMBER, &g_setup_fork[3]},
    {"fork_oil_level_adjustment", SETTING_NUMBER, &g_setup_fork[4]},
    {"shock_compression_adjustment", SETTING_NUMBER, &g_setup_shock[0]},
    {"shock_rebound_adjustment", SETTING_NUMBER, &g_setup_shock[1]},
    {"shock_spring_rate_adjustment", SETTING_NUMBER, &g_setup_shock[2]},
    {"shock_preload_adjustment", SETTING_NUMBER, &g_setup_shock[3]},
    {"rider_yspring", SETTING_NUMBER, &g_setup_rider_yspring},
    {"rider_ydamping", SETTING_NUMBER, &g_setup_rider_ydamping},
    {"rider_zspring", SETTING_NUMBER, &g_setup_rider_zspring},
    {"rider_zdamping", SETTING_NUMBER, &g_setup_rider_zdamping},
    {"rider_mass_distribution", SETTING_NUMBER, &g_setup_rider_mass_distribution},
};

// The records' start values, before any preset or file (kept once).
static SettingValue g_setup_defaults[SETUP_KEY_COUNT];
// Set at the first snapshot, so that a later call cannot replace the start values with edited
// ones.
static int g_setup_defaults_kept;

// One row per slider of g_stability_sliders; columns are Stability 0, 20 .. 100.
static constexpr float STABILITY_PRESETS[STABILITY_SLIDERS][6] = {
    {20, 20, 20, 20, 20, 20},       {40, 50, 60, 70, 75, 80},  {90, 45, 45, 40, 35, 35},
    {0, 5, 10, 32, 32, 32},         {45, 45, 45, 45, 45, 45},  {75, 75, 75, 75, 75, 75},
    {1, 1, 1, 1, 1, 0},             {400, 400, 400, 400, 400, 400}, {40, 40, 40, 40, 40, 40},
    {1, 1, 1.5f, 2, 2, 2},          {0, 0.125f, 0.25f, 0.25f, 0.25f, 0.25f}, {1, 1.5f, 2, 2, 2, 2},
    {10, 10, 10, 10, 10, 10},       {50, 50, 50, 50, 50, 50},  {45, 15, 10, 5, 5, 5},
};

// A first start's steering, kept over the Stability preset's (the setup
// file keeps hand-set sliders the same way): at the preset's strength a
// held key swings the bike the wrong way for a fifth of a second before
// it turns; at full strength it turns the way held within 0.15 s, a held
// key turns as tight or tighter (inside each starter corner at the speed
// it is entered) and a tap still gives a small turn. From a damping of
// 40 up the wrong-way swing lengthens again; below 25 the bike is thrown
// about more on the whoops.
static constexpr double FIRST_START_STEERING_STRENGTH = 100;
// Takes the place of the 45 that every column of the preset table holds for this slider.
static constexpr double FIRST_START_STEERING_DAMPING = 30;

// Radians in one degree: a slider at 45 is handed on as about 0.785.
static constexpr double DEGREES = 0.017453292519943295;
// Feet per second in one mile per hour, 5280 / 3600: a slider at 20 is handed on as about 29.33.
static constexpr double MPH = 1.4666666666666666;

// The suspension's damping factor: 0.5 at 0, 1 at 50, 2 at 100.
static float damping_factor(double v) { return float(std::pow(2.0, 0.02 * v - 1)); }
// Turns a 0 to 100 slider into a fraction, so 50 becomes 0.5.
static float share(double v) { return float(v * 0.01); }
// Anything but index 1 counts as off, including an index outside the list.
static int32_t yes(const ChoiceControl &c) { return c.current == 1 ? 1 : 0; }

// Sets all fifteen sliders by blending linearly between the two nearest preset columns, which lie
// 20 apart. For s = 30, t is 1.5, so seg is 1 and f is 0.5, and Roll Damping lands halfway between
// 50 and 60, at 55. Values set by hand are lost, and the Stability record itself is not touched.
void setup_set_stability(int32_t s)
{
    float t = float(s) * 5.0f * 0.01f;
    // Values outside 0 to 100 take the nearest end column: 150 gives 7.5, which is cut to 5.
    t = t < 0 ? 0 : t > 5 ? 5 : t;
    int32_t seg = int32_t(std::floor(t));
    // At s = 100 the floor is 5, but the blend also reads column seg + 1 and the last column is 5.
    // Holding seg at 4 makes f equal 1, which gives exactly that last column.
    seg = seg < 0 ? 0 : seg > 4 ? 4 : seg;
    const float f = t - float(seg);
    for (int32_t i = 0; i < STABILITY_SLIDERS; i++) {
        const float *p = STABILITY_PRESETS[i];
        // Written without a check against the slider's range, so table entries must lie within the
        // min and max of their records.
        g_stability_sliders[i]->value = double(p[seg] + (p[seg + 1] - p[seg]) * f);
    }
}

// Returns 1 as soon as the key belongs to the setup, even if its value was bad and left the record
// alone; 0 means only that the key is not one of these.
int setup_parse_key(const char *key, const char *value)
{
    for (const SettingKey &k : g_setup_keys) {
        if (strcmp(k.key, key) != 0)
            continue;
        // The record must be set first, since both follow-up steps below work from its new value.
        setting_parse(&k, value);
        if (k.control == &g_setup_bike) {
            // The bike's own paint list, its "default" chosen.
            setup_rebuild_bike_graphics();
        } else if (k.control == &g_setup_stability) {
            // The cast drops a fraction, so 62.5 selects the preset blend for 62 while the record
            // keeps 62.5.
            setup_set_stability(int32_t(g_setup_stability.value));
        }
        return 1;
    }
    return 0;
}

// Writes the rows in table order, the order that setup_parse_key relies on when the lines are read
// back.
void setup_write(Stream *s)
{
    for (const SettingKey &k : g_setup_keys)
        setting_write(s, &k);
}

int setup_sticky_dab() { return yes(g_setup_sticky_dab); }
int setup_reverse_steering() { return yes(g_setup_reverse_steering); }

// Hands the records' present values to r, converting units on the way. Stability has no call of
// its own because its effect is already in the sliders it drove. Editing a record does nothing to
// a rider by itself; the values have to be applied again.
void setup_apply(Rider *r)
{
    rider_set_leveling(r, float(g_setup_leveling.value));
    rider_set_roll_damping(r, float(g_setup_roll_damping.value));
    rider_set_roll_limit_angle(r, float(g_setup_roll_limit_angle.value * DEGREES));
    rider_set_roll_limit_factor(r, float(g_setup_roll_limit_factor.value));
    rider_set_steering_damping(r, float(g_setup_steering_damping.value));
    rider_set_steering_strength(r, float(g_setup_steering_strength.value));
    rider_set_max_steering_force(r, float(g_setup_max_steering_force.value));
    // g_no_arcade overrides the choice without changing its record, so the player's own setting is
    // still what gets written to file.
    rider_set_arcade(r, g_no_arcade ? 0 : yes(g_setup_arcade));
    rider_set_front_brake_antilock(r, yes(g_setup_front_brake));
    rider_set_rear_brake_antilock(r, yes(g_setup_rear_brake));
    // Indexed by the Stop Wheelies option: "No" gives 0, "Yes" sets both bits, and "Front Only"
    // sets just the higher one.
    static constexpr int32_t WHEELIE_BITS[3] = {0, 3, 2};
    const int32_t w = g_setup_stop_wheelies.current;
    // An index outside the three options turns the aid off instead of reading past the table.
    rider_set_stop_wheelies(r, w >= 0 && w < 3 ? WHEELIE_BITS[w] : 0);
    rider_set_auto_shift(r, yes(g_setup_auto_shift));
    rider_set_auto_dab(r, yes(g_setup_auto_dab));
    rider_set_auto_align(r, yes(g_setup_auto_align));
    rider_set_direct_steering(r, float(g_setup_direct_steering.value));
    rider_set_slow_damping_speed(r, float(g_setup_slow_damping_speed.value));
    rider_set_slow_damping_factor(r, float(g_setup_slow_damping_factor.value));
    rider_set_land_damping_falloff(r, float(g_setup_land_damping_falloff.value));
    rider_set_land_damping_factor(r, float(g_setup_land_damping_factor.value));
    rider_set_full_lock_speed(r, float(g_setup_full_lock_speed.value));
    rider_set_restricted_lock_speed(r, float(g_setup_restricted_lock_speed.value));
    rider_set_restricted_lock_angle(r, float(g_setup_restricted_lock.value * DEGREES));
    rider_set_auto_clutch_rpms(r, float(g_setup_auto_clutch_rpms.value));
    rider_set_front_brake_torque(r, float(g_setup_brake_torque.value));
    rider_set_rear_brake_torque(r, float(g_setup_rear_brake_torque.value));
    rider_set_max_dab_speed(r, float(g_setup_max_dab_speed.value * MPH));
    rider_set_sprocket_adjustments(r, float(g_setup_front_sprocket.value), float(g_setup_rear_sprocket.value));
    // The two damping sliders go through the exponential scale, where 75 gives about 1.41; the
    // other three are passed as plain fractions. Mixing up the helpers would still compile, as
    // both return float.
    rider_set_fork_setup(r, damping_factor(g_setup_fork[0].value), damping_factor(g_setup_fork[1].value),
                         share(g_setup_fork[2].value), share(g_setup_fork[3].value), share(g_setup_fork[4].value));
    rider_set_shock_setup(r, damping_factor(g_setup_shock[0].value), damping_factor(g_setup_shock[1].value),
                          share(g_setup_shock[2].value), share(g_setup_shock[3].value));
    // Springs and damping are each passed as a vertical and forward pair, while the records and
    // file keys run spring, damping for one direction and then the other.
    rider_set_rider_springs(r, share(g_setup_rider_yspring.value), share(g_setup_rider_zspring.value));
    rider_set_rider_damping(r, share(g_setup_rider_ydamping.value), share(g_setup_rider_zdamping.value));
    // Passed as it stands, because this slider already holds a fraction, from 0.33 to 0.5.
    rider_set_mass_distribution(r, float(g_setup_rider_mass_distribution.value));
}

// Only the first call has an effect, so it must come before any preset or file has changed the
// records.
void setup_keep_defaults()
{
    if (g_setup_defaults_kept)
        return;
    g_setup_defaults_kept = 1;
    setting_snapshot(g_setup_keys, SETUP_KEY_COUNT, g_setup_defaults);
}

// The preset has to run first: it writes all fifteen sliders, steering included, and would
// otherwise put strength back to 75 and damping to 45.
void setup_start_values()
{
    setup_set_stability(int32_t(g_setup_stability.value));
    g_setup_steering_strength.value = FIRST_START_STEERING_STRENGTH;
    g_setup_steering_damping.value = FIRST_START_STEERING_DAMPING;
}

void setup_reset_defaults()
{
    // Makes sure the snapshot exists, since the static array holds only zeros until it is filled.
    setup_keep_defaults();
    setting_restore(g_setup_keys, SETUP_KEY_COUNT, g_setup_defaults);
    setup_forget_graphics_lists();
    // The snapshot dates from before any preset, so the preset and the two steering values have to
    // be laid over it again.
    setup_start_values();
}

// Accepts 1 to 64 ASCII letters, digits, '_', '-' and '.', with no leading dot and no two dots in
// a row. "sand-1.txt" passes; ".sand", "a..b" and "a/b" do not. Null counts as empty and is
// refused.
int setup_name_is_safe(const char *name)
{
    const size_t n = name ? strlen(name) : 0;
    // The length test comes first so that a null name, counted as length 0, never reaches strstr
    // or name[0].
    if (n < 1 || n > 64 || strstr(name, "..") || name[0] == '.')
        return 0;
    for (size_t i = 0; i < n; i++) {
        const char c = name[i];
        // Spelled-out ranges keep the answer independent of the C locale, unlike isalnum.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return 0;
    }
    return 1;
}

// Builds the file's path in path, or reports a refused name and leaves path unwritten. The longest
// result is 8 characters of folder, 64 of name and the closing zero, 73 bytes, which fits the
// callers' 96.
static int setup_path(const char *name, char *path, size_t size)
{
    if (!setup_name_is_safe(name)) {
        msg_printf("Bad setup name '%.64s'\n", name ? name : "");
        return 0;
    }
    snprintf(path, size, "@setups/%s", name);
    return 1;
}

int setup_save_file(const char *name)
{
    char path[96];
    if (!setup_path(name, path, sizeof path))
        return 0;
    Stream *s = stream_open_replace(path);
    if (!s)
        return 0;  // said there, with the reason
    setup_write(s);
    // The commit's result is the answer, so a failure reported at this last step also reaches the
    // caller.
    return stream_commit_replace(s);
}

// Changes the records only; a rider feels the loaded setup after setup_apply. Nothing is reset
// here beforehand, so what the records held is the starting point for the file's lines. The result
// is 1 once the file could be opened, whatever its lines contained.
int setup_load_file(const char *name)
{
    char path[96];
    if (!setup_path(name, path, sizeof path))
        return 0;
    Stream *s = stream_open(path, "rb");
    if (!s) {
        msg_printf("Can't open '%.950s'\n", path);
        return 0;
    }
    config_read_stream(s, 1);
    stream_close(s);
    return 1;
}
