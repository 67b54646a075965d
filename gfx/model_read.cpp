// Reading QM model files (and the older single-part layout) with the stream
// scanner.
//
// Every count and index is checked before it is used: counts against the
// caps, the bone count against MAX_BONE (bone indices feed the shader
// programs' uniform arrays), and every face index against its part's vertex
// count, so nothing later (tangents, skinning, drawing) can reach outside
// the arrays. A part's numbers are gathered first in arrays that grow only
// as numbers actually arrive, so a small file claiming a huge part costs
// nothing before it runs out; the part itself is allocated once, at its
// final size.
//
// Bone influences: a vertex keeps its four largest positive weights; a
// fifth (warned once per part) replaces the smallest stored one only when
// it is larger.
#include "gfx/model_local.h"

#include "files/files.h"
#include "gfx/shader.h"

#include <cstdlib>
#include <cstring>

constexpr int32_t VERTEX_FLOATS = 8;  // x y z nx ny nz u v

static void report_damaged(const char *name) { msg_printf("Error reading '%.512s'", name); }

int model_add_influence(float *weights, int32_t *indices, float w, int32_t j)
{
    int slot = 0;
    for (int i = 1; i < 4; i++)
        if (weights[i] < weights[slot])
            slot = i;
    const int full = weights[slot] > 0;
    if (!full || w > weights[slot]) {
        weights[slot] = w;
        indices[slot] = j;
    }
    return full;
}

// Weights of one vertex from the file's per-bone list, normalised. A vertex
// with no positive weight follows bone 0.
static int vertex_weights(const float *file_weights, int32_t bone_count, float *weights, int32_t *indices)
{
    int extra = 0;
    for (int i = 0; i < 4; i++) {
        weights[i] = 0;
        indices[i] = 0;
    }
    for (int32_t j = 0; j < bone_count; j++) {
        const float w = file_weights[j];
        if (w > 0)
            extra |= model_add_influence(weights, indices, w, j);
    }
    const float sum = weights[0] + weights[1] + weights[2] + weights[3];
    for (int i = 0; i < 4; i++)
        weights[i] = sum > 0 ? weights[i] / sum : 0.25f;
    return extra;
}

// The numbers of one part's body, as read.
struct PartNumbers {
    GrowArray vertex_values;  // float, (8 + bones) per vertex
    GrowArray face_values;    // int32_t, 3 per face
};

static void numbers_free(PartNumbers *n)
{
    grow_array_free(&n->vertex_values);
    grow_array_free(&n->face_values);
}

// Reads the vertices and faces; 0 when a value does not read or a face index
// is outside the part (logged).
static int read_body(Stream *s, const char *name, int32_t vertex_count, int32_t face_count, int32_t bone_count,
                     PartNumbers *n)
{
    const int32_t per_vertex = VERTEX_FLOATS + bone_count;
    for (int64_t i = 0; i < int64_t(vertex_count) * per_vertex; i++) {
        float v;
        if (stream_scanf(s, "%f", &v) != 1) {
            report_damaged(name);
            return 0;
        }
        grow_array_append(&n->vertex_values, &v);
    }
    for (int64_t i = 0; i < int64_t(face_count) * 3; i++) {
        int32_t v;
        if (stream_scanf(s, "%d", &v) != 1) {
            report_damaged(name);
            return 0;
        }
        if (v < 0 || v >= vertex_count) {
            msg_printf("Bad model '%.900s': face %lld uses vertex %d of %d", name, (long long)(i / 3), v,
                       vertex_count);
            return 0;
        }
        grow_array_append(&n->face_values, &v);
    }
    return 1;
}

// The part from its checked numbers.
static ModelPart *build_part(const char *name, int32_t vertex_count, int32_t face_count, int32_t bone_count,
                             const PartNumbers *n)
{
    ModelPart *p = model_part_alloc(name, vertex_count, face_count, bone_count);
    const float *values = static_cast<const float *>(n->vertex_values.data);
    const int32_t per_vertex = VERTEX_FLOATS + bone_count;
    int warned = 0;
    for (int32_t i = 0; i < vertex_count; i++) {
        const float *v = values + size_t(i) * per_vertex;
        memcpy(p->positions + 3 * i, v, 3 * sizeof(float));
        memcpy(p->normals + 3 * i, v + 3, 3 * sizeof(float));
        p->uvs[2 * i] = v[6];
        p->uvs[2 * i + 1] = 1.0f - v[7];
        if (bone_count > 0 &&
            vertex_weights(v + VERTEX_FLOATS, bone_count, p->bone_weights + 4 * i, p->bone_indices + 4 * i) &&
            !warned) {
            msg_printf("Warning: vertex with more than 4 bone influences in '%.900s'", name);
            warned = 1;
        }
    }
    if (face_count > 0)
        memcpy(p->faces, n->face_values.data, size_t(face_count) * 3 * sizeof(int32_t));
    return p;
}

// Counts within the caps; else logged.
static int counts_fit(const char *name, int32_t vertex_count, int32_t face_count)
{
    if (vertex_count >= 0 && vertex_count <= MODEL_MAX_VERTICES && face_count >= 0 && face_count <= MODEL_MAX_FACES)
        return 1;
    msg_printf("Bad model '%.900s': %d vertices, %d faces", name, vertex_count, face_count);
    return 0;
}

// A body with the given material: the part, finished, or null (logged).
static ModelPart *read_part_body(Stream *s, const char *name, int32_t vertex_count, int32_t face_count,
                                 int32_t bone_count)
{
    if (!counts_fit(name, vertex_count, face_count))
        return nullptr;
    PartNumbers n;
    grow_array_init(&n.vertex_values, sizeof(float));
    grow_array_init(&n.face_values, sizeof(int32_t));
    ModelPart *p = nullptr;
    if (read_body(s, name, vertex_count, face_count, bone_count, &n))
        p = build_part(name, vertex_count, face_count, bone_count, &n);
    numbers_free(&n);
    return p;
}

ModelPart *model_parse_part(Stream *s, const char *name, int32_t bone_count, int *damaged)
{
    *damaged = 0;
    float shininess, alpha, r, g, b;
    int32_t vertex_count, face_count;
    const int got = stream_scanf(s, "%f %f %f %f %f %d %d", &shininess, &alpha, &r, &g, &b, &vertex_count,
                                 &face_count);
    if (got <= 0)
        return nullptr;  // the parts have ended
    if (got < 7) {
        report_damaged(name);
        *damaged = 1;
        return nullptr;
    }
    ModelPart *p = read_part_body(s, name, vertex_count, face_count, bone_count);
    if (!p) {
        *damaged = 1;
        return nullptr;
    }
    p->shininess = shininess;
    p->colour[0] = r;
    p->colour[1] = g;
    p->colour[2] = b;
    p->colour[3] = shininess < 0 ? alpha : 1.0f;
    model_part_finish(p);
    return p;
}

ModelPart *model_read_part(Stream *s, const char *name, int32_t bone_count)
{
    int damaged;
    return model_parse_part(s, name, bone_count, &damaged);
}

// The parts of a QM file after its magic and version; null when the first
// part does not read or any part is damaged.
static Model *read_qm(Stream *s, const char *name, int32_t version)
{
    int32_t bone_count = 0;
    if (version == 2) {
        char skeleton[1024];
        if (stream_scanf(s, "%d %1023s", &bone_count, skeleton) != 2) {
            report_damaged(name);
            return nullptr;
        }
        if (bone_count < 0 || bone_count > MAX_BONE) {
            msg_printf("Bad model '%.900s': %d bones (at most %d)", name, bone_count, MAX_BONE);
            return nullptr;
        }
    }
    int damaged = 0;
    Model *first = model_parse_part(s, name, bone_count, &damaged);
    ModelPart *last = first;
    while (last) {
        ModelPart *p = model_parse_part(s, name, bone_count, &damaged);
        if (!p)
            break;
        first->reflective |= p->reflective;
        last->next = p;
        last = p;
    }
    if (damaged) {
        model_free_parts(first);
        return nullptr;
    }
    return first;
}

// The older layout: "vertices faces", then the body without weights; one
// white part.
static Model *read_legacy(Stream *s, const char *name)
{
    int32_t vertex_count, face_count;
    if (stream_scanf(s, "%d %d", &vertex_count, &face_count) != 2)
        return nullptr;
    ModelPart *p = read_part_body(s, name, vertex_count, face_count, 0);
    if (p)
        model_part_finish(p);
    return p;
}

int model_read_link(const char *name, char *out, size_t size)
{
    Stream *s = stream_open(name, "rb");
    if (!s)
        return 0;
    char head[5] = {};
    for (int i = 0; i < 4; i++) {
        const int c = stream_getc(s);
        head[i] = char(c < 0 ? 0 : c);
    }
    char target[1024];
    const int ok = !strcmp(head, "LINK") && stream_scanf(s, " %1023s", target) == 1;
    stream_close(s);
    if (!ok || strlen(target) >= size || !file_data_ref_is_safe(target))
        return 0;
    strcpy(out, target);
    return 1;
}

Model *model_read(const char *name)
{
    Stream *s = stream_open(name, "rb");
    if (!s)
        return nullptr;
    Model *m = nullptr;
    int32_t version = 0;
    const int got = stream_scanf(s, "QM%d", &version);
    if (got == 1) {
        if (version == 1 || version == 2)
            m = read_qm(s, name, version);
    } else if (got < 0) {
        m = read_legacy(s, name);
    }
    if (m && stream_error(s)) {  // a damaged gzip member ends early
        report_damaged(name);
        model_free_parts(m);
        m = nullptr;
    }
    stream_close(s);
    return m;
}
