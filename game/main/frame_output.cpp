// What a frame shows and where it goes: the picture of the view, the
// progress screen, and
// "--record-video", every drawn frame as a binary PPM on standard output.
//
// Standard output carries nothing but those frames (the log has its own
// file). A reader that goes away ends the recording, not the game: SIGPIPE
// is ignored at start-up, and a failed write stops the frames.
#include "game/main/main_local.h"

#include "editor/editor.h"
#include "loam/loam.h"
#include "present/camera.h"
#include "present/hud.h"
#include "present/scene.h"
#include "riders/riders.h"
#include "game/client.h"
#include "state/camera.h"
#include "state/race.h"
#include "state/window.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// 1 when all n bytes went to standard output.
static int write_all(const uint8_t *p, size_t n)
{
    while (n > 0) {
        ssize_t k = write(STDOUT_FILENO, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return 0;
        p += k;
        n -= size_t(k);
    }
    return 1;
}

void main_gl_initial_state()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.19607843f, 0.6f, 0.8f, 0);
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void main_gl_finish() { glFinish(); }

void main_draw_view(int32_t width, int32_t height)
{
    view_set_projection(float(width), float(height), float(g_fov));
    const int32_t v = g_viewed_slot;
    Rider *viewed = v >= 0 && v < MAX_RIDERS ? g_riders[v] : nullptr;
    switch (g_main.view) {
    case VIEW_FIRST_PERSON:
        if (viewed)
            render_body_view(rider_get_rider_body(viewed), v);
        break;
    case VIEW_CHASE: render_chase_view(); break;
    case VIEW_TRACKSIDE: render_trackside_view(); break;
    case VIEW_EDITOR:
        editor_draw(width, height);
        break;
    default:
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view_draw_progress("");
        break;
    }
    if (g_main.options.hidden_hud)
        return;
    if (g_main.view == VIEW_FIRST_PERSON || g_main.view == VIEW_CHASE)
        hud_draw_rider_panel(v);
    hud_draw_race_overlay(v);  // the title view too: its messages show there
}

void main_draw_progress(const char *text)
{
    if (!g_window) {
        loam_log("%s\n", text);
        return;
    }
    LoamFrame *frame = loam_frame_begin(g_window);
    if (!frame) {
        loam_log("%s\n", text);
        return;
    }
    g_window_width = frame->width;
    g_window_height = frame->height;
    view_set_projection(float(frame->width), float(frame->height), float(g_fov));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view_draw_progress(text);
    loam_frame_end(g_window);
}

int main_write_video_frame(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 1;
    const size_t row = size_t(width) * 3;
    uint8_t *pixels = static_cast<uint8_t *>(malloc(row * size_t(height)));
    if (!pixels)
        return 1;  // no buffer: this frame is skipped
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    char header[64];
    int n = snprintf(header, sizeof header, "P6\n%d %d\n255\n", int(width), int(height));
    int ok = write_all(reinterpret_cast<const uint8_t *>(header), size_t(n));
    for (int32_t y = height - 1; ok && y >= 0; y--)  // GL gives the bottom row first
        ok = write_all(pixels + row * size_t(y), row);
    free(pixels);
    if (!ok)
        loam_log("Standard output closed: video recording stopped\n");
    return ok;
}
