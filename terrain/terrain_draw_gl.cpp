// The terrain draw on the card: GL state around the fans, ground texture
// binds, the fans themselves (one glDrawArrays each from a small static
// array, or immediate mode with "--novertexarrays"), and the filters of the
// ground placeholder textures.
#include "terrain/terrain.h"

#include "gfx/gl_local.h"
#include "gfx/shader.h"
#include "state/graphics.h"
#include "terrain/terrain_local.h"

#include <cstring>

// Ten vertices are the largest fan draw_fan builds: the centre plus nine rim positions, the ninth
// repeating the first to close the ring. The arrays are static because gl_draw_begin hands their
// addresses to GL once per frame and gl_fan then only rewrites their contents.
static float g_fan_xyz[10 * 3];
static float g_fan_uv[10 * 2];
static uint8_t g_fan_rgba[10 * 4];

static void select_unit(GLenum unit)
{
    if (g_gl.glActiveTextureARB)
        g_gl.glActiveTextureARB(unit);
}

// A mipmap filter is set only in the branches that count on smaller levels. Otherwise GL_NEAREST
// stays, since a texture with a mipmap filter but no full set of levels is incomplete and GL would
// not sample it.
static void gl_placeholder_filter(const Terrain *t, uint32_t texture)
{
    if (!texture)
        return;
    GLint min_filter = GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, texture);
    if (g_ground_mipmaps) {
        if (t->texture_mode == TERRAIN_TEXTURE_FBO && g_gl.glGenerateMipmapEXT) {
            g_gl.glGenerateMipmapEXT(GL_TEXTURE_2D);
            min_filter = GL_LINEAR_MIPMAP_NEAREST;
        } else if (t->texture_mode == TERRAIN_TEXTURE_COPY && g_gl_caps.has_generate_mipmap) {
            // With this flag on, GL rebuilds the smaller levels whenever level 0 is written, so
            // later copies into the texture need no further call.
            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
            min_filter = GL_LINEAR_MIPMAP_NEAREST;
        } else if (t->texture_mode == TERRAIN_TEXTURE_CPU) {
            min_filter = GL_LINEAR_MIPMAP_NEAREST;
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glBindTexture(GL_TEXTURE_2D, 0);
}

static void gl_draw_begin(const Terrain *t)
{
    if (!g_no_vertex_arrays) {
        glVertexPointer(3, GL_FLOAT, 0, g_fan_xyz);
        glTexCoordPointer(2, GL_FLOAT, 0, g_fan_uv);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, g_fan_rgba);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisable(GL_BLEND);
    if (t->normal_layer) {
        shader_use(SHADER_TERRAIN);
        // Units 1 and 2 carry the normal and specular textures. Unit 0 is selected last because
        // the enable and the environment mode below act on the active unit, and gl_bind expects to
        // start there.
        select_unit(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        select_unit(GL_TEXTURE2_ARB);
        glEnable(GL_TEXTURE_2D);
        select_unit(GL_TEXTURE0_ARB);
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

static void gl_draw_end(const Terrain *t)
{
    if (t->normal_layer) {
        shader_use(SHADER_FIXED);
        select_unit(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        select_unit(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        select_unit(GL_TEXTURE0_ARB);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (!g_no_vertex_arrays) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
}

// A 0 for normal or specular is bound too, so that a ground piece without one does not keep its
// predecessor's.
static void gl_bind(const Terrain *t, uint32_t colour, uint32_t normal, uint32_t specular)
{
    glBindTexture(GL_TEXTURE_2D, colour);
    if (t->normal_layer) {
        select_unit(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, normal);
        select_unit(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, specular);
        select_unit(GL_TEXTURE0_ARB);
    }
}

static void gl_fan(const Terrain *, int32_t, int32_t, int32_t, const float *xyz, const float *uv, int32_t count)
{
    glColor3f(1, 1, 1);
    if (g_no_vertex_arrays) {
        glBegin(GL_TRIANGLE_FAN);
        for (int32_t k = 0; k < count; k++) {
            // The coordinate goes first: glVertex3fv emits the vertex with whatever coordinate is
            // current.
            glTexCoord2fv(uv + 2 * k);
            glVertex3fv(xyz + 3 * k);
        }
        glEnd();
        return;
    }
    glDisableClientState(GL_COLOR_ARRAY);
    // A full fan copies 10 * 3 floats, exactly filling g_fan_xyz. glDrawArrays has read client
    // arrays by the time it returns, so the next fan may overwrite them.
    memcpy(g_fan_xyz, xyz, size_t(count) * 3 * sizeof(float));
    memcpy(g_fan_uv, uv, size_t(count) * 2 * sizeof(float));
    glDrawArrays(GL_TRIANGLE_FAN, 0, count);
}

const TerrainGl g_terrain_gl_real = {
    .placeholder_filter = gl_placeholder_filter,
    .draw_begin = gl_draw_begin,
    .draw_end = gl_draw_end,
    .bind = gl_bind,
    .fan = gl_fan,
    .render_area = ground_gl_render_area,
};
