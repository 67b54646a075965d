// The race overlay in every view: the results table once the leader is
// home, then the optional lines and the newest messages, on a 50-line page.
#include "present/hud.h"
#include "present/scene.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "gfx/device.h"
#include "gfx/model.h"
#include "gfx/shader.h"
#include "gfx/text.h"
#include "net/net.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/race.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

// Draws the text laid over the view in two paint passes, one for the table and lines of the race,
// one for the pause and status lines. Both work on a page measured in text lines, where the GL
// matrix serves as the cursor: what is drawn moves it on, so the order of the calls is the layout.
// The race pass also consumes shared state: it reads the frame-time extremes and the ticker flag,
// then resets them for the next frame.
float g_hud_frame_time_min = 1, g_hud_frame_time_max;

// In order: ground, decals, models, billboards, textures, shaders. They are raised only while the
// statistics are drawn, so a peak reached with the display off is not counted.
static int32_t g_render_max[6];  // the render statistics' maxima since "renderstats"

void hud_reset_render_stat_maxima()
{
    for (int32_t &m : g_render_max)
        m = 0;
}

static const float GREY[4] = {0.75f, 0.75f, 0.75f, 1};
static constexpr float TICKER_LINES = 3;  // of the 50-line page: 2.25 of 40 is 2.8

static void right(const float *c, float x, const char *text) { text_draw_right_shadowed(c[0], c[1], c[2], c[3], x, text); }

// Draws nothing until the first row's rider has finished. Otherwise it leaves the cursor to the
// right of the table and level with its top, so the lines that follow run beside it.
static void draw_results(int32_t slot)
{
    const StandingsEntry *rw = g_results_final ? g_final_standings : g_standings;
    const int32_t n = std::clamp(g_standings_count, 0, MAX_RIDERS);
    if (n < 1 || !g_riders[rw[0].slot] || !rider_has_finished(g_riders[rw[0].slot]))
        return;
    glTranslatef(0.25f, -0.25f, 0);
    // Kept until the end of the table: the matching pop undoes the row steps and the half scale of
    // the penalties together.
    glPushMatrix();
    ui_fill_rect(0, 0, 0, 0.25f, 0, 1, 19, -0.5f);
    text_draw_centered_shadowed(1, 1, 1, 1, 0, 19, g_results_final ? "Final Results" : "Unofficial Results");
    glTranslatef(0, -0.5f, 0);
    glPushMatrix();
    glScalef(0.5f, 0.5f, 0.5f);
    const char *heads[6] = {"Pos.", "No.", "Lap", "Gap", "Best Time", "BLap"};
    // Column edges in half-size units, because the headings are drawn at scale 0.5: the last edge,
    // 38, is the table's right edge at 19.
    const float cols[7] = {0, 4, 8, 12.5f, 23, 33, 38};
    for (int k = 0; k < 6; k++)
        text_draw_centered_shadowed(1, 1, 1, 1, cols[k], cols[k + 1], heads[k]);
    glPopMatrix();
    int32_t listed = 0;
    char text[96];
    for (int32_t i = 0; i < n; i++) {
        Rider *r = rw[i].slot >= 0 && rw[i].slot < MAX_RIDERS ? g_riders[rw[i].slot] : nullptr;
        // Until the results are final, riders still on the track are left out. The position
        // printed is the row's index plus one, so it stays right when rows are skipped.
        if (!r || !(g_results_final || rider_has_finished(r)))
            continue;
        glTranslatef(0, -1, 0);
        // Counts rows drawn, not standings rows, so the stripes keep alternating across skipped
        // ones.
        if (listed++ % 2)
            ui_fill_rect(1, 1, 1, 0.25f, 0, 1, 19, 0);
        static const float WHITE[4] = {1, 1, 1, 1};
        const float *c = rw[i].slot == slot ? WHITE : GREY;
        snprintf(text, sizeof text, "%d", int(i + 1));
        right(c, 1.5f, text);
        snprintf(text, sizeof text, "%3s", rider_get_number(r));
        right(c, 4, text);
        snprintf(text, sizeof text, "L%d", int(rider_laps_after(rw[i].passed)));
        right(c, 6.25f, text);
        // A gap needs a neighbour, hence two rows. A rider behind gets a negative number of ticks,
        // shown as positive time: with equal checkpoints, ticks 12000 and 12250 give the second
        // row -250, shown as 250 ticks in seconds. The leader's +250 is shown as 0.
        const int32_t g = n >= 2 ? hud_row_gap(rw, i) : 0;
        const double gap = g <= 0 ? -g * TICK_DT : 0;
        snprintf(text, sizeof text, "%7.3f", gap);
        right(c, 11, text);
        // No best lap (a race of one lap: the first lap never counts) shows
        // nothing, as a lap time of 0 is never shown, not "0:00.000 (0)".
        const int32_t best = results_best_lap(r);
        const float best_time = best ? rider_lap_time(r, best) : 0;
        if (best_time > 0) {
            hud_time_text(text, sizeof text, best_time, 1);
            right(c, 16.5f, text);
            snprintf(text, sizeof text, "(%d)", int(best));
            right(c, 19, text);
        }
    }
    if (g_results_final) {
        glTranslatef(0, -1, 0);
        char t[32];
        hud_time_text(t, sizeof t, (rw[0].tick - g_start_tick) * TICK_DT, 1);
        snprintf(text, sizeof text, "Total Race Time: %s", t);
        text_draw_shadowed(GREY[0], GREY[1], GREY[2], 1, text);
        glTranslatef(0, -2, 0);
        glScalef(0.5f, 0.5f, 0.5f);
        for (int32_t i = 0; i < n; i++) {
            Rider *r = rw[i].slot >= 0 && rw[i].slot < MAX_RIDERS ? g_riders[rw[i].slot] : nullptr;
            const int32_t p = r ? rider_get_checkpoints_passed(r) : 0;
            if (p < 1)
                continue;
            // The rider's own last crossing is compared with the tick in his final row. A later
            // tick in the row is the penalty: crossed at 9000 and listed at 9400, he lost 400
            // ticks. Equal ticks mean none.
            const int32_t t_last = rider_get_checkpoint_tick(r, p - 1);
            if (t_last >= rw[i].tick)
                continue;
            // Laps he rode less the laps his row still credits him with.
            const int32_t lost = rider_laps_completed(r) - rider_laps_after(rw[i].passed);
            // k is the length written so far, so the lap part can be left out and the seconds
            // still follow directly.
            int k = snprintf(text, sizeof text, "%3s penalized ", rider_get_number(r));
            if (lost > 0)
                k += snprintf(text + k, sizeof text - size_t(k), "%d %s ", int(lost), lost == 1 ? "lap" : "laps");
            snprintf(text + k, sizeof text - size_t(k), "%.2f seconds for cutting track", (rw[i].tick - t_last) * TICK_DT);
            text_draw_shadowed(1, 0, 0, 1, text);
            glTranslatef(0, -1, 0);
        }
    }
    glPopMatrix();
    glTranslatef(19.5f, 0, 0);
}

// Draws at the cursor and steps down one line, so an optional line that is switched off leaves no
// hole.
static void line(const char *text)
{
    text_draw_shadowed_grey(text);
    glTranslatef(0, -1, 0);
}

static void race_overlay_pass(void *context)
{
    const int32_t slot = *static_cast<const int32_t *>(context);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ui_begin_overlay(50);
    // The ticker fills the top 2.25 of 40 lines: the table and the lines
    // start below it rather than over it.
    if (g_ticker_drawn)
        glTranslatef(0, -TICKER_LINES, 0);
    // Cleared after the test above, so that a later frame without a ticker starts at the top of
    // the page again.
    g_ticker_drawn = 0;
    draw_results(slot);
    char text[128];
    // Taken from the longest frame since the last overlay, so it is the worst rate and not the
    // average: 0.03125 seconds gives 32. With no frame measured it is 0.
    const int fps = g_hud_frame_time_max > 0 ? int(1 / g_hud_frame_time_max) : 0;
    // Reset even when the rate is not shown, so each overlay starts a fresh measurement.
    g_hud_frame_time_min = 1, g_hud_frame_time_max = 0;
    if (g_draw_fps) {
        snprintf(text, sizeof text, "FPS - %d", fps);
        line(text);
    }
    if (g_draw_time) {
        char t[32];
        // Before the start tick the difference is negative, and the clock stays at 0:00.0.
        hud_time_text(t, sizeof t, std::max(0, g_tick - g_start_tick) * TICK_DT, 0);
        snprintf(text, sizeof text, "Time - %s ", t);
        line(text);
    }
    // The slot indexes g_snapshot_ping, so its range is checked first.
    if (g_draw_ping && g_net_socket != UDP_NO_SOCKET && g_local_slot >= 0 && g_local_slot < MAX_RIDERS) {
        snprintf(text, sizeof text, "Ping - %dms (%dms offset)", int(g_snapshot_ping[g_local_slot] * TICK_DT * 1000),
                 int(double(g_server_tick - g_tick) * TICK_DT * 1000));
        line(text);
    }
    if (g_draw_render_stats) {
        int32_t &max_ground = g_render_max[0], &max_decals = g_render_max[1], &max_models = g_render_max[2];
        int32_t &max_billboards = g_render_max[3], &max_textures = g_render_max[4], &max_shaders = g_render_max[5];
        const int32_t ground = g_terrain ? g_terrain->stat_ground_polygons : 0;
        const int32_t decals = g_terrain ? g_terrain->stat_decals : 0;
        max_ground = std::max(max_ground, ground);
        max_decals = std::max(max_decals, decals);
        max_models = std::max(max_models, g_stat_model_faces);
        max_billboards = std::max(max_billboards, g_stat_billboards);
        max_textures = std::max(max_textures, g_stat_texture_changes);
        max_shaders = std::max(max_shaders, g_shader_switches);
        snprintf(text, sizeof text, "Ground polygons - %d max=%d", int(ground), int(max_ground));
        line(text);
        snprintf(text, sizeof text, "Model polygons - %d max=%d", int(g_stat_model_faces), int(max_models));
        line(text);
        snprintf(text, sizeof text, "Billboards - %d max=%d", int(g_stat_billboards), int(max_billboards));
        line(text);
        snprintf(text, sizeof text, "Decals - %d max=%d", int(decals), int(max_decals));
        line(text);
        snprintf(text, sizeof text, "Texture Changes - %d max=%d", int(g_stat_texture_changes), int(max_textures));
        line(text);
        snprintf(text, sizeof text, "Shader Changes - %d max=%d", int(g_shader_switches), int(max_shaders));
        line(text);
    }
    // The visible count comes from a setting: never more lines than the
    // ring holds.
    const int32_t visible = std::clamp(g_msg_visible, 0, MSG_LOG_LINES);
    for (int32_t k = visible; k >= 1; k--) {
        // C++ keeps the sign of a negative remainder, so the ring size is added and the remainder
        // taken again: in a ring of 8, head 1 and k 3 give -2, then 6. As k falls to 1 the newest
        // message comes last.
        const int32_t i = ((g_msg_head - k) % MSG_LOG_LINES + MSG_LOG_LINES) % MSG_LOG_LINES;
        line(g_msg_lines[i]);
    }
    ui_end();
    glDisable(GL_BLEND);
}

void hud_draw_race_overlay(int32_t slot) { g_gfx_device->paint(race_overlay_pass, &slot); }

// The result is the caller's buffer, a literal or null, so it must not be freed and is good only
// as long as the buffer.
const char *hud_status_line(char *buffer, int32_t room)
{
    // Before the server has accepted there is no warm-up yet to speak of.
    if (client_contact_line(buffer, room))
        return buffer;
    const int32_t v = g_viewed_slot;
    const int warmup = g_net_online && g_net_race_mode == NET_RACE_MODE_WARMUP && v >= 0 && v < MAX_RIDERS &&
                       g_riders[v] && g_rider_slot_kind[v] == SLOT_LOCAL;
    return warmup ? "Warmup mode - collisions disabled" : nullptr;
}

// The pause line and the status line (status null: none).
struct StatusPass {
    int paused;
    // May point into the buffer of hud_draw_status_lines, so it holds only during the paint call.
    const char *status;
};

static void status_pass(void *context)
{
    const int paused = static_cast<const StatusPass *>(context)->paused;
    const char *status = static_cast<const StatusPass *>(context)->status;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The page is 30 lines high, so its width in the same units follows from the view's shape: at
    // 4:3 it is 40.
    const float width = 30 * g_view_extent_x / g_view_extent_y;
    if (paused) {
        ui_begin_overlay(30);
        glTranslatef(0, -1, 0);
        text_draw_centered(1, 1, 1, 1, 0, width, "Paused");
        ui_end();
    }
    if (status) {
        ui_begin_overlay(30);
        glTranslatef(0, -28, 0);
        text_draw_centered(1, 1, 1, 1, 0, width, status);
        ui_end();
    }
    glDisable(GL_BLEND);
}

// With neither line to show, no pass is painted at all.
void hud_draw_status_lines(int paused)
{
    char buffer[160];
    StatusPass pass = {paused, hud_status_line(buffer, sizeof buffer)};
    if (pass.paused || pass.status)
        g_gfx_device->paint(status_pass, &pass);
}
