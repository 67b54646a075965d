// The map view on a real driver (Mesa under a virtual display; this test
// fails without one), on the starter track cedarcreek: the brush circles at
// their radii round the mouse, the selected timing gate's half disc, the
// selected statue's pointer, a profile too long to walk still drawn in one
// frame; each tool's view with the panel saved beside the test program as
// editor_<tool>.png for a person to look at.
#include "editor/tests/editor_fixture.h"

#include "editor/editor_local.h"
#include "files/files.h"
#include "gfx/device.h"
#include "gfx/gfx.h"
#include "gfx/shader.h"
#include "gfx/text.h"
#include "present/scene.h"
#include "present/tests/gl_frame.h"
#include "terrain/terrain.h"
#include "terrain/track_files.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <string>

using namespace gl_frame;

static int white(Rgb c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }

// A white pixel within one of (x, y).
static int white_near(const std::vector<uint8_t> &f, double x, double y)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
            if (px >= 0 && px < W && py >= 0 && py < H && white(pixel(f, px, py)))
                return 1;
        }
    return 0;
}

// The window pixel of map point (x, z) in the current view.
static void to_window(float x, float z, double *px, double *py)
{
    const double fpp = editor_feet_per_pixel();
    *px = W / 2 + (x - g_editor.center_x) / fpp;
    *py = H / 2 + (z - g_editor.center_z) / fpp;
}

static std::vector<uint8_t> frame(const char *png)
{
    view_set_projection(W, H, float(g_fov));
    editor_draw(W, H);
    std::vector<uint8_t> f = read_frame();
    save(png, f);
    return f;
}

// The editor's window with the GL device, the shaders, the game data and
// the fonts, as the program sets them up; null when it cannot be had.
static LoamWindow *open_editor_window()
{
    LoamWindow *window = loam_gl_window_open("editor", W, H, 24 | LOAM_WINDOW_FIXED, 8, 24, 8, 0);
    if (!window)
        return nullptr;
    gfx_init_caps();
    if (!gfx_device_install_gl()) {
        loam_gl_window_close(window);
        return nullptr;
    }
    g_use_shaders = shader_build_all();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_window_width = W, g_window_height = H;
    if (!rvtest_install_built_archive() || !file_find_game_data()) {
        loam_gl_window_close(window);
        return nullptr;
    }
    font_load_all();
    return window;
}

TEST(EditorMapGl, OverlaysOfCedarcreek)
{
    LoamWindow *window = open_editor_window();
    ASSERT_NE(window, nullptr) << "no display (run under xvfb-run), GL device or game data";
    glEnable(GL_CULL_FACE);
    editor_fixture_panel_defaults();
    ui_fixture_keys();
    g_track_dir = "cedarcreek";
    ASSERT_EQ(track_load(), 1);
    editor_load(window, g_terrain);
    ui_fixture_mouse(W / 2, H / 2);

    // The brush: white circles 64 and 32 pixels round the mouse, the ground
    // between them.
    g_ed_zoom.value = 1;
    std::vector<uint8_t> f = frame("editor_raise.png");
    for (double a = 0; a < 2 * M_PI; a += M_PI / 4) {
        EXPECT_TRUE(white_near(f, W / 2 + 64 * std::sin(a), H / 2 + 64 * std::cos(a))) << a;
        EXPECT_TRUE(white_near(f, W / 2 + 32 * std::sin(a), H / 2 + 32 * std::cos(a))) << a;
    }
    EXPECT_FALSE(white(pixel(f, W / 2 + 48, H / 2)));
    // The panel column is drawn darker than the map beside it, its tool
    // button under the status highlighted.
    const Rgb panel = pixel(f, 5, H - 3), map = pixel(f, W - 5, H - 3);
    EXPECT_LT(panel.r + panel.g + panel.b, map.r + map.g + map.b);

    // The selected gate's half disc in white, centred in a view four radii high.
    ASSERT_GT(g_timing_gate_count, 0);
    g_editor.tool = TOOL_TIMING_GATE;
    g_editor.gate = 1 < g_timing_gate_count ? 1 : 0;
    const TimingGate gate = g_timing_gates[g_editor.gate];
    g_editor.center_x = gate.x;
    g_editor.center_z = gate.z;
    g_ed_zoom.value = std::log2(g_terrain->side / (4 * gate.radius));
    f = frame("editor_timing_gate.png");
    const double a = std::atan2(gate.dir_x, gate.dir_z);
    int on_arc = 0;
    for (int s = 0; s <= 32; s++) {
        const double t = a - M_PI / 2 + s * M_PI / 32;
        double px, py;
        to_window(float(gate.x + std::sin(t) * gate.radius), float(gate.z + std::cos(t) * gate.radius), &px, &py);
        on_arc += white_near(f, px, py);
    }
    EXPECT_GE(on_arc, 28);  // (the gate's number may stand over a few)

    // The selected statue's pointer: its inner ring white, its outer edge
    // black, in a view 20 ft high (the pick size 1 ft, 24 pixels).
    ASSERT_GT(g_statues.count, 0);
    g_editor.tool = TOOL_STATUES;
    g_editor.statue = g_statues.count - 1;
    const Statue *st = static_cast<const Statue *>(grow_array_at(&g_statues, g_editor.statue));
    g_editor.center_x = st->x;
    g_editor.center_z = st->z;
    g_ed_zoom.value = std::log2(g_terrain->side / 20);
    f = frame("editor_statues.png");
    double sx, sz;
    to_window(st->x, st->z, &sx, &sz);
    int rim_white = 0, edge_black = 0;
    for (double t = 0; t < 2 * M_PI; t += M_PI / 8) {
        rim_white += white_near(f, sx + 12 * std::sin(t), sz + 12 * std::cos(t));
        const Rgb e = pixel(f, int(std::lround(sx + 16 * std::sin(t))), int(std::lround(sz + 16 * std::cos(t))));
        edge_black += e.r + e.g + e.b <= 30;
    }
    EXPECT_GE(rim_white, 14);
    EXPECT_GE(edge_black, 10);  // (the arrow's bar crosses a few)

    // A profile far too long to walk point by point still makes one frame.
    g_ed_zoom.value = 1;
    g_editor.center_x = g_editor.center_z = g_terrain->side / 2;
    g_editor.tool = TOOL_GRADIENT_EDIT;
    editor_gradient_add();
    Gradient *g = editor_selected_gradient();
    const GradientPoint far = {1e30f, 3};
    const uint8_t curve = SEGMENT_CURVE;
    *static_cast<uint8_t *>(grow_array_at(&g->segment_types, 0)) = SEGMENT_CURVE;
    grow_array_append(&g->points, &far);
    grow_array_append(&g->segment_types, &curve);
    frame("editor_gradient_far.png");
    g->points.count = g->segment_types.count = 0;
    gradient_reset_profile(g);

    // Every tool's view with the panel, for a person to look at.
    g_editor.gradient_point = 1;
    for (int32_t tool = 0; tool < TOOL_COUNT; tool++) {
        g_editor.tool = tool;
        const std::string name = "editor_tool" + std::to_string(tool) + ".png";
        frame(name.c_str());
        EXPECT_GE(g_ed_tool_buttons[tool].rect.x0, 0);
    }

    editor_free();
    track_free();
    g_track_dir = nullptr;
    gfx_device_install(nullptr);
    loam_gl_window_close(window);
}

// The Tilemap tool previews the chosen tile's picture beside the Tile row
// whichever way the ground is composed: from the tile pictures on the
// processor, or from the tile textures on the card.
TEST(EditorMapGl, TilePreviewInEveryGroundMode)
{
    LoamWindow *window = open_editor_window();
    ASSERT_NE(window, nullptr) << "no display (run under xvfb-run), GL device or game data";
    editor_fixture_panel_defaults();
    ui_fixture_keys();
    g_track_dir = "cedarcreek";
    const int32_t saved_mode = g_render_texture;
    Rgb want = {};  // the chosen tile's picture, averaged, from the first mode
    for (int32_t mode : {0, 1, 2}) {  // processor, copy, framebuffer
        SCOPED_TRACE(mode);
        g_render_texture = mode;
        ASSERT_EQ(track_load(), 1);
        editor_load(window, g_terrain);
        ui_fixture_mouse(W - 10, H / 2);
        g_editor.tool = TOOL_TILEMAP_EDIT;
        const Terrain *t = g_terrain;
        ASSERT_GT(t->tile_count, 1);
        g_ed_tile.value = t->tile_count - 1;
        if (mode == 0) {
            ASSERT_EQ(t->texture_mode, TERRAIN_TEXTURE_CPU);
            const int32_t tile = t->tile_count - 1;
            const uint8_t *px = t->tile_pixels[tile];
            ASSERT_NE(px, nullptr);
            double sum[3] = {};
            const int32_t n = t->tile_width[tile] * t->tile_height[tile];
            for (int32_t i = 0; i < n; i++)
                for (int c = 0; c < 3; c++)
                    sum[c] += px[4 * i + c];
            want = {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
        }
        const std::string png = "editor_tile_preview" + std::to_string(mode) + ".png";
        const std::vector<uint8_t> f = frame(png.c_str());
        // The 4 x 4-unit square from half a unit right of and below the row.
        const double u = H / 64.0;
        const ControlRect r = g_ed_tile.rect;
        ASSERT_GE(r.x0, 0);
        double sum[3] = {};
        int n = 0;
        for (double y = r.y1 + 1.5 * u; y < r.y1 + 3.5 * u; y += 1)
            for (double x = r.x0 + 1.5 * u; x < r.x0 + 3.5 * u; x += 1, n++) {
                const Rgb c = pixel(f, int(x), int(y));
                sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
            }
        EXPECT_NEAR(sum[0] / n, want.r, 16);
        EXPECT_NEAR(sum[1] / n, want.g, 16);
        EXPECT_NEAR(sum[2] / n, want.b, 16);
        editor_free();
        track_free();
    }
    g_render_texture = saved_mode;
    g_track_dir = nullptr;
    gfx_device_install(nullptr);
    loam_gl_window_close(window);
}
