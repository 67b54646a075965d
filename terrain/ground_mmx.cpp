// The span routines of the CPU ground composition that run on processors
// with MMX, and the processor test that picks them.
//
// They are written as plain integer code that keeps the MMX arithmetic
// lane for lane: a byte b is widened to the 16-bit value b * 257; a product
// of two 16-bit values keeps its upper 16 bits; sums saturate at 65535; the
// result is shifted right by 8 (7 for the shading) and packed into a byte
// with saturation at 255. So a track composes to the same bytes whichever
// way the routines are built, and they may differ from the plain routines
// by one unit.
#include "terrain/ground_textures.h"

#include "state/graphics.h"
#include "terrain/terrain_local.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static inline uint32_t widen(uint32_t b) { return b * 257; }                        // punpcklbw of b with itself
static inline uint32_t hi16(uint32_t a, uint32_t b) { return (a * b) >> 16; }        // pmulhuw
static inline uint32_t add_sat(uint32_t a, uint32_t b) { return a + b > 65535 ? 65535 : a + b; }  // paddusw
static inline uint8_t pack_sat(uint32_t v) { return uint8_t(v > 255 ? 255 : v); }    // packuswb

static inline int32_t limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Blends texel s (RGBA) over the 3-byte pixel d.
static inline void blend(uint8_t *d, const uint8_t *s)
{
    const uint32_t a = s[3];
    if (a == 0)
        return;
    if (a == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        return;
    }
    const uint32_t wa = widen(a), wb = widen(255 - a);
    for (int c = 0; c < 3; c++)
        d[c] = pack_sat(add_sat(hi16(widen(s[c]), wa), hi16(widen(d[c]), wb)) >> 8);
}

// The four 16-bit weights of fractions fu, fv (0..65535), in the order
// (col, row), (col+1, row), (col+1, row+1), (col, row+1).
static inline void weights(uint32_t fu, uint32_t fv, uint32_t w[4])
{
    w[0] = hi16(65535 - fu, 65535 - fv);
    w[1] = hi16(fu, 65535 - fv);
    w[2] = hi16(fu, fv);
    w[3] = hi16(65535 - fu, fv);
}

void ground_detect_mmx()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 23)))
        g_have_mmx = 1;
#endif
}

void ground_mmx_span_nearest(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                             int32_t v, int32_t du, int32_t dv)
{
    for (int32_t k = 0; k < count; k++, dst += 3, u += du, v += dv) {
        const int32_t col = limit(u >> 16, 0, w - 1), row = limit(v >> 16, 0, h - 1);
        blend(dst, texels + (size_t(row) * size_t(w) + size_t(col)) * 4);
    }
}

void ground_mmx_span_bilinear_scalar(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h,
                                     int32_t u, int32_t v, int32_t du, int32_t dv)
{
    // A one-texel side has no neighbour to blend with: it stays on texel 0.
    const int32_t umax = w > 1 ? (w << 16) - 65537 : 0, vmax = h > 1 ? (h << 16) - 65537 : 0;
    const int32_t step_x = w > 1 ? 4 : 0;
    const size_t step_z = h > 1 ? size_t(w) * 4 : 0;
    for (int32_t k = 0; k < count; k++, dst += 3, u += du, v += dv) {
        const int32_t uu = limit(u - 32768, 0, umax), vv = limit(v - 32768, 0, vmax);
        uint32_t wt[4];
        weights(uint32_t(uu) & 0xffff, uint32_t(vv) & 0xffff, wt);
        const uint8_t *p00 = texels + (size_t(vv >> 16) * size_t(w) + size_t(uu >> 16)) * 4;
        const uint8_t *src[4] = {p00, p00 + step_x, p00 + step_z + step_x, p00 + step_z};
        uint8_t texel[4];
        for (int c = 0; c < 4; c++) {
            uint32_t sum = 0;
            for (int i = 0; i < 4; i++)
                sum = add_sat(sum, hi16(widen(src[i][c]), wt[i]));
            texel[c] = pack_sat(sum >> 8);
        }
        blend(dst, texel);
    }
}

#if defined(__SSE2__)
// Two texels side by side in SSE2: each lane of the scalar form, the two
// rows' products summed with saturation, then the columns.
void ground_mmx_span_bilinear(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                              int32_t v, int32_t du, int32_t dv)
{
    if (w < 2 || h < 2) {
        ground_mmx_span_bilinear_scalar(dst, count, texels, w, h, u, v, du, dv);
        return;
    }
    const int32_t umax = (w << 16) - 65537, vmax = (h << 16) - 65537;
    const size_t stride = size_t(w) * 4;
    const __m128i flip = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0), ones = _mm_set1_epi16(-1);
    for (int32_t k = 0; k < count; k++, dst += 3, u += du, v += dv) {
        const int32_t uu = limit(u - 32768, 0, umax), vv = limit(v - 32768, 0, vmax);
        const __m128i fu = _mm_xor_si128(_mm_set1_epi16(short(uint32_t(uu) & 0xffff)), flip);
        const __m128i fv = _mm_set1_epi16(short(uint32_t(vv) & 0xffff));
        const uint8_t *p00 = texels + (size_t(vv >> 16) * size_t(w) + size_t(uu >> 16)) * 4;
        const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p00));
        const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p00 + stride));
        const __m128i sum =
            _mm_adds_epu16(_mm_mulhi_epu16(_mm_unpacklo_epi8(top, top), _mm_mulhi_epu16(fu, _mm_xor_si128(fv, ones))),
                           _mm_mulhi_epu16(_mm_unpacklo_epi8(bottom, bottom), _mm_mulhi_epu16(fu, fv)));
        const __m128i texel16 = _mm_srli_epi16(_mm_adds_epu16(sum, _mm_srli_si128(sum, 8)), 8);
        const uint32_t packed = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(texel16, texel16)));
        uint8_t texel[4];
        memcpy(texel, &packed, 4);
        blend(dst, texel);
    }
}

// Two neighbouring RGB texels as 16-bit lanes r0 g0 b0 r1 g1 b1 0 0, each byte widened to b * 257.
static inline __m128i widen_pair(const uint8_t *p)
{
    uint32_t low;
    uint16_t high;
    memcpy(&low, p, 4);  // two loads in registers: a 6-byte copy would go through memory
    memcpy(&high, p + 4, 2);
    const __m128i v = _mm_cvtsi64_si128(int64_t(uint64_t(low) | uint64_t(high) << 32));
    return _mm_unpacklo_epi8(v, v);
}

// The same lanes as the plain form below, in SSE2 (the same instructions
// MMX has, twice as wide): the four corners' products summed with
// saturation (order does not matter: every term is non-negative), then the
// pixel scaled.
void ground_mmx_shade_span(uint8_t *dst, int32_t count, const uint8_t *shading, int32_t n, int32_t x, int32_t z,
                           int32_t dx)
{
    const size_t stride = size_t(n) * 3;
    const uint8_t *row = shading + size_t(z >> 16) * stride;
    const __m128i fz = _mm_set1_epi16(short(uint32_t(z) & 0xffff)), fz_inv = _mm_xor_si128(fz, _mm_set1_epi16(-1));
    // Lanes 0-2 take 65535 - fu (the left corner), lanes 3-5 fu, lanes 6-7 nothing.
    const __m128i flip = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0), keep = _mm_setr_epi16(-1, -1, -1, -1, -1, -1, 0, 0);
    // The shading of a run of pixels first (four lanes a pixel), then the
    // pixels scaled by it: no pixel load waits on the store before it.
    alignas(16) uint16_t shade[256 * 4];
    while (count > 0) {
        const int32_t run = count < 256 ? count : 256;
        for (int32_t k = 0; k < run; k++, x += dx) {
            const __m128i fu = _mm_and_si128(_mm_xor_si128(_mm_set1_epi16(short(uint32_t(x) & 0xffff)), flip), keep);
            const uint8_t *p00 = row + size_t(x >> 16) * 3;
            const __m128i sum = _mm_adds_epu16(_mm_mulhi_epu16(widen_pair(p00), _mm_mulhi_epu16(fu, fz_inv)),
                                               _mm_mulhi_epu16(widen_pair(p00 + stride), _mm_mulhi_epu16(fu, fz)));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(shade + 4 * k), _mm_adds_epu16(sum, _mm_srli_si128(sum, 6)));
        }
        for (int32_t k = 0; k < run; k++, dst += 3)
            for (int c = 0; c < 3; c++)
                dst[c] = pack_sat(hi16(shade[4 * k + c], widen(dst[c])) >> 7);
        count -= run;
    }
}

#else
void ground_mmx_span_bilinear(uint8_t *dst, int32_t count, const uint8_t *texels, int32_t w, int32_t h, int32_t u,
                              int32_t v, int32_t du, int32_t dv)
{
    ground_mmx_span_bilinear_scalar(dst, count, texels, w, h, u, v, du, dv);
}

void ground_mmx_shade_span(uint8_t *dst, int32_t count, const uint8_t *shading, int32_t n, int32_t x, int32_t z,
                           int32_t dx)
{
    ground_mmx_shade_span_scalar(dst, count, shading, n, x, z, dx);
}
#endif

// The lanes one at a time: the reference the SIMD form is held to.
void ground_mmx_shade_span_scalar(uint8_t *dst, int32_t count, const uint8_t *shading, int32_t n, int32_t x,
                                  int32_t z, int32_t dx)
{
    const uint32_t fz = uint32_t(z) & 0xffff;
    const uint8_t *row = shading + size_t(z >> 16) * size_t(n) * 3;
    for (int32_t k = 0; k < count; k++, dst += 3, x += dx) {
        uint32_t wt[4];
        weights(uint32_t(x) & 0xffff, fz, wt);
        const uint8_t *p00 = row + size_t(x >> 16) * 3;
        const uint8_t *src[4] = {p00, p00 + 3, p00 + size_t(n) * 3 + 3, p00 + size_t(n) * 3};
        for (int c = 0; c < 3; c++) {
            uint32_t shade = 0;
            for (int i = 0; i < 4; i++)
                shade = add_sat(shade, hi16(widen(src[i][c]), wt[i]));
            dst[c] = pack_sat(hi16(shade, widen(dst[c])) >> 7);
        }
    }
}
