// The rider panel over the scene: rev counter and gear, pit board, the
// lapping warning band, lean indicator, track map and the event title.
// Drawn in the plane z = -1 of eye space in units of the view extents.
#include "present/hud.h"

#include "game/client.h"
#include "game/race.h"
#include "game/series.h"
#include "game/settings.h"
#include "gfx/device.h"
#include "gfx/text.h"
#include "gfx/texture.h"
#include "riders/rider_dynamics.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/race.h"
#include "state/track.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"
#include "ui/ui.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws the panel in one paint pass that finds the rider's standings row and hands it to the parts
// needing it. Most parts load the identity matrix and place themselves from the view extents, so
// they do not depend on where the part before left off. They do share the GL state: the pass sets
// blending, depth and culling up front, and a part that changes blending or texturing must leave
// it fit for the next. Map and title need no rider and come last.
uint32_t g_tex_tach, g_tex_shifter, g_tex_pitboard;

void hud_load_textures()
{
    g_tex_tach = tex_load("!@tach.png");
    g_tex_shifter = tex_load("!@shifter.png");
    g_tex_pitboard = tex_load("!@pitboard.png");
}

// Once the results are final, the panel and the map follow the final order, as the results table
// does.
static const StandingsEntry *rows() { return g_results_final ? g_final_standings : g_standings; }
static int32_t row_count() { return std::clamp(g_standings_count, 0, MAX_RIDERS); }

// A handle of 0 turns texturing off, so the quad appears in the plain current colour. GL_MODULATE
// multiplies the picture by that colour, which is why the callers set white first.
static void textured(uint32_t tex, int on)
{
    if (on && tex) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// v0 belongs to the upper edge y1, so v grows downwards while y grows upwards.
static void quad_uv(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0), glVertex2f(x0, y1);
    glTexCoord2f(u0, v1), glVertex2f(x0, y0);
    glTexCoord2f(u1, v1), glVertex2f(x1, y0);
    glTexCoord2f(u1, v0), glVertex2f(x1, y1);
    glEnd();
}

static void draw_tach(const Rider *r, float ex, float ey)
{
    const float s = 0.23340251273656992f * ey;
    glLoadIdentity();
    glTranslatef(ex, -ey, -1);
    glScalef(s, s, s);
    // From the view's bottom right corner, one dial radius left and up to the dial's centre, about
    // which the needle turns.
    glTranslatef(-1, 1, 0);
    glColor4f(1, 1, 1, 1);
    textured(g_tex_tach, 1);
    quad_uv(-1, -1, 1, 1, 0, 0, 1, 1);
    textured(0, 0);
    glDisable(GL_BLEND);
    glPushMatrix();
    // Turning about -z makes positive angles clockwise. 0 rpm gives -135 degrees, 8000 points
    // straight up and 16000 gives +135.
    glRotatef(hud_needle_degrees(rider_get_engine_rpm(r)), 0, 0, -1);
    glColor3f(0.75f, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0.75f), glVertex2f(-0.1f, 0.25f), glVertex2f(0.1f, 0.25f);
    glEnd();
    glPopMatrix();
    glEnable(GL_BLEND);
    float u0, v0, u1, v1;
    // The shifter picture is a grid of three by three cells: gear 4 takes the middle one, from 1/3
    // to 2/3 both ways.
    hud_gear_cell(rider_get_gear(r), &u0, &v0, &u1, &v1);
    glColor4f(1, 1, 1, 1);
    textured(g_tex_shifter, 1);
    const float t = 1.0f / 3;
    quad_uv(-t, -t, t, t, u0, v0, u1, v1);
    textured(0, 0);
}

static void text_line(const char *text, float dy)
{
    text_draw(0, 0, 0, 1, text);
    glTranslatef(0, dy, 0);
}

// pos may equal row_count() when the rider has no standings row; the gap is then shown as 0.
static void draw_pit_board(Rider *r, int32_t pos, float ex, float ey)
{
    const float b = 0.6227179039811686f * ey;
    glLoadIdentity();
    glTranslatef(-ex, -ey, -1);
    glScalef(b, b, b);
    glColor4f(1, 1, 1, 1);
    textured(g_tex_pitboard, 1);
    // A strip is cut from the top and bottom of the picture. v is 1 - y at both edges (0.8125 with
    // 0.1875, 0.125 with 0.875), so the rest is not stretched.
    quad_uv(0, 0.125f, 1, 0.8125f, 0, 0.1875f, 1, 0.875f);
    textured(0, 0);
    glTranslatef(0.37109375f, 0.6796875f, 0);
    const float h = 0.0703125f;
    glScalef(h, h, h);
    char text[96];
    text_line(rider_get_number(r), -2);
    glPushMatrix();
    glScalef(1.25f, 1.25f, 1.25f);
    const int32_t laps = rider_laps_completed(r);
    // Both numbers count from one, and the lap is the one being ridden: two laps completed at
    // index 2 reads "L3 P3".
    if (g_time_trial)
        snprintf(text, sizeof text, "P%d", int(pos + 1));
    else
        snprintf(text, sizeof text, "L%d P%d", int(laps + 1), int(pos + 1));
    text_line(text, -1);
    const int32_t n = row_count();
    // Without a row of his own the rider has no neighbour to compare with.
    const double gap = n >= 2 && pos < n ? hud_row_gap(rows(), pos) * TICK_DT : 0;
    // The sign is printed either way: a lead over the next rider is positive, time lost to the
    // rider ahead negative.
    snprintf(text, sizeof text, "%+.1f ", gap);
    text_line(text, -1);
    glTranslatef(-2, -1, 0);
    // Needs more than one completed lap, because the first lap does not count as a lap time.
    const double last = g_time_trial ? g_time_trial_last_lap * TICK_DT : laps > 1 ? rider_lap_time(r, laps) : 0;
    if (last > 0) {
        char t[32];
        hud_time_text(t, sizeof t, last, 0);
        snprintf(text, sizeof text, "Last - %s ", t);
        text_draw(0, 0, 0, 1, text);
    }
    // Stepped whether or not a last lap was drawn, so the best lap keeps its place on the board.
    glTranslatef(0, -1, 0);
    const int32_t best_lap = results_best_lap(r);
    const double best = g_time_trial ? g_time_trial_best_lap * TICK_DT : best_lap ? rider_lap_time(r, best_lap) : 0;
    if (best > 0) {
        char t[32];
        hud_time_text(t, sizeof t, best, 0);
        snprintf(text, sizeof text, "Best - %s", t);
        text_draw(0, 0, 0, 1, text);
    }
    glPopMatrix();
}

// Riders about to lap the viewed one, drawn in a band at the bottom.
static void draw_lapping_warning(Rider *viewed, int32_t pos, float ex, float ey)
{
    const StandingsEntry *rw = rows();
    const int32_t n = row_count(), N = g_normal_lap_gate_count;
    // Nobody is warned before completing the first lap, which has a gate count of its own.
    if (n < 2 || pos >= n || N <= 0 || rw[pos].passed < g_first_lap_gate_count)
        return;
    char text[1024] = "";
    for (int32_t j = 0; j < pos; j++) {
        const int32_t d = rw[j].passed - rw[pos].passed;
        if (d <= 0 || !g_riders[rw[j].slot])
            continue;
        // Takes the other rider's last gate back by whole laps until it is one the viewed rider
        // has passed. With N 10, 58 passed against 40 gives d 18, so two laps go back: index 57
        // becomes 37, the same place on the track.
        const int32_t i = rw[j].passed - 1 - ((d - 1) / N + 1) * N;
        if (i < 0)
            continue;
        const int32_t t = rider_get_checkpoint_tick(viewed, i);
        const double v = (rw[j].tick - t) * TICK_DT;
        // v is how long after the viewed rider the other one crossed that gate; up to 3 seconds
        // counts as close. A gate that the viewed rider crossed more than 15 seconds before his
        // latest one is too old to compare.
        if (t < 0 || rw[j].tick < t || (rw[pos].tick - t) * TICK_DT > 15 || !(v > 0 && v <= 3))
            continue;
        const size_t len = strlen(text);
        // An entry takes at most 13 characters, since the number is cut to five, so with 40 free
        // it goes in whole or not at all.
        if (len + 40 <= 1023)
            snprintf(text + len, sizeof text - len, " %.5s (%.1f) ", rider_get_number(g_riders[rw[j].slot]), v);
    }
    if (!text[0])
        return;
    // The view is 2 * ey high, so this makes a line one thirtieth of it, and w is the view's width
    // in such lines.
    const float h = ey / 15;
    glLoadIdentity();
    glTranslatef(-ex, -ey, -1);
    glScalef(h, h, h);
    const float w = 2 * ex / h;
    ui_fill_rect(0, 0.5f, 1, 0.5f, 0, 0, w, 1);
    text_draw_centered(1, 1, 1, 1, 0, w, text);
}

// Angles run clockwise from straight up. The steps follow the arc's length: a quarter turn gives n
// 15 and 16 segments. Dividing by n + 1 keeps an empty arc from dividing by zero.
static void hud_draw_ring(float a0, float a1, float r0, float r1, const float c0[4], const float c1[4])
{
    const int32_t n = int32_t(9.867606471697512 * std::fabs(a0 - a1));
    glBegin(GL_QUAD_STRIP);
    for (int32_t k = 0; k <= n + 1; k++) {
        const float th = a0 + float(k) / float(n + 1) * (a1 - a0);
        glColor4fv(c0);
        glVertex2f(std::sin(th) * r0, std::cos(th) * r0);
        glColor4fv(c1);
        glVertex2f(std::sin(th) * r1, std::cos(th) * r1);
    }
    glEnd();
}

static void draw_lean_indicator(const Rider *r, float ey)
{
    dxBody *body = rider_get_frame_body(r);
    const dReal *p = dBodyGetPosition(body);
    float nw[3];
    terrain_normal_at(g_terrain, float(p[0]), float(p[2]), nw);
    dVector3 l;
    // With the ground's normal in the bike's own frame, the angle is the lean against the slope
    // under it, not against the horizon: 0 when the bike stands square to the ground.
    dBodyVectorFromWorld(body, nw[0], nw[1], nw[2], l);
    const float a = float(std::atan2(l[0], l[1]));
    glDisable(GL_TEXTURE_2D);  // the pit board's text left it on: a plain shaded ring
    glEnable(GL_BLEND);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    const float s = 0.9336100509462797f * ey;
    glScalef(s, s, s);
    // The limit is 36 degrees to either side.
    const bool red = std::fabs(a) > 0.6283185307179586f;
    const float inner[4] = {red ? 1.0f : 0, 0, 0, 0}, outer[4] = {red ? 1.0f : 0, 0, 0, 0.25f};
    const float half = float(M_PI / 2);
    // The arc grows upwards from the horizontal, on the left for a positive angle and on the right
    // for a negative one: 20 degrees fills -90 to -70.
    if (a >= 0)
        hud_draw_ring(a - half, -half, 0.5f, 1, inner, outer);
    else
        hud_draw_ring(half, half + a, 0.5f, 1, inner, outer);
}

// Emits vertices only, so it must be called between glBegin(GL_QUADS) and glEnd; h is half the
// side.
static void map_square(float x, float y, float h)
{
    glVertex2f(x - h, y - h), glVertex2f(x + h, y - h), glVertex2f(x + h, y + h), glVertex2f(x - h, y + h);
}

static void draw_map(float ex, float ey)
{
    // The side divides the positions below, so it must be above zero; written this way the test
    // turns away a NaN too.
    if (!g_map_texture || !(g_terrain->side > 0))
        return;
    const float m = 0.46680502547313985f * ey, S = g_terrain->side;
    glLoadIdentity();
    glTranslatef(ex, ey, -1);
    glScalef(m, m, m);
    glColor4f(1, 1, 1, 1);
    textured(g_map_texture, 1);
    quad_uv(-1, -1, 0, 0, 0, 0, 1, 1);
    textured(0, 0);
    // World x runs right and z down from the map's top left corner (-1, 0): with a side of 1000, x
    // 250 and z 500 land at (-0.75, -0.5). The slot must hold a rider.
    auto at = [S](int32_t slot, float *x, float *y) {
        const dReal *p = dBodyGetPosition(rider_get_frame_body(g_riders[slot]));
        *x = -1 + float(p[0]) / S, *y = -float(p[2]) / S;
    };
    float x, y;
    glBegin(GL_QUADS);
    glColor3f(0, 0, 0);
    // Black squares for all riders first, twice the size of the coloured ones, which leaves a dark
    // rim. A rider without a standings row stays black.
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (g_riders[k])
            at(k, &x, &y), map_square(x, y, 1.0f / 64);
    const StandingsEntry *rw = rows();
    // From last to first, so that the leader's square ends on top where riders bunch up.
    for (int32_t i = row_count() - 1; i >= 0; i--) {
        const int32_t slot = rw[i].slot;
        if (slot < 0 || slot >= MAX_RIDERS || !g_riders[slot])
            continue;
        // Tested before the leader's colour, so a leader who has finished turns grey as well.
        if (rider_has_finished(g_riders[slot]))
            glColor3f(0.25f, 0.25f, 0.25f);
        else if (i == 0)
            glColor3f(0, 1, 0);
        else
            glColor3f(1, 1, 1);
        at(slot, &x, &y), map_square(x, y, 1.0f / 128);
    }
    glEnd();
    const int32_t v = g_viewed_slot;
    if (v < 0 || v >= MAX_RIDERS || !g_riders[v])
        return;
    at(v, &x, &y);
    // The matrix has rows of four, so elements 2, 6 and 10 are the body's z axis; 6 is the
    // vertical part and is left out.
    const dReal *R = dBodyGetRotation(rider_get_frame_body(g_riders[v]));
    // Heading: minus the body's z axis, horizontal part, on the map plane.
    float hx = -float(R[2]), hz = -float(R[10]);
    // A bike pointing straight up or down has no horizontal heading, and the arrow then points up
    // the map.
    const float len = std::sqrt(hx * hx + hz * hz);
    if (len > 0)
        hx /= len, hz /= len;
    else
        hx = 0, hz = -1;
    glPushMatrix();
    glTranslatef(x, y, 0);
    // Heading -z gives 0, up the map; +x gives 90 degrees clockwise, to the right.
    glRotatef(float(std::atan2(hx, -hz) * 180 / M_PI), 0, 0, -1);
    // The arrow's local -z (map up) along the heading.
    const float black[2][6] = {{0, 0.03515625f, -0.03515625f, -0.03515625f, 0.03515625f, -0.03515625f},
                               {0, 0.03515625f, -0.0234375f, -0.05859375f, 0.0234375f, -0.05859375f}};
    // The same shape, smaller, drawn over the black one so that a rim remains.
    const float red[2][6] = {{0, 0.0234375f, -0.0234375f, -0.0234375f, 0.0234375f, -0.0234375f},
                             {0, 0.0234375f, -0.01171875f, -0.046875f, 0.01171875f, -0.046875f}};
    glBegin(GL_TRIANGLES);
    glColor3f(0, 0, 0);
    for (const auto &t : black)
        glVertex2f(t[0], t[1]), glVertex2f(t[2], t[3]), glVertex2f(t[4], t[5]);
    glColor3f(1, 0, 0);
    for (const auto &t : red)
        glVertex2f(t[0], t[1]), glVertex2f(t[2], t[3]), glVertex2f(t[4], t[5]);
    glEnd();
    glPopMatrix();
}

static void draw_title()
{
    const double t = g_tick * TICK_DT;
    if (t >= 3.0 || !g_track_name)
        return;
    // Solid for the first two seconds, then fading through the third: at 2.5 it is 0.5.
    const float alpha = std::clamp(float(3 - t), 0.0f, 1.0f);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glScalef(0.1f, 0.1f, 0.1f);
    // White alone vanished into white and light riders at the gate, so the
    // title looked drawn behind them: its drop shadow keeps it over them.
    if (const char *event = series_current_event_name()) {  // a series event: its name only
        text_draw_centered_shadowed(1, 1, 1, alpha, -10, 10, event);
        return;
    }
    text_draw_centered_shadowed(1, 1, 1, alpha, -10, 10, g_track_name);
    char length[64];
    hud_race_length_text(length, sizeof length, g_race_ticks, g_race_laps);
    glTranslatef(0, -1, 0);
    text_draw_centered_shadowed(1, 1, 1, alpha, -10, 10, length);
}

const char *hud_announced_name(int32_t slot)
{
    return g_net_online && slot >= 0 && slot < MAX_RIDERS ? g_slot_rider_name[slot] : nullptr;
}

void hud_draw_announced_name(const char *name)
{
    if (!name || !*name)
        return;
    ui_begin_overlay(30);
    glTranslatef(0, -28, 0);
    text_draw_centered_shadowed(1, 1, 1, 1, 0, 30 * g_view_extent_x / g_view_extent_y, name);
    ui_end();
}

static void rider_panel_pass(void *context)
{
    const int32_t slot = *static_cast<const int32_t *>(context);
    const float ex = g_view_extent_x, ey = g_view_extent_y;
    glMatrixMode(GL_MODELVIEW);
    // The parts overwrite the matrix with the identity, so the one in use before the pass is saved
    // here and restored at the end.
    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Rider *r = slot >= 0 && slot < MAX_RIDERS ? g_riders[slot] : nullptr;
    if (r) {
        draw_tach(r, ex, ey);
        const StandingsEntry *rw = rows();
        int32_t pos = 0;
        const int32_t n = row_count();
        // Ends at n when the rider has no row; the parts given pos check for that before they read
        // a row with it.
        while (pos < n && rw[pos].slot != slot)
            pos++;
        draw_pit_board(r, pos, ex, ey);
        draw_lapping_warning(r, pos, ex, ey);
        if (slot != g_local_slot)
            hud_draw_announced_name(hud_announced_name(slot));
        if (g_setup_lean_indicator.current == 1)  // "Yes"
            draw_lean_indicator(r, ey);
    }
    draw_map(ex, ey);
    draw_title();
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);  // the next frame's models are drawn culled
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}

// The pass gets the address of this parameter, so it has to run before paint returns.
void hud_draw_rider_panel(int32_t slot)
{
    g_gfx_device->paint(rider_panel_pass, &slot);
}
