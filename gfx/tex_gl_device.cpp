// The GL device: the card's side of the device seam, installed by start-up
// once the context is current and gfx_init_caps has filled g_gl_caps.
//
// Uploads set GL_UNPACK_ALIGNMENT to 1 themselves: RGB rows (and the small
// levels of any chain) are packed without padding, and the default of 4
// would skew every row whose bytes are not a multiple of 4.
#include "gfx/gl_local.h"

#include "gfx/device.h"
#include "gfx/texture.h"

#include <cstring>

static void drain_errors()
{
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++) {
    }
}

// Wrap modes: repeat where asked, else clamp, preferring edge clamping;
// 1 when edge clamping raised an error (a driver without it).
static int set_wrap(int32_t flags)
{
    const int repeat_s = flags & TEX_REPEAT_S, repeat_t = flags & TEX_REPEAT_T;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
    drain_errors();
    if (!repeat_s)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (!repeat_t)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return (!repeat_s || !repeat_t) && glGetError() != GL_NO_ERROR;
}

// Card memory of one uploaded level: the driver's compressed size when it
// did compress, else width x height x channels.
static uint32_t level_bytes(int32_t level, int32_t w, int32_t h, int32_t channels, int compress)
{
    if (compress) {
        GLint compressed = 0, size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_ARB, &compressed);
        if (compressed) {
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
            if (size > 0)
                return uint32_t(size);
        }
    }
    return uint32_t(w) * uint32_t(h) * uint32_t(channels);
}

static uint32_t gl_texture_create(const uint8_t *pixels, int32_t width, int32_t height, int32_t channels,
                                  int32_t flags, const float border[4], uint32_t *bytes)
{
    *bytes = 0;
    if (!pixels || width < 1 || height < 1 || (channels != 3 && channels != 4))
        return 0;
    const int compress = (flags & TEX_COMPRESS) && g_gl_caps.version_major > 1;
    const int no_mip = flags & TEX_NO_MIPMAP;
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    const GLenum internal = !compress ? format : channels == 4 ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGB_ARB;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture)
        return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    const int no_edge_clamp = set_wrap(flags);
    GLint min_filter = no_edge_clamp ? (no_mip ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                     : (no_mip ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    if (no_mip)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    int32_t w = width, h = height;
    const uint8_t *p = pixels;
    for (int32_t level = 0;; level++) {
        glTexImage2D(GL_TEXTURE_2D, level, GLint(internal), w, h, 0, format, GL_UNSIGNED_BYTE, p);
        *bytes += level_bytes(level, w, h, channels, compress);
        if (no_mip || (w < 2 && h < 2))
            break;
        p += size_t(w) * size_t(h) * size_t(channels);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

static void gl_texture_update(uint32_t texture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t channels, const uint8_t *pixels)
{
    if (!texture || width < 1 || height < 1)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                    pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

static void gl_texture_delete(uint32_t texture)
{
    if (texture) {
        GLuint t = texture;
        glDeleteTextures(1, &t);
    }
}

static uint32_t gl_framebuffer_create()
{
    if (!g_gl_caps.has_fbo || !g_gl.glGenFramebuffersEXT)
        return 0;
    GLuint fbo = 0;
    g_gl.glGenFramebuffersEXT(1, &fbo);
    return fbo;
}

static void gl_framebuffer_delete(uint32_t framebuffer)
{
    if (framebuffer && g_gl.glDeleteFramebuffersEXT) {
        GLuint f = framebuffer;
        g_gl.glDeleteFramebuffersEXT(1, &f);
    }
}

static void gl_paint(void (*pass)(void *), void *context)
{
    pass(context);
}

const GfxDevice g_gfx_gl_device = {
    .name = "gl",
    .texture_create = gl_texture_create,
    .texture_update = gl_texture_update,
    .texture_delete = gl_texture_delete,
    .framebuffer_create = gl_framebuffer_create,
    .framebuffer_delete = gl_framebuffer_delete,
    .paint = gl_paint,
};

int gfx_device_install_gl()
{
    return gfx_device_install(&g_gfx_gl_device);
}
