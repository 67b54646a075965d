// Model parts: the one allocation of a part, finishing a part (tangents and
// the rest pose), and freeing parts and models.
#include "gfx/model_local.h"

#include "files/files.h"
#include "gfx/shader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Byte offsets inside the allocation: the head, then the arrays, then the name.
struct PartLayout {
    size_t positions, normals, tangents, uvs, weights, indices, faces, name, total;
};

// Each offset is the previous one plus that array's size. With 100 vertices and bones, positions,
// normals and tangents take 2400 bytes each (current pose, then rest pose), and uvs, weights and
// indices 1600 each. Without bones the first three halve to 1200, uvs stay at 1600, and weights
// and indices take nothing.
static PartLayout part_layout(int32_t vertex_count, int32_t face_count, int32_t bone_count, size_t name_bytes)
{
    const size_t n = size_t(vertex_count), copies = bone_count > 0 ? 2 : 1;
    PartLayout l;
    // Rounded up to a multiple of 16, so a head of 150 bytes would put the arrays at 160. The
    // arrays hold only 4-byte values, so no later offset needs padding.
    l.positions = (sizeof(ModelPart) + 15) & ~size_t(15);
    l.normals = l.positions + n * 3 * copies * sizeof(float);
    l.tangents = l.normals + n * 3 * copies * sizeof(float);
    l.uvs = l.tangents + n * 3 * copies * sizeof(float);
    l.weights = l.uvs + n * 2 * 2 * sizeof(float);  // the file's, then the environment's
    l.indices = l.weights + (bone_count > 0 ? n * 4 * sizeof(float) : 0);
    l.faces = l.indices + (bone_count > 0 ? n * 4 * sizeof(int32_t) : 0);
    // The name comes last because bytes need no alignment; its offset is also the end of the part
    // that gets zeroed.
    l.name = l.faces + size_t(face_count) * 3 * sizeof(int32_t);
    l.total = l.name + name_bytes;
    return l;
}

ModelPart *model_part_alloc(const char *name, int32_t vertex_count, int32_t face_count, int32_t bone_count)
{
    // Refused before any size is computed, so the layout arithmetic only sees counts within the
    // caps.
    if (vertex_count < 0 || vertex_count > MODEL_MAX_VERTICES || face_count < 0 || face_count > MODEL_MAX_FACES ||
        bone_count < 0 || bone_count > MAX_BONE)
        return nullptr;
    if (!name)
        name = "";
    const size_t name_bytes = strlen(name) + 1;
    const PartLayout l = part_layout(vertex_count, face_count, bone_count, name_bytes);
    uint8_t *block = static_cast<uint8_t *>(mem_alloc_or_die(l.total));
    // Zero is a meaningful start: no next part or level, no display list or buffers yet, and null
    // bone pointers in a part without bones.
    memset(block, 0, l.name);
    ModelPart *p = reinterpret_cast<ModelPart *>(block);
    p->name = reinterpret_cast<char *>(block + l.name);
    memcpy(p->name, name, name_bytes);
    p->vertex_count = vertex_count;
    p->face_count = face_count;
    p->bone_count = bone_count;
    // White and a shininess of 32 are what a part of the older layout keeps, as its file gives no
    // material; model_parse_part overwrites both.
    for (float &c : p->colour)
        c = 1.0f;
    p->shininess = 32.0f;
    p->positions = reinterpret_cast<float *>(block + l.positions);
    p->normals = reinterpret_cast<float *>(block + l.normals);
    p->tangents = reinterpret_cast<float *>(block + l.tangents);
    p->uvs = reinterpret_cast<float *>(block + l.uvs);
    if (bone_count > 0) {
        p->bone_weights = reinterpret_cast<float *>(block + l.weights);
        p->bone_indices = reinterpret_cast<int32_t *>(block + l.indices);
    }
    p->faces = reinterpret_cast<int32_t *>(block + l.faces);
    return p;
}

static float length3(const float *v) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero vector stays zero rather than becoming NaN.
static void normalise3(float *v)
{
    const float len = length3(v);
    if (len > 0 && std::isfinite(len)) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

static void sub3(const float *a, const float *b, float *out)
{
    for (int i = 0; i < 3; i++)
        out[i] = a[i] - b[i];
}

static void cross3(const float *a, const float *b, float *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The tangent of one triangle; see model_compute_tangents.
static void face_tangent(const ModelPart *p, int32_t a, int32_t b, int32_t c, float *t)
{
    const float tiny = 1.0f / 1048576.0f;  // 2^-20
    float e1[3], e2[3];
    sub3(p->positions + 3 * b, p->positions + 3 * a, e1);
    sub3(p->positions + 3 * c, p->positions + 3 * a, e2);
    const float *ta = p->uvs + 2 * a, *tb = p->uvs + 2 * b, *tc = p->uvs + 2 * c;
    const float du1 = tb[0] - ta[0], dv1 = tb[1] - ta[1], du2 = tc[0] - ta[0], dv2 = tc[1] - ta[1];
    const float det = du1 * dv2 - du2 * dv1;
    // Written as a negated test so that a NaN determinant also lands here.
    if (!(fabsf(det) >= tiny)) {
        // No usable texture mapping: a tiny tangent along the longer edge.
        const float l1 = dot3(e1, e1), l2 = dot3(e2, e2);
        // The length of 2^-20 lets a properly mapped face dominate the sum at a shared vertex,
        // while a vertex with no other face still normalises to a usable direction.
        const float *e = l1 > l2 ? e1 : e2;
        const float len = sqrtf(l1 > l2 ? l1 : l2);
        if (len > 0) {
            for (int i = 0; i < 3; i++)
                t[i] = e[i] / len * tiny;
        } else {
            t[0] = tiny;
            t[1] = t[2] = 0;
        }
        return;
    }
    float bt[3], n_tb[3], n_e[3];
    for (int i = 0; i < 3; i++) {
        // Solves e1 = du1 * t + dv1 * bt and e2 = du2 * t + dv2 * bt. With e1 = (2,0,0), e2 =
        // (0,2,0), du1 = dv2 = 1 and du2 = dv1 = 0, det is 1 and t is (2,0,0).
        t[i] = (e1[i] * dv2 - e2[i] * dv1) / det;
        bt[i] = (e2[i] * du1 - e1[i] * du2) / det;
    }
    cross3(t, bt, n_tb);
    cross3(e1, e2, n_e);
    // t x bt equals (e1 x e2) / det, so a negative det fails the test. With du1 = -1 in the
    // example above, t comes out as (-2,0,0) and is turned back to (2,0,0).
    if (!(dot3(n_tb, n_e) > 0)) {  // mirrored texture mapping
        for (int i = 0; i < 3; i++)
            t[i] = -t[i];
    }
}

// Needs positions, uvs and faces filled in. Face tangents are summed at their corners before
// normalising, so larger ones weigh more.
void model_compute_tangents(ModelPart *p)
{
    const size_t n = size_t(p->vertex_count);
    memset(p->tangents, 0, n * 3 * sizeof(float));
    for (int32_t f = 0; f < p->face_count; f++) {
        const int32_t *v = p->faces + 3 * f;  // every index below vertex_count (checked when made)
        float t[3];
        face_tangent(p, v[0], v[1], v[2], t);
        for (int k = 0; k < 3; k++)
            for (int i = 0; i < 3; i++)
                p->tangents[3 * v[k] + i] += t[i];
    }
    for (size_t i = 0; i < n; i++)
        normalise3(p->tangents + 3 * i);
    // Copied only after normalising, so both poses hold the finished tangents.
    if (p->bone_count > 0)
        memcpy(p->tangents + 3 * n, p->tangents, n * 3 * sizeof(float));
}

// Call it once the arrays and shininess are set: the rest pose is a copy of the positions and
// normals as read, and the reflective flag comes from shininess.
void model_part_finish(ModelPart *p)
{
    const size_t n = size_t(p->vertex_count);
    if (p->bone_count > 0) {
        memcpy(p->positions + 3 * n, p->positions, n * 3 * sizeof(float));
        memcpy(p->normals + 3 * n, p->normals, n * 3 * sizeof(float));
    }
    model_compute_tangents(p);
    p->reflective = p->shininess == MODEL_SHININESS_REFLECTIVE;
}

// ---------------------------------------------------------------- freeing

// GL names of freed parts (uint32_t each), deleted at the next draw.
static GrowArray s_dead_lists, s_dead_buffers;

// Makes no GL call, so parts can be freed without a context. The array is set up on first use and
// stays set up after a flush, which only resets its count.
static void queue_delete(GrowArray *dead, uint32_t name)
{
    if (!name)
        return;
    if (!dead->elem_size)
        grow_array_init(dead, sizeof(uint32_t));
    grow_array_append(dead, &name);
}

void model_queue_list_delete(uint32_t list) { queue_delete(&s_dead_lists, list); }
void model_queue_buffer_delete(uint32_t buffer) { queue_delete(&s_dead_buffers, buffer); }
GrowArray *model_dead_lists() { return &s_dead_lists; }
GrowArray *model_dead_buffers() { return &s_dead_buffers; }

void model_free_parts(ModelPart *p)
{
    while (p) {
        ModelPart *next = p->next;
        model_queue_list_delete(p->display_list);
        model_queue_buffer_delete(p->vertex_buffer);
        model_queue_buffer_delete(p->index_buffer);
        // The head, arrays and name share one block, so this single free releases them all.
        free(p);
        p = next;
    }
}

void model_free(Model *m)
{
    while (m) {
        // Read first, because a model is its own first part and is gone after model_free_parts.
        // Variants are reachable only through this chain, not through the cache array, so they
        // must be freed with their base.
        Model *coarser = m->next_lod;
        model_free_parts(m);
        m = coarser;
    }
}
