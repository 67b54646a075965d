// The editor's tools, one row each: what the press, the held button, the
// release, the tool's keys, the map overlay and the panel rows do. Each
// tool's functions, its overlay and rows included, live in one file of its
// own (the brushes share editor_brush.cpp, the gradient tools
// editor_gradient_tools.cpp, Billboards and Statues editor_tool_objects.cpp),
// drawn with the primitives of editor_overlay_kit.cpp and
// editor_panel_view.cpp. A new tool is an EditorTool value, its row here and
// one file.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "loam/rv_assert.h"

#include <array>
#include <utility>

// Holds one constant row per tool, and everything else here reads those rows. A caller gets the
// current tool's row from editor_tool_row and calls its slots: press, then step while the button
// is held, then release. The rate spaces the steps: the first tick counts and then each rate-th
// one, so 129 held ticks give 5 steps at rate 32 and 9 at rate 16. A row is found by plain
// indexing, so the table must keep EditorTool order, which is asserted at compile time. Button
// labels are built from the same rows, so button i belongs to tool i.
static constexpr ControlRect OFF = {-1, -1, -1, -1};

// Fills a press or release slot that has no work, since editor_tools_complete refuses a null one.
// A row using it takes no undo snapshot at that point, whereas Raise has editor_push_undo in both
// slots: the press saves pending changes and the release saves the stroke.
void editor_tool_nothing() {}
int editor_tool_no_keys(int32_t) { return 0; }
void editor_tool_no_overlay(const EditorView *, Terrain *) {}
void editor_tool_no_rows(EditorPanel *) {}

// Every function a row names is in its tool's file; the no-op slots are above.
constexpr EditorToolRow g_editor_tools[TOOL_COUNT] = {
    {.tool = TOOL_RAISE, .name = "Raise", .key = 0, .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_push_undo, .step = editor_raise_step, .rate = 32, .release = editor_push_undo,
     .keys = editor_tool_no_keys, .overlay = editor_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_LOWER, .name = "Lower", .key = 0, .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_push_undo, .step = editor_lower_step, .rate = 32, .release = editor_push_undo,
     .keys = editor_tool_no_keys, .overlay = editor_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_SMOOTH, .name = "Smooth", .key = '1', .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_push_undo, .step = editor_smooth_step, .rate = 32, .release = editor_push_undo,
     .keys = editor_tool_no_keys, .overlay = editor_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_SMUDGE, .name = "Smudge", .key = 0, .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_smudge_press, .step = editor_smudge_step, .rate = 32, .release = editor_push_undo,
     .keys = editor_tool_no_keys, .overlay = editor_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_SNAP, .name = "Snap", .key = '2', .flags = 0,
     .press = editor_push_undo, .step = editor_snap_step, .rate = 16, .release = editor_push_undo,
     .keys = editor_tool_no_keys, .overlay = editor_snap_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_GRADIENT_LINEAR_PAINT, .name = "Gradient Linear Paint", .key = '3', .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_tool_nothing, .step = editor_linear_paint_step, .rate = 32, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_gradient_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_GRADIENT_LINEAR_ADD, .name = "Gradient Linear Add", .key = '4', .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_tool_nothing, .step = editor_linear_add_step, .rate = 32, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_gradient_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_GRADIENT_RADIAL_PAINT, .name = "Gradient Radial Paint", .key = '5', .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_tool_nothing, .step = editor_radial_paint_step, .rate = 32, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_gradient_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_GRADIENT_RADIAL_ADD, .name = "Gradient Radial Add", .key = '6', .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_tool_nothing, .step = editor_radial_add_step, .rate = 32, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_gradient_brush_overlay, .panel_rows = editor_tool_no_rows},
    {.tool = TOOL_GRADIENT_PLACEMENT, .name = "Gradient Placement", .key = '7', .flags = EDITOR_TOOL_ANCHOR,
     .press = gradient_placement_press, .step = gradient_placement_step, .rate = 1,
     .release = gradient_placement_release, .keys = editor_tool_no_keys, .overlay = editor_placement_overlay,
     .panel_rows = editor_placement_rows},
    {.tool = TOOL_GRADIENT_EDIT, .name = "Gradient Edit", .key = '8', .flags = EDITOR_TOOL_ANCHOR,
     .press = gradient_edit_press, .step = gradient_edit_step, .rate = 1, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_edit_overlay, .panel_rows = editor_edit_rows},
    {.tool = TOOL_TIMING_GATE, .name = "Timing Gate", .key = '9', .flags = 0,
     .press = gate_tool_press, .step = gate_tool_step, .rate = 1, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_gates_overlay, .panel_rows = editor_gate_rows},
    {.tool = TOOL_BILLBOARDS, .name = "Billboards", .key = 0, .flags = 0,
     .press = billboard_tool_press, .step = billboard_tool_step, .rate = 1, .release = editor_tool_nothing,
     .keys = editor_billboard_keys, .overlay = editor_billboard_overlay, .panel_rows = editor_billboard_rows},
    {.tool = TOOL_STATUES, .name = "Statues", .key = 0, .flags = 0,
     .press = statue_tool_press, .step = statue_tool_step, .rate = 1, .release = editor_tool_nothing,
     .keys = editor_statue_keys, .overlay = editor_statue_overlay, .panel_rows = editor_statue_rows},
    {.tool = TOOL_TILEMAP_EDIT, .name = "Tilemap Edit", .key = 0, .flags = EDITOR_TOOL_ANCHOR,
     .press = editor_tool_nothing, .step = tilemap_tool_step, .rate = 32, .release = editor_tool_nothing,
     .keys = editor_tool_no_keys, .overlay = editor_brush_overlay, .panel_rows = editor_tilemap_rows},
    {.tool = TOOL_DECALS, .name = "Decals", .key = 0, .flags = EDITOR_TOOL_GROUND_DETAIL,
     .press = decal_tool_press, .step = decal_tool_step, .rate = 1, .release = editor_tool_nothing,
     .keys = editor_decal_keys, .overlay = editor_decal_overlay, .panel_rows = editor_decal_rows},
};

// The order and the rates hold at compile time; the function slots are
// checked once at load (not every compiler takes a function's address as a
// constant there).
static constexpr int tools_in_order()
{
    // A row left out at the end of the table is zero-filled, so its null name fails here even
    // where its tool value of 0 would match. Two swapped rows fail too: with Snap in Smudge's
    // place, index 3 would hold tool 4. A row that omits its rate has 0 and is refused.
    for (int32_t i = 0; i < TOOL_COUNT; i++)
        if (g_editor_tools[i].tool != i || !g_editor_tools[i].name || g_editor_tools[i].rate < 1)
            return 0;
    return 1;
}
// A new EditorTool value without a row, or with its row in the wrong place, stops the build here
// instead of running another tool's functions.
static_assert(tools_in_order(), "every tool has its row, in EditorTool order, stepping at least every tick");

template <size_t... I>
static constexpr std::array<ButtonControl, TOOL_COUNT> tool_buttons(std::index_sequence<I...>)
{
    // The outer braces are for std::array, the next for the array inside it, and the innermost for
    // each button.
    return {{{g_editor_tools[I].name, OFF}...}};
}

// Not const, unlike the table: each button starts with the OFF rectangle and can be given another
// later.
std::array<ButtonControl, TOOL_COUNT> g_ed_tool_buttons = tool_buttons(std::make_index_sequence<TOOL_COUNT>{});

// Returns 1 when all six function slots of each row are set, otherwise 0. It only reports, so the
// caller must act on a 0. A slot omitted from a row's initialiser is null and passes the
// compile-time check, which looks at the order, name and rate alone.
int editor_tools_complete()
{
    for (const EditorToolRow &r : g_editor_tools)
        if (!r.press || !r.step || !r.release || !r.keys || !r.overlay || !r.panel_rows)
            return 0;
    return 1;
}

// The result is never null and points into the constant table, so it stays valid and must not be
// freed. It describes the tool at the time of the call; fetch it again after the tool changes.
const EditorToolRow *editor_tool_row()
{
    const int32_t t = g_editor.tool;
    RV_ASSERT(t >= 0 && t < TOOL_COUNT);  // only editor_select_tool sets it
    // The range is tested again so that the index stays inside the table even if execution gets
    // past the assertion. With 16 rows, a value of -1 or 16 gives row 0, Raise.
    return &g_editor_tools[t >= 0 && t < TOOL_COUNT ? t : 0];
}
