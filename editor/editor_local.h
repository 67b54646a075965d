// Shared inside the editor: the terrain's sizes, the view's feet per pixel
// and the fixed status texts.
#pragma once
#include "editor/editor.h"

#include "terrain/terrain.h"

#include <cstddef>

inline size_t editor_vertex_count(const Terrain *t) { return size_t(t->n) * size_t(t->n); }
inline int editor_has_normal_layer(const Terrain *t) { return t->normal_layer && t->normal_bytes; }

// Feet per window pixel of the map view: side / (2^Zoom x window height);
// 0 while the window height is not known.
float editor_feet_per_pixel();
// The map point under the mouse.
void editor_mouse_map(float out[2]);
// The terrain's change serial moved on (1 follows the largest).
void editor_bump_serial(Terrain *t);
// The selected gradient, or null.
Gradient *editor_selected_gradient();

// ================================================================ the tool table

struct SmoothKernel;

// What the map overlays share: the map point under the mouse, the pick size
// and the view's feet per pixel.
struct EditorView {
    float p[2];
    float m;
    float fpp;
};

// The panel's pen: where the next row goes, at the page's scale.
struct EditorPanel {
    UiCursor cursor;
    UiScale scale;
};

enum EditorToolFlag : uint32_t {
    EDITOR_TOOL_ANCHOR = 1,        // strokes start at the anchor ("l"); the release drops it
    EDITOR_TOOL_GROUND_DETAIL = 2, // the map keeps the ground's detail tiles round the mouse
};

// One row per tool, in EditorTool order (row i has tool i). Every slot is
// filled (editor_tool_nothing where a phase does nothing), so callers never
// test them.
struct EditorToolRow {
    int32_t tool;               // its EditorTool
    const char *name;           // the tool button's label
    int32_t key;                // the typed character that selects it, 0 none
    uint32_t flags;             // EditorToolFlag bits
    void (*press)();            // the left button went down on the map
    void (*step)();             // the held left button, every `rate` ticks from the press
    int32_t rate;               // ticks, at least 1
    void (*release)();          // the left button let go after a press on the map
    int (*keys)(int32_t code);  // the tool's own typed keys: 1 when it used one
    void (*overlay)(const EditorView *v, Terrain *t);  // drawn over the map
    void (*panel_rows)(EditorPanel *p);               // its rows of the panel
};

extern const EditorToolRow g_editor_tools[TOOL_COUNT];
// The row of the current tool (a tool out of range reads as Raise's).
const EditorToolRow *editor_tool_row();

void editor_tool_nothing();
int editor_tool_no_keys(int32_t code);
void editor_tool_no_overlay(const EditorView *v, Terrain *t);
void editor_tool_no_rows(EditorPanel *p);

// The brushes: every vertex under a stroke moves towards its target.
struct BrushPoint {
    const float *base;   // base_heights
    const Terrain *t;
    int32_t ix, iz;      // vertex
    double wx, wz;       // its map feet
    float h0;            // its base height
    float amount;        // 2^Strength
    double ux, uz;       // back along the mouse path (trail strokes)
    const Gradient *g;   // the selected gradient, or null
    SmoothKernel *kernel;
};
enum BrushRule : uint32_t {
    BRUSH_TRAIL = 1,   // the stroke follows a trail point a foot behind the mouse
    BRUSH_SMOOTH = 2,  // the kernel's radius is the amount (else 1)
    BRUSH_SHARE = 4,   // each application moves at most a share of the whole change
};
void editor_brush_stroke(float (*target)(const BrushPoint *p), uint32_t rules);
void editor_smudge_press();  // a snapshot, the trail point at the mouse
void editor_raise_step();
void editor_lower_step();
void editor_smooth_step();
void editor_smudge_step();
void editor_linear_paint_step();
void editor_linear_add_step();
void editor_radial_paint_step();
void editor_radial_add_step();

// Overlays (the map view) and panel rows of the tools.
void editor_brush_overlay(const EditorView *v, Terrain *t);
void editor_snap_overlay(const EditorView *v, Terrain *t);
void editor_gradient_brush_overlay(const EditorView *v, Terrain *t);
void editor_placement_overlay(const EditorView *v, Terrain *t);
void editor_edit_overlay(const EditorView *v, Terrain *t);
void editor_gates_overlay(const EditorView *v, Terrain *t);
void editor_billboard_overlay(const EditorView *v, Terrain *t);
void editor_statue_overlay(const EditorView *v, Terrain *t);
void editor_decal_overlay(const EditorView *v, Terrain *t);
void editor_billboard_rows(EditorPanel *p);
void editor_placement_rows(EditorPanel *p);
void editor_edit_rows(EditorPanel *p);
void editor_gate_rows(EditorPanel *p);
void editor_tilemap_rows(EditorPanel *p);
void editor_statue_rows(EditorPanel *p);
void editor_decal_rows(EditorPanel *p);

// Tool keys and releases.
int editor_billboard_keys(int32_t code);
int editor_statue_keys(int32_t code);
int editor_decal_keys(int32_t code);
void gradient_placement_release();  // a flat profile follows the new length
