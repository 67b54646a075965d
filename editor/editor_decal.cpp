// The Decals tool: picks a decal by its centre or turning handle, stamps
// copies of it along the mouse path, duplicates it one spacing at a time,
// moves and turns it, carries a selection of further decals along with it,
// and deletes decals under the mouse or within the brush. Its map overlay
// draws the decals near the mouse as arrows; its panel rows set the
// spacing, orientation, hiding and level.
//
// The list order is the drawing order (later decals on top). Every change
// keeps the decal index in step with the list: a decal leaves the index
// before it moves or goes, and enters it after; an insert shifts the
// index's later entries before the new one is added, a delete after the
// old one was taken out.
//
// Where a direction comes from the mouse to a decal and the mouse lies on
// that very point, the decal's own angle stands in for it (no division by
// a zero length, no NaN positions in the index).
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"

#include <cmath>

using View = EditorView;

// Values of the level choice that decal_insert_index() switches on. Top and bottom mean the ends
// of the whole list; under and over are relative to the run of same-texture decals around the
// source.
static constexpr int32_t LEVEL_TOP = 0, LEVEL_UNDER = 1, LEVEL_OVER = 2, LEVEL_BOTTOM = 3;
static constexpr int32_t ORIENT_COPY = 0, ORIENT_RANDOM = 1, ORIENT_FLOW = 2, ORIENT_FLOW2 = 3, ORIENT_UPHILL = 4;

static Terrain *decal_terrain()
{
    // Null also when the list has no storage yet, so callers need only one test before they touch
    // the decals.
    Terrain *t = g_editor.terrain;
    return t && t->decals.data ? t : nullptr;
}
// Callers pass an index such as -1 and test for null. The pointer goes into the list's storage, so
// after an insert or a delete it no longer stands for the same decal.
static Decal *decal_at(Terrain *t, int32_t i) { return static_cast<Decal *>(grow_array_at(&t->decals, i)); }
static int32_t *selection() { return static_cast<int32_t *>(g_editor.selected_decals.data); }

static int same_texture(const Decal *a, const Decal *b)
{
    return a->cpu_pixels == b->cpu_pixels && a->colour_texture == b->colour_texture;
}

// "Hide different": with "Yes" only decals of the reference's texture count
// (none without a reference).
static int passes(const Decal *d, const Decal *reference)
{
    if (g_ed_hide_different.current != 1)
        return 1;
    return reference && same_texture(d, reference);
}

// The spacing setting is a multiple of the decal's own size: a setting of 2 on a decal of size 3
// gives steps of 6.
static float spacing_of(const Decal *d) { return float(g_ed_decal_spacing.value) * d->size; }

// Angle, sine and cosine must change together, because the handle, the back point and the
// duplicate step use the stored sine and cosine and not the angle.
static void set_angle(Decal *d, float a)
{
    d->angle = a;
    d->sin_angle = std::sin(a);
    d->cos_angle = std::cos(a);
}

static float random_angle() { return float(double(rand15_next()) * (1.0 / 32767) * 2 * M_PI - M_PI); }

// atan2(dx, dz), or fallback when the direction has no length.
static float direction_or(float dx, float dz, float fallback)
{
    // With dx as the first argument, angle 0 points along +z and pi/2 along +x, which matches sin
    // for x and cos for z elsewhere. The direction (1, 0) gives pi/2.
    return dx == 0 && dz == 0 ? fallback : std::atan2(dx, dz);
}

// The point half a spacing behind the centre, against the heading: centre (10, 10), angle 0 and
// spacing 6 give (10, 7).
static void back_point(const Decal *d, float out[2])
{
    const float h = spacing_of(d) / 2;
    out[0] = d->x - h * d->sin_angle;
    out[1] = d->z - h * d->cos_angle;
}

static int near(const Decal *d, const float p[2], float r) { return std::hypot(d->x - p[0], d->z - p[1]) < r; }
static int handle_near(const Decal *d, const float p[2], float r, float m)
{
    // The turning handle lies four pick sizes behind the centre, so with m = 1 a decal at (0, 0)
    // with angle 0 has it at (0, -4).
    return std::hypot(d->x - d->sin_angle * 4 * m - p[0], d->z - d->cos_angle * 4 * m - p[1]) < r;
}

// Returns the position within the selection, not a decal index; -1 when decal i is not selected.
static int32_t selection_find(int32_t i)
{
    for (int32_t k = 0; k < g_editor.selected_decals.count; k++)
        if (selection()[k] == i)
            return k;
    return -1;
}

// Inserts a copy of d at list position k and moves every index past k up.
static void insert_decal(Terrain *t, int32_t k, const Decal &d)
{
    // d may refer to an element of this very list, which the insert shifts, so its value is taken
    // first.
    const Decal copy = d;
    grow_array_insert(&t->decals, k, &copy);
    EditorState *e = &g_editor;
    // The decal that was at k is now at k + 1, hence >= and not >. With k = 3, index 3 becomes 4
    // and index 2 stays.
    if (e->decal >= k)
        e->decal++;
    for (int32_t s = 0; s < e->selected_decals.count; s++)
        if (selection()[s] >= k)
            selection()[s]++;
    // Shifting after the add would push the new decal's own entry up along with the old ones.
    ground_decal_index_shift(t, k, +1);
    ground_decal_index_add(t, k);
}

// Takes decal i out of the list, the selection and the index.
static void delete_decal(Terrain *t, int32_t i)
{
    EditorState *e = &g_editor;
    const int32_t at = selection_find(i);
    if (at >= 0)
        grow_array_remove(&e->selected_decals, at);
    ground_decal_index_remove(t, i);
    grow_array_remove(&t->decals, i);
    // Decal i itself has already left the selection, so only higher indices need to follow the
    // list down.
    for (int32_t s = 0; s < e->selected_decals.count; s++)
        if (selection()[s] > i)
            selection()[s]--;
    ground_decal_index_shift(t, i, -1);
    // After deleting decal 2, a current decal 5 becomes 4, while a current decal 2 becomes -1,
    // meaning none.
    if (e->decal > i)
        e->decal--;
    else if (e->decal == i)
        e->decal = -1;
}

static void pick(int32_t i, int32_t drag)
{
    EditorState *e = &g_editor;
    // Pressing the current decal again keeps the selection, so the group can be dragged; picking
    // another decal empties it.
    if (i != e->decal) {
        e->selected_decals.count = 0;
        e->decal = i;
    }
    e->drag = drag;
}

// The orientation of a new decal n made from s with the mouse at p
// (Flow2 also moves it by half a spacing).
static void orient_new(Terrain *t, const Decal *s, Decal *n, const float p[2], int32_t duplicate)
{
    switch (g_ed_orientation.current) {
    case ORIENT_RANDOM: set_angle(n, random_angle()); break;
    // The heading runs from the mouse to the source, so a stamped copy points back at the decal it
    // came from.
    case ORIENT_FLOW: set_angle(n, direction_or(s->x - p[0], s->z - p[1], s->angle)); break;
    case ORIENT_FLOW2: {
        float b[2];
        back_point(s, b);
        set_angle(n, direction_or(b[0] - p[0], b[1] - p[1], s->angle));
        const float h = spacing_of(s) / 2;
        // A duplicate has its front, half a spacing ahead of its centre, on the source's back
        // point. A stamped copy instead has its own back point on the mouse: spacing 6, angle 0
        // and the mouse at (0, 0) put the centre at (0, 3). Both replace the position the caller
        // had set.
        if (duplicate) {
            n->x = b[0] - h * n->sin_angle;
            n->z = b[1] - h * n->cos_angle;
        } else {
            n->x = p[0] + h * n->sin_angle;
            n->z = p[1] + h * n->cos_angle;
        }
        break;
    }
    case ORIENT_UPHILL: {
        float nv[3];
        terrain_normal_at(t, n->x, n->z, nv);
        const float len = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
        const float nx = len > 0 ? nv[0] / len : 0, nz = len > 0 ? nv[2] / len : 0;
        // Below 1/1024 the normal's horizontal part is shorter than 1/32, a slope under about 1.8
        // degrees. Its direction means little there, so a random angle is used.
        set_angle(n, nx * nx + nz * nz < 1.0f / 1024 ? random_angle() : std::atan2(nx, nz));
        break;
    }
    case ORIENT_COPY:
    default: break;  // the source's angle
    }
}

// Gives the list position for a copy of decal i without inserting it. The answer holds only until
// the list next changes, so callers ask again before each insert.
int32_t decal_insert_index(int32_t i)
{
    Terrain *t = decal_terrain();
    if (!t)
        return 0;
    const int32_t count = t->decals.count;
    const Decal *d = decal_at(t, i);
    switch (g_ed_level.current) {
    case LEVEL_BOTTOM: return 0;
    case LEVEL_OVER: {
        if (!d)
            return count;
        // Walks up past the unbroken run of the source's texture. With textures A B B B C and i =
        // 2 the result is 4, between the last B and C.
        int32_t j = i + 1;
        while (j < count && same_texture(decal_at(t, j), d))
            j++;
        return j;
    }
    case LEVEL_UNDER: {
        if (!d)
            return count;
        // Walks down to the first decal of the run. With A B B B C and i = 2 the result is 1, just
        // above A.
        int32_t j = i;
        while (j >= 1 && same_texture(decal_at(t, j - 1), d))
            j--;
        return j;
    }
    case LEVEL_TOP:
    default: return count;
    }
}

void decal_tool_place(int32_t duplicate)
{
    Terrain *t = decal_terrain();
    EditorState *e = &g_editor;
    const Decal *s = t ? decal_at(t, e->decal) : nullptr;
    if (!s)
        return;
    // The pose is kept by value because the inserts below move the list, and the selection is
    // later carried from this pose to the new one.
    const Decal before = *s;
    Decal n = *s;
    float p[2];
    editor_mouse_map(p);
    if (duplicate) {
        // A duplicate lies one spacing from the source towards the mouse, however far the mouse
        // is: source (0, 0), mouse (3, 4) and spacing 10 give (6, 8).
        const float dx = p[0] - s->x, dz = p[1] - s->z, len = std::hypot(dx, dz), step = spacing_of(s);
        if (len > 0 && std::isfinite(len)) {
            n.x = s->x + dx / len * step;
            n.z = s->z + dz / len * step;
        } else {  // the mouse on its centre: one spacing along its own heading
            n.x = s->x + s->sin_angle * step;
            n.z = s->z + s->cos_angle * step;
        }
    } else {
        n.x = p[0];
        n.z = p[1];
    }
    orient_new(t, &before, &n, p, duplicate);
    const int32_t k = decal_insert_index(e->decal);
    insert_decal(t, k, n);
    // The copy becomes the current decal, so the next stamp along the path is measured from it.
    e->decal = k;
    for (int32_t at = 0; at < e->selected_decals.count; at++) {
        const int32_t src = selection()[at];
        const Decal *d = decal_at(t, src);
        if (!d)
            continue;
        const Decal copy = *d;
        const int32_t where = decal_insert_index(src);
        insert_decal(t, where, copy);
        // insert_decal() has just moved this entry along with the original. Overwriting it makes
        // the selection hold the copy, and the original stays behind unselected.
        selection()[at] = where;
    }
    const Decal after = *decal_at(t, e->decal);
    // The selection's copies still lie exactly on their originals; this carries them by the same
    // move and turn that led from the source to its copy.
    decal_selection_transform(&before, &after, 1);
}

void decal_tool_press()
{
    Terrain *t = decal_terrain();
    if (!t)
        return;
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    const float m = editor_pick_size(), r = m / 2;
    const Decal *reference = decal_at(t, e->decal);
    // All centres are tried before any handle, so a centre wins where both are in reach. Among
    // several centres the earliest in the list wins.
    for (int32_t i = 0; i < t->decals.count; i++) {
        const Decal *d = decal_at(t, i);
        if (passes(d, reference) && near(d, p, r)) {
            pick(i, 1);
            return;
        }
    }
    for (int32_t i = 0; i < t->decals.count; i++) {
        const Decal *d = decal_at(t, i);
        if (passes(d, reference) && handle_near(d, p, r, m)) {
            pick(i, 2);
            return;
        }
    }
    // Drag 0 makes the following decal_tool_step() calls stamp along the path instead of moving or
    // turning. The first stamp comes with the press itself.
    e->drag = 0;
    decal_tool_place(0);
}

void decal_tool_step()
{
    Terrain *t = decal_terrain();
    EditorState *e = &g_editor;
    Decal *s = t ? decal_at(t, e->decal) : nullptr;
    if (!s)
        return;
    float p[2];
    editor_mouse_map(p);
    if (e->drag == 1) {
        // A mouse that has hardly moved costs no index update and no pass over the selection.
        if (std::fabs(p[0] - s->x) < 0.001f && std::fabs(p[1] - s->z) < 0.001f)
            return;
        ground_decal_index_remove(t, e->decal);
        const Decal before = *s;
        s->x = p[0];
        s->z = p[1];
        const Decal after = *s;
        ground_decal_index_add(t, e->decal);
        decal_selection_transform(&before, &after, 1);
    } else if (e->drag == 2) {
        // The handle is behind the centre, so the heading runs from the mouse through the centre:
        // mouse (0, -4) and centre (0, 0) give angle 0.
        const float a = std::atan2(s->x - p[0], s->z - p[1]);
        if (std::fabs(a - s->angle) < 0.001f)
            return;
        ground_decal_index_remove(t, e->decal);
        const Decal before = *s;
        set_angle(s, a);
        const Decal after = *s;
        ground_decal_index_add(t, e->decal);
        decal_selection_transform(&before, &after, 1);
    } else {
        float g = std::hypot(p[0] - s->x, p[1] - s->z);
        if (g_ed_orientation.current == ORIENT_FLOW2) {
            float b[2];
            back_point(s, b);
            // In Flow2 the last stamp's back point is where the mouse was, so the nearer of that
            // point and the centre decides whether a full spacing has been covered.
            g = std::fmin(g, std::hypot(p[0] - b[0], p[1] - b[1]));
        }
        // A call stamps at most one copy, and that copy becomes the new reference for the
        // distance.
        if (g > spacing_of(s))
            decal_tool_place(0);
    }
}

void decal_selection_transform(const Decal *before_in, const Decal *after_in, float f)
{
    Terrain *t = decal_terrain();
    if (!t)
        return;
    // The arguments may point at decals in the list, as they do from the scaling keys, so both are
    // copied before the list is changed.
    const Decal before = *before_in, after = *after_in;
    const double delta = double(after.angle) - before.angle;
    // Offsets from the leading decal turn by delta and scale by f; decal sizes do not change. A
    // quarter turn takes the offset (0, 1) to (1, 0), the way a heading of 0 becomes pi/2.
    const double c = std::cos(delta) * f, s = std::sin(delta) * f;
    for (int32_t k = 0; k < g_editor.selected_decals.count; k++) {
        const int32_t i = selection()[k];
        Decal *d = decal_at(t, i);
        if (!d)
            continue;
        ground_decal_index_remove(t, i);
        const double dx = double(d->x) - before.x, dz = double(d->z) - before.z;
        const double da = double(d->angle) - before.angle;
        d->x = float(after.x + c * dx + s * dz);
        d->z = float(after.z - s * dx + c * dz);
        double a = after.angle + da;
        if (a < -M_PI || a > M_PI) {
            // Wraps the angle back into the range from -pi to pi by dropping whole turns: 3.5
            // becomes about -2.783.
            const double g = (a + M_PI) / (2 * M_PI);
            a = (g - std::floor(g)) * 2 * M_PI - M_PI;
        }
        set_angle(d, float(a));
        ground_decal_index_add(t, i);
    }
}

void decal_tool_select(int32_t toggle, float radius)
{
    Terrain *t = decal_terrain();
    if (!t)
        return;
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    // The radius never falls below the pick radius, so a call with radius 0 still selects what is
    // under the mouse.
    const float m = editor_pick_size(), rho = std::fmax(radius, m / 2);
    const Decal *reference = decal_at(t, e->decal);
    for (int32_t i = 0; i < t->decals.count; i++) {
        const Decal *d = decal_at(t, i);
        // The current decal stays out of the selection because it leads it; as a member it would
        // be transformed a second time.
        if (i == e->decal || !passes(d, reference) || !(near(d, p, rho) || handle_near(d, p, rho, m)))
            continue;
        const int32_t at = selection_find(i);
        if (at < 0)
            grow_array_append(&e->selected_decals, &i);
        else if (toggle)
            grow_array_remove(&e->selected_decals, at);
    }
}

void decal_tool_delete(float radius)
{
    Terrain *t = decal_terrain();
    if (!t)
        return;
    EditorState *e = &g_editor;
    float p[2];
    editor_mouse_map(p);
    const float rho = radius == 0 ? editor_pick_size() / 2 : radius;
    const Decal *selected = decal_at(t, e->decal);
    const int have = selected != nullptr;
    // The loop may delete the current decal, yet its texture is still needed for the filter and
    // for choosing a successor, so a copy is kept.
    const Decal remembered = have ? *selected : Decal{};
    int32_t i = 0;
    // After a delete the next decal slides into position i, so i advances only when a decal is
    // kept.
    while (i < t->decals.count) {
        const Decal *d = decal_at(t, i);
        if (passes(d, have ? &remembered : nullptr) && near(d, p, rho))
            delete_decal(t, i);
        else
            i++;
    }
    if (e->decal != -1 && decal_at(t, e->decal))
        return;
    e->selected_decals.count = 0;
    e->decal = -1;
    if (!have)
        return;
    // The topmost remaining decal of the same texture takes over, so stamping can go on with the
    // same picture. If there is none, no decal is current.
    for (int32_t k = t->decals.count - 1; k >= 0; k--)
        if (same_texture(decal_at(t, k), &remembered)) {
            e->decal = k;
            return;
        }
}

// The Decals tool's keys.
int editor_decal_keys(int32_t code)
{
    // The brush radius is set in pixels and turned into feet at the present zoom: 20 pixels at 0.5
    // feet each give 10 feet.
    const float brush = float(g_ed_radius.value * editor_feet_per_pixel());
    switch (code) {
    case 0x7f:
    case 'x': decal_tool_delete(0); return 1;
    case 'X': decal_tool_delete(brush); return 1;
    case 'd': decal_tool_place(1); return 1;
    case 'm': decal_tool_select(1, 0); return 1;
    case 'M': decal_tool_select(0, brush); return 1;
    case '{':
    case '}': {
        const Terrain *t = g_editor.terrain;
        const Decal *d = t->decals.data ? static_cast<const Decal *>(grow_array_at(&t->decals, g_editor.decal)) : nullptr;
        // Passing one decal as both poses leaves only the scale factor to act, so the selection
        // closes in on it or spreads out. The factors are reciprocal: an offset of 16 goes to 15
        // and back to 16.
        if (d)
            decal_selection_transform(d, d, code == '{' ? 15.0f / 16 : 16.0f / 15);
        return 1;
    }
    default: return 0;
    }
}

static int decal_selected(int32_t i)
{
    const GrowArray *sel = &g_editor.selected_decals;
    for (int32_t k = 0; k < sel->count; k++)
        if (*static_cast<const int32_t *>(grow_array_at(sel, k)) == i)
            return 1;
    return 0;
}

void editor_decal_overlay(const EditorView *vp, Terrain *t)
{
    const View &v = *vp;
    if (!t->decals.data)
        return;
    const GrowArray *near = ground_decal_query(t, v.p[0] - 100, v.p[1] - 100, v.p[0] + 100, v.p[1] + 100);
    if (!near)
        return;
    const Decal *d = static_cast<const Decal *>(t->decals.data);
    const Decal *chosen = static_cast<const Decal *>(grow_array_at(&t->decals, g_editor.decal));
    const int hide = g_ed_hide_different.current == 1;
    for (int32_t k = 0; k < near->count; k++) {
        const int32_t i = *static_cast<const int32_t *>(grow_array_at(near, k));
        // The entries index the raw array below, so one outside the list is skipped.
        if (i < 0 || i >= t->decals.count)
            continue;
        // The query covers a square; this trims it to a circle. A decal 90 feet off along both
        // axes is about 127 away and is not drawn.
        if (!(std::hypot(double(d[i].x) - v.p[0], double(d[i].z) - v.p[1]) < 100))
            continue;
        // Without a current decal nothing is hidden here, whereas passes() then rejects all
        // decals.
        if (hide && chosen && (d[i].colour_texture != chosen->colour_texture || d[i].cpu_pixels != chosen->cpu_pixels))
            continue;
        if (i == g_editor.decal)
            editor_draw_pointer(d[i].x, d[i].z, d[i].angle, v.m, 0, 1);
        else if (decal_selected(i))
            editor_draw_pointer(d[i].x, d[i].z, d[i].angle, v.m, 0, 0.5f);
        else
            editor_draw_pointer(d[i].x, d[i].z, d[i].angle, v.m, 0.5f, 0);
    }
}

// The rows edit the same settings the tool reads at each use, so a change takes effect with the
// next stamp, pick or redraw.
void editor_decal_rows(EditorPanel *p)
{
    editor_panel_number(p, &g_ed_decal_spacing);
    editor_panel_choice(p, &g_ed_orientation);
    editor_panel_choice(p, &g_ed_hide_different);
    editor_panel_choice(p, &g_ed_level);
}
