// What a frame shows and where it goes: the picture of the view (a plain
// stand-in until the scene is drawn), the progress screen, and
// "--record-video", every drawn frame as a binary PPM on standard output.
//
// Standard output carries nothing but those frames (the log has its own
// file). A reader that goes away ends the recording, not the game: SIGPIPE
// is ignored at start-up, and a failed write stops the frames.
#include "game/main/main_local.h"

#include "loam/loam.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// 1 when all n bytes went to standard output.
int write_all(const uint8_t *p, size_t n)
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

void begin_2d()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
}

void quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

// The track from above with a dot per rider, and the race clock as a bar
// along the bottom: enough to see a race run until the scene is drawn.
void draw_race_map()
{
    const float side = g_terrain->side > 0 ? g_terrain->side : 1;
    glColor3f(0.45f, 0.36f, 0.24f);
    quad(0.1f, 0.1f, 0.9f, 0.9f);
    glPointSize(6);
    glBegin(GL_POINTS);
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        if (!g_riders[k])
            continue;
        const dReal *p = dBodyGetPosition(rider_get_frame_body(g_riders[k]));
        k == g_viewed_slot ? glColor3f(1, 1, 0) : glColor3f(1, 1, 1);
        glVertex2f(0.1f + 0.8f * float(p[0] / side), 0.9f - 0.8f * float(p[2] / side));
    }
    glEnd();
    const float clock = float(g_tick % 1280) / 1280.0f;  // ten seconds across
    glColor3f(g_tick >= g_start_tick ? 0.2f : 0.9f, g_tick >= g_start_tick ? 0.9f : 0.2f, 0.2f);
    quad(0.1f, 0.03f, 0.1f + 0.8f * clock, 0.06f);
}

}  // namespace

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
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // CALL POINT (scene and cameras): view_set_projection, then the view of
    // g_main.view (render_body_view, the chase camera, render_trackside_view,
    // editor_draw, or the title's progress picture) and the HUD.
    if (g_main.view != VIEW_TITLE) {
        begin_2d();
        draw_race_map();
        glEnable(GL_CULL_FACE);
    }
}

void main_draw_progress(const char *text)
{
    loam_log("%s\n", text);
    if (!g_window)
        return;
    LoamFrame *frame = loam_frame_begin(g_window);
    if (!frame)
        return;
    // CALL POINT (loading screen): view_draw_progress(text).
    glViewport(0, 0, frame->width, frame->height);
    glClear(GL_COLOR_BUFFER_BIT);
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
