// Text layout: escape sequences, the pen walk that turns a string into
// glyph quads, and the width of a text. Nothing here touches GL.
//
// An escape sequence is ESC, an optional "[", parameter bytes (below 64, or
// 127) and one final byte (64 or above, except 127); the string's NUL ends a
// sequence early. Only "[" followed by decimal parameters separated by ";"
// and the final "m" changes the flags; a parameter without digits ends the
// list, parameters beyond TEXT_MAX_ESCAPE_PARAMS are dropped and a long run
// of digits saturates, so a hostile name or chat line costs a bounded
// amount of work and memory. The background codes 40-47 keep the shadow
// bit: within one shadow pass the foreground codes stay ignored.
#include "gfx/text.h"

#include <cmath>

const float g_text_palette[16][4] = {
    {0, 0, 0, 1},       {0.75f, 0, 0, 1},     {0, 0.75f, 0, 1},     {0.75f, 0.75f, 0, 1},
    {0, 0, 0.75f, 1},   {0.75f, 0, 0.75f, 1}, {0, 0.75f, 0.75f, 1}, {0.75f, 0.75f, 0.75f, 1},
    {0, 0, 0, 1},       {1, 0, 0, 1},         {0, 1, 0, 1},         {1, 1, 0, 1},
    {0, 0, 1, 1},       {1, 0, 1, 1},         {0, 1, 1, 1},         {1, 1, 1, 1},
};

struct QuadIndices {
    uint32_t v[TEXT_BATCH_QUADS * 6];
};
static constexpr QuadIndices make_indices()
{
    QuadIndices t = {};
    for (uint32_t q = 0; q < uint32_t(TEXT_BATCH_QUADS); q++) {
        const uint32_t corner[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t i = 0; i < 6; i++)
            t.v[q * 6 + i] = q * 4 + corner[i];
    }
    return t;
}
static constexpr QuadIndices k_quad_indices = make_indices();

const uint32_t *const g_text_quad_indices = k_quad_indices.v;

static int is_parameter_byte(unsigned c)
{
    return c < 64 || c == 127;
}

static void apply_parameter(int32_t n, int32_t *flags)
{
    if (n == 0)
        *flags = TEXT_CALLER_COLOUR;
    else if (n == 1)
        *flags |= TEXT_BOLD;
    else if (n == 22)
        *flags &= ~TEXT_BOLD;
    else if (n >= 30 && n <= 37 && !(*flags & TEXT_SHADOW))
        *flags = (*flags & TEXT_BOLD) + (n - 30);
    else if (n >= 40 && n <= 47 && (*flags & TEXT_SHADOW))
        *flags = TEXT_SHADOW + (*flags & TEXT_BOLD) + (n - 40);
}

const char *text_escape(const char *text, int32_t *flags)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    if (*p == 27)
        p++;
    int bracket = 0;
    if (*p == '[') {
        bracket = 1;
        p++;
    }
    int32_t params[TEXT_MAX_ESCAPE_PARAMS];
    int count = 0;
    if (bracket) {
        for (;;) {
            if (*p < '0' || *p > '9')
                break;  // no digits: the list ends
            int32_t n = 0;
            for (; *p >= '0' && *p <= '9'; p++)
                n = n > 99999999 ? n : n * 10 + (*p - '0');
            if (count < TEXT_MAX_ESCAPE_PARAMS)
                params[count++] = n;
            if (*p != ';')
                break;
            p++;
        }
    }
    while (*p && is_parameter_byte(*p))
        p++;
    if (!*p)
        return reinterpret_cast<const char *>(p);  // ends inside the sequence
    if (bracket && *p == 'm') {
        if (count == 0)
            apply_parameter(0, flags);
        for (int i = 0; i < count; i++)
            apply_parameter(params[i], flags);
    }
    return reinterpret_cast<const char *>(p + 1);
}

unsigned text_next_char(const char **p, int32_t *flags)
{
    while (**p == 27)
        *p = text_escape(*p, flags);
    const unsigned c = static_cast<unsigned char>(**p);
    if (c)
        (*p)++;
    return c;
}

static int is_space(unsigned c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The pen after a tab: the next multiple of 8 spaces (one space when the
// space has no width, which only an empty sheet could give).
static double tab_stop(double x, double space)
{
    if (!(space > 0))
        return x + space;
    return (std::floor(x / (8 * space)) + 1) * 8 * space;
}

struct Layout {
    TextBatch batch;
    TextBatchFn fn;
    void *context;
};

static void quad_colour(float r, float g, float b, float a, int32_t flags, float out[4])
{
    if (!(flags & TEXT_CALLER_COLOUR)) {
        const float *c = g_text_palette[flags & 15];
        out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = a;
        return;
    }
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
    if (flags & TEXT_BOLD)
        for (int i = 0; i < 3; i++)
            out[i] = std::fmin(out[i] + 0.25f, 1.0f);
}

static void add_quad(Layout *l, const FontGlyph *gl, float x, float y, float advance, const float colour[4])
{
    TextBatch *b = &l->batch;
    float *pos = b->positions + b->count * 8, *tc = b->texcoords + b->count * 8, *col = b->colours + b->count * 16;
    const float corners[8] = {x, y, x + advance, y, x + advance, y + 1, x, y + 1};
    const float st[8] = {gl->left, gl->bottom, gl->right, gl->bottom, gl->right, gl->top, gl->left, gl->top};
    for (int i = 0; i < 8; i++)
        pos[i] = corners[i], tc[i] = st[i];
    for (int v = 0; v < 4; v++)
        for (int c = 0; c < 4; c++)
            col[v * 4 + c] = colour[c];
    if (++b->count == TEXT_BATCH_QUADS) {
        l->fn(b, l->context);
        b->count = 0;
    }
}

void text_layout(const FontSheet *f, float r, float g, float b, float a, const char *text, int32_t flags,
                 TextBatchFn fn, void *context)
{
    if (!text)
        return;
    const char *p = text;
    while (is_space(static_cast<unsigned char>(*p)))
        p++;
    if (!*p)
        return;
    static thread_local Layout l;  // 32 KiB: too large for every caller's stack
    l.batch.count = 0;
    l.fn = fn;
    l.context = context;
    const float space = f->advances[int(' ')];
    double x = 0, y = 0;
    while (const unsigned c = text_next_char(&p, &flags)) {
        if (c == ' ') {
            x += space;
        } else if (c == '\r') {
            x = 0;
        } else if (c == '\n') {
            x = 0;
            y -= 1;
        } else if (c == '\t') {
            x = tab_stop(x, space);
        } else {
            float colour[4];
            quad_colour(r, g, b, a, flags, colour);
            add_quad(&l, &f->glyphs[c], float(x), float(y), f->advances[c], colour);
            x += f->advances[c];
        }
    }
    if (l.batch.count)
        fn(&l.batch, context);
}

double text_width_with(const FontSheet *f, const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    const float space = f->advances[int(' ')];
    double x = 0;
    int32_t flags = 0;
    while (const unsigned c = text_next_char(&p, &flags)) {
        if (c == '\r' || c == '\n')
            x = 0;
        else if (c == '\t')
            x = tab_stop(x, space);
        else
            x += f->advances[c];
    }
    return x;
}

double text_width(const char *text)
{
    return text_width_with(&g_font_main, text);
}
