// Small pictures of "cedarcreek" painted in code: the trackside sprites
// (trees, bushes, a banner), the flag marshals, the starter and the lap
// board, the roost clod, the chalk line decal, the start gate's panel and
// the hay bale's straw. RGBA with soft alpha edges; fixed seeds.
#include "tools/common/course_pictures.h"

#include "terrain/track_gen.h"

#include <cmath>
#include <cstring>

static float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void pic_init(Picture *p, int32_t width, int32_t height, int channels)
{
    p->width = width;
    p->height = height;
    p->channels = channels;
    p->pixels.assign(size_t(width) * size_t(height) * size_t(channels), 0);
}

// Blends colour (r, g, b) with coverage a (0..1) over pixel (x, y).
void pic_blend(Picture *p, int32_t x, int32_t y, float r, float g, float b, float a)
{
    if (x < 0 || y < 0 || x >= p->width || y >= p->height || a <= 0)
        return;
    a = clamp01(a);
    uint8_t *q = &p->pixels[(size_t(y) * size_t(p->width) + size_t(x)) * size_t(p->channels)];
    const float c[3] = {r, g, b};
    if (p->channels == 4) {
        const float old_a = float(q[3]) / 255, out_a = a + old_a * (1 - a);
        for (int k = 0; k < 3; k++) {
            const float old = float(q[k]) / 255;
            const float v = out_a > 0 ? (c[k] * a + old * old_a * (1 - a)) / out_a : 0;
            q[k] = uint8_t(clamp01(v) * 255 + 0.5f);
        }
        q[3] = uint8_t(out_a * 255 + 0.5f);
    } else {
        for (int k = 0; k < 3; k++)
            q[k] = uint8_t(clamp01(float(q[k]) / 255 * (1 - a) + c[k] * a) * 255 + 0.5f);
    }
}

// A filled ellipse with a soft one-pixel edge.
void pic_ellipse(Picture *p, float cx, float cy, float rx, float ry, float r, float g, float b, float a)
{
    for (int32_t y = int32_t(cy - ry - 2); y <= int32_t(cy + ry + 2); y++)
        for (int32_t x = int32_t(cx - rx - 2); x <= int32_t(cx + rx + 2); x++) {
            const float u = (float(x) + 0.5f - cx) / rx, v = (float(y) + 0.5f - cy) / ry;
            const float d = (sqrtf(u * u + v * v) - 1) * fminf(rx, ry);
            pic_blend(p, x, y, r, g, b, a * clamp01(0.5f - d));
        }
}

// A filled axis-aligned rectangle [x0, x1) x [y0, y1).
void pic_rect(Picture *p, float x0, float y0, float x1, float y1, float r, float g, float b, float a)
{
    for (int32_t y = int32_t(floorf(y0)); y < int32_t(ceilf(y1)); y++)
        for (int32_t x = int32_t(floorf(x0)); x < int32_t(ceilf(x1)); x++) {
            const float cover = clamp01(fminf(float(x) + 1, x1) - fmaxf(float(x), x0)) *
                                clamp01(fminf(float(y) + 1, y1) - fmaxf(float(y), y0));
            pic_blend(p, x, y, r, g, b, a * cover);
        }
}

// A triangle with its apex at (ax, ay) and base from (x0, by) to (x1, by).
void pic_triangle(Picture *p, float ax, float ay, float x0, float x1, float by, float r, float g, float b, float a)
{
    for (int32_t y = int32_t(ay); y <= int32_t(by); y++) {
        const float t = (float(y) + 0.5f - ay) / (by - ay);
        pic_rect(p, ax + (x0 - ax) * t, float(y), ax + (x1 - ax) * t, float(y) + 1, r, g, b, a);
    }
}

// A pine: a trunk and layered cones, their edges broken up by noise.
void pic_tree(Picture *p, uint32_t seed)
{
    pic_init(p, 128, 256, 4);
    pic_rect(p, 58, 200, 70, 256, 0.36f, 0.25f, 0.16f, 1);
    for (int layer = 0; layer < 5; layer++) {
        const float top = 8 + float(layer) * 38, bottom = top + 80, half = 22 + float(layer) * 9;
        const float shade = 0.75f + 0.05f * float(layer);
        pic_triangle(p, 64, top, 64 - half, 64 + half, bottom, 0.13f * shade, 0.30f * shade, 0.14f * shade, 1);
    }
    // Needles: darker and lighter flecks inside the outline.
    for (int32_t y = 0; y < p->height; y++)
        for (int32_t x = 0; x < p->width; x++) {
            uint8_t *q = &p->pixels[(size_t(y) * 128 + size_t(x)) * 4];
            if (q[3] < 128 || y >= 200)
                continue;
            const int k = int(terrain_gen_hash(x, y, seed) % 100);
            const float n = terrain_gen_noise(float(x), float(y), 6, seed + 1);
            if (k < 12 || n < 0.25f)
                q[3] = uint8_t(q[3] * (n < 0.25f && (x < 40 || x > 88) ? 0 : 1));
            const int v = int(q[1]) + int((n - 0.5f) * 40);
            q[1] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
}

void pic_bush(Picture *p, uint32_t seed)
{
    pic_init(p, 64, 64, 4);
    for (int i = 0; i < 14; i++) {
        const uint32_t h = terrain_gen_hash(i, 0, seed);
        const float cx = 12 + float(h % 40), cy = 26 + float((h >> 8) % 26), r = 8 + float((h >> 16) % 8);
        const float g = 0.30f + float((h >> 24) % 20) / 100;
        pic_ellipse(p, cx, cy, r, r * 0.85f, 0.16f, g, 0.12f, 1);
    }
}

// A banner on two posts: red and white panels with a dark border.
void pic_banner(Picture *p)
{
    pic_init(p, 256, 64, 4);
    pic_rect(p, 4, 8, 12, 64, 0.3f, 0.3f, 0.3f, 1);
    pic_rect(p, 244, 8, 252, 64, 0.3f, 0.3f, 0.3f, 1);
    pic_rect(p, 8, 8, 248, 44, 0.1f, 0.1f, 0.1f, 1);
    for (int i = 0; i < 8; i++)
        pic_rect(p, 10 + float(i) * 29.5f, 10, 10 + float(i + 1) * 29.5f, 42, i % 2 ? 0.95f : 0.80f,
                 i % 2 ? 0.95f : 0.12f, i % 2 ? 0.95f : 0.10f, 1);
}

// A standing figure in a vest; arm_up raises the right arm to hold what it carries.
void pic_person(Picture *p, float vest_r, float vest_g, float vest_b)
{
    pic_init(p, 64, 128, 4);
    pic_ellipse(p, 32, 22, 9, 10, 0.85f, 0.68f, 0.55f, 1);        // head
    pic_rect(p, 22, 11, 42, 17, 0.15f, 0.15f, 0.2f, 1);           // cap
    pic_rect(p, 21, 33, 43, 78, vest_r, vest_g, vest_b, 1);       // body
    pic_rect(p, 23, 78, 31, 124, 0.20f, 0.22f, 0.35f, 1);         // legs
    pic_rect(p, 33, 78, 41, 124, 0.20f, 0.22f, 0.35f, 1);
    pic_rect(p, 14, 36, 21, 72, vest_r * 0.9f, vest_g * 0.9f, vest_b * 0.9f, 1);  // left arm down
}

// A square board held up at the figure's right: colour, or a pattern code:
// 1 a chequered flag, 2 a white flag, 3 the board turned edge-on.
void pic_held(Picture *p, int kind, float r, float g, float b, int up)
{
    const float arm_top = up ? 32 : 40;
    pic_rect(p, 43, arm_top, 50, 72, 0.85f, 0.68f, 0.55f, 1);  // right arm
    if (kind == 3) {
        pic_rect(p, 48, arm_top - 20, 52, arm_top + 14, 0.9f, 0.9f, 0.9f, 1);
        return;
    }
    const float x0 = 46, y0 = arm_top - 24, x1 = 64, y1 = arm_top + 2;
    pic_rect(p, 49, y0, 50, y1 + 8, 0.4f, 0.3f, 0.2f, 1);  // stick
    for (int32_t y = int32_t(y0); y < int32_t(y1); y++)
        for (int32_t x = int32_t(x0); x < int32_t(x1); x++) {
            float cr = r, cg = g, cb = b;
            if (kind == 1)
                cr = cg = cb = (((x - int32_t(x0)) / 4 + (y - int32_t(y0)) / 4) % 2) ? 0.05f : 0.95f;
            pic_blend(p, x, y, cr, cg, cb, 1);
        }
}

void pic_roost(Picture *p, uint32_t seed)
{
    pic_init(p, 64, 64, 4);
    for (int i = 0; i < 22; i++) {
        const uint32_t h = terrain_gen_hash(i, 1, seed);
        const float ang = float(h % 628) / 100, rad = float((h >> 10) % 20);
        const float cx = 32 + cosf(ang) * rad, cy = 32 + sinf(ang) * rad, r = 3 + float((h >> 20) % 6);
        const float grey = 0.75f + float((h >> 26) % 25) / 100;
        pic_ellipse(p, cx, cy, r, r * 0.8f, grey, grey, grey, 0.55f + float((h >> 4) % 40) / 100);
    }
    for (int32_t y = 0; y < 64; y++)
        for (int32_t x = 0; x < 64; x++) {
            uint8_t *q = &p->pixels[(size_t(y) * 64 + size_t(x)) * 4];
            q[3] = uint8_t(float(q[3]) * (0.6f + 0.4f * terrain_gen_noise(float(x), float(y), 5, seed + 2)));
        }
}

// A chalk line: white with a ragged, speckled alpha, fading at its ends.
void pic_chalk(Picture *p, uint32_t seed)
{
    pic_init(p, 128, 16, 4);
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 128; x++) {
            const float across = 1 - fabsf((float(y) + 0.5f) / 8 - 1);
            const float ends = clamp01(fminf(float(x), float(127 - x)) / 6);
            const float n = terrain_gen_noise(float(x), float(y), 3, seed);
            const float a = clamp01((across - 0.25f) * 3) * ends * (0.55f + 0.45f * n) *
                            (terrain_gen_hash(x, y, seed + 1) % 7 ? 1.0f : 0.3f);
            pic_blend(p, x, y, 0.96f, 0.96f, 0.94f, a);
        }
}

void pic_gate_panel(Picture *p)
{
    // A painted sheet in a galvanised frame with bolts at its corners, two
    // pressed ribs across it and mud thrown up along its foot (128 x 64).
    pic_init(p, 128, 64, 3);
    constexpr int32_t W = 128, H = 64, FRAME = 5;
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++) {
            const float n = terrain_gen_noise(float(x), float(y), 4, COURSE_PICTURE_SEED + 11);
            const bool frame = x < FRAME || y < FRAME || x >= W - FRAME || y >= H - FRAME;
            if (frame) {
                const float v = 0.62f + 0.08f * n;
                pic_blend(p, x, y, v, v, v * 1.04f, 1);
            } else {
                const float v = 0.92f + 0.08f * n;
                pic_blend(p, x, y, 0.95f * v, 0.74f * v, 0.1f * v, 1);
            }
            // The frame's inner edge in shadow.
            if (x == FRAME || y == FRAME || x == W - FRAME - 1 || y == H - FRAME - 1)
                pic_blend(p, x, y, 0.2f, 0.18f, 0.1f, 0.5f);
        }
    for (int32_t rib : {H / 3, 2 * H / 3}) {
        pic_rect(p, float(FRAME), float(rib), float(W - FRAME), float(rib + 2), 0.45f, 0.34f, 0.05f, 0.8f);
        pic_rect(p, float(FRAME), float(rib + 2), float(W - FRAME), float(rib + 3), 1, 0.95f, 0.6f, 0.5f);
    }
    for (float bx : {2.5f, float(W) - 2.5f})
        for (float by : {2.5f, float(H) - 2.5f})
            pic_ellipse(p, bx, by, 1.4f, 1.4f, 0.3f, 0.3f, 0.32f, 1);
    for (int32_t y = H - 18; y < H; y++)
        for (int32_t x = 0; x < W; x++) {
            const float spot = terrain_gen_noise(float(x) * 0.5f, float(y) * 0.5f, 3, COURSE_PICTURE_SEED + 12);
            const float a = (spot - 0.4f) * 2 * float(y - (H - 18)) / 18;
            pic_blend(p, x, y, 0.36f, 0.26f, 0.16f, a);
        }
}

void pic_straw(Picture *p)
{
    pic_init(p, 64, 64, 3);
    for (int32_t y = 0; y < 64; y++)
        for (int32_t x = 0; x < 64; x++) {
            const float streak = terrain_gen_noise(float(x) * 0.3f, float(y) * 3, 2, COURSE_PICTURE_SEED + 5);
            const float v = 0.7f + 0.3f * streak;
            pic_blend(p, x, y, 0.85f * v, 0.72f * v, 0.38f * v, 1);
        }
}

void pic_tape(Picture *p)
{
    // Red and white bands, a little worn.
    pic_init(p, 64, 16, 3);
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 64; x++) {
            const int band = ((x + y) / 8) & 1;
            const float v = 0.9f + 0.1f * terrain_gen_noise(float(x), float(y), 3, COURSE_PICTURE_SEED + 6);
            if (band)
                pic_blend(p, x, y, 0.95f * v, 0.95f * v, 0.93f * v, 1);
            else
                pic_blend(p, x, y, 0.86f * v, 0.12f * v, 0.10f * v, 1);
        }
}

// The title picture's ground (1024 x 512 RGB, drawn at 2:1): an evening sky
// with the sun low on the left, three ranges of hills, a dirt track winding
// over the nearest with a jump; rvtitle draws the rider over it.
void pic_title(Picture *p)
{
    const int32_t w = 1024, h = 512;
    pic_init(p, w, h, 3);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            const float t = float(y) / float(h);
            const float dx = float(x) - 230, dy = float(y) - 250;
            const float glow = expf(-(dx * dx + dy * dy) / 26000.0f);
            pic_blend(p, x, y, 0.20f + 0.55f * t + 0.5f * glow, 0.35f + 0.35f * t + 0.4f * glow,
                      0.70f - 0.25f * t + 0.1f * glow, 1);
        }
    pic_ellipse(p, 230, 250, 34, 34, 1.0f, 0.93f, 0.75f, 1);
    // Hill ranges, far to near: lighter and bluer with distance.
    const struct { float base, height, cell, r, g, b; } ranges[3] = {
        {290, 70, 120, 0.42f, 0.50f, 0.58f}, {340, 60, 90, 0.30f, 0.42f, 0.30f}, {395, 50, 70, 0.24f, 0.36f, 0.18f}};
    for (int k = 0; k < 3; k++)
        for (int32_t x = 0; x < w; x++) {
            const float top = ranges[k].base - ranges[k].height *
                                                   terrain_gen_noise(float(x), float(k) * 97, ranges[k].cell,
                                                                     COURSE_PICTURE_SEED + 20 + uint32_t(k));
            for (int32_t y = int32_t(top); y < h; y++) {
                const float shade = 0.85f + 0.15f * terrain_gen_noise(float(x), float(y), 6, COURSE_PICTURE_SEED + 30);
                pic_blend(p, x, y, ranges[k].r * shade, ranges[k].g * shade, ranges[k].b * shade,
                          clamp01(float(y) + 1 - top));
            }
        }
    // The track: a brown band winding across the near hill, rising
    // smoothly to the jump's lip under the rider and easing down beyond it.
    for (int32_t x = 0; x < w; x++) {
        const float fx = float(x);
        const float jump = 34 * terrain_gen_smoothstep(540, 655, fx) * (1 - terrain_gen_smoothstep(655, 760, fx));
        const float mid = 450 + 28 * sinf(fx * 0.009f) - jump;
        const float half = 12 + fx * 0.012f;
        for (int32_t y = int32_t(mid - half) - 1; y <= int32_t(mid + half) + 1; y++) {
            const float n = terrain_gen_noise(fx, float(y), 4, COURSE_PICTURE_SEED + 40);
            pic_blend(p, x, y, 0.50f + 0.1f * n, 0.36f + 0.08f * n, 0.22f, clamp01(half - fabsf(float(y) - mid)));
        }
    }
}
