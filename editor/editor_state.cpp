// The editor's record, its panel controls, their set-up at every track load
// and release before the track goes, and the window-to-map conversion.
//
// All undo storage is allocated once per load, so editing itself only
// copies memory. The panel controls are not reset by a load: zoom, brush
// settings and choices carry over from one track to the next (the Tile
// value is brought within the new track's plain tiles).
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/device.h"
#include "state/track.h"
#include "state/window.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

#include <array>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

// Ties one track to the editor at a time through g_editor, which the tools, panel rows and saving
// also read and write. editor_load first calls editor_free to drop the previous track's buffers,
// then fills the record, and g_editor.terrain stays null outside that span. Mouse positions reach
// the tools through a chain: the zoom gives the view extent, the extent gives feet per pixel, and
// that scale turns window pixels into map positions.
EditorState g_editor;
int32_t g_editor_hover = -1;
int32_t g_editor_last_mouse_x = INT_MIN, g_editor_last_mouse_y = INT_MIN;
// g_editor.status is a pointer, so a formatted message needs storage that outlives the function
// that built it; status_failed writes here.
char g_editor_status_text[EDITOR_STATUS_TEXT_SIZE];

static const char *k_submodes[] = {"Assign", "Raise Only", "Lower Only"};
static const char *k_segment_types[] = {"Line", "Curve"};
static const char *k_orientations[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
static const char *k_no_yes[] = {"No", "Yes"};
static const char *k_levels[] = {"Top", "Under Current", "Over Current", "Bottom"};

static constexpr ControlRect OFF = {-1, -1, -1, -1};

// The number after each label array is its length and must change with the array.
ChoiceControl g_ed_submode = {"SubMode", k_submodes, 3, 0, OFF};
ButtonControl g_ed_save = {"Save", OFF};
NumberControl g_ed_zoom = {"Zoom", 1, 0.125, -3, 8, OFF, -1, -1};
NumberControl g_ed_strength = {"Strength", 3, 0.25, -5, 5, OFF, -1, -1};
NumberControl g_ed_focus = {"Focus", 0.5, 0.03125, 0, 1, OFF, -1, -1};
// Counted in window pixels: tilemap_tool_step multiplies it by editor_feet_per_pixel, so the same
// value covers more ground when zoomed out.
NumberControl g_ed_radius = {"Radius", 64, 1, 1, 128, OFF, -1, -1};
// A multiple of the billboard's own size (size times size2), not a distance in feet; see
// billboard_tool_step.
NumberControl g_ed_billboard_spacing = {"Spacing", 1, 0.25, 0.25, 1000, OFF, -1, -1};
NumberControl g_ed_height = {"Height", 0, 0.25, -50, 50, OFF, -1, -1};
ButtonControl g_ed_new_gradient = {"New Gradient", OFF};
ButtonControl g_ed_copy_gradient = {"Copy Gradient", OFF};
ChoiceControl g_ed_segment_type = {"Segment Type", k_segment_types, 2, 0, OFF};
NumberControl g_ed_granularity = {"Granularity", 0, 0.0625, 0, 1, OFF, -1, -1};
ButtonControl g_ed_set_from_terrain = {"Set From Terrain", OFF};
ButtonControl g_ed_flatten = {"Flatten", OFF};
ButtonControl g_ed_set_switch = {"Set AI Switch Point", OFF};
ButtonControl g_ed_clear_switch = {"Clear AI Switch Point", OFF};
NumberControl g_ed_tile = {"Tile", 0, 1, 0, 255, OFF, -1, -1};
ButtonControl g_ed_snap_to_gradient = {"Snap to Gradient", OFF};
NumberControl g_ed_decal_spacing = {"Spacing", 0.75, 0.0625, 0.25, 4, OFF, -1, -1};
ChoiceControl g_ed_orientation = {"Orientation", k_orientations, 5, 2, OFF};
ChoiceControl g_ed_hide_different = {"Hide different", k_no_yes, 2, 0, OFF};
ChoiceControl g_ed_level = {"Level", k_levels, 4, 2, OFF};
ButtonControl g_ed_panel_area = {"dummy", OFF};

// The tool buttons first, one per tool row, then the settings.
template <size_t... I>
static constexpr std::array<ControlRect *, EDITOR_PANEL_CONTROLS + 1> panel_rects(std::index_sequence<I...>)
{
    // The array's size is fixed by EDITOR_PANEL_CONTROLS: one entry too many fails to compile, but
    // a forgotten one compiles and just leaves an extra null at the end. A new control needs both
    // its entry here and the larger count.
    return {&g_ed_tool_buttons[I].rect...,
            &g_ed_submode.rect, &g_ed_save.rect, &g_ed_zoom.rect, &g_ed_strength.rect, &g_ed_focus.rect,
            &g_ed_radius.rect, &g_ed_billboard_spacing.rect, &g_ed_height.rect, &g_ed_new_gradient.rect,
            &g_ed_copy_gradient.rect, &g_ed_segment_type.rect, &g_ed_granularity.rect, &g_ed_set_from_terrain.rect,
            &g_ed_flatten.rect, &g_ed_set_switch.rect, &g_ed_clear_switch.rect, &g_ed_tile.rect,
            &g_ed_snap_to_gradient.rect, &g_ed_decal_spacing.rect, &g_ed_orientation.rect, &g_ed_hide_different.rect,
            &g_ed_level.rect, &g_ed_panel_area.rect,
            nullptr};
}

const std::array<ControlRect *, EDITOR_PANEL_CONTROLS + 1> g_editor_panel_rects =
    panel_rects(std::make_index_sequence<TOOL_COUNT>{});

// Entry i of the tile list counts while it is the plain tile i (both of its
// tiles i); the Tile control picks among those alone.
static int32_t plain_tile_count(const Terrain *t)
{
    // Stops at the first entry that is not plain, so later plain tiles do not count. With codes
    // 0x000000, 0x010100, 0x000108, entry 2 names tiles 0 and 1, and the result is 2.
    int32_t k = 0;
    while (k < t->tile_count && k < TERRAIN_TILE_SLOTS) {
        const int32_t code = t->tile_transition[k];
        if (((code >> 16) & 0xff) != k || ((code >> 8) & 0xff) != k)
            break;
        k++;
    }
    return k;
}

static void free_gradient_lists(GrowArray *gradients)
{
    // The inner lists go first, because the Gradient records that point to them live in the outer
    // list's storage.
    for (int32_t i = 0; i < gradients->count; i++) {
        Gradient *g = static_cast<Gradient *>(grow_array_at(gradients, i));
        grow_array_free(&g->points);
        grow_array_free(&g->segment_types);
    }
    grow_array_free(gradients);
}

static void load_edinfo()
{
    // The same name check as in editor_save, made before the name becomes part of a path; a
    // refused folder leaves the gradient list empty.
    if (!editor_track_dir_ok(g_track_dir))
        return;
    char name[1100];
    snprintf(name, sizeof name, "@%s/edinfo", g_track_dir);
    Stream *s = stream_open(name, "rb");
    if (!s)
        return;  // no file: no gradients
    editor_read_edinfo(s);
    stream_close(s);
}

void editor_load(LoamWindow *window, Terrain *terrain)
{
    assert(editor_tools_complete());
    // Must come before any field is set: the allocations below overwrite the old pointers, which
    // would leak.
    editor_free();
    EditorState *e = &g_editor;
    e->window = window;
    e->terrain = terrain;
    e->center_x = e->center_z = terrain->side / 2;
    // A negative anchor means no earlier mouse position, so the first tilemap step starts its
    // stroke at the mouse.
    e->anchor_x = e->anchor_z = -1;
    e->press = 0;
    e->panning = 0;
    e->hold_ticks = 0;
    e->tool = TOOL_RAISE;
    e->gate = -1;
    e->gradient_point = -1;
    e->gradient = -1;
    // The track's own first billboard and statue: the sprites and start-gate
    // statues before them are not saved, so copies of them would be lost.
    e->billboard = g_file_billboards_start;
    e->placed_billboard = -1;
    e->statue = g_file_statues_start;
    e->decal = 0;
    grow_array_init(&e->gradients, sizeof(Gradient));
    grow_array_init(&e->selected_decals, sizeof(int32_t));
    const size_t nn = editor_vertex_count(terrain);
    for (UndoSnapshot &u : e->undo) {
        // Three bytes per vertex for shading and for normals: 1000 vertices take 3000 bytes each,
        // plus 4000 for heights. A null normal buffer marks a terrain without that layer.
        u.shading = static_cast<uint8_t *>(mem_alloc_or_die(nn * 3));
        u.normal = editor_has_normal_layer(terrain) ? static_cast<uint8_t *>(mem_alloc_or_die(nn * 3)) : nullptr;
        u.heights = static_cast<float *>(mem_alloc_or_die(nn * sizeof(float)));
    }
    e->undo_next = 0;
    e->undo_count = 0;
    e->base_heights = static_cast<float *>(mem_alloc_or_die(nn * sizeof(float)));
    e->dirty = 1;
    e->status = "OK";
    // Needs the buffers and the zeroed undo counters above.
    editor_push_undo();
    const int32_t plain = plain_tile_count(terrain);
    // Two plain tiles give a maximum of 1; with none it is 0, so the value below always has a
    // valid bound.
    g_ed_tile.max = plain > 0 ? plain - 1 : 0;
    if (g_ed_tile.value > g_ed_tile.max)  // left over from a track with more plain tiles
        g_ed_tile.value = g_ed_tile.max;
    load_edinfo();
    e->gradient_point = -1;
    e->status = "OK";
}

// Can be called repeatedly, since each freed pointer is cleared. It needs g_gfx_device even when
// nothing is loaded. The terrain is only forgotten here, not freed.
void editor_free()
{
    EditorState *e = &g_editor;
    free(e->base_heights);
    e->base_heights = nullptr;
    for (UndoSnapshot &u : e->undo) {
        free(u.shading);
        free(u.normal);
        free(u.heights);
        u = {};
    }
    free_gradient_lists(&e->gradients);
    grow_array_free(&e->selected_decals);
    g_gfx_device->texture_delete(e->preview_texture);
    e->preview_texture = 0;
    // tile_texture recognises its picture by address, and the next track's pixels could land on
    // the same one, so the texture and the address are cleared together.
    e->preview_pixels = nullptr;
    e->terrain = nullptr;
    e->press = 0;
    e->panning = 0;
}

// Feet of map shown from top to bottom of the window. Each zoom step of 1 halves it: a side of
// 8192 at zoom 3 shows 1024, and at -3 eight times the side. Without a terrain it is 0.
float editor_view_extent()
{
    const Terrain *t = g_editor.terrain;
    return t ? float(double(t->side) / exp2(g_ed_zoom.value)) : 0;
}

float editor_feet_per_pixel()
{
    if (g_window_height <= 0)
        return 0;
    // The height alone sets the scale, for both axes; a wider window shows more map. An extent of
    // 1024 over 512 pixels gives 2.
    return float(double(editor_view_extent()) / g_window_height);
}

// The window's middle falls on the view centre, and z grows downwards. In an 800 x 600 window at 2
// feet per pixel, pixel (500, 200) lies 200 right of the centre in x and 200 less in z. Without a
// terrain or a window height the result is the centre itself.
void editor_mouse_to_map(float map_out[2], const float window_in[2])
{
    const EditorState *e = &g_editor;
    const float px = window_in[0], py = window_in[1];
    if (g_window_height <= 0 || !e->terrain) {
        map_out[0] = e->center_x;
        map_out[1] = e->center_z;
        return;
    }
    const int32_t hw = g_window_width / 2, hh = g_window_height / 2;
    const double scale = editor_feet_per_pixel();
    map_out[0] = float(e->center_x + (double(px) - hw) * scale);
    map_out[1] = float(e->center_z + (double(py) - hh) * scale);
}

void editor_mouse_map(float out[2])
{
    const float in[2] = {float(g_mouse_x), float(g_mouse_y)};
    editor_mouse_to_map(out, in);
}


Gradient *editor_selected_gradient()
{
    // Points into the list's own storage, so fetch it again after gradients are added or removed.
    return static_cast<Gradient *>(grow_array_at(&g_editor.gradients, g_editor.gradient));
}
