// The software renderer (see soft_render.h).
#include "tools/common/soft_render.h"

#include "gfx/model.h"

#include <algorithm>
#include <cmath>

// Paints models into a canvas of SOFT_SUB x SOFT_SUB samples per pixel, then averages it onto a
// picture. This call sizes and clears the buffers only; the caller sets the camera and light
// fields before drawing. soft_draw_model projects and lights the vertices, and draw_triangle fills
// samples that are nearer than the stored depth, so models may be drawn in any order. A sample's
// alpha stays 0 until something covers it, which is how soft_canvas_over knows the background.
void soft_canvas_init(SoftCanvas *c, int32_t width, int32_t height)
{
    c->width = width, c->height = height;
    c->rgba.assign(size_t(width) * size_t(height) * SOFT_SUB * SOFT_SUB * 4, 0.0f);
    c->depth.assign(size_t(width) * size_t(height) * SOFT_SUB * SOFT_SUB, 1e30f);
}

struct Projected {
    float x, y, z;  // sub-sample pixels, depth along the view
    float u, v;
    float shade;
};

static void draw_triangle(SoftCanvas *c, const Projected *t, const float colour[3], const SoftTexture &tex)
{
    const int32_t sw = c->width * SOFT_SUB, sh = c->height * SOFT_SUB;
    // Twice the signed area. The weights below are divided by it, so its sign cancels and
    // triangles of either winding are drawn. The negated test also turns away NaN.
    const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    if (!(std::fabs(area) > 1e-6f))
        return;
    // The bounding box is cut to the canvas; a triangle wholly outside leaves an empty loop.
    const int32_t x0 = std::max(0, int32_t(std::floor(std::min({t[0].x, t[1].x, t[2].x}))));
    const int32_t x1 = std::min(sw - 1, int32_t(std::ceil(std::max({t[0].x, t[1].x, t[2].x}))));
    const int32_t y0 = std::max(0, int32_t(std::floor(std::min({t[0].y, t[1].y, t[2].y}))));
    const int32_t y1 = std::min(sh - 1, int32_t(std::ceil(std::max({t[0].y, t[1].y, t[2].y}))));
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x <= x1; x++) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Each weight is 1 at its own corner and 0 on the opposite edge, so a negative one
            // means the sample lies outside.
            const float w0 = ((t[1].x - px) * (t[2].y - py) - (t[2].x - px) * (t[1].y - py)) / area;
            const float w1 = ((t[2].x - px) * (t[0].y - py) - (t[0].x - px) * (t[2].y - py)) / area;
            const float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            const float z = w0 * t[0].z + w1 * t[1].z + w2 * t[2].z;
            const size_t at = size_t(y) * size_t(sw) + size_t(x);
            // At equal depth the sample drawn first stays.
            if (z >= c->depth[at])
                continue;
            float r = colour[0], g = colour[1], b = colour[2];
            if (tex.pixels) {
                const float u = w0 * t[0].u + w1 * t[1].u + w2 * t[2].u, v = w0 * t[0].v + w1 * t[1].v + w2 * t[2].v;
                // The texture repeats: u = -0.25 becomes 0.75, texel 48 of 64. The clamp catches a
                // tiny negative u, whose fraction can round up to 1.
                const int32_t tx = std::clamp(int32_t((u - std::floor(u)) * float(tex.width)), 0, tex.width - 1);
                const int32_t ty = std::clamp(int32_t((v - std::floor(v)) * float(tex.height)), 0, tex.height - 1);
                const uint8_t *q = tex.pixels + (size_t(ty) * size_t(tex.width) + size_t(tx)) * 4;
                // The test comes before the depth is written, so a gap does not hide what is drawn
                // behind it later.
                if (q[3] < 128)
                    continue;  // the spokes' gaps and the like
                r *= float(q[0]) / 255, g *= float(q[1]) / 255, b *= float(q[2]) / 255;
            }
            const float s = w0 * t[0].shade + w1 * t[1].shade + w2 * t[2].shade;
            c->depth[at] = z;
            float *o = &c->rgba[at * 4];
            o[0] = r * s, o[1] = g * s, o[2] = b * s, o[3] = 1;
        }
}

void soft_draw_model(SoftCanvas *c, const Model *m, const float *pos, const float *rot, const SoftTexture &tex)
{
    for (const Model *p = m; p; p = p->next) {
        const float colour[3] = {p->colour[0], p->colour[1], p->colour[2]};
        // Chrome and glowing parts have no lit colour of their own: light grey.
        const bool shiny = p->shininess < 0;
        std::vector<Projected> v(size_t(p->vertex_count));
        for (int32_t i = 0; i < p->vertex_count; i++) {
            const float *q = p->positions + 3 * i, *n = p->normals + 3 * i;
            float w[3], wn[3];
            for (int k = 0; k < 3; k++) {
                // pos is read only when rot is given.
                w[k] = rot ? pos[k] + rot[3 * k] * q[0] + rot[3 * k + 1] * q[1] + rot[3 * k + 2] * q[2] : q[k];
                wn[k] = rot ? rot[3 * k] * n[0] + rot[3 * k + 1] * n[1] + rot[3 * k + 2] * n[2] : n[k];
            }
            const float d[3] = {w[0] - c->eye[0], w[1] - c->eye[1], w[2] - c->eye[2]};
            const float cx = c->basis[0] * d[0] + c->basis[1] * d[1] + c->basis[2] * d[2];
            const float cy = c->basis[3] * d[0] + c->basis[4] * d[1] + c->basis[5] * d[2];
            // The third row points backwards, so the minus makes depth grow away from the camera.
            const float cz = -(c->basis[6] * d[0] + c->basis[7] * d[1] + c->basis[8] * d[2]);
            Projected &o = v[size_t(i)];
            // The floor keeps the division below from meeting zero or a negative depth.
            const float depth = cz > 0.1f ? cz : 0.1f;
            // With centre 50, focal 100, cx = 1 and depth 4, x is 75 output pixels, or 225
            // samples. y is subtracted because picture rows count downward.
            o.x = (c->centre[0] + c->focal * cx / depth) * SOFT_SUB;
            o.y = (c->centre[1] - c->focal * cy / depth) * SOFT_SUB;
            o.z = depth;
            o.u = p->uvs[2 * i], o.v = p->uvs[2 * i + 1];
            const float lit = std::max(0.0f, wn[0] * c->light[0] + wn[1] * c->light[1] + wn[2] * c->light[2]);
            // Light fills only what ambient leaves: ambient 0.4 and lit 0.5 give 0.7.
            o.shade = std::min(1.3f, c->ambient + (1 - c->ambient) * lit + (shiny ? 0.25f : 0.0f));
        }
        const float grey[3] = {0.8f, 0.8f, 0.82f};
        for (int32_t f = 0; f < p->face_count; f++) {
            const Projected t[3] = {v[size_t(p->faces[3 * f])], v[size_t(p->faces[3 * f + 1])],
                                    v[size_t(p->faces[3 * f + 2])]};
            draw_triangle(c, t, shiny ? grey : colour, shiny ? SoftTexture{nullptr, 0, 0} : tex);
        }
    }
}

void soft_canvas_over(const SoftCanvas *c, Picture *p)
{
    const int32_t sw = c->width * SOFT_SUB;
    for (int32_t y = 0; y < c->height && y < p->height; y++)
        for (int32_t x = 0; x < c->width && x < p->width; x++) {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t j = 0; j < SOFT_SUB; j++)
                for (int32_t i = 0; i < SOFT_SUB; i++) {
                    const float *s = &c->rgba[(size_t(y * SOFT_SUB + j) * size_t(sw) + size_t(x * SOFT_SUB + i)) * 4];
                    for (int k = 0; k < 4; k++)
                        sum[k] += s[k];
                }
            // Each covered sample adds 1 to sum[3], so it is their count. With 3 of 9 covered, the
            // colour is the mean of those 3 and the blend is a third; with none, the picture is
            // left as it was.
            if (sum[3] <= 0)
                continue;
            // The colour of the covered samples, blended by their share.
            pic_blend(p, x, y, sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3] / float(SOFT_SUB * SOFT_SUB));
        }
}
