// Text drawing with the main font sheet: the GL side of the text layout.
// Quads go to the card in batches through client vertex arrays, two
// counter-clockwise triangles per glyph. The GL calls go through the
// device's paint, so without a context (the null device) nothing is drawn.
#include "gfx/gl_local.h"

#include "gfx/device.h"
#include "gfx/text.h"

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

// One string to draw: its colour, text and layout flags, and for the
// shadow and moved forms the offset.
struct TextPass {
    float r, g, b, a;
    const char *text;
    int32_t flags;
    float dx;
    int shadow;
};

static void text_pass(void *context)
{
    const TextPass *t = static_cast<const TextPass *>(context);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, g_font_main.texture);
    text_layout(&g_font_main, t->r, t->g, t->b, t->a, t->text, t->flags, flush_batch, nullptr);
}

void text_draw_ex(float r, float g, float b, float a, const char *text, int32_t flags)
{
    if (!text || !g_font_main.texture)
        return;
    TextPass t = {r, g, b, a, text, flags, 0, 0};
    g_gfx_device->paint(text_pass, &t);
}

void text_draw(float r, float g, float b, float a, const char *text)
{
    text_draw_ex(r, g, b, a, text, TEXT_CALLER_COLOUR);
}

void text_draw_white(const char *text)
{
    text_draw_ex(1, 1, 1, 1, text, TEXT_CALLER_COLOUR);
}

static void shadow_pass(void *context)
{
    const TextPass *t = static_cast<const TextPass *>(context);
    glPushMatrix();
    glTranslatef(1.0f / 16, -1.0f / 16, 0);
    text_draw_ex(0, 0, 0, t->a, t->text, TEXT_CALLER_COLOUR | TEXT_SHADOW);
    glPopMatrix();
}

static void draw_shadow(float alpha, const char *text)
{
    TextPass t = {0, 0, 0, alpha, text, 0, 0, 0};
    g_gfx_device->paint(shadow_pass, &t);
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
static void moved_pass(void *context)
{
    const TextPass *t = static_cast<const TextPass *>(context);
    glPushMatrix();
    glTranslatef(t->dx, 0, 0);
    if (t->shadow)
        text_draw_shadowed(t->r, t->g, t->b, t->a, t->text);
    else
        text_draw(t->r, t->g, t->b, t->a, t->text);
    glPopMatrix();
}

static void draw_moved(float r, float g, float b, float a, double dx, const char *text, int shadow)
{
    TextPass t = {r, g, b, a, text, 0, float(dx), shadow};
    g_gfx_device->paint(moved_pass, &t);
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
