// A small software renderer for pictures the data tools paint from the
// game's own models: perspective, a depth buffer, a sun and an ambient
// light, nearest-texel textures, and every pixel sampled 3 x 3 times.
#pragma once
#include "tools/common/course_pictures.h"

#include <cstdint>
#include <vector>

struct Model;

// An RGBA picture to draw a model's texture from (null pixels: untextured).
struct SoftTexture {
    const uint8_t *pixels;
    int32_t width, height;
};

struct SoftCanvas {
    int32_t width, height;        // output pixels
    float eye[3], basis[9];       // camera position; rows: right, up, back (the view looks along -back)
    float focal;                  // pixels per unit at depth 1, in output pixels
    float centre[2];              // where the view's middle lands on the output
    float light[3], ambient;      // toward the sun (unit), ambient 0..1
    std::vector<float> rgba;      // sub-sample colours, 4 each
    std::vector<float> depth;     // sub-sample depths
};

constexpr int32_t SOFT_SUB = 3;  // sub-samples per pixel and axis

void soft_canvas_init(SoftCanvas *c, int32_t width, int32_t height);
// Every part of m with its vertices placed by pos + rot * v (rot row by
// row; null rot: vertices already in the world), coloured by the part's
// colour times the texture.
void soft_draw_model(SoftCanvas *c, const Model *m, const float *pos, const float *rot, const SoftTexture &tex);
// The drawn pixels over p (same size), blended by their coverage.
void soft_canvas_over(const SoftCanvas *c, Picture *p);
