// The Graphics/Sound Setup and Advanced Graphics Setup screens: the four
// rendering presets, the video mode, cameras and volume, the driver's
// strings, and the twelve rendering settings one by one.
#include "present/menu_local.h"

#include "game/settings.h"
#include "gfx/device.h"
#include "gfx/gfx.h"
#include "gfx/text.h"
#include "state/graphics.h"
#include "state/physics.h"
#include "state/window.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <iterator>

// Draws and handles two linked settings pages, and compares or overwrites the rendering settings
// with four preset columns. The first page is rebuilt as one flat item list for each draw, key and
// hover call, so an index in that list is the cursor value everywhere. The second takes its items
// straight from the settings table, with the back button at cursor 0 and item n at n + 1. Presets
// write the same controls that the second page edits, so one changed value there turns the heading
// to Custom.
static constexpr float WIDE = 41.997f;
static constexpr float PRESET_WIDTH = 20.663f;
static constexpr int32_t PRESETS = 4;
static constexpr int32_t RENDERING = 12;

// One rendering setting and its value in each preset column (Compatibility,
// High FPS, Normal, High Detail): numbers by value, choices by option index.
struct RenderingRow {
    // Exactly one of the two pointers is set in each row; code here tests number first and
    // otherwise uses choice without a check.
    NumberControl *number;  // else choice
    ChoiceControl *choice;
    float preset[PRESETS];
};
// The columns follow the order of PRESET_TEXTS and g_presets, since one index serves all three.
// Ground detail, for example, is 70, 50, 70 and 90 from Compatibility to High Detail.
static const RenderingRow RENDERING_ROWS[RENDERING] = {
    {&g_set_ground_detail, nullptr, {70, 50, 70, 90}},
    {&g_set_ground_texture_detail, nullptr, {9, 7, 9, 10}},
    {nullptr, &g_set_ground_texture_dim, {1, 1, 2, 3}},
    {nullptr, &g_set_ground_mipmaps, {1, 1, 1, 1}},
    {nullptr, &g_set_texture_compress, {0, 1, 1, 0}},
    {nullptr, &g_set_render_texture, {0, 2, 4, 4}},
    {nullptr, &g_set_use_shader, {1, 0, 1, 1}},
    {&g_set_model_detail, nullptr, {50, 25, 50, 75}},
    {&g_set_model_texture_detail, nullptr, {9, 7, 9, 10}},
    {nullptr, &g_set_lens_flare, {1, 0, 1, 1}},
    {nullptr, &g_set_reflections, {1, 0, 1, 1}},
    {&g_set_roost_density, nullptr, {1000, 0, 1000, 1000}},
};
static const char *const PRESET_TEXTS[PRESETS] = {"Current Settings: Compatibility", "Current Settings: High FPS",
                                                  "Current Settings: Normal", "Current Settings: High Detail"};

static ButtonControl g_back_main = {"Back to Main Menu", {-1, -1, -1, -1}};
static ButtonControl g_to_advanced = {"Advanced Graphics Setup", {-1, -1, -1, -1}};
static ButtonControl g_presets[PRESETS] = {
    {"Use Compatibility Settings", {-1, -1, -1, -1}},
    {"Use High FPS Settings", {-1, -1, -1, -1}},
    {"Use Normal Settings", {-1, -1, -1, -1}},
    {"Use High Detail Settings", {-1, -1, -1, -1}},
};
static ButtonControl g_switch_mode = {"Switch To Selected Mode Now", {-1, -1, -1, -1}};
static ButtonControl g_back_graphics = {"Back to Graphics/Sound Menu", {-1, -1, -1, -1}};
static ControlRect *g_graphics_hover[MENU_HOVER_MAX];
static ControlRect *g_advanced_hover[MENU_HOVER_MAX];

static const float TITLE_BOX[4] = {0, 0, 0, 0.25f}, TITLE_TEXT[4] = {0.9f, 0.9f, 0.9f, 1};

// Exact comparison works because the presets are small whole numbers, which float and double both
// hold without rounding. A number moved slightly off its preset no longer matches.
static bool row_matches(const RenderingRow &r, int32_t column)
{
    if (r.number)
        return r.number->value == double(r.preset[column]);
    return r.choice->current == int32_t(r.preset[column]);
}

int32_t menu_graphics_preset()
{
    // Stays -1 when no column fits in all its rows, which the heading shows as Custom.
    int32_t found = -1;
    for (int32_t c = 0; c < PRESETS; c++) {
        bool all = true;
        for (const RenderingRow &r : RENDERING_ROWS)
            all = all && row_matches(r, c);
        if (all)
            found = c;  // the last column that matches names it
    }
    return found;
}

const char *menu_graphics_preset_text()
{
    const int32_t p = menu_graphics_preset();
    return p < 0 ? "Current Settings: Custom" : PRESET_TEXTS[p];
}

void menu_apply_graphics_preset(int32_t column)
{
    if (column < 0 || column >= PRESETS)
        return;
    // A choice index the control does not offer is skipped, leaving the old option: index 4 is not
    // applied to a choice with four options. The preset then may not match afterwards, and the
    // heading reads Custom.
    for (const RenderingRow &r : RENDERING_ROWS) {
        if (r.number)
            r.number->value = double(r.preset[column]);
        else if (int32_t(r.preset[column]) < r.choice->count)
            r.choice->current = int32_t(r.preset[column]);
    }
}

// ---------------------------------------------------------------- Graphics/Sound Setup

static constexpr int32_t GRAPHICS_BUTTONS = 2 + PRESETS;  // back, Advanced, the presets

// The page in cursor order: the buttons, then the row's settings with the
// mode switch after the video mode. Returns the items' count (the page ends
// with a null record).
static int32_t graphics_page(UiItem *page)
{
    // The positions made here are cursor values: 0 back, 1 Advanced, 2 to 5 the presets, 6 onwards
    // the settings. The loop stops at MENU_HOVER_MAX - 2 because one pass can add two items:
    // entered with n = 61 it ends at 63, the last slot, which the null record takes.
    int32_t n = 0;
    page[n++] = ui_item(&g_back_main);
    page[n++] = ui_item(&g_to_advanced);
    for (ButtonControl &b : g_presets)
        page[n++] = ui_item(&b);
    for (const UiItem *i = menu_screen_settings(MENU_GRAPHICS); i->record && n < MENU_HOVER_MAX - 2; i++) {
        page[n++] = *i;
        if (i->record == &g_set_video_mode)
            page[n++] = ui_item(&g_switch_mode);
    }
    page[n] = UiItem{UI_ITEM_BUTTON, nullptr};
    return n;
}

// The move before a row after the presets: a gap before the video mode and
// before the cameras, one pitch elsewhere.
static void graphics_move(MenuPage *p, const void *record)
{
    // The move to the left takes back the 10.6667 by which the preset column was indented.
    if (record == &g_set_video_mode)
        menu_move(p, -10.6667f, -1.875f);
    else if (record == &g_set_hide_rider)
        menu_move(p, 0, -1.875f);
    else
        menu_move(p, 0, -MENU_PITCH);
}

// Under the rows: the restart warning and what the driver calls itself.
static void driver_note(void *)
{
    glTranslatef(21.0033f, -1.5f, 0);
    text_draw_centered_shadowed(1, 0, 0, 1, -12.5f, 12.5f, "Some settings will not take effect until next restart");
    glTranslatef(0, -1, 0);
    glScalef(0.75f, 0.75f, 0.75f);
    const char *lines[4] = {"Driver info:", g_gl_caps.vendor, g_gl_caps.renderer, g_gl_caps.version};
    for (int32_t i = 0; i < 4; i++) {
        if (i)
            glTranslatef(0, -1, 0);
        // The bounds are divided by 0.75 because the scale above shrinks them: 12.5 / 0.75 is
        // about 16.67, which again covers 12.5 page units. A null driver string is drawn as an
        // empty line.
        text_draw_centered_shadowed(1, 1, 1, 1, -12.5f / 0.75f, 12.5f / 0.75f, lines[i] ? lines[i] : "");
    }
}

void menu_draw_graphics()
{
    UiItem page[MENU_HOVER_MAX];
    const int32_t count = graphics_page(page);
    MenuPage p;
    const int32_t c = g_menu_cursor;
    menu_begin_common(&p, "Graphics/Sound Setup", &g_back_main);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_to_advanced, c == 1, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    // Centres the narrower preset column over the wide rows: (41.997 - 20.663) / 2 is about
    // 10.667.
    menu_move(&p, 10.6667f, -1.875f);
    ui_draw_box_text(menu_graphics_preset_text(), TITLE_TEXT, TITLE_BOX, PRESET_WIDTH, 0);
    for (int32_t i = 0; i < PRESETS; i++) {
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_button(&g_presets[i], c == 2 + i, &p.cursor, &p.scale, PRESET_WIDTH, 0);
    }
    // The buttons are already drawn, so this starts at item 6 and uses the item index directly as
    // the cursor value.
    for (int32_t i = GRAPHICS_BUTTONS; i < count; i++) {
        graphics_move(&p, page[i].record);
        ui_draw_item(&page[i], c == i, &p.cursor, &p.scale, WIDE, 0, 0.5f);
    }
    g_gfx_device->paint(driver_note, nullptr);
    ui_end();
}

void menu_input_graphics(int32_t key)
{
    UiItem page[MENU_HOVER_MAX];
    // The last cursor value is one less than the count; the null record at the end cannot be
    // reached.
    menu_move_cursor(key, graphics_page(page) - 1);
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_main, key))
            menu_set_screen(MENU_MAIN);
    } else if (c == 1) {
        if (ui_button_activated(&g_to_advanced, key))
            menu_set_screen(MENU_ADVANCED_GRAPHICS);
    } else if (c >= 2 && c < GRAPHICS_BUTTONS) {
        if (ui_button_activated(&g_presets[c - 2], key))
            menu_apply_graphics_preset(c - 2);
    } else if (page[c].record == &g_switch_mode) {
        if (ui_button_activated(&g_switch_mode, key))
            menu_switch_video_mode(g_window);
    } else {
        ui_item_input(&page[c], key);
    }
}

ControlRect *const *menu_graphics_hover()
{
    // Building the same page as the drawing does keeps the rectangles in cursor order. The page is
    // local, but the returned list is static and outlives the call.
    UiItem page[MENU_HOVER_MAX];
    graphics_page(page);
    menu_items_hover(page, g_graphics_hover, std::end(g_graphics_hover));
    return g_graphics_hover;
}

// ---------------------------------------------------------------- Advanced Graphics Setup

static constexpr int32_t HARDWARE_DIRECT = 2;

// Drawing, input, hover and the restart note all take their rows from here, so their indexes
// agree.
static const UiItem *advanced_items() { return menu_screen_settings(MENU_ADVANCED_GRAPHICS); }

// Only the direct method depends on framebuffer objects; with another method chosen the answer is
// yes whatever the card has.
int menu_render_method_available()
{
    return !(g_set_render_texture.current == HARDWARE_DIRECT && !g_gl_caps.has_fbo);
}

// Only the value 1 counts as capable; 0 and other values show as not available.
int menu_shaders_available() { return g_shader_capable == 1; }

int menu_rendering_waits_for_restart(int32_t item)
{
    // item is a cursor value: 0, the back button, and values past the last row give 0 instead of
    // indexing outside the list.
    const UiItem *items = advanced_items();
    if (item < 1 || item > ui_item_count(items))
        return 0;
    const void *record = items[item - 1].record;
    if (record == &g_set_roost_density || record == &g_set_reflections)
        return 0;  // those two rows keep their live copies themselves
    return settings_wait_for_restart(record);
}

// Under the rows, in red: which of them a restart puts into effect, two
// labels a line.
static void draw_restart_note(void *)
{
    glTranslatef(21.0033f, -1.5f, 0);
    text_draw_centered_shadowed(1, 0, 0, 1, -12.5f, 12.5f, "These take effect at the next start:");
    glScalef(0.75f, 0.75f, 0.75f);
    const UiItem *items = advanced_items();
    const int32_t count = ui_item_count(items);
    char line[128] = "";
    int32_t in_line = 0;
    // The loop runs one step past the last item so that an unfinished line still gets drawn. With
    // three waiting settings, the first two are drawn when the third turns up, and the third alone
    // in the extra step.
    for (int32_t i = 1; i <= count + 1; i++) {
        const int last = i > count;
        if (!last && !menu_rendering_waits_for_restart(i))
            continue;
        if (in_line == 2 || (last && in_line)) {
            glTranslatef(0, -1, 0);
            text_draw_centered_shadowed(1, 0, 0, 1, -12.5f / 0.75f, 12.5f / 0.75f, line);
            line[0] = 0;
            in_line = 0;
        }
        if (last)
            break;
        // Appends to the line so far. snprintf gets only the space that is left, so overlong
        // labels are cut off and the text stays terminated.
        const size_t used = strlen(line);
        snprintf(line + used, sizeof line - used, "%s%s", in_line ? ", " : "", ui_item_label(&items[i - 1]));
        in_line++;
    }
}

void menu_draw_advanced_graphics()
{
    static const float yes_box[4] = {0, 1, 0, 0.5f}, yes_text[4] = {0.9f, 0.9f, 0.9f, 1};
    static const float no_box[4] = {1, 0, 0, 0.5f}, no_text[4] = {0, 0, 0, 1};
    // The fraction keeps the split between label and value in line with the wide rows: 31.67 *
    // 0.66303545 and 41.997 * 0.5 both come to about 21.
    constexpr float NARROW = 31.67f, NARROW_FRACTION = 0.66303545f;
    const UiItem *items = advanced_items();
    MenuPage p;
    menu_begin_common(&p, "Advanced Graphics Setup", &g_back_graphics);
    menu_move(&p, 0, -2.875f);
    for (int32_t i = 1; items[i - 1].record; i++) {
        if (i > 1)
            menu_move(&p, 0, -MENU_PITCH);
        const UiItem &item = items[i - 1];
        const int hl = g_menu_cursor == i;
        // The rendering method and the shaders say beside them whether this card has them.
        const int method = item.record == &g_set_render_texture, shader = item.record == &g_set_use_shader;
        if (!method && !shader) {
            ui_draw_item(&item, hl, &p.cursor, &p.scale, WIDE, 0, 0.5f);
            continue;
        }
        ui_draw_item(&item, hl, &p.cursor, &p.scale, NARROW, 0, NARROW_FRACTION);
        const int ok = method ? menu_render_method_available() : menu_shaders_available();
        // The availability box starts three borders after the row and is made three borders
        // narrower, so the borders cancel: 31.67 + 10.996668 - 0.67 is about 41.997, the right
        // edge of the wide rows.
        const float shift = NARROW + 3 * g_ui_border;
        menu_move(&p, shift, 0);
        ui_draw_box_text(ok ? "Available" : "Not Available", ok ? yes_text : no_text, ok ? yes_box : no_box,
                         10.996668f - 3 * g_ui_border - 0.67f, 0.5f);
        // Returns to the left edge, as the next row's move goes only downwards.
        menu_move(&p, -shift, 0);
    }
    g_gfx_device->paint(draw_restart_note, nullptr);
    ui_end();
}

void menu_input_advanced_graphics(int32_t key)
{
    const UiItem *items = advanced_items();
    menu_move_cursor(key, ui_item_count(items));
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_graphics, key))
            menu_set_screen(MENU_GRAPHICS);
        return;
    }
    // The control takes the key first, so the copies below receive the new value. They are
    // refreshed on each key the row gets, changed or not.
    ui_item_input(&items[c - 1], key);
    // The two settings the drawing keeps live copies of.
    if (items[c - 1].record == &g_set_roost_density)
        g_roost_frequency = int32_t(g_set_roost_density.value);
    else if (items[c - 1].record == &g_set_reflections)
        g_reflections = g_set_reflections.current;
}

ControlRect *const *menu_advanced_graphics_hover()
{
    // Back takes index 0, matching the cursor values used by the input code.
    ControlRect **h = g_advanced_hover;
    *h++ = &g_back_graphics.rect;
    menu_items_hover(advanced_items(), h, std::end(g_advanced_hover));
    return g_advanced_hover;
}
