// The panel's input: the code goes to the control under the mouse. Tool
// buttons choose the tool, Save saves, the numbers and choices take their
// own input; the gradient and object buttons act with their tools.
#include "editor/editor.h"

#include "editor/editor_local.h"

namespace {

NumberControl *const k_numbers[] = {&g_ed_zoom, &g_ed_strength, &g_ed_focus, &g_ed_radius, &g_ed_billboard_spacing,
                                    &g_ed_height, &g_ed_granularity, &g_ed_tile, &g_ed_decal_spacing};
ChoiceControl *const k_choices[] = {&g_ed_submode, &g_ed_segment_type, &g_ed_orientation, &g_ed_hide_different,
                                    &g_ed_level};

}  // namespace

void editor_handle_panel(int32_t code)
{
    const int32_t i = g_editor_hover;
    if (i < 0 || i >= EDITOR_PANEL_CONTROLS)
        return;
    ControlRect *rect = g_editor_panel_rects[i];
    if (i < TOOL_COUNT) {
        if (ui_button_activated(&g_ed_tool_buttons[i], code) && i != g_editor.tool) {
            g_editor.status = "OK";
            editor_select_tool(i);
        }
        return;
    }
    if (rect == &g_ed_save.rect) {
        if (ui_button_activated(&g_ed_save, code))
            editor_save();
        return;
    }
    for (NumberControl *n : k_numbers)
        if (rect == &n->rect) {
            ui_number_input(n, code);
            return;
        }
    for (ChoiceControl *c : k_choices)
        if (rect == &c->rect) {
            ui_choice_input(c, code);
            return;
        }
}
