// Shapes made in code for our data tool and the tests: a box, a wheel and a
// skinned two-bone limb. Each triangle is wound counter-clockwise seen from
// outside: the winding is chosen from the vertex normals, so a shape can list
// its corners in any order.
#include "gfx/model_local.h"

#include <cmath>
#include <cstring>

// Builds closed shapes vertex by vertex into a ModelPart whose size is fixed at allocation. Each
// maker works out its vertex and triangle counts, allocates, appends through a ShapeBuilder, sets
// the material and ends with model_part_finish. Vertices must be added before the triangles that
// use them, because add_triangle reads their stored positions and normals to choose the winding.
// Surfaces that meet at a sharp edge have separate vertices there, so each keeps its own normal.
constexpr float PI = 3.14159265358979f;

// Fills a part as it is made: vertices and triangles in order.
struct ShapeBuilder {
    ModelPart *p;
    // Running counts, which are also the next free indices. They are not compared with the
    // allocated sizes, so the counts given to model_part_alloc must cover each vertex and triangle
    // added.
    int32_t vertices, faces;
};

// Appends one vertex and returns its index, for use in add_triangle and limb_weights.
static int32_t add_vertex(ShapeBuilder *b, const float *pos, const float *normal, float u, float v)
{
    const int32_t i = b->vertices++;
    memcpy(b->p->positions + 3 * i, pos, 3 * sizeof(float));
    memcpy(b->p->normals + 3 * i, normal, 3 * sizeof(float));
    b->p->uvs[2 * i] = u;
    b->p->uvs[2 * i + 1] = v;
    return i;
}

// A triangle facing the way its corners' normals point.
static void add_triangle(ShapeBuilder *b, int32_t i, int32_t j, int32_t k)
{
    const float *p = b->p->positions, *n = b->p->normals;
    float e1[3], e2[3], face[3], normal_sum = 0;
    for (int a = 0; a < 3; a++) {
        e1[a] = p[3 * j + a] - p[3 * i + a];
        e2[a] = p[3 * k + a] - p[3 * i + a];
    }
    // Cross product of the two edges: it points to the side from which i, j, k run
    // counter-clockwise.
    face[0] = e1[1] * e2[2] - e1[2] * e2[1];
    face[1] = e1[2] * e2[0] - e1[0] * e2[2];
    face[2] = e1[0] * e2[1] - e1[1] * e2[0];
    for (int a = 0; a < 3; a++)
        normal_sum += face[a] * (n[3 * i + a] + n[3 * j + a] + n[3 * k + a]);
    int32_t *f = b->p->faces + 3 * b->faces++;
    f[0] = i;
    // Swapping the last two corners reverses the winding. Corners (0,0,0), (0,1,0), (1,0,0) with
    // normals +z give face z = -1 and a sum of -3, so i, k, j is stored. A triangle without area
    // sums to 0 and keeps its order.
    f[1] = normal_sum >= 0 ? j : k;
    f[2] = normal_sum >= 0 ? k : j;
}

Model *model_make_box(const char *name, const float *size, const float *colour, float shininess)
{
    // Six sides with four corners and two triangles each: 24 and 12. The last argument is the bone
    // count, 0 for a rigid part.
    ShapeBuilder b = {model_part_alloc(name, 24, 12, 0), 0, 0};
    for (int axis = 0; axis < 3; axis++) {
        for (int sign = -1; sign <= 1; sign += 2) {
            // The two axes that span this side, in cyclic order: for axis 1 (y), ua is 2 (z) and
            // va is 0 (x).
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            float normal[3] = {0, 0, 0};
            normal[axis] = float(sign);
            int32_t corner[4];
            for (int c = 0; c < 4; c++) {
                // The corners go round the side as (0,0), (1,0), (1,1), (0,1), so triangles 0-1-2
                // and 0-2-3 share a diagonal and cover it without overlap.
                const int cu = (c == 1 || c == 2), cv = (c >= 2);
                float pos[3];
                // The box is centred on the origin and size is its full extent: 2 puts the sides
                // at -1 and +1.
                pos[axis] = sign * size[axis] * 0.5f;
                pos[ua] = (cu ? 0.5f : -0.5f) * size[ua];
                pos[va] = (cv ? 0.5f : -0.5f) * size[va];
                corner[c] = add_vertex(&b, pos, normal, float(cu), float(cv));
            }
            add_triangle(&b, corner[0], corner[1], corner[2]);
            add_triangle(&b, corner[0], corner[2], corner[3]);
        }
    }
    if (colour)
        memcpy(b.p->colour, colour, 4 * sizeof(float));
    b.p->shininess = shininess;
    model_part_finish(b.p);
    return b.p;
}

// A flat disc of the wheel's side at x, facing sign * x.
static void wheel_side(ShapeBuilder *b, float x, float sign, float radius, int32_t segments)
{
    const float normal[3] = {sign, 0, 0};
    const float centre_pos[3] = {x, 0, 0};
    const int32_t centre = add_vertex(b, centre_pos, normal, 0.5f, 0.5f);
    const int32_t first = b->vertices;
    for (int32_t k = 0; k < segments; k++) {
        const float a = 2 * PI * float(k) / float(segments);
        const float pos[3] = {x, radius * cosf(a), radius * sinf(a)};
        add_vertex(b, pos, normal, 0.5f + 0.5f * cosf(a), 0.5f + 0.5f * sinf(a));
    }
    // The modulo closes the disc: with 12 segments, k = 11 joins rim vertex 11 to rim vertex 0.
    for (int32_t k = 0; k < segments; k++)
        add_triangle(b, centre, first + k, first + (k + 1) % segments);
}

Model *model_make_wheel(const char *name, float radius, float width, int32_t segments)
{
    // Fewer than 3 segments enclose no area. The test precedes the allocation, so a refusal leaves
    // nothing to free, but callers must expect null.
    if (segments < 3 || segments > 256)
        return nullptr;
    // Tread columns of two vertices, then two discs of a centre and a rim: 12 segments give 26 +
    // 26 = 52 vertices and 48 triangles.
    const int32_t vertex_count = 2 * (segments + 1) + 2 * (segments + 1), face_count = 4 * segments;
    ShapeBuilder b = {model_part_alloc(name, vertex_count, face_count, 0), 0, 0};
    const int32_t tread = b.vertices;
    for (int32_t k = 0; k <= segments; k++) {  // the seam is doubled for its texture coordinates
        const float a = 2 * PI * float(k) / float(segments);
        const float normal[3] = {0, cosf(a), sinf(a)};
        for (int side = 0; side < 2; side++) {
            const float pos[3] = {(side ? 0.5f : -0.5f) * width, radius * normal[1], radius * normal[2]};
            add_vertex(&b, pos, normal, float(k) / float(segments), float(side));
        }
    }
    for (int32_t k = 0; k < segments; k++) {
        // Vertices a and a + 1 are the two edges of column k, a + 2 and a + 3 those of the next.
        // The doubled seam column makes this hold for the last k too.
        const int32_t a = tread + 2 * k;
        add_triangle(&b, a, a + 1, a + 3);
        add_triangle(&b, a, a + 3, a + 2);
    }
    wheel_side(&b, -0.5f * width, -1, radius, segments);
    wheel_side(&b, 0.5f * width, 1, radius, segments);
    static const float tyre[4] = {0.15f, 0.15f, 0.15f, 1};
    memcpy(b.p->colour, tyre, sizeof tyre);
    b.p->shininess = 8;
    model_part_finish(b.p);
    return b.p;
}

// Bone weights of a limb vertex at height fraction t (0 foot, 1 top).
static void limb_weights(ModelPart *p, int32_t i, float t)
{
    // Bone 1 takes over from bone 0 between 0.4 and 0.6 of the height: t = 0.45 gives about a
    // quarter to bone 1. The clamp leaves one bone in charge outside that span, and the two
    // weights add up to 1.
    float w1 = (t - 0.4f) / 0.2f;
    w1 = w1 < 0 ? 0 : (w1 > 1 ? 1 : w1);
    float *w = p->bone_weights + 4 * i;
    int32_t *j = p->bone_indices + 4 * i;
    if (1 - w1 > 0)
        model_add_influence(w, j, 1 - w1, 0);
    if (w1 > 0)
        model_add_influence(w, j, w1, 1);
}

// An end of the limb: a flat disc at height fraction t facing sign * y.
static void limb_cap(ShapeBuilder *b, float length, float radius, int32_t segments, float t, float sign)
{
    const float normal[3] = {0, sign, 0};
    const float centre_pos[3] = {0, t * length, 0};
    const int32_t centre = add_vertex(b, centre_pos, normal, 0.5f, 0.5f);
    limb_weights(b->p, centre, t);
    const int32_t first = b->vertices;
    for (int32_t k = 0; k < segments; k++) {
        const float a = 2 * PI * float(k) / float(segments);
        const float pos[3] = {radius * cosf(a), t * length, radius * sinf(a)};
        limb_weights(b->p, add_vertex(b, pos, normal, 0.5f + 0.5f * cosf(a), 0.5f + 0.5f * sinf(a)), t);
    }
    for (int32_t k = 0; k < segments; k++)
        add_triangle(b, centre, first + k, first + (k + 1) % segments);
}

Model *model_make_limb(const char *name, float length, float radius, int32_t segments)
{
    constexpr int32_t RINGS = 10;  // rows at tenths of the length: the blend spans 0.4..0.6
    if (segments < 3 || segments > 256)
        return nullptr;
    const int32_t columns = segments + 1;
    // Eleven rows of the side, then two caps of a centre and a rim: 12 segments give 143 + 26 =
    // 169 vertices and 240 + 24 = 264 triangles.
    const int32_t vertex_count = (RINGS + 1) * columns + 2 * (segments + 1);
    const int32_t face_count = 2 * RINGS * segments + 2 * segments;
    ShapeBuilder b = {model_part_alloc(name, vertex_count, face_count, 2), 0, 0};
    for (int32_t row = 0; row <= RINGS; row++) {
        const float t = float(row) / RINGS;
        for (int32_t k = 0; k < columns; k++) {
            const float a = 2 * PI * float(k) / float(segments);
            const float normal[3] = {cosf(a), 0, sinf(a)};
            const float pos[3] = {radius * normal[0], t * length, radius * normal[2]};
            limb_weights(b.p, add_vertex(&b, pos, normal, float(k) / float(segments), t), t);
        }
    }
    for (int32_t row = 0; row < RINGS; row++) {
        for (int32_t k = 0; k < segments; k++) {
            // a is in this row and c directly above it. Indexing from 0 works because the side
            // rows are added before the caps.
            const int32_t a = row * columns + k, c = a + columns;
            add_triangle(&b, a, a + 1, c + 1);
            add_triangle(&b, a, c + 1, c);
        }
    }
    limb_cap(&b, length, radius, segments, 0, -1);
    limb_cap(&b, length, radius, segments, 1, 1);
    static const float skin[4] = {0.8f, 0.6f, 0.5f, 1};
    memcpy(b.p->colour, skin, sizeof skin);
    b.p->shininess = 16;
    model_part_finish(b.p);
    return b.p;
}
