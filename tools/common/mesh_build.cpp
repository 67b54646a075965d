// The data tools' mesh builder: every shape is a grid of rings, so normals
// and texture coordinates come from the same loops.
#include "tools/common/mesh_build.h"

#include "gfx/model.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

// Each builder appends vertices and index triples to a MeshPart, counting from the size of m->v at
// entry, so shapes pile up in one part. Vertices go in through add, which stamps them with the
// part's current bones and texture region; set those fields before calling a builder, since later
// changes leave earlier vertices alone. Curved shapes lay out rings and let grid join them.
// mesh_model comes last: it merges equal vertices through shared_vertices and copies each part
// into a chained ModelPart.
static constexpr float PI = 3.14159265f;

// A zero vector stays zero instead of dividing by zero.
static void norm(float *v)
{
    const float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        v[0] /= l, v[1] /= l, v[2] /= l;
}

// o must not be a or b: o[0] is written before a[0] and b[0] are read.
static void cross(const float *a, const float *b, float *o)
{
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

static int32_t add(MeshPart *m, const float p[3], const float n[3], float u, float v, float w)
{
    // The copy is finished before push_back, because cap passes a p that points into m->v, and
    // growing the vector may move it.
    MeshVertex x{};
    memcpy(x.p, p, sizeof x.p);
    memcpy(x.n, n, sizeof x.n);
    norm(x.n);
    // u and v are fractions of the texture region: with uv_box from 0.5 to 1 across, u = 0.5 lands
    // at 0.75.
    x.uv[0] = m->uv_box[0] + (m->uv_box[2] - m->uv_box[0]) * u;
    x.uv[1] = m->uv_box[1] + (m->uv_box[3] - m->uv_box[1]) * v;
    x.bone[0] = m->bone[0], x.bone[1] = m->bone[1];
    x.w = w;
    m->v.push_back(x);
    return int32_t(m->v.size() - 1);
}

// Faces of a grid of rows x cols vertices starting at base (cols wraps).
static void grid(MeshPart *m, int32_t base, int rows, int cols, int flip)
{
    for (int i = 0; i + 1 < rows; i++)
        for (int j = 0; j < cols - 1; j++) {
            // With base 0 and cols 3 the first cell is a = 0, b = 1, c = 3, d = 4. The last column
            // is not joined to the first: the callers repeat the first point there with its
            // texture coordinate at 1, so the picture does not run backwards over the seam.
            const int32_t a = base + i * cols + j, b = a + 1, c = a + cols, d = c + 1;
            if (flip)
                m->f.insert(m->f.end(), {a, b, c, b, d, c});
            else
                m->f.insert(m->f.end(), {a, c, b, b, c, d});
        }
}

// A cap over the ring at base, flat: a fan from the ring's first point,
// which covers the same polygon as one from the centre with two triangles
// fewer. (cols counts the ring's last point, the first again.)
static void cap(MeshPart *m, const float n[3], int32_t ring, int cols, int flip, float w)
{
    // The rim points are added again because the cap needs its own flat normal, and all of them
    // take the middle of the texture region. A ring of 8 sides has cols = 9, so the cap gets 8
    // vertices and 6 triangles.
    const int32_t first = add(m, m->v[size_t(ring)].p, n, 0.5f, 0.5f, w);
    int32_t last = add(m, m->v[size_t(ring + 1)].p, n, 0.5f, 0.5f, w);
    for (int j = 2; j < cols - 1; j++) {
        const int32_t next = add(m, m->v[size_t(ring + j)].p, n, 0.5f, 0.5f, w);
        if (flip)
            m->f.insert(m->f.end(), {first, next, last});
        else
            m->f.insert(m->f.end(), {first, last, next});
        last = next;
    }
}

// Everything already in the part is dropped. The defaults are no bones, full weight and the whole
// texture.
void mesh_part_init(MeshPart *m, float r, float g, float b, float shininess)
{
    *m = MeshPart{};
    m->colour[0] = r, m->colour[1] = g, m->colour[2] = b, m->colour[3] = 1;
    m->shininess = shininess;
    m->bone[0] = m->bone[1] = -1;
    m->w = 1;
    m->uv_box[2] = m->uv_box[3] = 1;
}

void mesh_tube(MeshPart *m, const float a[3], const float b[3], float ra, float rb, int seg, const TubeBlend *blend)
{
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    norm(d);
    // The helper axis must not be nearly parallel to d, or the cross product would vanish: x
    // normally, y once d lies within about 26 degrees of x. s and t then span the ring's plane,
    // and t needs no norm, as d and s are perpendicular unit vectors.
    const float other[3] = {fabsf(d[0]) < 0.9f ? 1.0f : 0.0f, fabsf(d[0]) < 0.9f ? 0.0f : 1.0f, 0};
    float s[3], t[3];
    cross(d, other, s);
    norm(s);
    cross(d, s, t);
    // Each ring's fraction of the way from a, and bone[0]'s weight there.
    const float at_knee[3][2] = {{0, 1}, {blend ? blend->knee : 1, 1}, {1, blend ? blend->end : 1}};
    const int rings = blend ? 3 : 2;
    const int32_t base = int32_t(m->v.size());
    for (int i = 0; i < rings; i++) {
        // Without a blend there are two rings, so f is simply 0 at a and 1 at b.
        const float f = blend ? at_knee[i][0] : float(i), r = ra + (rb - ra) * f;
        const float w = blend ? at_knee[i][1] : m->w;
        for (int j = 0; j <= seg; j++) {
            const float ang = 2 * PI * float(j) / float(seg);
            float n[3], p[3];
            for (int k = 0; k < 3; k++) {
                // The last term leans the normal toward the thinner end: ra = 0.2 and rb = 0.1 add
                // 0.05 of d. add brings it back to unit length.
                n[k] = cosf(ang) * s[k] + sinf(ang) * t[k] - d[k] * (rb - ra) / 2;
                p[k] = a[k] + (b[k] - a[k]) * f + r * (cosf(ang) * s[k] + sinf(ang) * t[k]);
            }
            add(m, p, n, float(j) / float(seg), f, w);
        }
    }
    grid(m, base, rings, seg + 1, 1);
    const float back[3] = {-d[0], -d[1], -d[2]};
    // Each cap takes the weight of the ring it closes, so the rim does not split when the bones
    // move.
    cap(m, back, base, seg + 1, 0, blend ? 1 : m->w);
    cap(m, d, base + (rings - 1) * (seg + 1), seg + 1, 1, blend ? blend->end : m->w);
}

void mesh_ellipsoid(MeshPart *m, const float c[3], const float r[3], int seg)
{
    // seg = 8 gives 5 rows, 45 degrees apart from the top pole to the bottom one. seg must be at
    // least 2, or rows - 1 would be a zero divisor.
    const int rows = seg / 2 + 1;
    const int32_t base = int32_t(m->v.size());
    for (int i = 0; i < rows; i++) {
        const float th = PI * float(i) / float(rows - 1);
        for (int j = 0; j <= seg; j++) {
            const float ph = 2 * PI * float(j) / float(seg);
            const float u[3] = {sinf(th) * cosf(ph), cosf(th), sinf(th) * sinf(ph)};
            const float p[3] = {c[0] + r[0] * u[0], c[1] + r[1] * u[1], c[2] + r[2] * u[2]};
            // Dividing by the radii, which must not be zero, keeps the normal square to a
            // stretched surface; u itself is right only for a sphere.
            const float n[3] = {u[0] / r[0], u[1] / r[1], u[2] / r[2]};
            add(m, p, n, float(j) / float(seg), float(i) / float(rows - 1), m->w);
        }
    }
    grid(m, base, rows, seg + 1, 0);
}

void mesh_box(MeshPart *m, const float c[3], const float h[3], float angle)
{
    const float ca = cosf(angle), sa = sinf(angle);
    // Turns about x, for normals and corners alike; the centre is added afterwards, to corners
    // only. q and o must be different arrays.
    auto turn = [&](const float *q, float *o) {
        o[0] = q[0];
        o[1] = q[1] * ca - q[2] * sa;
        o[2] = q[1] * sa + q[2] * ca;
    };
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            float n[3] = {0, 0, 0}, nw[3];
            n[axis] = float(sign);
            turn(n, nw);
            float corner[4][3];
            const float sa_[4] = {-1, 1, 1, -1}, sb_[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; k++) {
                float q[3];
                q[axis] = float(sign) * h[axis];
                // The factor sign mirrors the corners on the negative face, so both faces of an
                // axis run counter-clockwise seen from outside.
                q[a] = sa_[k] * h[a] * float(sign);
                q[b] = sb_[k] * h[b];
                float t[3];
                turn(q, t);
                for (int i = 0; i < 3; i++)
                    corner[k][i] = c[i] + t[i];
            }
            const int32_t base = int32_t(m->v.size());
            for (int k = 0; k < 4; k++)
                add(m, corner[k], nw, k == 1 || k == 2, k >= 2, m->w);
            m->f.insert(m->f.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
}

void mesh_quad(MeshPart *m, const float a[3], const float b[3], const float c[3], const float d[3])
{
    // The normal comes from the edges at a alone, so c is expected to lie in the same plane.
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    float n[3];
    cross(e1, e2, n);
    const int32_t base = int32_t(m->v.size());
    add(m, a, n, 0, 1, m->w);
    add(m, b, n, 1, 1, m->w);
    add(m, c, n, 1, 0, m->w);
    add(m, d, n, 0, 0, m->w);
    m->f.insert(m->f.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void mesh_tyre(MeshPart *m, const float c[3], float big, float r, float k, float width, int seg, int around)
{
    const int32_t base = int32_t(m->v.size());
    for (int i = 0; i <= seg; i++) {
        const float a = 2 * PI * float(i) / float(seg);
        // Row seg must repeat row 0 to close the tyre, which needs seg to be a multiple of 4: with
        // seg = 8 the last row has i / 2 = 4, no knob, like row 0.
        const float knob = (i / 2) % 2 ? k : 0;  // blocks of tread every other pair of rows
        for (int j = 0; j <= around; j++) {
            const float b = 2 * PI * float(j) / float(around);
            // Only the outward part of the tube carries tread, about 78 degrees to either side of
            // its crown.
            const float out = cosf(b) > 0.2f ? knob : 0;
            const float rr = big + (r + out) * cosf(b);
            // width is half the tyre's breadth: where sinf(b) is 1 there is no knob, and x is c[0]
            // + width.
            const float p[3] = {c[0] + width / r * (r + out) * sinf(b), c[1] + rr * cosf(a), c[2] + rr * sinf(a)};
            const float n[3] = {sinf(b), cosf(b) * cosf(a), cosf(b) * sinf(a)};
            add(m, p, n, float(j) / float(around), float(i % 4) / 4, m->w);
        }
    }
    grid(m, base, seg + 1, around + 1, 0);
}

void mesh_disc(MeshPart *m, const float c[3], float r, int seg)
{
    // Each face has its own vertices, since the normals are opposite, and its own winding to
    // match.
    for (int face = 0; face < 2; face++) {
        const float n[3] = {face ? 1.0f : -1.0f, 0, 0};
        const int32_t centre = add(m, c, n, 0.5f, 0.5f, m->w);
        for (int i = 0; i <= seg; i++) {
            const float a = 2 * PI * float(i) / float(seg), y = cosf(a), z = sinf(a);
            const float p[3] = {c[0], c[1] + r * y, c[2] + r * z};
            add(m, p, n, 0.5f + 0.5f * y, 0.5f + 0.5f * z, m->w);
        }
        for (int i = 0; i < seg; i++) {
            const int32_t a = centre + 1 + i, b = a + 1;
            if (face)
                m->f.insert(m->f.end(), {centre, a, b});
            else
                m->f.insert(m->f.end(), {centre, b, a});
        }
    }
}

// The part with each vertex kept once: the builders add the same vertex
// more than once (a cap's rim points, one per triangle), and the renderer
// transforms every vertex it is given. The faces stay in their order.
static MeshPart shared_vertices(const MeshPart &in)
{
    // The copy keeps the colour, shininess and other settings; only the two lists are rebuilt.
    MeshPart out = in;
    out.v.clear();
    out.f.clear();
    std::map<std::string, int32_t> seen;
    std::vector<int32_t> index(in.v.size());
    for (size_t i = 0; i < in.v.size(); i++) {
        const MeshVertex &x = in.v[i];
        // The fields one after another: padding never enters the key.
        std::string key;
        key.append(reinterpret_cast<const char *>(x.p), sizeof x.p);
        key.append(reinterpret_cast<const char *>(x.n), sizeof x.n);
        key.append(reinterpret_cast<const char *>(x.uv), sizeof x.uv);
        key.append(reinterpret_cast<const char *>(x.bone), sizeof x.bone);
        key.append(reinterpret_cast<const char *>(&x.w), sizeof x.w);
        // emplace leaves an existing entry alone, so at->second is the first equal vertex's place.
        // The size is read before the push, which makes it the new vertex's own index. Equality is
        // by bytes: a box's corners stay apart, as their normals differ.
        const auto [at, fresh] = seen.emplace(key, int32_t(out.v.size()));
        if (fresh)
            out.v.push_back(x);
        index[i] = at->second;
    }
    for (const int32_t i : in.f)
        out.f.push_back(index[size_t(i)]);
    return out;
}

Model *mesh_model(const char *name, const std::vector<MeshPart> &parts, int32_t bone_count)
{
    // tail points at the link to fill next, so the chain keeps the order of parts. A part that
    // gets no memory is left out, and the result is null if none was built.
    Model *first = nullptr, **tail = &first;
    for (const MeshPart &given : parts) {
        const MeshPart mp = shared_vertices(given);
        ModelPart *p = model_part_alloc(name, int32_t(mp.v.size()), int32_t(mp.f.size() / 3), bone_count);
        if (!p)
            continue;
        memcpy(p->colour, mp.colour, sizeof p->colour);
        p->shininess = mp.shininess;
        for (size_t i = 0; i < mp.v.size(); i++) {
            const MeshVertex &x = mp.v[i];
            memcpy(p->positions + 3 * i, x.p, sizeof x.p);
            memcpy(p->normals + 3 * i, x.n, sizeof x.n);
            memcpy(p->uvs + 2 * i, x.uv, sizeof x.uv);
            if (bone_count) {
                // A missing first bone becomes bone 0 and a missing second one repeats the first.
                // Bones {3, 5} with w = 0.4 give weights 0.4 and 0.6; {3, -1} gives bone 3 the
                // full weight.
                const int32_t b0 = x.bone[0] < 0 ? 0 : x.bone[0], b1 = x.bone[1] < 0 ? b0 : x.bone[1];
                float *w = p->bone_weights + 4 * i;
                int32_t *ix = p->bone_indices + 4 * i;
                w[0] = x.w, w[1] = 1 - x.w, w[2] = w[3] = 0;
                ix[0] = b0, ix[1] = b1, ix[2] = ix[3] = b0;
                if (b1 == b0)
                    w[0] = 1, w[1] = 0;
            }
        }
        memcpy(p->faces, mp.f.data(), mp.f.size() * sizeof(int32_t));
        model_part_finish(p);
        *tail = p;
        tail = &p->next;
    }
    return first;
}
