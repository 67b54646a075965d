// The Graphics/Sound Setup and Advanced Graphics Setup screens: the four
// rendering presets, the video mode, cameras and volume, the driver's
// strings, and the twelve rendering settings one by one.
#include "present/menu_local.h"

#include "game/globals/game_globals.h"
#include "game/settings.h"
#include "gfx/gfx.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr float WIDE = 41.997f;
constexpr float PRESET_WIDTH = 20.663f;
constexpr int32_t PRESETS = 4;
constexpr int32_t RENDERING = 12;

// One rendering setting and its value in each preset column (Compatibility,
// High FPS, Normal, High Detail): numbers by value, choices by option index.
struct RenderingRow {
    NumberControl *number;  // else choice
    ChoiceControl *choice;
    float preset[PRESETS];
};
const RenderingRow RENDERING_ROWS[RENDERING] = {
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
const char *const PRESET_TEXTS[PRESETS] = {"Current Settings: Compatibility", "Current Settings: High FPS",
                                           "Current Settings: Normal", "Current Settings: High Detail"};

ButtonControl g_back_main = {"Back to Main Menu", {-1, -1, -1, -1}};
ButtonControl g_to_advanced = {"Advanced Graphics Setup", {-1, -1, -1, -1}};
ButtonControl g_presets[PRESETS] = {
    {"Use Compatibility Settings", {-1, -1, -1, -1}},
    {"Use High FPS Settings", {-1, -1, -1, -1}},
    {"Use Normal Settings", {-1, -1, -1, -1}},
    {"Use High Detail Settings", {-1, -1, -1, -1}},
};
ButtonControl g_switch_mode = {"Switch To Selected Mode Now", {-1, -1, -1, -1}};
ButtonControl g_back_graphics = {"Back to Graphics/Sound Menu", {-1, -1, -1, -1}};
NumberControl *const VIEW_NUMBERS[6] = {&g_set_fov,                  &g_set_first_person_height,
                                        &g_set_first_person_angle,   &g_set_third_person_height,
                                        &g_set_third_person_distance, &g_set_volume};
ControlRect *g_graphics_hover[16 + 1];
ControlRect *g_advanced_hover[13 + 1];

const float TITLE_BOX[4] = {0, 0, 0, 0.25f}, TITLE_TEXT[4] = {0.9f, 0.9f, 0.9f, 1};

bool row_matches(const RenderingRow &r, int32_t column)
{
    if (r.number)
        return r.number->value == double(r.preset[column]);
    return r.choice->current == int32_t(r.preset[column]);
}

}  // namespace

int32_t menu_graphics_preset()
{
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
    for (const RenderingRow &r : RENDERING_ROWS) {
        if (r.number)
            r.number->value = double(r.preset[column]);
        else if (int32_t(r.preset[column]) < r.choice->count)
            r.choice->current = int32_t(r.preset[column]);
    }
}

// ---------------------------------------------------------------- Graphics/Sound Setup

void menu_draw_graphics()
{
    MenuPage p;
    const int32_t c = g_menu_cursor;
    menu_begin_common(&p, "Graphics/Sound Setup", &g_back_main);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_to_advanced, c == 1, &p.cursor, &p.scale, UI_COLUMN_WIDTH, 0);
    menu_move(&p, 10.6667f, -1.875f);
    ui_draw_box_text(menu_graphics_preset_text(), TITLE_TEXT, TITLE_BOX, PRESET_WIDTH, 0);
    for (int32_t i = 0; i < PRESETS; i++) {
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_button(&g_presets[i], c == 2 + i, &p.cursor, &p.scale, PRESET_WIDTH, 0);
    }
    menu_move(&p, -10.6667f, -1.875f);
    ui_draw_choice(&g_set_video_mode, c == 6, &p.cursor, &p.scale, WIDE, 0, 0.5f);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_button(&g_switch_mode, c == 7, &p.cursor, &p.scale, WIDE, 0);
    menu_move(&p, 0, -1.875f);
    ui_draw_choice(&g_set_hide_rider, c == 8, &p.cursor, &p.scale, WIDE, 0, 0.5f);
    menu_move(&p, 0, -MENU_PITCH);
    ui_draw_choice(&g_set_rigid_camera, c == 9, &p.cursor, &p.scale, WIDE, 0, 0.5f);
    for (int32_t i = 0; i < 6; i++) {
        menu_move(&p, 0, -MENU_PITCH);
        ui_draw_number(VIEW_NUMBERS[i], c == 10 + i, &p.cursor, &p.scale, WIDE, 0, 0.5f);
    }
    if (gfx_device_is_gl()) {
        glTranslatef(21.0033f, -1.5f, 0);
        text_draw_centered_shadowed(1, 0, 0, 1, -12.5f, 12.5f, "Some settings will not take effect until next restart");
        glTranslatef(0, -1, 0);
        glScalef(0.75f, 0.75f, 0.75f);
        const char *lines[4] = {"Driver info:", g_gl_caps.vendor, g_gl_caps.renderer, g_gl_caps.version};
        for (int32_t i = 0; i < 4; i++) {
            if (i)
                glTranslatef(0, -1, 0);
            text_draw_centered_shadowed(1, 1, 1, 1, -12.5f / 0.75f, 12.5f / 0.75f, lines[i] ? lines[i] : "");
        }
    }
    ui_end();
}

void menu_input_graphics(int32_t key)
{
    menu_move_cursor(key, 15);
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_main, key))
            menu_set_screen(MENU_MAIN);
    } else if (c == 1) {
        if (ui_button_activated(&g_to_advanced, key))
            menu_set_screen(MENU_ADVANCED_GRAPHICS);
    } else if (c >= 2 && c <= 5) {
        if (ui_button_activated(&g_presets[c - 2], key))
            menu_apply_graphics_preset(c - 2);
    } else if (c == 6) {
        ui_choice_input(&g_set_video_mode, key);
    } else if (c == 7) {
        if (ui_button_activated(&g_switch_mode, key))
            menu_switch_video_mode(g_window);
    } else if (c == 8) {
        ui_choice_input(&g_set_hide_rider, key);
    } else if (c == 9) {
        ui_choice_input(&g_set_rigid_camera, key);
    } else if (c >= 10 && c <= 15) {
        ui_number_input(VIEW_NUMBERS[c - 10], key);
    }
}

ControlRect *const *menu_graphics_hover()
{
    ControlRect **h = g_graphics_hover;
    *h++ = &g_back_main.rect, *h++ = &g_to_advanced.rect;
    for (ButtonControl &b : g_presets)
        *h++ = &b.rect;
    *h++ = &g_set_video_mode.rect, *h++ = &g_switch_mode.rect;
    *h++ = &g_set_hide_rider.rect, *h++ = &g_set_rigid_camera.rect;
    for (NumberControl *n : VIEW_NUMBERS)
        *h++ = &n->rect;
    *h = nullptr;
    return g_graphics_hover;
}

// ---------------------------------------------------------------- Advanced Graphics Setup

namespace {

// Items 1..12 in cursor order, as indices of RENDERING_ROWS.
constexpr int32_t ADVANCED_ORDER[RENDERING] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10};
constexpr int32_t RENDER_METHOD_ITEM = 6, SHADER_ITEM = 7, ROOST_ITEM = 10, REFLECTIONS_ITEM = 12;
constexpr int32_t HARDWARE_DIRECT = 2;

const RenderingRow &advanced_row(int32_t item) { return RENDERING_ROWS[ADVANCED_ORDER[item - 1]]; }

}  // namespace

int menu_render_method_available()
{
    return !(g_set_render_texture.current == HARDWARE_DIRECT && !g_gl_caps.has_fbo);
}

int menu_shaders_available() { return g_shader_capable == 1; }

int menu_rendering_waits_for_restart(int32_t item)
{
    if (item < 1 || item > RENDERING || item == ROOST_ITEM || item == REFLECTIONS_ITEM)
        return 0;  // those two rows keep their live copies themselves
    const RenderingRow &r = advanced_row(item);
    return settings_wait_for_restart(r.number ? static_cast<const void *>(r.number) : r.choice);
}

namespace {

const char *row_label(const RenderingRow &r) { return r.number ? r.number->label : r.choice->label; }

// Under the rows, in red: which of them a restart puts into effect, two
// labels a line.
void draw_restart_note()
{
    if (!gfx_device_is_gl())
        return;
    glTranslatef(21.0033f, -1.5f, 0);
    text_draw_centered_shadowed(1, 0, 0, 1, -12.5f, 12.5f, "These take effect at the next start:");
    glScalef(0.75f, 0.75f, 0.75f);
    char line[128] = "";
    int32_t in_line = 0;
    for (int32_t i = 1; i <= RENDERING + 1; i++) {
        const int last = i > RENDERING;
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
        const size_t used = strlen(line);
        snprintf(line + used, sizeof line - used, "%s%s", in_line ? ", " : "", row_label(advanced_row(i)));
        in_line++;
    }
}

}  // namespace

void menu_draw_advanced_graphics()
{
    static const float yes_box[4] = {0, 1, 0, 0.5f}, yes_text[4] = {0.9f, 0.9f, 0.9f, 1};
    static const float no_box[4] = {1, 0, 0, 0.5f}, no_text[4] = {0, 0, 0, 1};
    constexpr float NARROW = 31.67f, NARROW_FRACTION = 0.66303545f;
    MenuPage p;
    menu_begin_common(&p, "Advanced Graphics Setup", &g_back_graphics);
    menu_move(&p, 0, -2.875f);
    for (int32_t i = 1; i <= RENDERING; i++) {
        if (i > 1)
            menu_move(&p, 0, -MENU_PITCH);
        const RenderingRow &r = advanced_row(i);
        const int hl = g_menu_cursor == i;
        if (r.number) {
            ui_draw_number(r.number, hl, &p.cursor, &p.scale, WIDE, 0, 0.5f);
            continue;
        }
        if (i != RENDER_METHOD_ITEM && i != SHADER_ITEM) {
            ui_draw_choice(r.choice, hl, &p.cursor, &p.scale, WIDE, 0, 0.5f);
            continue;
        }
        ui_draw_choice(r.choice, hl, &p.cursor, &p.scale, NARROW, 0, NARROW_FRACTION);
        const int ok = i == RENDER_METHOD_ITEM ? menu_render_method_available() : menu_shaders_available();
        const float shift = NARROW + 3 * g_ui_border;
        menu_move(&p, shift, 0);
        ui_draw_box_text(ok ? "Available" : "Not Available", ok ? yes_text : no_text, ok ? yes_box : no_box,
                         10.996668f - 3 * g_ui_border - 0.67f, 0.5f);
        menu_move(&p, -shift, 0);
    }
    draw_restart_note();
    ui_end();
}

void menu_input_advanced_graphics(int32_t key)
{
    menu_move_cursor(key, RENDERING);
    const int32_t c = g_menu_cursor;
    if (c == 0) {
        if (ui_button_activated(&g_back_graphics, key))
            menu_set_screen(MENU_GRAPHICS);
        return;
    }
    const RenderingRow &r = advanced_row(c);
    if (r.number)
        ui_number_input(r.number, key);
    else
        ui_choice_input(r.choice, key);
    // The two settings the drawing keeps live copies of.
    if (c == ROOST_ITEM)
        g_roost_frequency = int32_t(g_set_roost_density.value);
    else if (c == REFLECTIONS_ITEM)
        g_reflections = g_set_reflections.current;
}

ControlRect *const *menu_advanced_graphics_hover()
{
    ControlRect **h = g_advanced_hover;
    *h++ = &g_back_graphics.rect;
    for (int32_t i = 1; i <= RENDERING; i++) {
        const RenderingRow &r = advanced_row(i);
        *h++ = r.number ? &r.number->rect : &r.choice->rect;
    }
    *h = nullptr;
    return g_advanced_hover;
}
