// Camera-facing sprites: depth keys, a radix sort back to front, sprites of
// one texture brought together where that cannot change the picture, and
// one quad batch per texture. Also the race sprites (the starter and the
// lap board) and the flaggers' warning flags.
#include "present/scene_local.h"

#include "files/files.h"
#include "game/race.h"
#include "gfx/texture.h"
#include "present/scene.h"
#include "riders/riders.h"
#include "state/graphics.h"
#include "state/race.h"
#include "terrain/flaggers.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Draws the upright, camera-facing sprites and keeps the race's own sprites up to date.
// render_draw_sprites gives each visible sprite an integer depth key, radix sorts the indices from
// far to near, lets sprite_reorder gather equal textures where overlap allows, and emits the quads
// in batches. The keys here and the shared drawing list are reused from frame to frame. The update
// functions for the starter, the lap board and the flaggers change positions and textures in the
// same billboard array, so they have to run before the drawing, as render_scene does.
static std::vector<int32_t> g_sprite_keys;  // per sprite, the key of this frame

// The sprite drawing list, two entries per sprite plus the end mark, sized
// to the sprites present whoever added them.
static int32_t *draw_list(int32_t sprites)
{
    // The first half holds the indices and their end mark, the second half is the sort's scratch
    // space.
    const int32_t want = 2 * sprites + 1;
    if (g_billboard_draw_list.elem_size != int32_t(sizeof(int32_t)))
        grow_array_init(&g_billboard_draw_list, sizeof(int32_t));
    const int32_t minus_one = -1;
    // The list only grows; old entries do no harm because each frame writes the part it uses.
    while (g_billboard_draw_list.count < want)
        grow_array_append(&g_billboard_draw_list, &minus_one);
    return static_cast<int32_t *>(g_billboard_draw_list.data);
}

// A new image for a race sprite, restarting an animated one.
static void set_race_image(Billboard *b, uint32_t texture)
{
    // An unchanged image must return here, or its animation would restart at each update.
    if (b->texture == texture)
        return;
    tex_anim_stop(b->texture);
    tex_anim_start(texture, g_tick);
    b->texture = texture;
}

static Billboard *sprite_at(int32_t index)
{
    return static_cast<Billboard *>(grow_array_at(&g_billboards, index));
}

int32_t sprite_key(const float f[3], const float p[3], float extra)
{
    // Steps of 1/1024 unit, offset so that points ahead of the origin stay positive: 2.5 units
    // ahead along the axis gives 16777216 - 2560 = 16774656.
    const double v = floor((double(f[0]) * p[0] + double(f[1]) * p[1] + double(f[2]) * p[2] + extra) * 1024 +
                           SPRITE_KEY_OFFSET);
    if (!(v > 0))
        return 0;  // NaN too
    // Converting a double beyond the int32_t range is undefined, so it is capped first.
    return v >= 2147483647.0 ? 2147483647 : int32_t(v);
}

void sprite_radix_sort(int32_t *list, int32_t *scratch, int32_t n, const int32_t *keys)
{
    int32_t *from = list, *to = scratch;
    for (int shift = 0; shift < 32; shift += 8) {
        // Counts go one place up, so that the running sum leaves in start[b] the number of keys
        // with a smaller byte. Bytes 3, 1, 3 give start[1] = 0 and start[3] = 1.
        int32_t start[257] = {};
        for (int32_t i = 0; i < n; i++)
            start[((uint32_t(keys[from[i]]) >> shift) & 255) + 1]++;
        for (int b = 0; b < 256; b++)
            start[b + 1] += start[b];
        // Reading in the current order keeps equal bytes in sequence, which is what lets each pass
        // build on the one before.
        for (int32_t i = 0; i < n; i++)
            to[start[(uint32_t(keys[from[i]]) >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    // four passes: the result is back in list
}

void sprite_reorder(int32_t *list, const Billboard *sprites, int32_t w, const float eye[3], const float right[2])
{
    if (w <= 1)
        return;
    // The two ends of a sprite's width on the ground plane, relative to the eye.
    auto ends = [&](const Billboard &s, float p1[2], float p2[2]) {
        const float h = s.size * s.size2 / 2;
        p1[0] = s.x - h * right[0] - eye[0], p1[1] = s.z - h * right[1] - eye[2];
        p2[0] = s.x + h * right[0] - eye[0], p2[1] = s.z + h * right[1] - eye[2];
    };
    for (int32_t p = 0; list[p] != -1; p++) {
        const Billboard &a = sprites[list[p]];
        int32_t j = 0;
        for (int32_t k = 1; k < w; k++) {
            // The end mark stops the search, so the lookahead cannot run past the list.
            if (list[p + k] == -1)
                break;
            if (sprites[list[p + k]].texture == a.texture) {
                j = k;
                break;
            }
        }
        if (j <= 1)
            continue;  // none, or already next
        const Billboard &b = sprites[list[p + j]];
        float p1[2], p2[2];
        ends(b, p1, p2);
        int conflict = 0;
        for (int32_t k = 1; k < j && !conflict; k++) {
            float q1[2], q2[2];
            ends(sprites[list[p + k]], q1, q2);
            // Cross products of opposite ends: both are negative when the two sprites overlap in
            // angle. Seen along -z, ends (-1, -10), (1, -10) against (0, -5), (2, -5) give -25 and
            // -5, a conflict; against (1, -5), (2, -5) the second is +5, so they are apart.
            const float d1 = q2[0] * p1[1] - p1[0] * q2[1];
            const float d2 = p2[0] * q1[1] - q1[0] * p2[1];
            conflict = d1 < 0 && d2 < 0;
        }
        if (conflict)
            continue;
        const int32_t moved = list[p + j];
        // The sprites passed over move back one place and keep their own order. The next step
        // starts from the moved sprite, so a run can grow: A B C A A becomes A A B C A, then A A A
        // B C.
        for (int32_t k = j; k > 1; k--)
            list[p + k] = list[p + k - 1];
        list[p + 1] = moved;
    }
}

void render_draw_sprites(const float eye[3], const float m[9])
{
    const int32_t count = g_billboards.count;
    if (count <= 0)
        return;
    const Billboard *sprites = static_cast<const Billboard *>(g_billboards.data);
    int32_t *list = draw_list(count);
    g_sprite_keys.resize(size_t(count));
    const float f[3] = {m[2], m[5], m[8]};
    const int32_t eye_key = sprite_key(f, eye, 0);
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++) {
        const Billboard &s = sprites[i];
        if (!s.texture || !s.a)
            continue;
        const float p[3] = {s.x, s.y, s.z};
        // A particle's key is brought nearer by its own width, so it is drawn after other sprites
        // at about the same depth.
        const int32_t key = sprite_key(f, p, i < MAX_PARTICLES ? s.size * s.size2 : 0);
        g_sprite_keys[size_t(i)] = key;
        // Only sprites in front of the eye have a smaller key than the eye's own.
        if (key < eye_key)
            list[n++] = i;
    }
    sprite_radix_sort(list, list + count, n, g_sprite_keys.data());
    // Written after the sort: when no sprite was skipped, this place is the first of the scratch
    // half.
    list[n] = -1;
    const float flat = sqrtf(f[0] * f[0] + f[2] * f[2]);
    if (!(flat > 0))
        return;  // looking straight up or down
    // Horizontal and at right angles to the view, so sprites turn about the vertical only and stay
    // upright when the camera tilts.
    const float right[2] = {f[2] / flat, -f[0] / flat};
    sprite_reorder(list, sprites, g_billboard_lookahead, eye, right);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Sprites are hidden by the world but not by each other; their order alone decides what covers
    // what.
    glDepthMask(GL_FALSE);
    uint32_t bound = 0;
    int open = 0;
    for (int32_t k = 0; k < n; k++) {
        const Billboard &s = sprites[list[k]];
        // A texture cannot be bound between glBegin and glEnd, so a change closes the running
        // batch first.
        if (!open || s.texture != bound) {
            if (open)
                glEnd();
            glBindTexture(GL_TEXTURE_2D, s.texture);
            bound = s.texture;
            g_stat_texture_changes++;
            glBegin(GL_QUADS);
            open = 1;
        }
        // size is the height and size2 the ratio of width to height: 4 and 0.5 make a sprite 2
        // wide. Its position is the middle of the bottom edge.
        const float half = s.size * s.size2 / 2;
        const float ox = right[0] * half, oz = right[1] * half;
        glColor4ub(s.r, s.g, s.b, s.a);
        glTexCoord2f(0, 1);
        glVertex3f(s.x - ox, s.y, s.z - oz);
        glTexCoord2f(1, 1);
        glVertex3f(s.x + ox, s.y, s.z + oz);
        glTexCoord2f(1, 0);
        glVertex3f(s.x + ox, s.y + s.size, s.z + oz);
        glTexCoord2f(0, 0);
        glVertex3f(s.x - ox, s.y + s.size, s.z - oz);
    }
    if (open)
        glEnd();
    g_stat_billboards = n;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// ---------------------------------------------------------------- race sprites

int32_t starter_image(float t, float s, float walk)
{
    // With s = 30 the image changes at 30.1, 30.4 and 31, and once more when the walk is over. The
    // walk fraction starts from the same s + 1.
    if (t < s + 0.1f)
        return 0;
    if (t < s + 0.4f)
        return 1;
    if (t < s + 1)
        return 2;
    return t < s + 1 + walk ? 3 : 4;
}

float starter_walk_fraction(float t, float s, float walk)
{
    // No walking time would mean dividing by zero, so the starter jumps to the end instead.
    if (!(walk > 0))
        return t >= s + 1 ? 1.0f : 0.0f;
    return std::clamp((t - (s + 1)) / walk, 0.0f, 1.0f);
}

int32_t lap_board_image(int32_t p, int32_t first, int32_t normal, int32_t laps_to_finish, int32_t halfway)
{
    int32_t lap = 0;
    // The lap changes one checkpoint early, when only the lap's last one is still ahead. With
    // first = 10 and normal = 8, p = 9 gives lap 1 and p = 17 gives lap 2.
    if (p + 1 >= first)
        lap = normal > 0 ? (p + 1 - first) / normal + 1 : 1;
    // The order sets the priority: the finish beats the last lap, and both beat halfway when they
    // fall on the same lap.
    if (lap >= laps_to_finish)
        return 3;
    if (lap == laps_to_finish - 1)
        return 2;
    return lap == halfway ? 1 : 0;
}

int32_t scene_gate_after(int32_t p)
{
    const int32_t first = g_first_lap_gate_count, normal = g_normal_lap_gate_count;
    if (!g_lap_gates || p < 0)
        return -1;
    int32_t i;
    // The first lap's entries are used once, then the normal lap's repeat: with 10 and 8, p = 27
    // reads entry 10 + 17 % 8 = 11.
    if (p < first)
        i = p;
    else if (normal > 0)
        i = first + (p - first) % normal;
    else
        return -1;
    if (i < 0 || i >= first + normal)
        return -1;
    int32_t g = g_lap_gates[i];
    // Entries above 99999 carry an added AI_SWITCH_OFF, which is taken off to get the gate index.
    if (g > 99999)
        g -= AI_SWITCH_OFF;
    return g >= 0 && g < g_timing_gate_count ? g : -1;
}

void render_update_race_sprites()
{
    if (Billboard *b = sprite_at(g_start_flagger.billboard)) {
        const float t = float(g_tick * TICK_DT);
        const float s = floorf(float(g_starter_tick * TICK_DT));
        const float walk = g_start_flagger.duration;
        const float c = starter_walk_fraction(t, s, walk);
        const float *a = g_start_flagger.from, *z = g_start_flagger.to;
        b->x = a[0] + c * (z[0] - a[0]);
        b->y = a[1] + c * (z[1] - a[1]);
        b->z = a[2] + c * (z[2] - a[2]);
        // The path's heights are relative to the ground, so the terrain is added once the new x
        // and z are known.
        b->y += terrain_height_at(g_terrain, b->x, b->z);
        set_race_image(b, g_start_flagger.images[starter_image(t, s, walk)]);
    }
    if (Billboard *b = sprite_at(g_lap_flagger.billboard)) {
        // The first row of the standings is the leader; with no standings yet the board shows the
        // start of the race.
        const int32_t p = g_standings_count > 0 ? g_standings[0].passed : 0;
        set_race_image(b, g_lap_flagger.images[lap_board_image(p, g_first_lap_gate_count, g_normal_lap_gate_count,
                                                               g_laps_to_finish, g_halfway_lap)]);
    }
}

void render_update_flaggers()
{
    // Flags are worked out afresh on each call, so a gate's warning ends once no rider is down
    // there.
    for (int32_t g = 0; g < g_timing_gate_count; g++)
        g_timing_gates[g].flag = 0;
    const int32_t rows = std::clamp(g_standings_count, 0, int32_t(MAX_RIDERS));
    for (int32_t k = 0; k < rows; k++) {
        const int32_t slot = g_standings[k].slot;
        if (slot < 0 || slot >= MAX_RIDERS || !g_riders[slot])
            continue;
        if (g_net_online && g_rider_slot_kind[slot] == SLOT_REMOTE && slot != g_local_slot && race_slot_silent(slot))
            continue;  // its states stopped coming: where it fell is not known
        if (!rider_has_mishap(g_riders[slot]))
            continue;
        const int32_t g = scene_gate_after(g_standings[k].passed);
        if (g >= 0)
            g_timing_gates[g].flag = 1;
    }
    const Flagger *flaggers = static_cast<const Flagger *>(g_flaggers.data);
    for (int32_t i = 0; i < g_flaggers.count; i++) {
        const Flagger &f = flaggers[i];
        Billboard *b = sprite_at(f.billboard);
        if (!b)
            continue;
        int warn = 0;
        // The range test comes before the array access, so unused gate entries are passed over;
        // one flagged gate is enough to warn.
        for (int32_t g : f.gates)
            warn |= g >= 0 && g < g_timing_gate_count && g_timing_gates[g].flag == 1;
        b->texture = warn ? f.texture_b : f.texture_a;
    }
}
