// The built-in engine sounds: two waves (a four-stroke and a two-stroke
// firing) at full and quarter amplitude, the two one-row tables that play
// them by load, the three class profiles, and the pipe model they share
// with the ".braap" files.
#include "present/sound.h"
#include "present/sound_local.h"

#include <algorithm>
#include <cmath>

SoundProfile g_profile_four_stroke, g_profile_two_stroke, g_profile_fifty;

static constexpr int32_t BUILTIN_WAVE = 1024;
static constexpr float PI = 3.14159265358979f;

static float g_four_full[BUILTIN_WAVE], g_four_quarter[BUILTIN_WAVE];
static float g_two_full[BUILTIN_WAVE], g_two_quarter[BUILTIN_WAVE];
static SoundCell g_four_cells[2], g_two_cells[2];
// Not on g_sound_tables, so no ".braap" file can name them.
static SoundTable g_four_table = {nullptr, "default_four_stroke", g_four_cells, 1, 2};
static SoundTable g_two_table = {nullptr, "default_two_stroke", g_two_cells, 1, 2};
static int g_builtin_ready;

static void make_waves()
{
    for (int32_t i = 0; i < BUILTIN_WAVE; i++) {
        float x = (float)i / (float)(BUILTIN_WAVE - 1);
        float four = 0.5f * (std::fabs(std::sin(3 * PI * x + 0.5246f)) - 0.5f);
        float two = 0;
        if (x < 0.25f) {
            four += (1 - 4 * x) * std::sin(16 * PI * x);
            two = (1 - 4 * x) * std::sin(8 * PI * x);
        }
        g_four_full[i] = four;
        g_four_quarter[i] = four * 0.25f;
        g_two_full[i] = two;
        g_two_quarter[i] = two * 0.25f;
    }
}

static void make_cells(SoundCell cells[2], const float *quarter, const float *full)
{
    cells[0] = {quarter, BUILTIN_WAVE, 1, nullptr, 0, 0, 0};
    cells[1] = {full, BUILTIN_WAVE, 1, nullptr, 0, 0, 1};
}

static void make_profile(SoundProfile *p, const SoundTable *table, float fires, float low, float high, float closed,
                         float length, float spread)
{
    *p = {};
    p->table = table;
    p->fires_per_rev = fires;
    p->lowtorque = low;
    p->hightorque = high;
    p->minrpm = 1000;
    p->bias[0] = 0;
    p->bias_count = 1;
    p->scale[0] = 1;
    p->scale_count = 1;
    p->closed_level = closed;
    p->open_level = 1.0f;
    float gain = fires < 1 ? -0.85f : -0.75f;
    sound_set_pipe(p, length, spread, gain, 0, SOUND_PIPE_TAPS - 1);
}

// Echo delay in samples of a pipe of length feet (there and back), kept
// inside the ring: a negative, huge or NaN length would index outside it.
static int32_t echo_delay(double length)
{
    double d = std::trunc(2 * length * SOUND_RATE / SPEED_OF_SOUND);
    if (!(d > 0))
        return 0;
    return d > SOUND_RING - 1 ? SOUND_RING - 1 : (int32_t)d;
}

void sound_set_pipe(SoundProfile *p, float length, float spread, float gain, int32_t first, int32_t last)
{
    first = std::clamp(first, 0, SOUND_PIPE_TAPS - 1);
    last = std::clamp(last, first, SOUND_PIPE_TAPS - 1);
    float m = std::min(length, spread);
    int32_t n = last - first;
    if (n == 0) {
        p->pipe_delay[first] = SOUND_RING - echo_delay(length);
        p->pipe_gain[first] = gain;
        return;
    }
    for (int32_t i = 0; i <= n; i++) {
        float along = ((float)i + (float)(i * i) / (float)(n * n)) * m / (float)(n + 1);
        p->pipe_delay[first + i] = SOUND_RING - echo_delay(length - along);
        p->pipe_gain[first + i] = gain / (float)(n + 1);
    }
}

void sound_builtin_init()
{
    if (g_builtin_ready)
        return;
    g_builtin_ready = 1;
    make_waves();
    make_cells(g_four_cells, g_four_quarter, g_four_full);
    make_cells(g_two_cells, g_two_quarter, g_two_full);
    make_profile(&g_profile_four_stroke, &g_four_table, 0.5f, -2.5f, 2.5f, 0.5f, 5.0f, 0.91820717f);
    make_profile(&g_profile_two_stroke, &g_two_table, 1.0f, -3.5f, 3.5f, 0.75f, 1.75f, 0.3f);
    make_profile(&g_profile_fifty, &g_two_table, 1.0f, -3.5f, 1.5f, 0.75f, 1.75f, 0.3f);
}
