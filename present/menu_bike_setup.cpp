// The Bike Setup, Suspension and Gearing, and Advanced Stability Setup
// screens: they edit the setup records and put each change into the local
// viewed rider at once (a race started later takes them from the records).
#include "present/menu_local.h"

#include "game/client.h"
#include "game/settings.h"
#include "gfx/text.h"
#include "riders/rider_controls.h"
#include "riders/riders.h"

#include <GL/gl.h>

#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>

// Runs three menu screens that edit the bike and rider setup records. On each screen the draw,
// input and hover functions walk the same list from menu_screen_settings, with the buttons first,
// so a row's place in the list fixes its cursor number and its hover slot alike. An input function
// moves the cursor, gives the key to the item now under it, and then passes the result on to the
// rider from live_rider, if there is one. Changes to the bike, its graphics or the text fields
// instead set g_rider_info_dirty.
static constexpr float RIGHT_HALF = 41.997f;
static constexpr float SHORT = 20.333f;
static constexpr double DEG = M_PI / 180;

static ButtonControl g_back_main = {"Back to Main Menu", {-1, -1, -1, -1}};
static ButtonControl g_to_suspension = {"Suspension and Gearing", {-1, -1, -1, -1}};
static ButtonControl g_to_stability = {"Advanced Stability Setup", {-1, -1, -1, -1}};
static ButtonControl g_back_setup = {"Back to Bike Setup Menu", {-1, -1, -1, -1}};
// Each screen has a back button of its own although the labels match, because the control also
// holds the rectangle that the screen's hover list points to.
static ButtonControl g_back_setup2 = {"Back to Bike Setup Menu", {-1, -1, -1, -1}};

// The rider the screens change: the viewed slot's, when it is this player's.
static Rider *live_rider()
{
    // The range test has to come before the slot indexes the arrays. Null means there is nobody to
    // update, and the callers then change the records alone.
    const int32_t v = g_viewed_slot;
    return v >= 0 && v < MAX_RIDERS && g_riders[v] && g_rider_slot_kind[v] == SLOT_LOCAL ? g_riders[v] : nullptr;
}

// ---------------------------------------------------------------- Bike Setup

// The chooser titles of the four graphics variants.
struct VariantChooser {
    ChoiceControl *choice;
    const char *title;
};
// Looked up by the address of the control. A choice listed here can open the chooser and marks the
// rider info as changed; it never reaches apply_assist.
static const VariantChooser VARIANTS[4] = {
    {&g_setup_rider_texture, "Choose Riding Gear"},
    {&g_setup_head_texture, "Choose Helmet"},
    {&g_setup_bike_texture, "Choose Bike Graphics"},
    {&g_setup_wheel_texture, "Choose Wheel Graphics"},
};
// Where a run of rows begins (the move from the row before) and how its rows
// are drawn; the rows after its first follow one pitch down.
struct BikeRun {
    const void *first;
    float dx, dy, width, label_fraction;
};
// The sideways moves add up from run to run: 21.9933 for the bike, back by 21.6633 to 0.33 for the
// next three runs, then forward by 21.6633 to 21.9933 again, so the last run stands under the same
// left edge as the bike row. A positive dy goes up, against the negative pitch between rows.
static const BikeRun BIKE_RUNS[] = {
    {&g_setup_bike, 21.9933f, 0.875f, SHORT, 0.33f},
    {&g_setup_rider_texture, -21.6633f, -1.875f, RIGHT_HALF, 0.33f},
    {&g_setup_stability, 0, -1.875f, RIGHT_HALF, 0.5f},
    {&g_setup_arcade, 0, -1.875f, SHORT, 0.67f},
    {&g_setup_auto_dab, 21.6633f, 5.5f, SHORT, 0.67f},  // the second column, level with the first
};
static constexpr int32_t BIKE_BUTTONS = 3;  // back, Suspension and Gearing, Advanced Stability Setup
static ControlRect *g_bike_hover[MENU_HOVER_MAX];

// An index outside the list counts as option 0, so with three options a current of 3 or -1 gives
// 0. The control itself is not corrected.
static int32_t option(const ChoiceControl *c) { return c->current >= 0 && c->current < c->count ? c->current : 0; }

// One callback serves all four variants, because menu_store_choice writes to whichever choice the
// chooser was opened on.
static void variant_chosen(int32_t index)
{
    menu_store_choice(index);
    g_rider_info_dirty = 1;
}

// Fits menu_refresh_preview, which returns an int, to the void callback the chooser takes.
static void bike_chosen(int32_t index) { menu_refresh_preview(index); }

// The "then" step of an assist on the live rider.
static void apply_assist(const ChoiceControl *c, Rider *r)
{
    // The option order differs from the rider's mode numbers: options 0, 1 and 2 become modes 0, 3
    // and 2. Any higher option falls back to mode 0.
    static constexpr int32_t WHEELIE_MODES[3] = {0, 3, 2};
    const int32_t o = option(c);
    // With g_no_arcade set the rider gets 0 whatever the option says, while the record keeps the
    // player's choice.
    if (c == &g_setup_arcade)
        rider_set_arcade(r, g_no_arcade ? 0 : o);
    else if (c == &g_setup_front_brake)
        rider_set_front_brake_antilock(r, o);
    else if (c == &g_setup_rear_brake)
        rider_set_rear_brake_antilock(r, o);
    else if (c == &g_setup_stop_wheelies)
        rider_set_stop_wheelies(r, WHEELIE_MODES[o < 3 ? o : 0]);
    else if (c == &g_setup_auto_shift)
        rider_set_auto_shift(r, o);
    else if (c == &g_setup_auto_dab)
        rider_set_auto_dab(r, o);
    else if (c == &g_setup_auto_align)
        rider_set_auto_align(r, o);
    // the rest are read by the controls and the HUD themselves
}

static void text_input(TextControl *t, int32_t key)
{
    // The old text is kept for comparison, so a key that leaves the text alone does not flag the
    // rider info.
    char before[64];
    snprintf(before, sizeof before, "%s", t->buffer);
    ui_text_input(t, key);
    if (strcmp(before, t->buffer) != 0)
        g_rider_info_dirty = 1;
}

int menu_refresh_preview(int32_t index)
{
    // Picking the current bike again, or an index outside the list, changes nothing. The rebuild
    // would put the graphics back to "default" and lose the player's pick.
    if (index != g_setup_bike.current && index >= 0 && index < g_setup_bike.count) {
        // The new index is stored first because the rebuild takes no argument and has to find the
        // bike in the record.
        g_setup_bike.current = index;
        setup_rebuild_bike_graphics();
        g_rider_info_dirty = 1;
    }
    return 1;
}

void menu_draw_bike_setup()
{
    const UiItem *items = menu_screen_settings(MENU_BIKE_SETUP);
    MenuPage p;
    menu_begin_common(&p, "Bike Setup", &g_back_main);
    const int32_t c = g_menu_cursor;
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_to_suspension, c == 1, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_to_stability, c == 2, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    const BikeRun *run = &BIKE_RUNS[0];
    // Item i answers to cursor number BIKE_BUTTONS + i, so items[0] is highlighted at cursor 3.
    // menu_input_bike_setup subtracts the same constant, and the two must stay in step.
    for (int32_t i = 0; items[i].record; i++) {
        // A row that starts a run brings its own move, width and label share; the rows after it
        // keep that width and share until another start is met. A new setting therefore joins the
        // run it is listed in, without an entry in BIKE_RUNS.
        const BikeRun *starts = nullptr;
        for (const BikeRun &b : BIKE_RUNS)
            if (b.first == items[i].record)
                starts = &b;
        if (starts)
            run = starts, menu_move(&p, run->dx, run->dy);
        else
            menu_move(&p, 0, -MENU_PITCH);
        ui_draw_item(&items[i], c == BIKE_BUTTONS + i, &p.cursor, &p.scale, run->width, 0, run->label_fraction);
    }
    ui_end();
}

// Takes one of three ways: the bike, a graphics variant, or an assist. Only the assist way uses r,
// which may be null.
static void choice_input(ChoiceControl *choice, int32_t key, Rider *r)
{
    if (choice == &g_setup_bike) {
        // Tested before ui_choice_input, with a return, so the key that opens the chooser does not
        // also act on the choice.
        if (menu_opens_chooser(key)) {
            menu_open_chooser(&g_setup_bike, "Choose Bike", bike_chosen);
            return;
        }
        // The list is rebuilt only if the key really moved the choice, for the same reason as in
        // menu_refresh_preview.
        const int32_t before = g_setup_bike.current;
        ui_choice_input(&g_setup_bike, key);
        if (g_setup_bike.current != before) {
            setup_rebuild_bike_graphics();
            g_rider_info_dirty = 1;
        }
        return;
    }
    for (const VariantChooser &v : VARIANTS) {
        if (v.choice != choice)
            continue;
        if (menu_opens_chooser(key)) {
            menu_open_chooser(choice, v.title, variant_chosen);
            return;
        }
        const int32_t before = choice->current;
        ui_choice_input(choice, key);
        if (choice->current != before)
            g_rider_info_dirty = 1;
        return;
    }
    // What is left is an assist or a choice the controls and the HUD read. The rider is given the
    // current option after each key, changed or not.
    ui_choice_input(choice, key);
    if (r)
        apply_assist(choice, r);
}

static void number_input(NumberControl *number, int32_t key, Rider *r)
{
    if (number == &g_setup_stability) {
        // On the stability slider the star key is a shortcut to the advanced screen and never
        // reaches the slider.
        if (key == '*') {
            menu_set_screen(MENU_STABILITY);
            return;
        }
        // Whole numbers are compared, so a move from 49.6 to 50.2 calls setup_set_stability with
        // 50, while one from 50.2 to 50.8 does not call it.
        const int32_t before = int32_t(g_setup_stability.value);
        ui_number_input(&g_setup_stability, key);
        const int32_t now = int32_t(g_setup_stability.value);
        if (now != before)
            setup_set_stability(now);
    } else {
        ui_number_input(number, key);
    }
    // Comes last, so the rider is set from the records after both the slider and
    // setup_set_stability have done their work.
    if (r)
        setup_apply(r);
}

void menu_input_bike_setup(int32_t key)
{
    const UiItem *items = menu_screen_settings(MENU_BIKE_SETUP);
    // The last cursor number is the three buttons less one plus the settings: with 10 settings it
    // is 12, which maps to items[9]. The indexing below relies on the cursor staying within that
    // range.
    menu_move_cursor(key, BIKE_BUTTONS - 1 + ui_item_count(items));
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_main, key))
            menu_set_screen(MENU_MAIN);
        return;
    }
    if (c == 1) {
        if (ui_button_activated(&g_to_suspension, key))
            menu_set_screen(MENU_SUSPENSION);
        return;
    }
    if (c == 2) {
        if (ui_button_activated(&g_to_stability, key))
            menu_set_screen(MENU_STABILITY);
        return;
    }
    const UiItem &item = items[c - BIKE_BUTTONS];
    switch (item.kind) {
    // The kind decides the cast, so an item's kind must match the real type of its record.
    case UI_ITEM_CHOICE: choice_input(static_cast<ChoiceControl *>(item.record), key, live_rider()); break;
    case UI_ITEM_NUMBER: number_input(static_cast<NumberControl *>(item.record), key, live_rider()); break;
    case UI_ITEM_TEXT: text_input(static_cast<TextControl *>(item.record), key); break;
    default: break;
    }
}

ControlRect *const *menu_bike_setup_hover()
{
    // The buttons go in first, in cursor order 0, 1, 2, and the settings follow. The array is
    // static because the caller gets a pointer to it, and its end is passed along as the limit for
    // the settings.
    ControlRect **h = g_bike_hover;
    *h++ = &g_back_main.rect, *h++ = &g_to_suspension.rect, *h++ = &g_to_stability.rect;
    menu_items_hover(menu_screen_settings(MENU_BIKE_SETUP), h, std::end(g_bike_hover));
    return g_bike_hover;
}

// ---------------------------------------------------------------- Suspension and Gearing

// The first record of each run after the first (1.875 between runs).
static bool starts_run(const void *record)
{
    return record == &g_setup_shock[0] || record == &g_setup_front_sprocket || record == &g_setup_rider_yspring ||
           record == &g_setup_rider_zspring || record == &g_setup_rider_mass_distribution;
}
static ControlRect *g_suspension_hover[MENU_HOVER_MAX];

// Null if the chosen index is outside the list or the list has no options; the readout then gives
// no text.
static const BikeModel *current_model()
{
    const int32_t b = g_setup_bike.current;
    return b >= 0 && b < g_setup_bike.count && g_setup_bike.options ? bike_find_model(g_setup_bike.options[b]) : nullptr;
}

int menu_suspension_readout(int32_t item, char *out, size_t size)
{
    const UiItem *items = menu_screen_settings(MENU_SUSPENSION);
    const BikeModel *m = current_model();
    // The item is a cursor number, so 1 stands for items[0]. The range is checked before the list
    // is indexed, and the kind before the cast.
    if (!m || item < 1 || item > ui_item_count(items) || items[item - 1].kind != UI_ITEM_NUMBER)
        return 0;
    const NumberControl *n = static_cast<const NumberControl *>(items[item - 1].record);
    const double v = n->value;
    // The spring, preload and oil level functions take the slider as a fraction, so 50 becomes
    // 0.5. The sprocket sliders skip this and are added to the model's own teeth: 13 with a slider
    // at 1 reads "14.00 teeth".
    const float s = float(0.01 * v);
    if (n == &g_setup_fork[2])
        snprintf(out, size, "%.3f kg/mm", double(bike_display_fork_spring_rate(m, s)));
    else if (n == &g_setup_fork[3])
        snprintf(out, size, "%.2f mm", double(bike_display_fork_preload(m, s)));
    else if (n == &g_setup_fork[4])
        snprintf(out, size, "%.2f mm", double(bike_display_fork_oil_level(m, s)));
    else if (n == &g_setup_shock[2])
        snprintf(out, size, "%.2f kg/mm", double(bike_display_shock_spring_rate(m, s)));
    else if (n == &g_setup_shock[3])
        snprintf(out, size, "%.2f mm", double(bike_display_shock_preload(m, s)));
    else if (n == &g_setup_front_sprocket)
        snprintf(out, size, "%.2f teeth", double(bike_get_front_sprocket(m)) + v);
    else if (n == &g_setup_rear_sprocket)
        snprintf(out, size, "%.2f teeth", double(bike_get_rear_sprocket(m)) + v);
    else
        return 0;
    return 1;
}

void menu_draw_suspension()
{
    const UiItem *items = menu_screen_settings(MENU_SUSPENSION);
    MenuPage p;
    menu_begin_common(&p, "Suspension and Gearing", &g_back_setup);
    menu_move(&p, 0, -2.875f);
    // Counts from 1 to match the cursor, where 0 is the back button. The move before the loop
    // already placed the first row, so only later rows move down.
    for (int32_t i = 1; items[i - 1].record; i++) {
        if (i > 1)
            menu_move(&p, 0, starts_run(items[i - 1].record) ? -1.875f : -MENU_PITCH);
        ui_draw_item(&items[i - 1], g_menu_cursor == i, &p.cursor, &p.scale, RIGHT_HALF, 0, 0.5f);
        char text[64];
        if (menu_suspension_readout(i, text, sizeof text))
            text_draw_centered(0.5f, 0.5f, 0.5f, 0.8f, 20.998f, RIGHT_HALF, text);
    }
    ui_end();
}

void menu_input_suspension(int32_t key)
{
    const UiItem *items = menu_screen_settings(MENU_SUSPENSION);
    menu_move_cursor(key, ui_item_count(items));
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_setup, key))
            menu_set_screen(MENU_BIKE_SETUP);
        return;
    }
    // Cursor 0 has returned by now, which keeps c - 1 from going below the list.
    ui_item_input(&items[c - 1], key);
    // The whole setup is applied after any key on a setting, whichever slider it was.
    if (Rider *r = live_rider())
        setup_apply(r);
}

ControlRect *const *menu_suspension_hover()
{
    ControlRect **h = g_suspension_hover;
    *h++ = &g_back_setup.rect;
    menu_items_hover(menu_screen_settings(MENU_SUSPENSION), h, std::end(g_suspension_hover));
    return g_suspension_hover;
}

// ---------------------------------------------------------------- Advanced Stability Setup

// How each slider reaches the live rider.
struct StabilitySetter {
    const NumberControl *number;
    void (*set)(Rider *, float);
    double scale;  // degrees shown, radians set
};
// Pairs each slider with its setter by address. Only the two angles are scaled, so 45 degrees
// reaches the rider as about 0.785 radians. A slider added to the screen without a row here would
// change its record but not the live rider.
static const StabilitySetter STABILITY_SETTERS[] = {
    {&g_setup_leveling, rider_set_leveling, 1},
    {&g_setup_roll_damping, rider_set_roll_damping, 1},
    {&g_setup_roll_limit_angle, rider_set_roll_limit_angle, DEG},
    {&g_setup_roll_limit_factor, rider_set_roll_limit_factor, 1},
    {&g_setup_steering_damping, rider_set_steering_damping, 1},
    {&g_setup_steering_strength, rider_set_steering_strength, 1},
    {&g_setup_max_steering_force, rider_set_max_steering_force, 1},
    {&g_setup_direct_steering, rider_set_direct_steering, 1},
    {&g_setup_slow_damping_speed, rider_set_slow_damping_speed, 1},
    {&g_setup_slow_damping_factor, rider_set_slow_damping_factor, 1},
    {&g_setup_land_damping_falloff, rider_set_land_damping_falloff, 1},
    {&g_setup_land_damping_factor, rider_set_land_damping_factor, 1},
    {&g_setup_full_lock_speed, rider_set_full_lock_speed, 1},
    {&g_setup_restricted_lock_speed, rider_set_restricted_lock_speed, 1},
    {&g_setup_restricted_lock, rider_set_restricted_lock_angle, DEG},
};
static ControlRect *g_stability_hover[MENU_HOVER_MAX];

void menu_draw_stability()
{
    const UiItem *items = menu_screen_settings(MENU_STABILITY);
    MenuPage p;
    menu_begin_common(&p, "Advanced Stability Setup", &g_back_setup2);
    menu_move(&p, 0, -2.875f);
    for (int32_t i = 1; items[i - 1].record; i++) {
        if (i > 1)
            menu_move(&p, 0, -MENU_PITCH);
        ui_draw_item(&items[i - 1], g_menu_cursor == i, &p.cursor, &p.scale, RIGHT_HALF, 0, 0.5f);
    }
    ui_end();
}

void menu_input_stability(int32_t key)
{
    const UiItem *items = menu_screen_settings(MENU_STABILITY);
    menu_move_cursor(key, ui_item_count(items));
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_setup2, key))
            menu_set_screen(MENU_BIKE_SETUP);
        return;
    }
    ui_item_input(&items[c - 1], key);
    Rider *r = live_rider();
    // Unlike the other two screens, this one sends just the slider under the cursor through its
    // own setter and does not call setup_apply.
    for (const StabilitySetter &s : STABILITY_SETTERS)
        if (r && s.number == items[c - 1].record)
            s.set(r, float(s.number->value * s.scale));
}

ControlRect *const *menu_stability_hover()
{
    ControlRect **h = g_stability_hover;
    *h++ = &g_back_setup2.rect;
    menu_items_hover(menu_screen_settings(MENU_STABILITY), h, std::end(g_stability_hover));
    return g_stability_hover;
}
