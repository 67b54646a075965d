// The Tilemap Edit tool: paints the "Tile" ground type into the cells of
// the tile map whose centres the brush covers (a random variant of it when
// the track has several tiles with its code) and switches the eight cells
// around each to the transition tiles whose corners match, so that ground
// types blend at their borders.
//
// A transition code names two plain tiles (bits 16..23 and 8..15) and, per
// corner (bit 8 lower x lower z, 4 higher x lower z, 2 lower x higher z,
// 1 higher x higher z), which of them the corner has (a set bit the
// second). Tiles whose codes name no tile, and tile-map bytes past the
// track's tile list, match nothing and are left as they are. The tile
// written is always one of the track's own. Its panel rows show the "Tile"
// value and a preview of that tile.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

static constexpr int32_t CORNER_BITS[4] = {8, 4, 2, 1};

// The four corner tiles of tile i; 0 when it has no usable code.
static int corners_of(const Terrain *t, int32_t i, int32_t out[4])
{
    if (i < 0 || i >= t->tile_count || i >= TERRAIN_TILE_SLOTS)
        return 0;
    const int32_t code = t->tile_transition[i];
    if (code < 0)
        return 0;
    const int32_t a = (code >> 16) & 0xff, b = (code >> 8) & 0xff;
    for (int c = 0; c < 4; c++)
        out[c] = (code & CORNER_BITS[c]) ? b : a;
    return 1;
}

static int32_t tile_index_floor(double v, float spacing, int32_t hi)
{
    return terrain_float_to_index(floorf(float(v / spacing)), 0, hi);
}
static int32_t tile_index_ceil(double v, float spacing, int32_t hi)
{
    return terrain_float_to_index(ceilf(float(v / spacing)), 0, hi);
}

static double segment_distance(double wx, double wz, double sx, double sz, double px, double pz)
{
    const double ex = px - sx, ez = pz - sz, e2 = ex * ex + ez * ez;
    const double tt = (wx - sx) * ex + (wz - sz) * ez;
    if (tt >= e2)
        return std::hypot(wx - px, wz - pz);
    if (tt <= 0)
        return std::hypot(wx - sx, wz - sz);
    return std::hypot(wx - (sx + ex * tt / e2), wz - (sz + ez * tt / e2));
}

void tilemap_set_corners(int32_t tx, int32_t tz, int32_t tile, int32_t mask)
{
    Terrain *t = g_editor.terrain;
    if (!t || !t->tile_map)
        return;
    const int32_t m = 1 << t->level;
    const int32_t cx = std::clamp(tx, 0, m - 1), cz = std::clamp(tz, 0, m - 1);
    int32_t have[4];
    if (!corners_of(t, t->tile_map[size_t(cz) * size_t(m) + size_t(cx)], have))
        return;
    int32_t want[4];
    int done = 1;
    for (int c = 0; c < 4; c++) {
        const int masked = (mask & CORNER_BITS[c]) != 0;
        if (masked && have[c] != tile)
            done = 0;
        want[c] = masked ? tile : have[c];
    }
    if (done)
        return;
    int32_t found = -1;
    for (int32_t i = 0; i < t->tile_count && found < 0; i++) {
        int32_t c[4];
        if (corners_of(t, i, c) && std::equal(c, c + 4, want))
            found = i;
    }
    if (found < 0 || tx < 0 || tz < 0 || tx >= m || tz >= m || t->edit_lock)
        return;
    t->modified = 1;
    t->tile_map[size_t(tz) * size_t(m) + size_t(tx)] = uint8_t(found);
}

void tilemap_brush_stroke(float sx, float sz, float px, float pz, float r)
{
    Terrain *t = g_editor.terrain;
    if (!t || !t->tile_map)
        return;
    const int32_t n = t->n, m = 1 << t->level;
    // The box reaches the last vertex so that the centres of the last row
    // and column of cells (vertex n - 2) lie inside it.
    const int32_t ix0 = tile_index_floor(double(std::min(sx, px)) - r, t->spacing, n - 2);
    const int32_t ix1 = tile_index_ceil(double(std::max(sx, px)) + r, t->spacing, n - 1);
    const int32_t iz0 = tile_index_floor(double(std::min(sz, pz)) - r, t->spacing, n - 2);
    const int32_t iz1 = tile_index_ceil(double(std::max(sz, pz)) + r, t->spacing, n - 1);
    terrain_update_shading(t, ix0, iz0, ix1, iz1);
    const int32_t count = std::min(t->tile_count, TERRAIN_TILE_SLOTS);
    if (count <= 0)
        return;
    // A Tile value left over from another track is brought into this one's list.
    const int32_t k = terrain_float_to_index(float(g_ed_tile.value), 0, count - 1);
    std::vector<int32_t> variants;
    for (int32_t i = 0; i < count; i++)
        if (t->tile_transition[i] == t->tile_transition[k])
            variants.push_back(i);
    for (int32_t iz = iz0 | 1; iz < iz1; iz += 2)
        for (int32_t ix = ix0 | 1; ix < ix1; ix += 2) {
            if (segment_distance(double(ix) * t->spacing, double(iz) * t->spacing, sx, sz, px, pz) > r)
                continue;
            const int32_t tx = ix / 2, tz = iz / 2;
            int32_t v = k;
            if (variants.size() >= 2)
                v = variants[size_t(rand15_next()) % variants.size()];
            if (tx >= 0 && tz >= 0 && tx < m && tz < m && !t->edit_lock) {
                t->modified = 1;
                t->tile_map[size_t(tz) * size_t(m) + size_t(tx)] = uint8_t(v);
            }
            tilemap_set_corners(tx - 1, tz - 1, k, 1);
            tilemap_set_corners(tx, tz - 1, k, 3);
            tilemap_set_corners(tx + 1, tz - 1, k, 2);
            tilemap_set_corners(tx - 1, tz, k, 5);
            tilemap_set_corners(tx + 1, tz, k, 10);
            tilemap_set_corners(tx - 1, tz + 1, k, 4);
            tilemap_set_corners(tx, tz + 1, k, 12);
            tilemap_set_corners(tx + 1, tz + 1, k, 8);
        }
}

void tilemap_tool_step()
{
    EditorState *e = &g_editor;
    if (!e->terrain)
        return;
    float p[2];
    editor_mouse_map(p);
    float sx = p[0], sz = p[1];
    if (e->anchor_x >= 0) {
        sx = e->anchor_x;
        sz = e->anchor_z;
    }
    e->anchor_x = p[0];
    e->anchor_z = p[1];
    tilemap_brush_stroke(sx, sz, p[0], p[1], float(g_ed_radius.value * editor_feet_per_pixel()));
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

void editor_tilemap_rows(EditorPanel *p)
{
    editor_panel_number(p, &g_ed_tile);
    tile_preview();
    ui_move(&p->cursor, &p->scale, 0, -4.5f);  // below the preview
}
