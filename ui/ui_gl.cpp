// The widget kit's GL calls, all in one place. Each goes to the card through
// the device's paint unless the kit is laying out only: without a context
// (the null device) the kit still lays out and takes input, and simply
// draws nothing.
#include "ui/ui_local.h"

#include "gfx/device.h"
#include "gfx/gl_local.h"

#include <algorithm>

static int g_ui_layout_only;

void ui_set_layout_only(int on) { g_ui_layout_only = on ? 1 : 0; }
int ui_layout_only() { return g_ui_layout_only; }

// Hands pass to the device unless the kit is laying out only.
static void paint(void (*pass)(void *), void *context)
{
    if (!g_ui_layout_only)
        g_gfx_device->paint(pass, context);
}

static void push_identity_pass(void *)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

static void push_pass(void *) { glPushMatrix(); }
static void pop_pass(void *) { glPopMatrix(); }

static void translate_pass(void *context)
{
    const float *v = static_cast<const float *>(context);
    glTranslatef(v[0], v[1], v[2]);
}

static void scale_pass(void *context)
{
    const float s = *static_cast<const float *>(context);
    glScalef(s, s, 1);
}

void ui_gl_push_identity() { paint(push_identity_pass, nullptr); }
void ui_gl_push() { paint(push_pass, nullptr); }
void ui_gl_pop() { paint(pop_pass, nullptr); }

void ui_gl_translate(float x, float y, float z)
{
    float v[3] = {x, y, z};
    paint(translate_pass, v);
}

void ui_gl_scale(float s) { paint(scale_pass, &s); }

// A filled rectangle: colour, corners, blended or not.
struct QuadPass {
    const float *colour;
    float x0, y0, x1, y1;
    int blended;
};

static void quad_pass(void *context)
{
    const QuadPass *q = static_cast<const QuadPass *>(context);
    const float left = std::min(q->x0, q->x1), right = std::max(q->x0, q->x1);
    const float bottom = std::min(q->y0, q->y1), top = std::max(q->y0, q->y1);
    glDisable(GL_TEXTURE_2D);
    if (q->blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glColor4fv(q->colour);
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
    glDisable(GL_BLEND);
}

void ui_gl_quad(const float colour[4], float x0, float y0, float x1, float y1, int blended)
{
    QuadPass q = {colour, x0, y0, x1, y1, blended};
    paint(quad_pass, &q);
}
