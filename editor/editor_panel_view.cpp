// The panel column on the left of the map: the tool buttons and settings
// always shown, the rows of the current tool, the read-outs and the status
// line, on a page 64 units high with its origin at the window's top-left
// corner. Each tool's rows live in its own file, made of the row
// primitives here. Each control's rect is written where it is drawn and
// every control not shown has its rect cleared, so only what is on screen
// can be hit. The same code lays the panel out with no drawing (the widget
// kit's layout-only mode), so the input works before the first frame and
// with no window at all.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/device.h"
#include "state/camera.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

static constexpr float PAGE_UNITS = 64;
static constexpr float PANEL_WIDTH = 20;
static constexpr float ROW_PITCH = 1.5f;

// The controls that only some tools show (panel indices 22..37).
static ControlRect *const k_tool_rows[] = {
    &g_ed_billboard_spacing.rect, &g_ed_height.rect,       &g_ed_new_gradient.rect,   &g_ed_copy_gradient.rect,
    &g_ed_segment_type.rect,      &g_ed_granularity.rect,  &g_ed_set_from_terrain.rect, &g_ed_flatten.rect,
    &g_ed_set_switch.rect,        &g_ed_clear_switch.rect, &g_ed_tile.rect,          &g_ed_snap_to_gradient.rect,
    &g_ed_decal_spacing.rect,     &g_ed_orientation.rect,  &g_ed_hide_different.rect, &g_ed_level.rect,
};

using Panel = EditorPanel;

static int32_t index_of(const ControlRect *r)
{
    for (int32_t i = 0; i < EDITOR_PANEL_CONTROLS; i++)
        if (g_editor_panel_rects[i] == r)
            return i;
    return -1;
}

static int hovered(const ControlRect *r) { return g_editor_hover >= 0 && g_editor_hover == index_of(r); }

void editor_panel_next_row(Panel *p) { ui_move(&p->cursor, &p->scale, 0, -ROW_PITCH); }

void editor_panel_button(Panel *p, ButtonControl *b, int lit)
{
    editor_panel_next_row(p);
    ui_draw_button(b, lit || hovered(&b->rect), &p->cursor, &p->scale, PANEL_WIDTH, 0);
}

void editor_panel_number(Panel *p, NumberControl *n)
{
    editor_panel_next_row(p);
    ui_draw_number(n, hovered(&n->rect), &p->cursor, &p->scale, PANEL_WIDTH, 0, 0.5f);
}

void editor_panel_choice(Panel *p, ChoiceControl *c)
{
    editor_panel_next_row(p);
    ui_draw_choice(c, hovered(&c->rect), &p->cursor, &p->scale, PANEL_WIDTH, 0, 0.5f);
}

void editor_panel_text(Panel *p, const char *s)
{
    editor_panel_next_row(p);
    ui_draw_box_text(s, g_ui_theme.label.text, g_ui_theme.label.box, PANEL_WIDTH, 0);
}

static void background_pass(void *)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(0, 0);
    glVertex2f(0, -PAGE_UNITS);
    glVertex2f(21, -PAGE_UNITS);
    glVertex2f(21, 0);
    glVertex2f(21, 0);
    glVertex2f(21, -PAGE_UNITS);
    glColor4f(0, 0, 0, 0);
    glVertex2f(21.25f, -PAGE_UNITS);
    glVertex2f(21.25f, 0);
    glEnd();
    glDisable(GL_BLEND);
}

static void background(int32_t height)
{
    if (!ui_layout_only() && height > 0)
        g_gfx_device->paint(background_pass, nullptr);
}

int32_t editor_panel_tile()
{
    const Terrain *t = g_editor.terrain;
    const int32_t last = t ? std::clamp(t->tile_count - 1, 0, TERRAIN_TILE_SLOTS - 1) : 0;
    const double v = std::isfinite(g_ed_tile.value) ? std::floor(g_ed_tile.value + 0.5) : 0;
    return int32_t(std::clamp(v, 0.0, double(last)));
}

const char *editor_switch_point_text(int32_t gate)
{
    int32_t yes = 0, no = 0;
    for (int32_t i = 0; g_lap_gates && gate >= 0 && i < g_first_lap_gate_count + g_normal_lap_gate_count; i++) {
        yes += g_lap_gates[i] == gate;
        no += g_lap_gates[i] == gate + AI_SWITCH_OFF;
    }
    if (yes > 0 && no > 0)
        return "Switch Point: Mixed";
    if (no > 0)
        return "Switch Point: No";
    if (yes > 0)
        return "Switch Point: Yes";
    return "Gate not referenced";
}

int editor_point_readout(char *slope, char *height, size_t size)
{
    const Gradient *g = editor_selected_gradient();
    const int32_t i = g_editor.gradient_point;
    if (!g || i < 0 || i >= g->points.count)
        return 0;
    const uint8_t *type = static_cast<const uint8_t *>(grow_array_at(&g->segment_types, i));
    const int curve = type && *type == SEGMENT_CURVE;
    snprintf(slope, size, "Slope: %.3f", double(gradient_tangent_at(g, curve ? i : i + 1)));
    snprintf(height, size, "Height: %.2f",
             double(static_cast<const GradientPoint *>(grow_array_at(&g->points, i))->height));
    return 1;
}

// The panel's page: the top left corner, PAGE_UNITS units high.
static void panel_begin_pass(void *)
{
    const float ex = g_view_extent_x, ey = g_view_extent_y;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-ex, ey, -1);
    glScalef(2 * ey / PAGE_UNITS, 2 * ey / PAGE_UNITS, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

static void panel_end_pass(void *)
{
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glLoadIdentity();
}

void editor_draw_panel(int32_t height)
{
    const int draw = !ui_layout_only();
    if (draw)
        g_gfx_device->paint(panel_begin_pass, nullptr);
    Panel p = {{0, 0}, {float(height) / PAGE_UNITS, -float(height) / PAGE_UNITS}};
    g_ed_panel_area.rect = {0, 0, int32_t(std::lround(PANEL_WIDTH * float(height) / PAGE_UNITS)), height};
    for (ControlRect *r : k_tool_rows)
        ui_rect_clear(r);
    background(height);
    ui_move(&p.cursor, &p.scale, 0.5f, 0);
    for (int32_t i = 0; i < TOOL_COUNT; i++)
        editor_panel_button(&p, &g_ed_tool_buttons[i], i == g_editor.tool);
    editor_panel_choice(&p, &g_ed_submode);
    editor_panel_button(&p, &g_ed_save);
    editor_panel_number(&p, &g_ed_zoom);
    editor_panel_number(&p, &g_ed_strength);
    editor_panel_number(&p, &g_ed_focus);
    editor_panel_number(&p, &g_ed_radius);
    const double fpp = editor_feet_per_pixel();
    char s[160];
    snprintf(s, sizeof s, "Actual Radius: %.2f (%.2f)", g_ed_radius.value * fpp,
             g_ed_radius.value * g_ed_focus.value * fpp);
    editor_panel_text(&p, s);
    snprintf(s, sizeof s, "Actual Strength: %.3f", exp2(g_ed_strength.value));
    editor_panel_text(&p, s);
    editor_tool_row()->panel_rows(&p);
    float m[2];
    editor_mouse_map(m);
    const Terrain *t = g_editor.terrain;
    snprintf(s, sizeof s, "%.2f %.2f %.2f", double(m[0]), t ? double(terrain_height_at(t, m[0], m[1])) : 0.0,
             double(m[1]));
    editor_panel_text(&p, s);
    editor_panel_text(&p, g_editor.status ? g_editor.status : "");
    if (draw)
        g_gfx_device->paint(panel_end_pass, nullptr);
}

void editor_layout_panel(int32_t height)
{
    const int was = ui_layout_only();
    ui_set_layout_only(1);
    editor_draw_panel(height);
    ui_set_layout_only(was);
}
