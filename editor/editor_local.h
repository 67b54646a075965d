// Shared inside the editor and with its tests: its state, panel controls,
// tools and their table, and the helpers the files share.
//
// Sections: tools and limits; records; state; panel controls; set-up and the
// map; input and undo; brushes; gradients and "edinfo"; object tools; decal
// tool; tilemap tool; save; scene export; drawing; shared helpers; the tool
// table.
//
// Map positions are the terrain's own horizontal x and z in feet, 0 to its
// side length; window positions are pixels, y down from the top.
#pragma once
#include "editor/editor.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/files.h"  // GrowArray, held by value
#include "terrain/terrain.h"
#include "ui/ui.h"        // the panel's control records

struct Decal;
struct LoamWindow;
struct Stream;
struct Terrain;

// ================================================================ tools and limits

enum EditorTool : int32_t {
    TOOL_RAISE,
    TOOL_LOWER,
    TOOL_SMOOTH,
    TOOL_SMUDGE,
    TOOL_SNAP,
    TOOL_GRADIENT_LINEAR_PAINT,
    TOOL_GRADIENT_LINEAR_ADD,
    TOOL_GRADIENT_RADIAL_PAINT,
    TOOL_GRADIENT_RADIAL_ADD,
    TOOL_GRADIENT_PLACEMENT,
    TOOL_GRADIENT_EDIT,
    TOOL_TIMING_GATE,
    TOOL_BILLBOARDS,
    TOOL_STATUES,
    TOOL_TILEMAP_EDIT,
    TOOL_DECALS,
    TOOL_COUNT
};

constexpr int32_t EDITOR_UNDO_LEVELS = 8;
// press: the left button went down on the panel control of this index.
constexpr uint32_t PRESS_PANEL = 0x10000;
constexpr int32_t EDITOR_PANEL_CONTROLS = TOOL_COUNT + 23;  // the tool buttons, then the settings
// "edinfo" numbers beyond EDINFO_NUMBER_MAX feet, non-finite numbers and
// profiles longer than EDINFO_POINTS_MAX are refused when read. The bound
// lies far beyond any map point the editor reaches (its view centre stops
// moving long before: the pan step falls below the float's resolution),
// whatever the terrain, and keeps differences and squares of two numbers
// finite in float.
constexpr float EDINFO_NUMBER_MAX = 1e18f;
constexpr int32_t EDINFO_POINTS_MAX = 65536;
constexpr int32_t EDINFO_GRADIENTS_MAX = 4096;

enum SegmentType : uint8_t { SEGMENT_LINE = 0, SEGMENT_CURVE = 1 };

// ================================================================ records

struct GradientPoint {
    float distance;  // feet from the gradient's start point
    float height;    // feet
};

// A straight axis on the map with a height profile along it. points and
// segment_types always have the same count; segment type i governs the
// piece from point i to point i + 1. The gradient owns both lists.
struct Gradient {
    float x0, z0;              // start point, map feet
    float x1, z1;              // end point
    GrowArray points;          // of GradientPoint, increasing distance
    GrowArray segment_types;   // of uint8_t (SegmentType)
};

// One undo step: the terrain as it was. The buffers are allocated at load
// for every slot and owned by it; normal is null without a normal layer.
struct UndoSnapshot {
    uint8_t *shading;  // n*n*3
    uint8_t *normal;   // n*n*3 or null
    float *heights;    // n*n
};

// ================================================================ state

struct EditorState {
    LoamWindow *window;    // as given to editor_load
    Terrain *terrain;      // the terrain being edited; null while no editor is loaded
    float *base_heights;   // n*n: the heights of the newest snapshot (owned)
    int32_t dirty;         // 1: the terrain changed since the newest snapshot
    float center_x, center_z;  // map point at the window centre
    uint32_t press;        // 0 none, 1 a tool action on the map, PRESS_PANEL + panel index
    int32_t panning;       // nonzero while the right button drags the view
    int32_t hold_ticks;    // ticks of editor_tick since the left button went down
    float pan_last_x, pan_last_y;  // window position at the previous pan step
    float anchor_x, anchor_z;      // start of the next stroke; both -1 when none
    int32_t tool;          // EditorTool
    int32_t gate;          // selected timing gate, -1 none
    int32_t drag;          // handle grabbed by the current press, 0 none
    float press_x, press_y;  // map x, z of the Smudge trail point
    GrowArray gradients;   // of Gradient
    int32_t gradient_point;  // selected point of the selected gradient, -1 none
    int32_t gradient;      // selected gradient, -1 none
    int32_t billboard;     // selected billboard (check the range before use)
    int32_t placed_billboard;  // placed by the current press, -1 none
    int32_t statue;        // selected statue (check the range before use)
    int32_t decal;         // selected decal (check the range before use)
    GrowArray selected_decals;  // of int32_t
    UndoSnapshot undo[EDITOR_UNDO_LEVELS];
    int32_t undo_next;     // slot the next snapshot goes to, 0..7
    int32_t undo_count;    // snapshots held, 1..8 once loaded
    const char *status;    // status line: a fixed text or g_editor_status_text
    // The Tilemap tool's preview of a tile the ground keeps in main memory
    // only (the ground composed on the processor): a texture made from
    // preview_pixels, deleted by editor_free.
    uint32_t preview_texture;
    const uint8_t *preview_pixels;
};

extern EditorState g_editor;
extern int32_t g_editor_hover;  // panel index of the control under the mouse, -1 none
extern int32_t g_editor_last_mouse_x, g_editor_last_mouse_y;  // where g_editor_hover was computed
constexpr int32_t EDITOR_STATUS_TEXT_SIZE = 160;
extern char g_editor_status_text[EDITOR_STATUS_TEXT_SIZE];

// ================================================================ panel controls

// The editor's settings, kept for the run (no file holds them, a track load
// keeps them). Their rects are written when the map view draws them.
extern std::array<ButtonControl, TOOL_COUNT> g_ed_tool_buttons;  // panel indices 0..15, labelled from the tool rows
extern ChoiceControl g_ed_submode;            // 16 "Assign", "Raise Only", "Lower Only"
extern ButtonControl g_ed_save;               // 17
extern NumberControl g_ed_zoom;               // 18: the window height shows side / 2^Zoom feet
extern NumberControl g_ed_strength;           // 19: brush amount 2^Strength
extern NumberControl g_ed_focus;              // 20: inner share of the brush radius
extern NumberControl g_ed_radius;             // 21: brush radius, window pixels
extern NumberControl g_ed_billboard_spacing;  // 22
extern NumberControl g_ed_height;             // 23
extern ButtonControl g_ed_new_gradient;       // 24
extern ButtonControl g_ed_copy_gradient;      // 25
extern ChoiceControl g_ed_segment_type;       // 26 "Line", "Curve"
extern NumberControl g_ed_granularity;        // 27
extern ButtonControl g_ed_set_from_terrain;   // 28
extern ButtonControl g_ed_flatten;            // 29
extern ButtonControl g_ed_set_switch;         // 30
extern ButtonControl g_ed_clear_switch;       // 31
extern NumberControl g_ed_tile;               // 32: its max is set at load
extern ButtonControl g_ed_snap_to_gradient;   // 33
extern NumberControl g_ed_decal_spacing;      // 34
extern ChoiceControl g_ed_orientation;        // 35 "Copy", "Random", "Flow", "Flow2", "Uphill"
extern ChoiceControl g_ed_hide_different;     // 36 "No", "Yes"
extern ChoiceControl g_ed_level;              // 37 "Top", "Under Current", "Over Current", "Bottom"
extern ButtonControl g_ed_panel_area;         // 38: the whole panel column, never drawn as a button
// The EDITOR_PANEL_CONTROLS rects in panel-index order, then null.
extern const std::array<ControlRect *, EDITOR_PANEL_CONTROLS + 1> g_editor_panel_rects;

// ================================================================ set-up and the map

// Window pixels (y down) to map feet; in and out may be the same array.
// With no window height known yet (0) it gives the view centre.
void editor_mouse_to_map(float map_out[2], const float window_in[2]);
// Feet the window height shows: side / 2^Zoom.
float editor_view_extent();

// ================================================================ input and undo

// Takes a snapshot when the terrain is dirty; the status becomes "OK".
void editor_push_undo();
// Steps back one snapshot ("No more undo levels!" when none is left).
void editor_undo();
// The panel's share of an input code (the control under the mouse).
void editor_handle_panel(int32_t code);
// Selects a tool, taking a snapshot first when that changes the tool.
void editor_select_tool(int32_t tool);

// ================================================================ brushes

// The held-button step of Snap (the other brushes' steps are the tool rows').
void editor_snap_step();
// Height at vertex (ix, iz), or at map point (x, z) in feet, of the
// two-triangle surface of the aligned cell of 2^c spacings holding it, read
// from base_heights (indices clamped to the grid).
float editor_cell_height(int32_t c, int32_t ix, int32_t iz);
float editor_cell_height_at(int32_t c, float x, float z);

// ================================================================ gradients and "edinfo"

// Appends a gradient from the view centre 50 ft along +x with a flat
// profile, and selects it.
void editor_gradient_add();
// The gradient's profile becomes (0, 0) and (its length, 0), both Line;
// gradient_point = -1.
void gradient_reset_profile(Gradient *g);
// The tools' pick size in feet: a hundredth of the view's extent, at least 1.
float editor_pick_size();
// The profile's height at distance t (the first point's height before it,
// the last one's beyond it; 0 with no points).
float gradient_profile_at(const Gradient *g, float t);
// The profile's slope dh/dt at point i as the Curve pieces use it (0 with
// fewer than two points).
float gradient_tangent_at(const Gradient *g, int32_t i);
// The profile laid across the map in bands square to the axis, or in
// circles about the start ahead of it and bands along the axis behind it.
float gradient_linear_at(const Gradient *g, float x, float z);
float gradient_radial_at(const Gradient *g, float x, float z);
// At most two points, every height 0 (as a reset leaves it).
int gradient_profile_untouched(const Gradient *g);
// Selects the last gradient with an end within half the pick size of the mouse.
void gradient_pick_by_ends();
// Gradient Placement: the press grabs the start (drag 1) or end (drag 2) or
// picks another gradient; the held step moves what was grabbed.
void gradient_placement_press();
void gradient_placement_step();
// Gradient Edit: the press grabs or inserts a profile point; the held step
// drags it (an end only up and down; a middle point dragged onto a
// neighbour is deleted).
void gradient_edit_press();
void gradient_edit_step();

// Reads "edinfo" lines from s into the gradient list (the last one read is
// selected). Numbers are read without the locale; a line with a number that
// is not finite or beyond EDINFO_NUMBER_MAX is skipped, and so is a point
// whose distance lies before its predecessor's (a shared distance, as in the
// flat profile of an axis of no length, is kept).
void editor_read_edinfo(Stream *s);
// Writes every gradient as "edinfo" lines; 1 when the writes went through.
int editor_write_edinfo(Stream *s);
// Writes the track folder's "edinfo" alone (through the replace helper).
void editor_save_edinfo();

// ================================================================ object tools

// The Timing Gate, Billboards and Statues tools, on the map point under the
// mouse. Presses pick (and Billboards places a copy); the steps run every
// tick the left button is held. Gate and statue edits are refused while
// the terrain's edit lock is set; billboards are not guarded by it. Every
// selection index is checked against its list before use.
void gate_tool_press();
void gate_tool_step();
void billboard_tool_press();
void billboard_tool_step();
void billboard_tool_delete();  // Delete, "x": never a particle or flagger sprite
void statue_tool_press();
void statue_tool_step();
void statue_tool_delete();     // Delete, "x": never a starting-gate piece
void statue_tool_duplicate();  // "d": a copy of the selected statue at the mouse
// "i": spaces the statues after the selected one evenly on the line to the
// last statue of the list ("Bad match for interpolate!" when their models
// or textures differ).
void statue_tool_interpolate();

// ================================================================ decal tool

// Decals are stamped, moved, turned, selected, scaled and deleted on the
// terrain's decal list; every change keeps the decal index (the 8 x 8 grid)
// in step. Without a decal list every operation does nothing.
void decal_tool_press();
void decal_tool_step();
// 0 stamps a copy of the selected decal at the mouse, 1 duplicates it one
// spacing towards the mouse ("d"); the selection is copied along.
void decal_tool_place(int32_t duplicate);
// Where a new decal related to decal i enters the list, by "Level".
int32_t decal_insert_index(int32_t i);
// "m" (toggle 1, radius 0) and "M" (toggle 0, radius the brush's feet).
void decal_tool_select(int32_t toggle, float radius);
// Delete and "x" (radius 0: the pick size), "X" (the brush's feet).
void decal_tool_delete(float radius);
// Moves the selection with one decal's change of pose, its offsets scaled
// by scale ("{" 15/16, "}" 16/15).
void decal_selection_transform(const Decal *before, const Decal *after, float scale);

// ================================================================ tilemap tool

// The held step of Tilemap Edit (every 32nd tick): paints from the anchor
// (or the mouse) to the mouse with the brush radius.
void tilemap_tool_step();
// Paints the cells whose centres lie within r feet of the segment with the
// "Tile" value (a random variant of it) and fits the corners around them.
void tilemap_brush_stroke(float sx, float sz, float px, float pz, float r);
// Sets the corners in mask of cell (tx, tz) to plain tile t when the tile
// list has a tile with the corners that gives.
void tilemap_set_corners(int32_t tx, int32_t tz, int32_t t, int32_t mask);

// ================================================================ save

// 1 when the track folder name can be written to: not empty, not absolute,
// no "..", "/" or "\\".
int editor_track_dir_ok(const char *dir);
// Saves the track: "billboards", "timing_gates", the terrain files,
// "statues" and "edinfo", all written and synced before any replaces its
// old file; on any failure none is replaced. The status becomes "Saved!" or
// names the file and the reason. 1 when saved.
int editor_save();

// ================================================================ scene export

// "p": the track as a POV-Ray scene, "track.pov" in the track folder
// (through the replace helper, refused for a bad folder name).
void editor_export_pov();
// The scene text itself; 1 when every write went through.
int editor_write_pov(Stream *s);
// The POV identifier of a model or texture name into out (always ended).
void editor_pov_identifier(const char *name, char *out, size_t size);

// ================================================================ drawing

// The panel column for a window of that height: draws it (with a context)
// and writes every control's rect, clearing those of controls not shown.
void editor_draw_panel(int32_t height);
// The same with no drawing at all (the widget kit's layout-only mode), so
// the rects are there for input before a frame is drawn, or with no window.
void editor_layout_panel(int32_t height);
// Read-outs of the panel: the switch-point text of a timing gate ("Switch
// Point: Yes", "No", "Mixed" or "Gate not referenced"); the selected
// point's "Slope: %.3f" and "Height: %.2f" (0 and nothing written when no
// point of the selected gradient is selected); the tile the Tile value
// names, within the loaded track's tile list.
const char *editor_switch_point_text(int32_t gate);
int editor_point_readout(char *slope, char *height, size_t size);
int32_t editor_panel_tile();

// The tools' map overlays draw with these (editor_overlay_kit.cpp), in the
// map plane at height 0, in feet: a grey level and alpha, one vertex, a
// pick handle (two rings of pick size m), a circle's outline, and the arrow
// of a statue or decal at an angle.
void editor_draw_colour(float grey, float alpha);
void editor_draw_vertex(double x, double z);
void editor_draw_handle(double cx, double cz, float m, float outer, float inner, float alpha = 1);
void editor_draw_circle(double cx, double cz, double r);
void editor_draw_pointer(double x, double z, double angle, float m, float outer, float inner);

// How the gradients draw: dim, the selected one bright (Placement), or
// dim with the selected point's distance ringed (Edit).
enum GradientLook { GRADIENT_DIM, GRADIENT_PLACEMENT, GRADIENT_EDIT };
struct EditorView;
// Every gradient's axis and end handles (editor_gradient_tools.cpp).
void editor_gradients_overlay(const EditorView &v, GradientLook look);

// The tools' panel rows are made of these (editor_panel_view.cpp): the pen
// down one row, or that and then a control (lit while hovered, its rect
// written) or a line of text.
struct EditorPanel;
void editor_panel_next_row(EditorPanel *p);
void editor_panel_button(EditorPanel *p, ButtonControl *b, int lit = 0);
void editor_panel_number(EditorPanel *p, NumberControl *n);
void editor_panel_choice(EditorPanel *p, ChoiceControl *c);
void editor_panel_text(EditorPanel *p, const char *s);

// ================================================================ shared helpers

inline size_t editor_vertex_count(const Terrain *t) { return size_t(t->n) * size_t(t->n); }
inline int editor_has_normal_layer(const Terrain *t) { return t->normal_layer && t->normal_bytes; }

// Feet per window pixel of the map view: side / (2^Zoom x window height);
// 0 while the window height is not known.
float editor_feet_per_pixel();
// The map point under the mouse.
void editor_mouse_map(float out[2]);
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
// test them; a row's functions live in its tool's own file.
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
// 1 when every row has all its slots (editor_load asserts it).
int editor_tools_complete();
// The row of the current tool (a tool out of range is a caller's bug: asserted, and read as Raise's in release).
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

// Overlays (the map view) and panel rows of the tools, each in its tool's file.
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
