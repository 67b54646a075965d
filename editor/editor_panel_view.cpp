// The panel column on the left of the map: the tool buttons and settings
// always shown, the rows of the current tool, the read-outs and the status
// line, on a page 64 units high with its origin at the window's top-left
// corner. Each control's rect is written where it is drawn and every
// control not shown has its rect cleared, so only what is on screen can be
// hit. The same code lays the panel out with no drawing (the widget kit's
// layout-only mode), so the input works before the first frame and with no
// window at all.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "state/camera.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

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

static void next_row(Panel *p) { ui_move(&p->cursor, &p->scale, 0, -ROW_PITCH); }

static void button(Panel *p, ButtonControl *b, int lit = 0)
{
    next_row(p);
    ui_draw_button(b, lit || hovered(&b->rect), &p->cursor, &p->scale, PANEL_WIDTH, 0);
}

static void number(Panel *p, NumberControl *n)
{
    next_row(p);
    ui_draw_number(n, hovered(&n->rect), &p->cursor, &p->scale, PANEL_WIDTH, 0, 0.5f);
}

static void choice(Panel *p, ChoiceControl *c)
{
    next_row(p);
    ui_draw_choice(c, hovered(&c->rect), &p->cursor, &p->scale, PANEL_WIDTH, 0, 0.5f);
}

static void text(Panel *p, const char *s)
{
    next_row(p);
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

// The texture of a tile. A ground composed on the processor keeps its
// tiles as pictures alone, so the preview makes its own texture of the one
// shown, made again when another picture is chosen.
static uint32_t tile_texture(const Terrain *t, int32_t tile)
{
    if (t->tile_texture[tile])
        return t->tile_texture[tile];
    const uint8_t *pixels = t->tile_pixels[tile];
    if (!pixels || t->tile_width[tile] < 1 || t->tile_height[tile] < 1)
        return 0;
    EditorState *e = &g_editor;
    if (e->preview_pixels != pixels || !e->preview_texture) {
        g_gfx_device->texture_delete(e->preview_texture);
        e->preview_texture = tex_create(pixels, t->tile_width[tile], t->tile_height[tile], 4, 0);
        e->preview_pixels = pixels;
    }
    return e->preview_texture;
}

// The chosen tile's texture as a 4 x 4-unit square below the Tile row.
static void tile_preview_pass(void *context)
{
    const Terrain *t = static_cast<const Terrain *>(context);
    const uint32_t tex = tile_texture(t, editor_panel_tile());
    if (!tex)
        return;
    glPushMatrix();
    glTranslatef(0.5f, -0.5f, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, -4);
    glTexCoord2f(1, 1);
    glVertex2f(4, -4);
    glTexCoord2f(1, 0);
    glVertex2f(4, 0);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

static void tile_preview()
{
    const Terrain *t = g_editor.terrain;
    if (!ui_layout_only() && t && t->tile_count >= 1)
        g_gfx_device->paint(tile_preview_pass, const_cast<Terrain *>(t));
}

void editor_billboard_rows(EditorPanel *p)
{
    number(p, &g_ed_billboard_spacing);
    number(p, &g_ed_height);
    const Billboard *b = static_cast<const Billboard *>(grow_array_at(&g_billboards, g_editor.billboard));
    const char *name = b ? tex_name(b->texture) : nullptr;
    text(p, name && name[0] ? name : "[none]");
}

void editor_placement_rows(EditorPanel *p)
{
    button(p, &g_ed_new_gradient);
    button(p, &g_ed_copy_gradient);
    if (const Gradient *g = editor_selected_gradient()) {
        char s[96];
        snprintf(s, sizeof s, "Length: %.2f", std::hypot(double(g->x1) - g->x0, double(g->z1) - g->z0));
        text(p, s);
    }
}

void editor_edit_rows(EditorPanel *p)
{
    choice(p, &g_ed_segment_type);
    number(p, &g_ed_granularity);
    ui_move(&p->cursor, &p->scale, 0, -ROW_PITCH);
    button(p, &g_ed_set_from_terrain);
    button(p, &g_ed_flatten);
    char slope[96], height[96];
    if (editor_point_readout(slope, height, sizeof slope)) {
        text(p, slope);
        text(p, height);
    }
}

void editor_gate_rows(EditorPanel *p)
{
    text(p, editor_switch_point_text(g_editor.gate));
    button(p, &g_ed_set_switch);
    button(p, &g_ed_clear_switch);
}

void editor_tilemap_rows(EditorPanel *p)
{
    number(p, &g_ed_tile);
    tile_preview();
    ui_move(&p->cursor, &p->scale, 0, -4.5f);  // below the preview
}

void editor_statue_rows(EditorPanel *p) { button(p, &g_ed_snap_to_gradient); }

void editor_decal_rows(EditorPanel *p)
{
    number(p, &g_ed_decal_spacing);
    choice(p, &g_ed_orientation);
    choice(p, &g_ed_hide_different);
    choice(p, &g_ed_level);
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
        button(&p, &g_ed_tool_buttons[i], i == g_editor.tool);
    choice(&p, &g_ed_submode);
    button(&p, &g_ed_save);
    number(&p, &g_ed_zoom);
    number(&p, &g_ed_strength);
    number(&p, &g_ed_focus);
    number(&p, &g_ed_radius);
    const double fpp = editor_feet_per_pixel();
    char s[160];
    snprintf(s, sizeof s, "Actual Radius: %.2f (%.2f)", g_ed_radius.value * fpp,
             g_ed_radius.value * g_ed_focus.value * fpp);
    text(&p, s);
    snprintf(s, sizeof s, "Actual Strength: %.3f", exp2(g_ed_strength.value));
    text(&p, s);
    editor_tool_row()->panel_rows(&p);
    float m[2];
    editor_mouse_map(m);
    const Terrain *t = g_editor.terrain;
    snprintf(s, sizeof s, "%.2f %.2f %.2f", double(m[0]), t ? double(terrain_height_at(t, m[0], m[1])) : 0.0,
             double(m[1]));
    text(&p, s);
    text(&p, g_editor.status ? g_editor.status : "");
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
