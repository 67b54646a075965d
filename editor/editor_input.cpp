// The editor's input: every event of the editor view, the per-tick pan and
// held-button steps, and the press and release actions of the tools.
//
// One keystroke arrives as two events, the key code (0x1000 + scan) and
// then, for characters, the typed character. The editor acts on the typed
// characters (and the arrow keys and mouse buttons by their codes) and
// gives every other key code back to the main loop. Typed control
// characters other than Backspace and Enter never reach the panel: Ctrl+P
// types 16, the code the panel takes as a held-button drag.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "game/globals/game_globals.h"
#include "present/present.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

void update_hover()
{
    if (g_mouse_x == g_editor_last_mouse_x && g_mouse_y == g_editor_last_mouse_y)
        return;
    g_editor_last_mouse_x = g_mouse_x;
    g_editor_last_mouse_y = g_mouse_y;
    g_editor_hover = ui_rect_under_mouse(g_editor_panel_rects);
}

void press_action()
{
    EditorState *e = &g_editor;
    switch (e->tool) {
    case TOOL_RAISE:
    case TOOL_LOWER:
    case TOOL_SMOOTH:
    case TOOL_SNAP: editor_push_undo(); break;
    case TOOL_SMUDGE: {
        float p[2];
        editor_mouse_map(p);
        e->press_x = p[0];
        e->press_y = p[1];
        editor_push_undo();
        break;
    }
    case TOOL_GRADIENT_PLACEMENT: gradient_placement_press(); break;
    case TOOL_GRADIENT_EDIT: gradient_edit_press(); break;
    case TOOL_TIMING_GATE: gate_tool_press(); break;
    case TOOL_BILLBOARDS: billboard_tool_press(); break;
    case TOOL_STATUES: statue_tool_press(); break;
    case TOOL_DECALS: decal_tool_press(); break;
    default: break;  // the paint tools start on the next tick
    }
}

void release_action()
{
    EditorState *e = &g_editor;
    if (editor_is_anchor_tool(e->tool))
        e->anchor_x = e->anchor_z = -1;
    if (editor_is_brush_tool(e->tool)) {
        editor_push_undo();
    } else if (e->tool == TOOL_GRADIENT_PLACEMENT && e->drag != 0) {
        Gradient *g = editor_selected_gradient();
        if (gradient_profile_untouched(g))
            gradient_reset_profile(g);  // the flat profile follows the new length
    }
}

void pressed_status(int32_t code)
{
    if (code >= 0x20 && code <= 0x7e)
        snprintf(g_editor_status_text, sizeof g_editor_status_text, "Pressed 0x%02x ('%c')", unsigned(code), char(code));
    else
        snprintf(g_editor_status_text, sizeof g_editor_status_text, "Pressed 0x%02x", unsigned(code));
    g_editor.status = g_editor_status_text;
}

void toggle_anchor()
{
    EditorState *e = &g_editor;
    if (!editor_is_anchor_tool(e->tool))
        return;
    if (e->anchor_x < 0) {
        float p[2];
        editor_mouse_map(p);
        e->anchor_x = p[0];
        e->anchor_z = p[1];
    } else {
        e->anchor_x = e->anchor_z = -1;
    }
}

// Digits 1..9 choose Smooth .. Timing Gate.
constexpr int32_t k_digit_tools[9] = {TOOL_SMOOTH,
                                      TOOL_SNAP,
                                      TOOL_GRADIENT_LINEAR_PAINT,
                                      TOOL_GRADIENT_LINEAR_ADD,
                                      TOOL_GRADIENT_RADIAL_PAINT,
                                      TOOL_GRADIENT_RADIAL_ADD,
                                      TOOL_GRADIENT_PLACEMENT,
                                      TOOL_GRADIENT_EDIT,
                                      TOOL_TIMING_GATE};

int decal_key(int32_t code)
{
    const float brush = float(g_ed_radius.value * editor_feet_per_pixel());
    switch (code) {
    case 0x7f:
    case 'x': decal_tool_delete(0); return 1;
    case 'X': decal_tool_delete(brush); return 1;
    case 'd': decal_tool_place(1); return 1;
    case 'm': decal_tool_select(1, 0); return 1;
    case 'M': decal_tool_select(0, brush); return 1;
    case '{':
    case '}': {
        const Terrain *t = g_editor.terrain;
        const Decal *d = t->decals.data ? static_cast<const Decal *>(grow_array_at(&t->decals, g_editor.decal)) : nullptr;
        if (d)
            decal_selection_transform(d, d, code == '{' ? 15.0f / 16 : 16.0f / 15);
        return 1;
    }
    default: return 0;
    }
}

// The keys of the object and decal tools act only with their tool.
int tool_key(int32_t code)
{
    const int del = code == 0x7f || code == 'x';
    switch (g_editor.tool) {
    case TOOL_BILLBOARDS:
        if (!del)
            return 0;
        billboard_tool_delete();
        return 1;
    case TOOL_STATUES:
        if (del)
            statue_tool_delete();
        else if (code == 'd')
            statue_tool_duplicate();
        else
            return 0;
        return 1;
    case TOOL_DECALS: return decal_key(code);
    default: return 0;
    }
}

int typed_key(int32_t code)
{
    switch (code) {
    case '=': g_ed_zoom.value += 0.5; return 1;
    case '-': g_ed_zoom.value = std::max(g_ed_zoom.value - 0.5, g_ed_zoom.min); return 1;
    case ']': g_ed_strength.value = std::min(g_ed_strength.value + g_ed_strength.step, g_ed_strength.max); return 1;
    case '[': g_ed_strength.value = std::max(g_ed_strength.value - g_ed_strength.step, g_ed_strength.min); return 1;
    case 'i':
        if (g_editor.tool == TOOL_STATUES)
            statue_tool_interpolate();
        return 1;
    case 'l': toggle_anchor(); return 1;
    case 's': editor_save(); return 1;
    case 'p':
        editor_export_pov();
        g_editor.status = "Pov!";
        return 1;
    case 'u': editor_push_undo(); return 1;
    case 8: editor_undo(); return 1;
    case 'f': gradient_reset_profile(editor_selected_gradient()); return 1;
    default: break;
    }
    if (code >= '1' && code <= '9') {
        editor_select_tool(k_digit_tools[code - '1']);
        return 1;
    }
    return tool_key(code);
}

}  // namespace

void editor_select_tool(int32_t tool)
{
    EditorState *e = &g_editor;
    if (tool < 0 || tool >= TOOL_COUNT || tool == e->tool)
        return;
    editor_push_undo();
    e->tool = tool;
}

int editor_handle_key(int32_t code, int32_t down)
{
    EditorState *e = &g_editor;
    if (code == 9 || !e->terrain)
        return 0;
    if (down && code >= 0 && code <= 255)
        pressed_status(code);
    update_hover();
    if (code == g_menu_key_click && code) {
        if (down) {
            e->hold_ticks = 0;
            if (g_editor_hover >= 0) {
                e->press = PRESS_PANEL + uint32_t(g_editor_hover);
                editor_handle_panel(code);
                return 0;
            }
            e->press = 1;
            press_action();
            return 1;
        }
        if (e->press == 1)
            release_action();
        e->press = 0;
        return 1;
    }
    if (code == g_menu_key_click_right && code) {
        e->panning = down;
        if (down) {
            e->pan_last_x = float(g_mouse_x);
            e->pan_last_y = float(g_mouse_y);
        }
        return 1;
    }
    const int control_char = code >= 0 && code < 32 && code != 8 && code != 13;
    if (g_editor_hover >= 0) {
        if (down && !control_char)
            editor_handle_panel(code);
        return 1;
    }
    if (code && (code == g_menu_key_left || code == g_menu_key_right || code == g_menu_key_up ||
                 code == g_menu_key_down)) {
        if (down) {
            const float step = editor_view_extent() / 4;
            if (code == g_menu_key_left)
                e->center_x -= step;
            else if (code == g_menu_key_right)
                e->center_x += step;
            else if (code == g_menu_key_up)
                e->center_z -= step;
            else
                e->center_z += step;
        }
        return 1;
    }
    if (code >= 0 && code <= 255 && down)
        return typed_key(code);
    return 0;
}

void editor_tick()
{
    EditorState *e = &g_editor;
    if (!e->terrain)
        return;
    update_hover();
    if (e->panning) {
        const float k = editor_feet_per_pixel();
        e->center_x += (e->pan_last_x - float(g_mouse_x)) * k;
        e->center_z += (e->pan_last_y - float(g_mouse_y)) * k;
        e->pan_last_x = float(g_mouse_x);
        e->pan_last_y = float(g_mouse_y);
    }
    if (e->press == 0)
        return;
    if (e->press & PRESS_PANEL) {
        if (int32_t(e->press - PRESS_PANEL) == g_editor_hover)
            editor_handle_panel(MENU_KEY_DRAG);
        return;
    }
    switch (e->tool) {
    case TOOL_RAISE:
    case TOOL_LOWER:
    case TOOL_SMOOTH:
    case TOOL_SMUDGE:
    case TOOL_GRADIENT_LINEAR_PAINT:
    case TOOL_GRADIENT_LINEAR_ADD:
    case TOOL_GRADIENT_RADIAL_PAINT:
    case TOOL_GRADIENT_RADIAL_ADD:
        if (e->hold_ticks % 32 == 0)
            editor_brush_step();
        e->hold_ticks++;
        break;
    case TOOL_SNAP:
        if (e->hold_ticks % 16 == 0)
            editor_snap_step();
        e->hold_ticks++;
        break;
    case TOOL_GRADIENT_PLACEMENT: gradient_placement_step(); break;
    case TOOL_GRADIENT_EDIT: gradient_edit_step(); break;
    case TOOL_TILEMAP_EDIT:
        if (e->hold_ticks % 32 == 0)
            tilemap_tool_step();
        e->hold_ticks++;
        break;
    case TOOL_TIMING_GATE: gate_tool_step(); break;
    case TOOL_BILLBOARDS: billboard_tool_step(); break;
    case TOOL_STATUES: statue_tool_step(); break;
    case TOOL_DECALS: decal_tool_step(); break;
    default: break;
    }
}

void editor_release_buttons()
{
    EditorState *e = &g_editor;
    if (e->press == 1)
        release_action();
    e->press = 0;
    e->panning = 0;
}
