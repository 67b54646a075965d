// Ground textures drawn by the card (texture modes 2 and 3): the tiles of
// the area as textured quads, the decals over them, and either the baked
// shading (blended in from the shading chunk textures) or, with the normal
// layer, the normal and specular layers that the "terrain" program lights
// per pixel. Mode 2 draws into the back buffer and copies the square into
// the texture; mode 3 draws into the texture through the framebuffer
// object.
//
// Every layer is drawn at z = -1 under a frustum that maps x and y -1..1
// exactly onto the res x res viewport: x is world x, y is world z.
#include "terrain/terrain.h"

#include "gfx/gl_local.h"
#include "gfx/shader.h"
#include "state/graphics.h"
#include "terrain/decals.h"
#include "terrain/terrain_local.h"

static void select_unit(GLenum unit)
{
    if (g_gl.glActiveTextureARB)
        g_gl.glActiveTextureARB(unit);
}

static void full_quad(float t0, float t1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(t0, t0), glVertex3f(-1, -1, -1);
    glTexCoord2f(t1, t0), glVertex3f(1, -1, -1);
    glTexCoord2f(t1, t1), glVertex3f(1, 1, -1);
    glTexCoord2f(t0, t1), glVertex3f(-1, 1, -1);
    glEnd();
}

// Binds the shading chunk holding the square of size vertex spacings at
// vertex (x, z) and loads the current texture matrix so that coordinates
// -1..1 cover it, vertex centres on texel centres.
static void bind_shading_chunk(const Terrain *t, int32_t x, int32_t z, int32_t size)
{
    const int32_t k = t->shading_chunk_count;
    const int32_t cx = x / TERRAIN_CHUNK_SPACINGS, cz = z / TERRAIN_CHUNK_SPACINGS;
    const float qx = cx == k - 1 ? t->shading_texel_scale : 1.0f / float(TERRAIN_CHUNK_MAX_SIDE);
    const float qz = cz == k - 1 ? t->shading_texel_scale : 1.0f / float(TERRAIN_CHUNK_MAX_SIDE);
    const float base_x = float(x - TERRAIN_CHUNK_SPACINGS * cx + TERRAIN_CHUNK_MARGIN) + 0.5f;
    const float base_z = float(z - TERRAIN_CHUNK_SPACINGS * cz + TERRAIN_CHUNK_MARGIN) + 0.5f;
    const float s0 = base_x * qx, s1 = (base_x + float(size)) * qx;
    const float t0 = base_z * qz, t1 = (base_z + float(size)) * qz;
    glBindTexture(GL_TEXTURE_2D, t->shading_chunk_textures ? t->shading_chunk_textures[cz * k + cx] : 0);
    glLoadIdentity();
    glTranslatef((s0 + s1) / 2, (t0 + t1) / 2, 0);
    glScalef((s1 - s0) / 2, (t1 - t0) / 2, 1);
}

// The shading chunk under the area of size x size cells at (cx, cz) over
// the whole target (blended as the caller set it up).
static void shading_quad(const Terrain *t, int32_t cx, int32_t cz, int32_t size)
{
    glMatrixMode(GL_TEXTURE);
    bind_shading_chunk(t, 2 * cx, 2 * cz, 2 * size);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1, 1, 1);
    full_quad(-1, 1);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// One decal quad (or n x n pieces of it) in target coordinates.
static void decal_quad(const Decal *d, float mx, float my, float k, int subdivide)
{
    const float ax = k * d->size * d->size2 / 2 * d->cos_angle, ay = -k * d->size * d->size2 / 2 * d->sin_angle;
    const float bx = k * d->size / 2 * d->sin_angle, by = k * d->size / 2 * d->cos_angle;
    int32_t n = 1;
    if (subdivide && d->size >= 256)
        for (n = 2; d->size / float(n) >= 256 && n < 64; n *= 2) {  // a huge decal must not hang the frame
        }
    // Corner (u, v) in 0..1: M + (2u - 1) A + (2v - 1) B.
    auto corner = [&](float u, float v) {
        glTexCoord2f(u, v);
        glVertex3f(mx + (2 * u - 1) * ax + (2 * v - 1) * bx, my + (2 * u - 1) * ay + (2 * v - 1) * by, -1);
    };
    const float step = 1.0f / float(n);
    for (int32_t j = 0; j < n; j++)
        for (int32_t i = 0; i < n; i++) {
            const float u0 = float(i) * step, v0 = float(j) * step;
            corner(u0, v0);
            corner(u0 + step, v0);
            corner(u0 + step, v0 + step);
            corner(u0, v0 + step);
        }
}

static void draw_decals(Terrain *t, int32_t cx, int32_t cz, int32_t size, int32_t layer)
{
    if (!t->decals.data)
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    const float x0 = 2 * float(cx) * t->spacing, z0 = 2 * float(cz) * t->spacing;
    const float x1 = 2 * float(cx + size) * t->spacing, z1 = 2 * float(cz + size) * t->spacing;
    const GrowArray *list = ground_decal_query(t, x0, z0, x1, z1);
    if (!list || list->count == 0)
        return;
    t->stat_decals += list->count;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor3f(1, 1, 1);
    const float k = 2 / (x1 - x0);
    uint32_t bound = 0;
    int open = 0;
    const int32_t *index = static_cast<const int32_t *>(list->data);
    for (int32_t e = 0; e < list->count; e++) {
        if (index[e] < 0 || index[e] >= t->decals.count)
            continue;
        const Decal *d = static_cast<const Decal *>(grow_array_at(&t->decals, index[e]));
        const uint32_t texture = layer == 0 ? d->colour_texture : layer == 1 ? d->normal_texture : d->specular_texture;
        if (!texture)
            continue;
        if (texture != bound || !open) {
            if (open)
                glEnd();
            glBindTexture(GL_TEXTURE_2D, texture);
            bound = texture;
            glBegin(GL_QUADS);
            open = 1;
        }
        decal_quad(d, k * (d->x - x0) - 1, k * (d->z - z0) - 1, k, g_ground_subdivide_decals == 1);
    }
    if (open)
        glEnd();
}

static void colour_layer(Terrain *t, int32_t cx, int32_t cz, int32_t size)
{
    const int32_t m = terrain_map_side(t);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1, 1, 1);
    const float cell = 2.0f / float(size);
    int32_t bound = -1;
    int open = 0;
    for (int32_t r = 0; r < size; r++)
        for (int32_t c = 0; c < size; c++) {
            const int32_t tile = t->tile_map[size_t(cz + r) * size_t(m) + size_t(cx + c)];
            if (tile != bound) {
                if (open)
                    glEnd();
                glBindTexture(GL_TEXTURE_2D, t->tile_texture[tile]);
                bound = tile;
                glBegin(GL_QUADS);
                open = 1;
            }
            const float x0 = -1 + float(c) * cell, y0 = -1 + float(r) * cell;
            glTexCoord2f(0.0625f, 0.0625f), glVertex3f(x0, y0, -1);
            glTexCoord2f(0.9375f, 0.0625f), glVertex3f(x0 + cell, y0, -1);
            glTexCoord2f(0.9375f, 0.9375f), glVertex3f(x0 + cell, y0 + cell, -1);
            glTexCoord2f(0.0625f, 0.9375f), glVertex3f(x0, y0 + cell, -1);
        }
    if (open)
        glEnd();
    t->stat_decals += size * size;
    draw_decals(t, cx, cz, size, 0);
    if (t->normal_layer)
        return;  // the "terrain" program lights the ground per pixel
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);  // 2 x source x destination: shading 128 is 1.0
    shading_quad(t, cx, cz, size);
}

static void normal_layer(Terrain *t, int32_t cx, int32_t cz, int32_t size)
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    shading_quad(t, cx, cz, size);  // a straight copy of the vertex normals
    shader_use(SHADER_TERRAIN_NORMALS);
    select_unit(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    bind_shading_chunk(t, 2 * cx, 2 * cz, 2 * size);
    glMatrixMode(GL_MODELVIEW);
    select_unit(GL_TEXTURE0_ARB);
    draw_decals(t, cx, cz, size, 1);
    select_unit(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    select_unit(GL_TEXTURE0_ARB);
    shader_use(SHADER_FIXED);
}

static void specular_layer(Terrain *t, int32_t cx, int32_t cz, int32_t size)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(0, 1, 1);
    full_quad(0, 1);
    draw_decals(t, cx, cz, size, 2);
}

// Prepares drawing one res x res layer into texture; 0 (the layer keeps
// what it held) when the framebuffer object will not take it.
static int begin_render_target(const Terrain *t, uint32_t texture)
{
    const int32_t res = t->block_resolution;
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, res, res);
    if (t->texture_mode == TERRAIN_TEXTURE_FBO) {
        g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
        g_gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
        const GLenum status = g_gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            msg_printf("Framebuffer error %x", unsigned(status));
            g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            return 0;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return 1;
}

static void end_render_target(const Terrain *t, uint32_t texture)
{
    if (t->texture_mode == TERRAIN_TEXTURE_FBO) {
        g_gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (g_ground_mipmaps && g_gl.glGenerateMipmapEXT)
            g_gl.glGenerateMipmapEXT(GL_TEXTURE_2D);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t->block_resolution, t->block_resolution);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ground_gl_render_area(Terrain *t, uint32_t colour, uint32_t normal, uint32_t specular, int32_t cx, int32_t cz,
                           int32_t size)
{
    if (!t->tile_map || (t->texture_mode == TERRAIN_TEXTURE_FBO && !g_gl.glBindFramebufferEXT))
        return;
    // The scene sets its own state after the update; what it may rely on
    // from before (viewport, matrices, enables) is put back.
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT |
                 GL_TEXTURE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    void (*const layers[3])(Terrain *, int32_t, int32_t, int32_t) = {colour_layer, normal_layer, specular_layer};
    const uint32_t targets[3] = {colour, normal, specular};
    for (int32_t i = 0; i < (t->normal_layer ? 3 : 1); i++) {
        if (!targets[i])
            continue;
        if (begin_render_target(t, targets[i])) {
            layers[i](t, cx, cz, size);
            end_render_target(t, targets[i]);
        }
        glDepthMask(GL_TRUE);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
