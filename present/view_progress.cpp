// The title and loading picture, the progress screen, and numbered
// screenshots in the per-user folder.
#include "present/scene_local.h"

#include "files/files.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "loam/loam.h"
#include "present/scene.h"
#include "state/camera.h"
#include "state/window.h"
#include "ui/ui.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Draws the title picture with a loading message and a build stamp over it, and saves the window's
// pixels as numbered PNG files. view_draw_progress fills the view, has view_draw_backdrop paint
// the picture and then lays the text on top, so the order of the calls is the order of the layers.
// A screenshot takes its number from a scan of the file names the first time and from
// g_screenshot_counter after that; once its stream is open, the save ends by either committing or
// abandoning it.
uint32_t g_tex_title;
int32_t g_screenshot_counter;

static constexpr const char *BUILD_STAMP = "2014-02-18-1220 snapshot";

void view_draw_backdrop(uint32_t texture, float x0, float y0, float x1, float y1)
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE shows the texels as they are, whatever colour is current. GL_MODULATE is put back
    // below, so that later textured drawing is tinted again.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(x0, y0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(x0, y1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(x1, y1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(x1, y0, 0);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
}

void view_draw_progress(const char *message)
{
    if (!message)
        message = "";
    const float ex = g_view_extent_x, ey = g_view_extent_y;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glPushMatrix();
    glTranslatef(0, 0, -1);
    ui_fill_rect(0, 0, 0, 1, -ex, ey, ex, -ey);
    // The corners run (x0, y0) top-left to (x1, y1) bottom-right, so the
    // picture's first row is at the top; both windings draw with culling
    // off.
    glDisable(GL_CULL_FACE);
    // The picture is always drawn twice as wide as high and always covers the view. With ex = 1.6
    // and ey = 1 it spans -2 to 2 and loses 0.4 at each side; with ex = 2.5 it is 1.25 high each
    // way and loses 0.25 at top and bottom.
    if (ex <= 2 * ey)
        view_draw_backdrop(g_tex_title, -2 * ey, ey, 2 * ey, -ey);
    else
        view_draw_backdrop(g_tex_title, -ex, 0.5f * ex, ex, -0.5f * ex);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
    if (message && message[0]) {
        loam_log("%s\n", message);
        ui_begin_overlay(25);
        text_draw(1, 1, 1, 1, message);
        ui_end();
    }
    glLoadIdentity();
    glTranslatef(ex, -ey, -1);
    const float s = ey * 0.0625f;
    glScalef(s, s, s);
    text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, BUILD_STAMP);
    glLoadIdentity();
}

int32_t screenshot_first_number(const char *const *names)
{
    int32_t best = 0;
    for (int32_t i = 0; names && names[i]; i++) {
        const char *n = names[i];
        if (strncmp(n, "screenshot", 10) != 0)
            continue;
        const char *d = n + 10;
        if (*d < '0' || *d > '9')
            continue;
        int64_t v = 0;
        for (; *d >= '0' && *d <= '9'; d++) {
            v = v * 10 + (*d - '0');
            if (v > 999999999)
                break;  // a number this long is no screenshot of ours
        }
        // Only the highest number counts, so gaps are not filled: 001 and 007 give 8, and no match
        // at all gives 1.
        if (v <= 999999999 && v > best)
            best = int32_t(v);
    }
    return best + 1;
}

void screenshot_name(char *out, int32_t size, int32_t n) { snprintf(out, size_t(size), "@screenshot%03d.png", int(n)); }

void view_save_screenshot()
{
    int32_t n;
    // A counter below 1 means the names have not been scanned yet. The number is used up even when
    // the save fails later on.
    if (g_screenshot_counter < 1) {
        n = screenshot_first_number(file_list_names());
        g_screenshot_counter = n + 1;
    } else {
        n = g_screenshot_counter++;
    }
    char name[64];
    screenshot_name(name, sizeof name, n);
    const int32_t w = g_window_width, h = g_window_height;
    if (w <= 0 || h <= 0)
        return;
    uint8_t *pixels = static_cast<uint8_t *>(malloc(size_t(w) * size_t(h) * 3));
    if (!pixels)
        return;
    // Rows must be packed without padding, as the buffer holds exactly w x 3 bytes a row. The
    // default alignment of 4 would write 4100 bytes for a 1366 pixel row of 4098.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    // Through a temporary: a failed write leaves no cut file behind.
    errno = 0;
    Stream *s = stream_open_replace(name);
    if (!s) {  // the opener said which file and why
        free(pixels);
        return;
    }
    const int written = img_write_png_rgb_stream(s, pixels, w, h);
    free(pixels);
    if (!written) {
        const int error = stream_write_errno(s);
        stream_abandon_replace(s);
        msg_printf("Can't save \"%s\": %s\n", name + 1, error ? strerror(error) : "the picture was refused");
        return;
    }
    if (stream_commit_replace(s))  // a failure is reported there
        msg_printf("Saved \"%s\"\n", name + 1);
}
