// Pictures the data tools paint in code (RGB or RGBA, rows top to bottom).
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t COURSE_PICTURE_SEED = 0x9c7a5e11u;

struct Picture {
    int32_t width, height, channels;
    std::vector<uint8_t> pixels;
};

void pic_init(Picture *p, int32_t width, int32_t height, int channels);
void pic_blend(Picture *p, int32_t x, int32_t y, float r, float g, float b, float a);
void pic_ellipse(Picture *p, float cx, float cy, float rx, float ry, float r, float g, float b, float a);
void pic_rect(Picture *p, float x0, float y0, float x1, float y1, float r, float g, float b, float a);
void pic_triangle(Picture *p, float ax, float ay, float x0, float x1, float by, float r, float g, float b, float a);

void pic_tree(Picture *p, uint32_t seed);
void pic_bush(Picture *p, uint32_t seed);
void pic_banner(Picture *p);
// A standing figure in a vest of the given colour (64 x 128).
void pic_person(Picture *p, float vest_r, float vest_g, float vest_b);
// What the figure holds at its right: 0 a board or flag of colour (r, g, b),
// 1 a chequered flag, 2 unused, 3 a board turned edge-on; up raises the arm.
void pic_held(Picture *p, int kind, float r, float g, float b, int up);
void pic_roost(Picture *p, uint32_t seed);
void pic_chalk(Picture *p, uint32_t seed);
// The start gate's painted steel panel (128 x 64 RGB).
void pic_gate_panel(Picture *p);
void pic_straw(Picture *p);
// Course-marking tape, red and white bands (64 x 16 RGB).
void pic_tape(Picture *p);
// The title picture's sky, hills and track, 1024 x 512 RGB.
void pic_title(Picture *p);
