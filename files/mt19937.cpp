// MT19937 (Matsumoto, Nishimura): the game's one pseudo-random generator.
// Each call regenerates the single word it is about to temper, so the cost
// is even per call; the sequence equals the published generator's.
// Main thread only. The order of draws is part of reproducible behaviour.
#include "files/files.h"

static constexpr int MT_N = 624;
static constexpr int MT_M = 397;
static constexpr uint32_t MT_MATRIX_A = 0x9908B0DFu;
static constexpr uint32_t MT_UPPER = 0x80000000u;
static constexpr uint32_t MT_LOWER = 0x7FFFFFFFu;

// Static data: all zero, so mt_next before mt_seed returns 0.
MtState g_mt;

void mt_seed(uint32_t seed)
{
    g_mt.words[0] = seed;
    for (int i = 1; i < MT_N; i++) {
        uint32_t prev = g_mt.words[i - 1];
        g_mt.words[i] = 1812433253u * (prev ^ (prev >> 30)) + uint32_t(i);
    }
    g_mt.index = MT_N;
}

uint32_t mt_next()
{
    int i = g_mt.index;
    if (i < 0 || i >= MT_N)  // wraps from 624 to 0
        i = 0;
    uint32_t *w = g_mt.words;
    uint32_t y = (w[i] & MT_UPPER) | (w[(i + 1) % MT_N] & MT_LOWER);
    w[i] = w[(i + MT_M) % MT_N] ^ (y >> 1) ^ ((y & 1u) ? MT_MATRIX_A : 0u);
    y = w[i];
    g_mt.index = i + 1;

    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
