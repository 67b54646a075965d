// rvhud: the HUD's pictures, drawn procedurally into a folder:
//   tach.png      the rev counter dial, 0 to 16000 rpm over 270 degrees
//   shifter.png   a 3 x 3 grid (256 pixels a side) of gear numbers 1..9 (gear index g at
//                 column g mod 3, row g div 3)
//   pitboard.png  the pit board the rider's number and lap are written on
// Usage: rvhud FOLDER
#include "tools/common/course.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {  // kept unnamed: another file defines a type of the same name

struct Picture {
    int32_t w, h;
    std::vector<uint8_t> px;  // RGBA, rows top to bottom
    Picture(int32_t w_, int32_t h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 4, 0) {}
    // Blends colour over pixel (x, y) with coverage a (0..1).
    void blend(int32_t x, int32_t y, const float c[4], float a)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0)
            return;
        uint8_t *p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        const float sa = std::min(1.0f, a) * c[3], da = p[3] / 255.0f;
        const float oa = sa + da * (1 - sa);
        for (int k = 0; k < 3; k++) {
            const float v = oa > 0 ? (c[k] * sa + p[k] / 255.0f * da * (1 - sa)) / oa : 0;
            p[k] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        p[3] = uint8_t(std::lround(oa * 255));
    }
};

}  // namespace

// Coverage of a pixel by a shape, from 4 x 4 samples.
template <class Inside>
static void fill(Picture *pic, const float c[4], Inside inside)
{
    for (int32_t y = 0; y < pic->h; y++)
        for (int32_t x = 0; x < pic->w; x++) {
            int n = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    n += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (n)
                pic->blend(x, y, c, n / 16.0f);
        }
}

// Distance from p to the segment a-b.
static float seg_dist(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
    const float t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0f, 1.0f) : 0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Seven-segment digits: segments a b c d e f g as bits 0..6.
static const int DIGITS[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A digit in the box (x, y, w, h) with strokes of width t.
static void digit(Picture *pic, int d, float x, float y, float w, float h, float t, const float c[4])
{
    const float l = x, r = x + w, top = y, mid = y + h / 2, bot = y + h;
    const float seg[7][4] = {{l, top, r, top}, {r, top, r, mid}, {r, mid, r, bot}, {l, bot, r, bot},
                             {l, mid, l, bot}, {l, top, l, mid}, {l, mid, r, mid}};
    const int bits = DIGITS[d % 10];
    fill(pic, c, [&](float px, float py) {
        for (int s = 0; s < 7; s++)
            if (bits >> s & 1 && seg_dist(px, py, seg[s][0], seg[s][1], seg[s][2], seg[s][3]) <= t / 2)
                return true;
        return false;
    });
}

// A number centred at (cx, cy), digits h high.
static void number(Picture *pic, int n, float cx, float cy, float h, float t, const float c[4])
{
    char text[8];
    const int len = snprintf(text, sizeof text, "%d", n);
    const float w = h * 0.5f, gap = h * 0.3f, total = len * w + (len - 1) * gap;
    for (int i = 0; i < len; i++)
        digit(pic, text[i] - '0', cx - total / 2 + i * (w + gap), cy - h / 2, w, h, t, c);
}

static Picture tach()
{
    const int32_t S = 256;
    Picture p(S, S);
    const float c = S / 2.0f, R = S / 2.0f - 2;
    const float rim[4] = {0.55f, 0.55f, 0.58f, 1}, face[4] = {0.08f, 0.08f, 0.1f, 0.92f};
    const float white[4] = {0.95f, 0.95f, 0.95f, 1}, red[4] = {0.9f, 0.1f, 0.05f, 1};
    fill(&p, rim, [&](float x, float y) { return std::hypot(x - c, y - c) <= R; });
    fill(&p, face, [&](float x, float y) { return std::hypot(x - c, y - c) <= R - 6; });
    // The red zone from 12000 rpm; angles clockwise from straight up.
    auto angle_of = [](float rpm) { return (rpm * 4.6875e-05f - 0.375f) * 2 * float(M_PI); };
    fill(&p, red, [&](float x, float y) {
        const float d = std::hypot(x - c, y - c);
        const float a = std::atan2(x - c, c - y);
        return d >= R - 22 && d <= R - 10 && a >= angle_of(12000) && a <= angle_of(16000);
    });
    for (int k = 0; k <= 32; k++) {  // every 500 rpm, long every 2000
        const float a = angle_of(k * 500.0f), major = k % 4 == 0;
        const float r0 = R - (major ? 30 : 20), r1 = R - 10, s = std::sin(a), co = -std::cos(a);
        const float t = major ? 4.5f : 2.0f;
        fill(&p, white, [&](float x, float y) {
            return seg_dist(x, y, c + s * r0, c + co * r0, c + s * r1, c + co * r1) <= t / 2;
        });
        if (major)
            number(&p, k / 2, c + s * (R - 50), c + co * (R - 50), 18, 3, white);
    }
    return p;
}

static Picture shifter()
{
    const int32_t S = 256;
    const float cell = S / 3.0f;
    Picture p(S, S);
    const float ink[4] = {1, 0.85f, 0.2f, 1}, back[4] = {0, 0, 0, 0.55f};
    for (int g = 0; g < 9; g++) {
        const float x0 = float(g % 3) * cell, y0 = float(g / 3) * cell;
        fill(&p, back, [&](float x, float y) {
            return std::hypot(x - x0 - cell / 2.0f, y - y0 - cell / 2.0f) <= cell * 0.42f;
        });
        number(&p, g + 1, x0 + cell / 2.0f, y0 + cell / 2.0f, cell * 0.5f, cell * 0.09f, ink);
    }
    return p;
}

static Picture pitboard()
{
    const int32_t S = 256;
    Picture p(S, S);
    // The board fills rows 0.1875..0.875 of the picture (what the HUD shows).
    const float top = S * 0.1875f, bot = S * 0.875f;
    const float frame[4] = {0.15f, 0.15f, 0.17f, 1}, panel[4] = {0.97f, 0.95f, 0.86f, 1};
    const float stripe[4] = {0.85f, 0.15f, 0.1f, 1}, pole[4] = {0.35f, 0.35f, 0.38f, 1};
    fill(&p, pole, [&](float x, float y) { return x >= 8 && x <= 20 && y >= top; });
    fill(&p, frame, [&](float x, float y) { return x >= 16 && x <= S - 4 && y >= top + 4 && y <= bot - 8; });
    fill(&p, panel, [&](float x, float y) { return x >= 24 && x <= S - 12 && y >= top + 12 && y <= bot - 16; });
    // A team stripe down the left, clear of the texts from 0.37 across.
    fill(&p, stripe, [&](float x, float y) { return x >= 34 && x <= 70 && y >= top + 22 && y <= bot - 26; });
    return p;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: rvhud FOLDER\n");
        return 2;
    }
    struct Out {
        const char *name;
        Picture pic;
    } outs[] = {{"tach.png", tach()}, {"shifter.png", shifter()}, {"pitboard.png", pitboard()}};
    for (Out &o : outs) {
        char path[1024];
        course_path(path, sizeof path, argv[1], o.name);
        if (!course_write_png(path, o.pic.px.data(), o.pic.w, o.pic.h, 4)) {
            fprintf(stderr, "rvhud: can't write %s\n", path);
            return 1;
        }
    }
    return 0;
}
