// Drawing models: level of detail, the lit and reflection passes, parts from
// buffer objects, display lists, vertex arrays or immediate mode, and the
// wireframe. Every GL call of the model code is here, made with the context
// current; a part's buffers (or, on a device without them, its display
// list) are made at its first draw from the arrays it keeps, and those of
// freed models are deleted at the next draw.
#include "gfx/gl_local.h"
#include "gfx/model_local.h"
#include "gfx/shader.h"

#include "files/files.h"
#include "state/camera.h"
#include "state/graphics.h"

#include <cstring>

void model_flush_list_deletes()
{
    GrowArray *dead = model_dead_lists();
    for (int32_t i = 0; i < dead->count; i++)
        glDeleteLists(*static_cast<uint32_t *>(grow_array_at(dead, i)), 1);
    dead->count = 0;
    GrowArray *buffers = model_dead_buffers();
    if (buffers->count > 0 && g_gl.glDeleteBuffersARB)
        g_gl.glDeleteBuffersARB(buffers->count, static_cast<const GLuint *>(buffers->data));
    buffers->count = 0;
}

// The extra per-vertex data (tangents, bone weights and indices) goes to
// the shader programs through texture-coordinate sets 1 to 3.
static int send_extras() { return g_use_shaders && g_gl.glClientActiveTextureARB && g_gl.glMultiTexCoord3fvARB; }

static void extra_array(GLenum unit, GLint size, GLenum type, const void *data)
{
    g_gl.glClientActiveTextureARB(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(size, type, 0, data);
}

// Where each array of a part is: in its own memory, or offsets into its
// buffer objects.
struct PartArrays {
    const void *positions, *normals, *uvs, *tangents, *weights, *indices, *faces;
};

static void draw_from(const ModelPart *p, const PartArrays &a)
{
    const int extras = send_extras();
    if (g_gl.glClientActiveTextureARB)
        g_gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, a.positions);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, a.uvs);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, a.normals);
    if (extras) {
        extra_array(GL_TEXTURE1_ARB, 3, GL_FLOAT, a.tangents);
        if (p->bone_count > 0) {
            extra_array(GL_TEXTURE2_ARB, 4, GL_FLOAT, a.weights);
            extra_array(GL_TEXTURE3_ARB, 4, GL_INT, a.indices);
        }
    }
    if (p->face_count > 0)
        glDrawElements(GL_TRIANGLES, 3 * p->face_count, GL_UNSIGNED_INT, a.faces);
    if (extras) {
        for (GLenum unit = GL_TEXTURE3_ARB; unit >= GL_TEXTURE1_ARB; unit--) {
            g_gl.glClientActiveTextureARB(unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        g_gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The first vertex of the pose a part is drawn in: a skinned part in the
// shader programs is sent in its rest pose (the programs pose it), every
// other part in its current one (posed on the CPU, or the only copy).
static size_t pose_offset(const ModelPart *p)
{
    return p->bone_count > 0 && g_use_shaders ? 3 * size_t(p->vertex_count) : 0;
}

// The texture coordinates a part is drawn with: a reflective part without
// the programs takes the environment coordinates made on the CPU.
static const float *drawn_uvs(const ModelPart *p)
{
    const int env = p->shininess == MODEL_SHININESS_REFLECTIVE && !g_use_shaders;
    return p->uvs + (env ? 2 * size_t(p->vertex_count) : 0);
}

void model_draw_arrays(const ModelPart *p)
{
    const size_t o = pose_offset(p);
    draw_from(p, PartArrays{p->positions + o, p->normals + o, drawn_uvs(p), p->tangents + o, p->bone_weights,
                            p->bone_indices, p->faces});
}

int model_part_kept(const ModelPart *p)
{
    return g_use_shaders || (p->bone_count == 0 && p->shininess >= 0);
}

// The vertex buffer holds the drawn half of each array one after another
// (positions, normals, uvs, tangents, then the weights and bone indices of
// a skinned part); the index buffer the faces.
struct BufferLayout {
    size_t normals, uvs, tangents, weights, indices, size;
};

static BufferLayout buffer_layout(const ModelPart *p)
{
    const size_t n = size_t(p->vertex_count), f = sizeof(float);
    BufferLayout l;
    l.normals = 3 * n * f;
    l.uvs = l.normals + 3 * n * f;
    l.tangents = l.uvs + 2 * n * f;
    l.weights = l.tangents + 3 * n * f;
    l.indices = l.weights + (p->bone_count > 0 ? 4 * n * f : 0);
    l.size = l.indices + (p->bone_count > 0 ? 4 * n * sizeof(int32_t) : 0);
    return l;
}

static void unbind_buffers()
{
    g_gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    g_gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

// 1 with the part's two buffers made and filled; 0 (nothing kept) when the
// driver refuses them, and the part goes to a display list instead.
static int make_buffers(ModelPart *p)
{
    if (p->vertex_count <= 0 || p->face_count <= 0)
        return 0;
    GLuint b[2] = {0, 0};
    g_gl.glGenBuffersARB(2, b);
    if (!b[0] || !b[1]) {
        g_gl.glDeleteBuffersARB(2, b);
        return 0;
    }
    const BufferLayout l = buffer_layout(p);
    const size_t n = size_t(p->vertex_count), o = pose_offset(p);
    g_gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, b[0]);
    g_gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(l.size), nullptr, GL_STATIC_DRAW_ARB);
    auto *at = static_cast<uint8_t *>(g_gl.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    int ok = at != nullptr;
    if (ok) {
        memcpy(at, p->positions + o, 3 * n * sizeof(float));
        memcpy(at + l.normals, p->normals + o, 3 * n * sizeof(float));
        memcpy(at + l.uvs, drawn_uvs(p), 2 * n * sizeof(float));
        memcpy(at + l.tangents, p->tangents + o, 3 * n * sizeof(float));
        if (p->bone_count > 0) {
            memcpy(at + l.weights, p->bone_weights, 4 * n * sizeof(float));
            memcpy(at + l.indices, p->bone_indices, 4 * n * sizeof(int32_t));
        }
        ok = g_gl.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB) == GL_TRUE;  // false: the store was lost
    }
    if (ok) {
        g_gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b[1]);
        g_gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(3 * size_t(p->face_count) * sizeof(int32_t)),
                             p->faces, GL_STATIC_DRAW_ARB);
    }
    unbind_buffers();
    if (!ok) {
        g_gl.glDeleteBuffersARB(2, b);
        return 0;
    }
    p->vertex_buffer = b[0];
    p->index_buffer = b[1];
    return 1;
}

static void draw_buffers(const ModelPart *p)
{
    const BufferLayout l = buffer_layout(p);
    auto offset = [](size_t o) { return reinterpret_cast<const void *>(o); };
    g_gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, p->vertex_buffer);
    g_gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, p->index_buffer);
    draw_from(p, PartArrays{offset(0), offset(l.normals), offset(l.uvs), offset(l.tangents), offset(l.weights),
                            offset(l.indices), offset(0)});
    unbind_buffers();
}

void model_draw_immediate(const ModelPart *p)
{
    const int extras = send_extras() && g_gl.glMultiTexCoord4fvARB && g_gl.glMultiTexCoord4ivARB;
    const size_t o = pose_offset(p);
    const float *positions = p->positions + o, *normals = p->normals + o, *tangents = p->tangents + o;
    const float *uvs = drawn_uvs(p);
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < 3 * p->face_count; i++) {
        const int32_t v = p->faces[i];
        if (extras) {
            g_gl.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, tangents + 3 * v);
            if (p->bone_count > 0) {
                g_gl.glMultiTexCoord4fvARB(GL_TEXTURE2_ARB, p->bone_weights + 4 * v);
                g_gl.glMultiTexCoord4ivARB(GL_TEXTURE3_ARB, p->bone_indices + 4 * v);
            }
        }
        glNormal3fv(normals + 3 * v);
        glTexCoord2fv(uvs + 2 * v);
        glVertex3fv(positions + 3 * v);
    }
    glEnd();
}

// Counts the part and draws it: from its buffer objects where the device
// has them, else its display list (either made now when the part is kept
// and has none), else from the arrays or vertex by vertex. Whether a part is
// kept is asked at each draw, so the shader setting may change while models
// are loaded: a part no longer kept is drawn from its arrays, and a list
// made for the other path (with or without the programs' extra arrays) is
// made again.
static void draw_part(ModelPart *p)
{
    g_stat_model_faces += p->face_count;
    g_stat_model_vertices += p->vertex_count;
    const int kept = model_part_kept(p), extras = send_extras();
    if (kept && p->display_list && p->list_extras != extras) {
        glDeleteLists(p->display_list, 1);
        p->display_list = 0;
    }
    if (kept && !p->vertex_buffer && !p->display_list && !(g_gl_caps.has_vertex_buffers && make_buffers(p))) {
        const GLuint list = glGenLists(1);
        if (list) {
            glNewList(list, GL_COMPILE);
            model_draw_arrays(p);
            glEndList();
            p->display_list = list;
            p->list_extras = extras;
        }
    }
    if (kept && p->vertex_buffer)
        draw_buffers(p);
    else if (kept && p->display_list)
        glCallList(p->display_list);
    else if (g_no_vertex_arrays)
        model_draw_immediate(p);
    else
        model_draw_arrays(p);
}

// The level for a model at position: each level from (distance - bias) on,
// the scaled camera distance measured from g_camera_position.
Model *model_choose_level(Model *m, const float *position)
{
    float d2 = 0;
    for (int i = 0; i < 3; i++) {
        const float d = position[i] - g_camera_position[i];
        d2 += d * d;
    }
    d2 *= g_lod_scale * g_lod_scale;
    Model *level = m;
    for (Model *l = m->next_lod; l; l = l->next_lod) {
        const float v = l->lod_distance - g_lod_bias;
        if (!(v <= 0 || v * v <= d2))
            break;
        level = l;
    }
    return level;
}

static void set_material(const ModelPart *p)
{
    glMaterialfv(GL_FRONT, GL_SPECULAR, p->colour);
    float shininess = p->shininess > 0.125f ? p->shininess : 0.125f;
    glMaterialf(GL_FRONT, GL_SHININESS, shininess < 128 ? shininess : 128);  // GL's limit
}

// A glowing part is lit by its own colour alone. The light state it replaces
// is the scene's (the track's ambient light), put back afterwards.
struct GlowSave {
    float model_ambient[4], light_ambient[4];
};

static void glow_begin(const ModelPart *p, GlowSave *save)
{
    static const float black[4] = {0, 0, 0, 1};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, save->model_ambient);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, save->light_ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, p->colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 1.0f);
}

static void glow_end(const GlowSave *save)
{
    static const float white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, save->model_ambient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, save->light_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
}

// What both passes start with: pending list deletes done, the level of detail
// for the distance chosen, the pose's bones given to the shaders. The first
// part of that level; null for no model.
static ModelPart *draw_begin(Model *m, const float *position, const float *centres, const float *translations,
                             const float *rotations, int32_t count)
{
    if (!m)
        return nullptr;
    model_flush_list_deletes();
    Model *level = model_choose_level(m, position);
    shader_set_bones(count, centres, translations, rotations);
    return level;
}

void model_draw_skinned(Model *m, const float *eye, const float *position, const float *orientation,
                        const float *centres, const float *translations, const float *rotations, int32_t count)
{
    for (ModelPart *p = draw_begin(m, position, centres, translations, rotations, count); p; p = p->next) {
        if (p->shininess == MODEL_SHININESS_REFLECTIVE)
            break;  // this and later parts belong to the reflection pass
        const int glowing = p->shininess == MODEL_SHININESS_GLOWING;
        GlowSave save;
        if (glowing)
            glow_begin(p, &save);
        else
            set_material(p);
        if (count > 0)
            model_skin(p, centres, translations, rotations, count);
        draw_part(p);
        if (glowing)
            glow_end(&save);
    }
}

void model_draw(Model *m, const float *eye, const float *position, const float *orientation)
{
    model_draw_skinned(m, eye, position, orientation, nullptr, nullptr, nullptr, 0);
}

void model_draw_reflection_skinned(Model *m, const float *eye, const float *position, const float *orientation,
                                   const float *centres, const float *translations, const float *rotations,
                                   int32_t count)
{
    for (ModelPart *p = draw_begin(m, position, centres, translations, rotations, count); p; p = p->next) {
        if (p->shininess != MODEL_SHININESS_REFLECTIVE)
            continue;
        // Skinned first, so the reflection follows this frame's pose.
        if (count > 0)
            model_skin(p, centres, translations, rotations, count);
        if (!g_use_shaders)  // the "env" programs map it themselves
            model_env_uvs(p, eye, position, orientation);
        const float a = p->colour[3];
        glColor4f(a * p->colour[0], a * p->colour[1], a * p->colour[2], 1.0f);
        draw_part(p);
    }
}

void model_draw_reflection(Model *m, const float *eye, const float *position, const float *orientation)
{
    model_draw_reflection_skinned(m, eye, position, orientation, nullptr, nullptr, nullptr, 0);
}

int model_has_reflection(const Model *m) { return g_reflections && m && m->reflective; }

void model_draw_wireframe(const Model *m)
{
    if (!m)
        return;
    model_flush_list_deletes();
    for (int32_t f = 0; f < m->face_count; f++) {
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; k++)
            glVertex3fv(m->positions + 3 * m->faces[3 * f + k]);
        glEnd();
    }
}
