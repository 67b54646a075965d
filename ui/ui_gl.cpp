// The widget kit's GL calls, all in one place. Each first asks whether the GL
// device is installed and the kit is not laying out only: without a context
// the kit still lays out and takes input, and simply draws nothing.
#include "ui/ui_local.h"

#include "gfx/gl_local.h"

#include <algorithm>

static int g_ui_layout_only;

void ui_set_layout_only(int on) { g_ui_layout_only = on ? 1 : 0; }
int ui_layout_only() { return g_ui_layout_only; }

// Whether the kit draws: a GL context and not laying out only.
static int drawing() { return gfx_device_is_gl() && !g_ui_layout_only; }

void ui_gl_push_identity()
{
    if (!drawing())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void ui_gl_push()
{
    if (drawing())
        glPushMatrix();
}

void ui_gl_pop()
{
    if (drawing())
        glPopMatrix();
}

void ui_gl_translate(float x, float y, float z)
{
    if (drawing())
        glTranslatef(x, y, z);
}

void ui_gl_scale(float s)
{
    if (drawing())
        glScalef(s, s, 1);
}

void ui_gl_quad(const float colour[4], float x0, float y0, float x1, float y1, int blended)
{
    if (!drawing())
        return;
    const float left = std::min(x0, x1), right = std::max(x0, x1);
    const float bottom = std::min(y0, y1), top = std::max(y0, y1);
    glDisable(GL_TEXTURE_2D);
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glColor4fv(colour);
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
    glDisable(GL_BLEND);
}
