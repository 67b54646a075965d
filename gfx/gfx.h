// Graphics core: what the OpenGL driver offers, found once at start-up.
// The graphics jobs have headers of their own beside this one: image.h,
// device.h, texture.h, shader.h, model.h and text.h.
#pragma once
#include <cstdint>

// ================================================================ OpenGL capabilities

// What the driver offers, found once by gfx_init_caps with the context
// current; every field is zero before. The four texts are the driver's own
// storage (valid while the context lives), or "NULL" when it gave none. The
// extension entry points are in g_gl (gfx/gl_local.h, for drawing code).
struct GlCaps {
    const char *vendor;
    const char *renderer;
    const char *version;
    const char *extensions;
    int32_t version_major;        // first number of the version, 0 when it does not parse
    int32_t version_minor;        // second number, 0 when it does not parse
    int32_t has_multitexture;     // "GL_ARB_multitexture"
    int32_t has_vertex_shader;    // "GL_ARB_vertex_shader"
    int32_t has_fragment_shader;  // "GL_ARB_fragment_shader"
    int32_t has_generate_mipmap;  // "GL_SGIS_generate_mipmap"
    int32_t has_fbo;              // "GL_EXT_framebuffer_object"
    int32_t has_vertex_buffers;   // "GL_ARB_vertex_buffer_object" with its six entry points
    int32_t has_pixel_buffers;    // "GL_ARB_pixel_buffer_object" as well
    int32_t texture_units;        // 1 unless multitexture says more
};
extern GlCaps g_gl_caps;

// Fills g_gl_caps and g_gl, once, after the window opens and before any other
// graphics call. Logs "%d texture units\n" when multitexture is there.
void gfx_init_caps();
// Shader programs are usable with fragment shaders and at least 4 texture units.
int gfx_caps_shaders_usable(const GlCaps *c);
