// The drawing primitives the tools' map overlays share: grey levels,
// vertices, handles, circles and the arrow of a statue or decal (the last
// two made of rings and bars), all in the map plane (height 0) in feet.
#include "editor/editor.h"

#include "editor/editor_local.h"

#include <GL/gl.h>

#include <cmath>

void editor_draw_colour(float grey, float alpha) { glColor4f(grey, grey, grey, alpha); }
void editor_draw_vertex(double x, double z) { glVertex3f(float(x), 0, float(z)); }

// A flat annulus between radii r - w/2 and r + w/2.
static void ring(double cx, double cz, double r, double w)
{
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i <= 64; i++) {
        const double a = i * M_PI / 32;
        editor_draw_vertex(cx + std::sin(a) * (r - w / 2), cz + std::cos(a) * (r - w / 2));
        editor_draw_vertex(cx + std::sin(a) * (r + w / 2), cz + std::cos(a) * (r + w / 2));
    }
    glEnd();
}

void editor_draw_handle(double cx, double cz, float m, float outer, float inner, float alpha)
{
    editor_draw_colour(outer, alpha);
    ring(cx, cz, 0.5 * m, 0.375 * m);
    editor_draw_colour(inner, alpha);
    ring(cx, cz, 0.5 * m, 0.25 * m);
}

void editor_draw_circle(double cx, double cz, double r)
{
    glBegin(GL_LINE_LOOP);
    for (int32_t i = 0; i < 64; i++) {
        const double a = i * M_PI / 32;
        editor_draw_vertex(cx + std::sin(a) * r, cz + std::cos(a) * r);
    }
    glEnd();
}

// A bar of width w from (ax, az) to (bx, bz).
static void bar(double ax, double az, double bx, double bz, double w)
{
    const double dx = bx - ax, dz = bz - az, len = std::hypot(dx, dz);
    if (!(len > 0))
        return;
    const double nx = -dz / len * w / 2, nz = dx / len * w / 2;
    glBegin(GL_QUADS);
    editor_draw_vertex(ax + nx, az + nz);
    editor_draw_vertex(ax - nx, az - nz);
    editor_draw_vertex(bx - nx, bz - nz);
    editor_draw_vertex(bx + nx, bz + nz);
    glEnd();
}

// The arrow of a statue or decal, in local units scaled by the pick size.
static void pointer_shape(double w)
{
    ring(0, 0, 0.5, w);
    ring(0, -4, 0.5, w);
    bar(0, -0.5, 0, -3.5, w);
    bar(0, -3.5, 1, -2.5, w);
    bar(0, -3.5, -1, -2.5, w);
}

void editor_draw_pointer(double x, double z, double angle, float m, float outer, float inner)
{
    glPushMatrix();
    glTranslatef(float(x), 0, float(z));
    glRotatef(float(angle * 180 / M_PI), 0, 1, 0);
    glScalef(m, m, m);
    editor_draw_colour(outer, 1);
    pointer_shape(0.375);
    editor_draw_colour(inner, 1);
    pointer_shape(0.25);
    glPopMatrix();
}
