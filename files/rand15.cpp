// The 15-bit generator: a linear congruential generator whose draws run
// 0..32767, for the places that draw from that range (the simulated loss of
// the network client, the editor's random angles and tile variants). It is
// kept apart from the physics' MT19937 so that drawing here never moves a
// race's own sequence. Main thread only.
#include "files/files.h"

uint32_t g_rand15_state = RAND15_DEFAULT_SEED;

void rand15_seed(uint32_t seed) { g_rand15_state = seed; }

int32_t rand15_next()
{
    g_rand15_state = g_rand15_state * 1103515245u + 12345u;
    return int32_t((g_rand15_state >> 16) & RAND15_MAX);
}
