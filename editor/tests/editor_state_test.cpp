// The editor's set-up at a track load and its release, the Tile control's
// range, and the conversion from window pixels to map feet.
#include "editor/tests/editor_fixture.h"

#include <cstring>

// The loaded terrain is the first snapshot, in slot 0; a terrain without a
// normal layer gets no normal buffers; freeing twice is harmless.
TEST_F(EditorTest, LoadTakesTheTerrainAsTheFirstSnapshot)
{
    for (int normals : {0, 1}) {
        SCOPED_TRACE(normals);
        random_heights(7, 20);
        t->normal_layer = normals;
        if (normals && !t->normal_bytes)
            t->normal_bytes = static_cast<uint8_t *>(calloc(257 * 257, 3));
        if (normals)
            memset(t->normal_bytes, 0x5a, 257 * 257 * 3);
        load();
        EXPECT_EQ(g_editor.undo_count, 1);
        EXPECT_EQ(g_editor.undo_next, 1);
        EXPECT_EQ(g_editor.dirty, 0);
        EXPECT_STREQ(g_editor.status, "OK");
        EXPECT_EQ(memcmp(g_editor.undo[0].heights, t->heights, 257 * 257 * sizeof(float)), 0);
        EXPECT_EQ(memcmp(g_editor.base_heights, t->heights, 257 * 257 * sizeof(float)), 0);
        EXPECT_EQ(memcmp(g_editor.undo[0].shading, t->shading, 257 * 257 * 3), 0);
        for (const UndoSnapshot &u : g_editor.undo)
            EXPECT_EQ(u.normal != nullptr, normals == 1);
        if (normals) {
            EXPECT_EQ(memcmp(g_editor.undo[0].normal, t->normal_bytes, 257 * 257 * 3), 0);
        }
        EXPECT_FLOAT_EQ(g_editor.center_x, 128);
        EXPECT_FLOAT_EQ(g_editor.anchor_x, -1);
        EXPECT_EQ(g_editor.gradient, -1);
        editor_free();
        editor_free();
        EXPECT_EQ(g_editor.base_heights, nullptr);
        EXPECT_EQ(editor_handle_key('u', 1), 0);  // nothing loaded: nothing is used
    }
}

// Tile picks plain tiles only: entry i counts while both of its tiles are i.
// A value left over from a track with more plain tiles is brought within
// the new range.
TEST_F(EditorTest, TileControlCoversThePlainTilesOnly)
{
    const struct {
        std::vector<int32_t> codes;
        double value_before;
        double max, value;
    } cases[] = {
        {{}, 0, 0, 0},
        {{0 << 16 | 1 << 8 | 5}, 0, 0, 0},  // entry 0 is a transition
        {{0, 1 << 16 | 1 << 8, 2 << 16 | 2 << 8, 0 << 16 | 1 << 8 | 3, 3 << 16 | 3 << 8}, 1, 2, 1},
        {{0, 1 << 16 | 1 << 8}, 200, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.size());
        t->tile_count = int32_t(c.codes.size());
        for (size_t i = 0; i < c.codes.size(); i++)
            t->tile_transition[i] = c.codes[i];
        g_ed_tile.value = c.value_before;
        load();
        EXPECT_EQ(g_ed_tile.max, c.max);
        EXPECT_EQ(g_ed_tile.value, c.value);
        editor_free();
    }
}

// The window height shows side / 2^Zoom feet with square pixels, centred on
// (center_x, center_z); with no window height yet, the centre.
TEST_F(EditorTest, WindowPixelsToMapFeet)
{
    load();
    g_editor.center_x = 100;
    g_editor.center_z = 60;
    const struct {
        int32_t w, h;
        double zoom;
        float px, py;
        float x, z;
    } cases[] = {
        {512, 512, 0, 256, 256, 100, 60},
        {512, 512, 5.5, 256, 256, 100, 60},
        {512, 512, 0, 256, 0, 100, -68},            // the top edge: half the side above
        {512, 512, 1, 512, 256, 164, 60},           // a quarter of the side to the right
        {1024, 512, 0, 1024, 512, 356, 188},        // wider than tall: more feet across
        {511, 301, 0, 0, 0, 100 - 255 * 256.0f / 301, 60 - 150 * 256.0f / 301},  // integer halves
        {512, 512, 0.5, 0, 256, float(100 - 256 * 256 / std::sqrt(2.0) / 512), 60},
        {512, 0, 0, 17, 400, 100, 60},              // before the first frame
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom << " at " << c.px << "," << c.py);
        g_window_width = c.w;
        g_window_height = c.h;
        g_ed_zoom.value = c.zoom;
        float io[2] = {c.px, c.py};
        editor_mouse_to_map(io, io);
        EXPECT_NEAR(io[0], c.x, 1e-3f);
        EXPECT_NEAR(io[1], c.z, 1e-3f);
    }
}
