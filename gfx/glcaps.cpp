// The OpenGL capability record and the extension entry points, found once at
// start-up. The record is read by every other graphics file; nothing is
// negotiated later.
#include "gfx/gl_local.h"

#include "loam/loam.h"

#include <cstdio>
#include <cstring>

GlCaps g_gl_caps;
GlEntryPoints g_gl;

int gl_has_extension_in(const char *list, const char *name)
{
    if (!list || !name || !*name || strchr(name, ' '))
        return 0;
    size_t len = strlen(name);
    const char *start = list;
    // A hit counts only as a whole word: at the start or after a space, and
    // followed by a space or the end.
    for (const char *hit; (hit = strstr(start, name)) != nullptr; start = hit + 1) {
        int front = hit == list || hit[-1] == ' ';
        int back = hit[len] == ' ' || hit[len] == 0;
        if (front && back)
            return 1;
    }
    return 0;
}

void gl_parse_version(const char *version, int32_t *major, int32_t *minor)
{
    int a, b;
    int n = sscanf(version, "%d.%d", &a, &b);
    if (n >= 1)
        *major = a;
    if (n >= 2)
        *minor = b;
}

static const char *text_or_null(const GlQuery *q, GLenum name)
{
    const char *s = q->get_string(name);
    return s ? s : "NULL";
}

// Taken afresh from the driver on every test.
static int gl_has_extension(const GlQuery *q, const char *name)
{
    return gl_has_extension_in(q->get_string(GL_EXTENSIONS), name);
}

void gl_caps_fill(GlCaps *c, GlEntryPoints *t, const GlQuery *q)
{
    c->vendor = text_or_null(q, GL_VENDOR);
    c->renderer = text_or_null(q, GL_RENDERER);
    c->version = text_or_null(q, GL_VERSION);
    c->extensions = text_or_null(q, GL_EXTENSIONS);
    gl_parse_version(c->version, &c->version_major, &c->version_minor);
    c->has_generate_mipmap = gl_has_extension(q, "GL_SGIS_generate_mipmap");
    c->has_fbo = gl_has_extension(q, "GL_EXT_framebuffer_object");
    c->has_multitexture = gl_has_extension(q, "GL_ARB_multitexture");
    c->has_fragment_shader = gl_has_extension(q, "GL_ARB_fragment_shader");
    c->has_vertex_shader = gl_has_extension(q, "GL_ARB_vertex_shader");
    c->texture_units = 1;
    if (c->has_multitexture) {
        GLint units = 1;
        q->get_integer(GL_MAX_TEXTURE_UNITS_ARB, &units);
        loam_log("%d texture units\n", (int)units);
        c->texture_units = units;
    }
    // Every entry point, whatever the flags say; null stays null.
#define GL_ENTRY_FETCH(name, type) t->name = (type)q->proc_address(#name);
    GL_ENTRY_ALL(GL_ENTRY_FETCH)
#undef GL_ENTRY_FETCH
    int buffers = gl_has_extension(q, "GL_ARB_vertex_buffer_object");
#define GL_ENTRY_PRESENT(name, type) buffers = buffers && t->name != nullptr;
    GL_ENTRY_BUFFER_OBJECTS(GL_ENTRY_PRESENT)
#undef GL_ENTRY_PRESENT
    c->has_vertex_buffers = buffers;
    c->has_pixel_buffers = buffers && gl_has_extension(q, "GL_ARB_pixel_buffer_object");
}

static const char *driver_string(GLenum name)
{
    return (const char *)glGetString(name);
}

static void driver_integer(GLenum name, GLint *out)
{
    glGetIntegerv(name, out);
}

const GlQuery g_gl_query_driver = {
    .get_string = driver_string,
    .get_integer = driver_integer,
    .proc_address = loam_gl_proc_address,
};

void gfx_init_caps()
{
    gl_caps_fill(&g_gl_caps, &g_gl, &g_gl_query_driver);
}

int gfx_caps_shaders_usable(const GlCaps *c)
{
    return c->has_fragment_shader && c->texture_units > 3;
}
