// The CPU side of drawing: skinning the current pose from the rest pose, and
// environment-map texture coordinates, for drawing without shader programs.
#include "gfx/model_local.h"

#include "state/graphics.h"

#include <cmath>

// M_b applied to v: the bone's nine values are the images of the x, y and z
// axes, one after another (the column order of the shaders' bone_r).
static void bone_rotate(const float *r, const float *v, float *out)
{
    out[0] = r[0] * v[0] + r[3] * v[1] + r[6] * v[2];
    out[1] = r[1] * v[0] + r[4] * v[1] + r[7] * v[2];
    out[2] = r[2] * v[0] + r[5] * v[1] + r[8] * v[2];
}

static void normalise(float *v)
{
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0 && std::isfinite(len))
        for (int i = 0; i < 3; i++)
            v[i] /= len;
}

void model_skin(ModelPart *p, const float *centres, const float *translations, const float *rotations,
                int32_t count)
{
    if (g_use_shaders || count != p->bone_count || count <= 0)
        return;
    const int32_t n = p->vertex_count;
    for (int32_t i = 0; i < n; i++) {
        const float *rest_p = p->positions + 3 * (n + i), *rest_n = p->normals + 3 * (n + i);
        const float *rest_t = p->tangents + 3 * (n + i);
        float *pos = p->positions + 3 * i, *nrm = p->normals + 3 * i, *tan = p->tangents + 3 * i;
        for (int k = 0; k < 3; k++)
            pos[k] = nrm[k] = tan[k] = 0;
        for (int s = 0; s < 4; s++) {
            const float w = p->bone_weights[4 * i + s];
            if (!(w > 0))
                continue;
            const int32_t b = p->bone_indices[4 * i + s];  // below bone_count, checked when read
            const float *r = rotations + 9 * b, *c = centres + 3 * b, *t = translations + 3 * b;
            const float d[3] = {rest_p[0] - c[0], rest_p[1] - c[1], rest_p[2] - c[2]};
            float q[3], qn[3], qt[3];
            bone_rotate(r, d, q);
            bone_rotate(r, rest_n, qn);
            bone_rotate(r, rest_t, qt);
            for (int k = 0; k < 3; k++) {
                pos[k] += w * (q[k] + t[k]);
                nrm[k] += w * qn[k];
                tan[k] += w * qt[k];
            }
        }
        normalise(nrm);
        normalise(tan);
    }
}

void model_env_uv_of(const float *w, float *uv)
{
    if (!std::isfinite(w[0]) || !std::isfinite(w[1]) || !std::isfinite(w[2])) {  // from absurd file normals
        uv[0] = uv[1] = 0.5f;
        return;
    }
    const float y = w[1] < -1 ? -1 : (w[1] > 1 ? 1 : w[1]);
    const float a = acosf(y) * 0.15915494309189535f;  // angle from straight up / (2 pi)
    const float h = sqrtf(w[0] * w[0] + w[2] * w[2]);
    if (!(h > 1e-6f)) {  // straight up or down: no horizontal direction, take +x
        uv[0] = a + 0.5f;
        uv[1] = 0.5f;
        return;
    }
    uv[0] = w[0] / h * a + 0.5f;
    uv[1] = w[2] / h * a + 0.5f;
}

void model_env_uvs(ModelPart *p, const float *eye, const float *position, const float *orientation)
{
    const float *r = orientation;  // rows first
    const float d[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
    // The view ray in model space: R transposed times d.
    const float dm[3] = {r[0] * d[0] + r[3] * d[1] + r[6] * d[2], r[1] * d[0] + r[4] * d[1] + r[7] * d[2],
                         r[2] * d[0] + r[5] * d[1] + r[8] * d[2]};
    for (int32_t i = 0; i < p->vertex_count; i++) {
        const float *v = p->positions + 3 * i, *n = p->normals + 3 * i;
        const float e[3] = {v[0] + dm[0], v[1] + dm[1], v[2] + dm[2]};
        const float ne = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
        const float rf[3] = {e[0] - 2 * ne * n[0], e[1] - 2 * ne * n[1], e[2] - 2 * ne * n[2]};
        float w[3] = {r[0] * rf[0] + r[1] * rf[1] + r[2] * rf[2], r[3] * rf[0] + r[4] * rf[1] + r[5] * rf[2],
                      r[6] * rf[0] + r[7] * rf[1] + r[8] * rf[2]};
        normalise(w);
        model_env_uv_of(w, p->uvs + 2 * (p->vertex_count + i));
    }
}
