// Gradients and the track folder's "edinfo" file, which only the editor
// reads and writes: one command per line,
//   add_gradient x0 z0 x1 z1      a new gradient with an empty profile
//   add_point type distance height   a profile point of the gradient begun last
// (type 1 Curve, any other integer Line).
//
// The file may come from anywhere a track does, so what is read is held to
// what the tools can use: every number finite and within EDINFO_NUMBER_MAX,
// each point's distance not before its predecessor's (the profile walks
// rely on it; a shared distance is a piece of slope 0), the lists capped. Numbers are written and read
// without the locale, so a comma-decimal locale can neither write nor
// misread them.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "state/window.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

static constexpr int EDINFO_LINE_SIZE = 1000;

static int is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

static const char *skip_space(const char *p)
{
    while (*p && is_space(*p))
        p++;
    return p;
}

// The keyword at p followed by white space or the end: p past it, else null.
static const char *after_keyword(const char *p, const char *word)
{
    const size_t n = strlen(word);
    if (strncmp(p, word, n) != 0 || (p[n] && !is_space(p[n])))
        return nullptr;
    return p + n;
}

static int read_float(const char **p, float *out)
{
    const char *s = skip_space(*p);
    const char *end = s + strlen(s);
    if (*s == '+')  // from_chars takes no plus sign; "%f" does
        s++;
    float v = 0;
    auto [ptr, ec] = std::from_chars(s, end, v, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > EDINFO_NUMBER_MAX)
        return 0;
    *out = v;
    *p = ptr;
    return 1;
}

static int read_int(const char **p, int32_t *out)
{
    const char *s = skip_space(*p);
    const char *end = s + strlen(s);
    if (*s == '+')
        s++;
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(s, end, v);
    if (ec != std::errc())
        return 0;
    *out = v;
    *p = ptr;
    return 1;
}

static void read_gradient_line(const char *p)
{
    float v[4];
    for (float &x : v)
        if (!read_float(&p, &x))
            return;
    if (g_editor.gradients.count >= EDINFO_GRADIENTS_MAX)
        return;
    editor_gradient_add();
    Gradient *g = editor_selected_gradient();
    g->x0 = v[0];
    g->z0 = v[1];
    g->x1 = v[2];
    g->z1 = v[3];
    g->points.count = 0;
    g->segment_types.count = 0;
}

static void read_point_line(const char *p)
{
    int32_t type = 0;
    GradientPoint point;
    if (!read_int(&p, &type) || !read_float(&p, &point.distance) || !read_float(&p, &point.height))
        return;
    Gradient *g = editor_selected_gradient();
    if (!g || g->points.count >= EDINFO_POINTS_MAX)
        return;
    const GradientPoint *last = static_cast<const GradientPoint *>(grow_array_at(&g->points, g->points.count - 1));
    if (last && !(point.distance >= last->distance))
        return;
    const uint8_t segment = type == 1 ? SEGMENT_CURVE : SEGMENT_LINE;
    grow_array_append(&g->points, &point);
    grow_array_append(&g->segment_types, &segment);
}

// "%f" without the locale: fixed, six decimals.
static void put_float(Stream *s, float v)
{
    char text[64];
    auto r = std::to_chars(text, text + sizeof text - 1, double(v), std::chars_format::fixed, 6);
    *r.ptr = 0;
    stream_puts(s, text);
}

void gradient_reset_profile(Gradient *g)
{
    if (!g)
        return;
    const float length = float(std::hypot(double(g->x1) - g->x0, double(g->z1) - g->z0));
    const GradientPoint a = {0, 0}, b = {length, 0};
    const uint8_t line = SEGMENT_LINE;
    g->points.count = 0;
    g->segment_types.count = 0;
    grow_array_append(&g->points, &a);
    grow_array_append(&g->segment_types, &line);
    grow_array_append(&g->points, &b);
    grow_array_append(&g->segment_types, &line);
    g_editor.gradient_point = -1;
}

void editor_gradient_add()
{
    EditorState *e = &g_editor;
    const float centre[2] = {float(g_window_width / 2), float(g_window_height / 2)};
    float start[2];
    editor_mouse_to_map(start, centre);
    Gradient g = {};
    g.x0 = start[0];
    g.z0 = start[1];
    g.x1 = start[0] + 50;
    g.z1 = start[1];
    grow_array_init(&g.points, sizeof(GradientPoint));
    grow_array_init(&g.segment_types, sizeof(uint8_t));
    e->gradient = e->gradients.count;
    grow_array_append(&e->gradients, &g);
    gradient_reset_profile(editor_selected_gradient());
}

void editor_read_edinfo(Stream *s)
{
    char line[EDINFO_LINE_SIZE];
    int skipping = 0;  // inside a line longer than the buffer: all of it is ignored
    while (stream_gets(s, line, sizeof line)) {
        const size_t len = strlen(line);
        const int ends = len > 0 && line[len - 1] == '\n';
        const int overlong = skipping || (!ends && len + 1 >= sizeof line);
        skipping = overlong && !ends;
        if (overlong)
            continue;
        const char *p = skip_space(line);
        if (const char *rest = after_keyword(p, "add_gradient"))
            read_gradient_line(rest);
        else if (const char *rest2 = after_keyword(p, "add_point"))
            read_point_line(rest2);
    }
}

int editor_write_edinfo(Stream *s)
{
    for (int32_t i = 0; i < g_editor.gradients.count; i++) {
        const Gradient *g = static_cast<const Gradient *>(grow_array_at(&g_editor.gradients, i));
        stream_puts(s, "add_gradient");
        for (float v : {g->x0, g->z0, g->x1, g->z1}) {
            stream_puts(s, " ");
            put_float(s, v);
        }
        stream_puts(s, "\n");
        for (int32_t j = 0; j < g->points.count; j++) {
            const GradientPoint *pt = static_cast<const GradientPoint *>(grow_array_at(&g->points, j));
            const uint8_t *type = static_cast<const uint8_t *>(grow_array_at(&g->segment_types, j));
            stream_puts(s, *type == SEGMENT_CURVE ? "add_point 1 " : "add_point 0 ");
            put_float(s, pt->distance);
            stream_puts(s, " ");
            put_float(s, pt->height);
            stream_puts(s, "\n");
        }
    }
    return !stream_error(s);
}
