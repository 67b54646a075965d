// Track objects: a lit pass with colour, normal and specular maps and an
// additive pass for reflective models, binding textures and switching
// programs only when they change from one object to the next.
#include "present/scene_local.h"

#include "gfx/gl_local.h"
#include "gfx/model.h"
#include "gfx/shader.h"
#include "present/scene.h"
#include "state/graphics.h"
#include "terrain/track_lighting.h"
#include "terrain/track_objects.h"

#include <cmath>

// Draws the track objects of g_statues in two passes over the same array: a lit, alpha-blended
// pass, then an additive pass that lays the sky environment texture over models with a reflection.
// Both passes hand their objects to render_draw_object, which skips those too far away, turns some
// towards the eye and places the rest of the work under one pushed matrix. Texture unit 0 is made
// active again after each change on another unit, and local copies of the last bound textures
// decide when to bind again.
static void active_unit(GLenum unit)
{
    if (g_gl.glActiveTextureARB)
        g_gl.glActiveTextureARB(unit);
}

// Texture on a unit other than 0, switched on or off with the map.
static void bind_unit(GLenum unit, uint32_t old_texture, uint32_t texture)
{
    active_unit(unit);
    // The enable switch moves only between no texture and some texture, so old_texture must be
    // what this unit last had. The unit stays active afterwards; callers go back to unit 0
    // themselves.
    if (!old_texture && texture)
        glEnable(GL_TEXTURE_2D);
    else if (old_texture && !texture)
        glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    g_stat_texture_changes++;
}

// d2 is a squared distance, so the range is squared too and no root is needed. Detail 5 gives a
// range of 20 * 25 = 500 and culls when d2 exceeds 250000; detail above 10 culls nothing.
int statue_culled(float d2, float detail)
{
    if (detail > 10)
        return 0;
    const float range = 20 * detail * detail;
    return d2 > range * range;
}

// Turns the object about the vertical axis only, and overwrites its stored orientation. An object
// that is not turned this time keeps the orientation it last had; a facing_distance of 0 means it
// is never turned.
void statue_face_eye(Statue *s, const float eye[3])
{
    const float f = s->facing_distance;
    if (f == 0)
        return;
    const float dx = eye[0] - s->x, dy = eye[1] - s->y, dz = eye[2] - s->z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float reach = f - g_lod_bias;
    // Compares squares: the object turns once its distance times g_lod_scale exceeds the size of
    // reach.
    if (!(reach * reach < d2 * g_lod_scale * g_lod_scale))
        return;
    const float h = sqrtf(dx * dx + dz * dz);
    if (!(h > 0))
        return;  // straight above: no direction to turn to
    const float hx = dx / h, hz = dz / h;
    // Row by row, a rotation whose third column (hx, 0, hz) points the model's z axis at the eye.
    // With the eye due +x, hx = 1 and hz = 0, so that column becomes (1, 0, 0).
    const float o[9] = {hz, 0, hx, 0, 1, 0, -hx, 0, hz};
    for (int k = 0; k < 9; k++)
        s->orientation[k] = o[k];
}

void render_draw_object(Statue *s, const float eye[3], int reflection)
{
    // The distance test comes before glPushMatrix, so the early return leaves the matrix stack
    // balanced.
    const float dx = eye[0] - s->x, dy = eye[1] - s->y, dz = eye[2] - s->z;
    if (statue_culled(dx * dx + dy * dy + dz * dz, g_model_detail))
        return;
    glPushMatrix();
    glTranslatef(s->x, s->y, s->z);
    // Must run before the matrix is built below, since it may rewrite s->orientation.
    statue_face_eye(s, eye);
    const float *o = s->orientation;
    // OpenGL wants columns first, while the orientation is stored row by row, so the nine values
    // are transposed here.
    const float m[16] = {o[0], o[3], o[6], 0, o[1], o[4], o[7], 0, o[2], o[5], o[8], 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    glColor4f(1, 1, 1, 1);
    const float pos[3] = {s->x, s->y, s->z};
    if (reflection)
        model_draw_reflection(s->model, eye, pos, s->orientation);
    else
        model_draw(s->model, eye, pos, s->orientation);
    glPopMatrix();
}

void render_draw_statues(const float eye[3])
{
    const float material[4] = {1, 1, 1, g_draw_alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    if (g_use_shaders)
        shader_use(1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const int32_t count = g_statues.count;
    Statue *statues = static_cast<Statue *>(g_statues.data);
    // 0 stands for nothing bound by this pass. Objects without a texture are skipped, so the first
    // one drawn always binds its own.
    uint32_t colour = 0, normal = 0, specular = 0;
    for (int32_t i = 0; i < count; i++) {
        Statue *s = &statues[i];
        if (!s->model || !s->texture)
            continue;
        if (s->texture != colour) {
            glBindTexture(GL_TEXTURE_2D, s->texture);
            colour = s->texture;
            g_stat_texture_changes++;
        }
        if (g_use_shaders) {
            int changed = 0;
            if (s->normal_texture != normal) {
                bind_unit(GL_TEXTURE1_ARB, normal, s->normal_texture);
                normal = s->normal_texture;
                changed = 1;
            }
            if (s->specular_texture != specular) {
                bind_unit(GL_TEXTURE2_ARB, specular, s->specular_texture);
                specular = s->specular_texture;
                changed = 1;
            }
            // bind_unit left unit 1 or 2 active, and the next colour texture must go to unit 0. A
            // specular map selects program 5 whether or not there is a normal map; a normal map
            // alone selects 3, neither selects 1.
            if (changed) {
                active_unit(GL_TEXTURE0_ARB);
                shader_use(specular ? 5 : normal ? 3 : 1);
            }
        }
        render_draw_object(s, eye, 0);
    }
    // Units 1 and 2 are left empty and off for the drawing that follows.
    if (specular) {
        bind_unit(GL_TEXTURE2_ARB, specular, 0);
        specular = 0;
    }
    if (normal) {
        bind_unit(GL_TEXTURE1_ARB, normal, 0);
        // The second pass starts its own tracking from this 0, matching the unit just switched
        // off.
        normal = 0;
    }
    active_unit(GL_TEXTURE0_ARB);

    if (g_use_shaders)
        shader_use(2);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ONE);
    // One texture on unit 0 serves the whole additive pass, so only the normal map can change
    // between objects.
    glBindTexture(GL_TEXTURE_2D, g_sky_textures[SKY_ENV]);
    for (int32_t i = 0; i < count; i++) {
        Statue *s = &statues[i];
        if (!s->model || !s->texture || !model_has_reflection(s->model))
            continue;
        if (g_use_shaders && s->normal_texture != normal) {
            active_unit(GL_TEXTURE1_ARB);
            // Programs switch only when a normal map appears (4) or goes away (2). Going from map
            // 7 to map 9 just binds the new texture.
            if (!normal) {
                glEnable(GL_TEXTURE_2D);
                shader_use(4);
            } else if (!s->normal_texture) {
                glDisable(GL_TEXTURE_2D);
                shader_use(2);
            }
            glBindTexture(GL_TEXTURE_2D, s->normal_texture);
            g_stat_texture_changes++;
            normal = s->normal_texture;
            active_unit(GL_TEXTURE0_ARB);
        }
        render_draw_object(s, eye, 1);
    }
    if (normal) {
        bind_unit(GL_TEXTURE1_ARB, normal, 0);
        active_unit(GL_TEXTURE0_ARB);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    // Blending is off, but the blend function goes back to the usual alpha one instead of staying
    // additive.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (g_use_shaders)
        shader_use(0);
}
