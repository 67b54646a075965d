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
#include "state/menu_keys.h"
#include "state/window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

static void update_hover()
{
    // The panel lookup runs only after the mouse has moved, so a control that shifts under a still
    // mouse does not change the hover by itself.
    if (g_mouse_x == g_editor_last_mouse_x && g_mouse_y == g_editor_last_mouse_y)
        return;
    g_editor_last_mouse_x = g_mouse_x;
    g_editor_last_mouse_y = g_mouse_y;
    g_editor_hover = ui_rect_under_mouse(g_editor_panel_rects.data());
}

// Runs at the end of a map press, through the row of the tool selected at that moment. The anchor
// is cleared first, so the tool's release already sees none.
static void release_action()
{
    EditorState *e = &g_editor;
    const EditorToolRow *row = editor_tool_row();
    if (row->flags & EDITOR_TOOL_ANCHOR)
        e->anchor_x = e->anchor_z = -1;
    row->release();
}

static void pressed_status(int32_t code)
{
    if (code >= 0x20 && code <= 0x7e)
        snprintf(g_editor_status_text, sizeof g_editor_status_text, "Pressed 0x%02x ('%c')", unsigned(code), char(code));
    else
        snprintf(g_editor_status_text, sizeof g_editor_status_text, "Pressed 0x%02x", unsigned(code));
    g_editor.status = g_editor_status_text;
}

static void toggle_anchor()
{
    EditorState *e = &g_editor;
    if (!(editor_tool_row()->flags & EDITOR_TOOL_ANCHOR))
        return;
    // A negative anchor_x alone marks "no anchor".
    if (e->anchor_x < 0) {
        float p[2];
        editor_mouse_map(p);
        e->anchor_x = p[0];
        e->anchor_z = p[1];
    } else {
        e->anchor_x = e->anchor_z = -1;
    }
}

// The fixed keys are tried first, then the tools' selecting keys, and the current tool's own keys
// get what is left. A tool key that repeats an earlier one would therefore never arrive.
static int typed_key(int32_t code)
{
    switch (code) {
    // Half a step of Zoom divides the visible extent by about 1.41, so two presses halve it.
    case '=': g_ed_zoom.value += 0.5; return 1;
    case '-': g_ed_zoom.value = std::max(g_ed_zoom.value - 0.5, g_ed_zoom.min); return 1;
    case ']': g_ed_strength.value = std::min(g_ed_strength.value + g_ed_strength.step, g_ed_strength.max); return 1;
    case '[': g_ed_strength.value = std::max(g_ed_strength.value - g_ed_strength.step, g_ed_strength.min); return 1;
    case 'i': editor_tool_row()->keys(code); return 1;  // the editor's whatever the tool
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
    // Rows with key 0 have no shortcut; without the first test, code 0 would select one of them.
    for (const EditorToolRow &row : g_editor_tools)
        if (row.key && row.key == code) {
            editor_select_tool(row.tool);
            return 1;
        }
    return editor_tool_row()->keys(code);
}

void editor_select_tool(int32_t tool)
{
    EditorState *e = &g_editor;
    // Choosing the current tool again stops here, before a snapshot is taken.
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
    // Set before the event is handled, so an action with its own message, such as a save,
    // overwrites this one.
    if (down && code >= 0 && code <= 255)
        pressed_status(code);
    update_hover();
    // The test for a nonzero code keeps an unbound button, stored as 0, from matching code 0.
    if (code == g_menu_key_click && code) {
        if (down) {
            e->hold_ticks = 0;
            if (g_editor_hover >= 0) {
                // The control's index is kept with the press: index 18 gives 0x10012, which
                // editor_tick compares with the hover.
                e->press = PRESS_PANEL + uint32_t(g_editor_hover);
                editor_handle_panel(code);
                return 0;
            }
            e->press = 1;
            editor_tool_row()->press();
            return 1;
        }
        // A press that began on the panel ends without a tool release, even when the mouse is over
        // the map by then.
        if (e->press == 1)
            release_action();
        e->press = 0;
        return 1;
    }
    if (code == g_menu_key_click_right && code) {
        e->panning = down;
        if (down) {
            // Without this starting point the first pan step would jump by the distance from the
            // previous drag.
            e->pan_last_x = float(g_mouse_x);
            e->pan_last_y = float(g_mouse_y);
        }
        return 1;
    }
    const int control_char = code >= 0 && code < 32 && code != 8 && code != 13;
    if (g_editor_hover >= 0) {
        if (down && !control_char)
            editor_handle_panel(code);
        // Over the panel, releases and dropped control characters count as used too, so map
        // shortcuts do nothing there.
        return 1;
    }
    if (code && (code == g_menu_key_left || code == g_menu_key_right || code == g_menu_key_up ||
                 code == g_menu_key_down)) {
        if (down) {
            // A quarter of the visible height: with a side of 4096 ft and Zoom 3 the view shows
            // 512 ft and moves 128.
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
        // Old minus new makes the ground follow the mouse: at 0.5 ft per pixel, 10 pixels to the
        // right move the centre 5 ft left.
        e->center_x += (e->pan_last_x - float(g_mouse_x)) * k;
        e->center_z += (e->pan_last_y - float(g_mouse_y)) * k;
        e->pan_last_x = float(g_mouse_x);
        e->pan_last_y = float(g_mouse_y);
    }
    if (e->press == 0)
        return;
    if (e->press & PRESS_PANEL) {
        // Leaving the pressed control pauses its drag, and coming back resumes it.
        if (int32_t(e->press - PRESS_PANEL) == g_editor_hover)
            editor_handle_panel(MENU_KEY_DRAG);
        return;
    }
    const EditorToolRow *row = editor_tool_row();
    // The count starts at 0, so the first tick after a press steps at any rate; a rate of 32 then
    // steps again at 32 and 64.
    if (e->hold_ticks % row->rate == 0)
        row->step();
    e->hold_ticks++;
}

// Ends a held press as a button release would; a release event arriving later finds press 0 and
// runs no tool action twice.
void editor_release_buttons()
{
    EditorState *e = &g_editor;
    if (e->press == 1)
        release_action();
    e->press = 0;
    e->panning = 0;
}
