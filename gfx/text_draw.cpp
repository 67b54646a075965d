// Text drawing with the main font sheet: the GL side of the text layout.
// Quads go to the card in batches through client vertex arrays, two
// counter-clockwise triangles per glyph. Without a GL context (the null
// device) nothing is drawn; that one test sits in text_draw_ex.
#include "gfx/gl_local.h"

void text_flush_quads(int32_t count, const float *positions, const float *texcoords, const uint32_t *indices,
                      const float *colours)
{
    if (count < 1)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

static void flush_batch(const TextBatch *b, void *)
{
    text_flush_quads(b->count, b->positions, b->texcoords, g_text_quad_indices, b->colours);
}

void text_draw_ex(float r, float g, float b, float a, const char *text, int32_t flags)
{
    if (!text || !g_font_main.texture || !gfx_device_is_gl())
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, g_font_main.texture);
    text_layout(&g_font_main, r, g, b, a, text, flags, flush_batch, nullptr);
}

void text_draw(float r, float g, float b, float a, const char *text)
{
    text_draw_ex(r, g, b, a, text, TEXT_CALLER_COLOUR);
}

void text_draw_white(const char *text)
{
    text_draw_ex(1, 1, 1, 1, text, TEXT_CALLER_COLOUR);
}

static void draw_shadow(float alpha, const char *text)
{
    if (!gfx_device_is_gl())
        return;
    glPushMatrix();
    glTranslatef(1.0f / 16, -1.0f / 16, 0);
    text_draw_ex(0, 0, 0, alpha, text, TEXT_CALLER_COLOUR | TEXT_SHADOW);
    glPopMatrix();
}

void text_draw_shadowed(float r, float g, float b, float a, const char *text)
{
    draw_shadow(a * 0.5f, text);
    text_draw_ex(r, g, b, a, text, TEXT_CALLER_COLOUR);
}

void text_draw_shadowed_grey(const char *text)
{
    draw_shadow(0.5f, text);
    text_draw_ex(0.75f, 0.75f, 0.75f, 1, text, TEXT_CALLER_COLOUR);
}

// Draws inside its own push and pop, moved right by dx.
static void draw_moved(float r, float g, float b, float a, double dx, const char *text, int shadow)
{
    if (!gfx_device_is_gl())
        return;
    glPushMatrix();
    glTranslatef(float(dx), 0, 0);
    if (shadow)
        text_draw_shadowed(r, g, b, a, text);
    else
        text_draw(r, g, b, a, text);
    glPopMatrix();
}

void text_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text)
{
    draw_moved(r, g, b, a, x0 + ((x1 - x0) - text_width(text)) / 2, text, 0);
}

void text_draw_centered_shadowed(float r, float g, float b, float a, float x0, float x1, const char *text)
{
    draw_moved(r, g, b, a, x0 + ((x1 - x0) - text_width(text)) / 2, text, 1);
}

void text_draw_right_shadowed(float r, float g, float b, float a, float x, const char *text)
{
    draw_moved(r, g, b, a, x - text_width(text), text, 1);
}
