// Engine sound synthesis, once per frame per rider: one engine cycle
// (firing) at a time, four heads play one recorded cycle each of the table
// cells nearest the cycle's rpm and load, stretched to the cycle and
// cross-faded; the sum is fed back through the pipe's echoes. The new
// samples go into the voice's looping ring just ahead of its play position,
// and the voice takes the Doppler rate, distance volume and pan of the
// listener.
//
// Guards beyond the arithmetic: equal table keys or equal torque ends give
// a weight of 1 or load 0 (never 0/0), every sample conversion saturates,
// a NaN never enters the pipe, wave reads are held inside the wave, and
// ring indices are masked.
#include "present/sound_local.h"

#include "loam/loam.h"
#include "present/sound.h"
#include "riders/rider_dynamics.h"
#include "riders/riders.h"
#include "state/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

static constexpr int32_t LEAD = 4410;       // samples the writer keeps ahead of the player
static constexpr int32_t MOST = 8820;       // samples made per call at most
static constexpr int32_t CYCLE = 1 << 24;   // one engine cycle in phase units
static constexpr float MAX_FREQ = SOUND_RATE / 2;

static uint8_t g_bytes[SOUND_RING];         // shared by every slot, handed over before the next

static float ratio_or(float num, float den, float otherwise)
{
    float v = num / den;
    return std::isfinite(v) ? v : otherwise;
}

static int32_t phase_increment(float f)
{
    return (int32_t)std::lround((double)f / SOUND_RATE * CYCLE);
}

// The index pair around value among count keys read with key(i).
template <typename Key> static void bracket(float value, int32_t count, Key key, int32_t *lo, int32_t *hi)
{
    int32_t i = 0;
    while (i < count && !(key(i) > value))
        i++;
    *lo = std::clamp(i - 1, 0, count - 1);
    *hi = std::clamp(i, 0, count - 1);
}

static float weight(float value, float k0, float k1, int same)
{
    if (same)
        return 1;
    float w = ratio_or(value - k0, k1 - k0, 1);
    return std::clamp(w, 0.0f, 1.0f);
}

static void start_head(SoundHead *h, const SoundCell *cell, float gain, uint32_t cycle, float f)
{
    uint32_t j = cycle;
    if (cell->remap_count)
        j = (uint32_t)cell->remap[j % (uint32_t)cell->remap_count];
    float spc = (float)cell->length / (float)cell->cycles;
    h->wave = cell->wave;
    h->length = cell->length;
    h->gain = gain;
    h->pos = (uint32_t)(std::trunc((float)(j % (uint32_t)cell->cycles) * spc)) << 10;
    double step = std::trunc((double)f / SOUND_RATE * spc * 1024);
    h->step = (int32_t)std::clamp(step, 0.0, (double)INT32_MAX);
}

// A new engine cycle at sample s of a block of n.
static void new_cycle(EngineSound *e, float rpm, float load, int32_t s, int32_t n, int32_t *inc)
{
    SoundProfile *p = &e->profile;
    uint32_t c = (uint32_t)e->cycle;
    float r = (e->last_rpm + (rpm - e->last_rpm) * (float)s / (float)n + p->bias[c % (uint32_t)p->bias_count]) *
              p->scale[c % (uint32_t)p->scale_count];
    if (!(r >= p->minrpm))
        r = p->minrpm;
    const SoundTable *t = p->table;
    int32_t r0, r1, c0, c1;
    bracket(r, t->rows, [t](int32_t i) { return t->cells[i * t->columns].row_key; }, &r0, &r1);
    bracket(load, t->columns, [t](int32_t i) { return t->cells[i].column_key; }, &c0, &c1);
    e->cycle = (int32_t)(c + 1);
    float f = std::clamp(r * p->fires_per_rev / 60, 5.0f, MAX_FREQ);
    if (!std::isfinite(f))
        f = 5;
    e->freq = f;
    *inc = phase_increment(f);
    const SoundCell *cells = t->cells;
    int32_t cols = t->columns;
    float a = weight(r, cells[r0 * cols].row_key, cells[r1 * cols].row_key, r0 == r1);
    float b = weight(load, cells[c0].column_key, cells[c1].column_key, c0 == c1);
    uint32_t cycle = (uint32_t)e->cycle;
    start_head(&e->heads[0], &cells[r0 * cols + c0], (1 - a) * (1 - b), cycle, f);
    start_head(&e->heads[1], &cells[r1 * cols + c0], a * (1 - b), cycle, f);
    start_head(&e->heads[2], &cells[r0 * cols + c1], (1 - a) * b, cycle, f);
    start_head(&e->heads[3], &cells[r1 * cols + c1], a * b, cycle, f);
}

static void synthesise(EngineSound *e, float rpm, float load, int32_t n)
{
    const SoundProfile *p = &e->profile;
    int32_t inc = phase_increment(e->freq);
    for (int32_t s = 0; s < n; s++) {
        float acc = 0;
        for (int32_t k = 0; k < SOUND_PIPE_TAPS; k++)
            acc += p->pipe_gain[k] * e->history[(uint32_t)(e->write_pos + p->pipe_delay[k]) & SOUND_RING_MASK];
        for (SoundHead &h : e->heads) {
            uint32_t i = h.pos >> 10;
            acc += h.gain * h.wave[i < (uint32_t)h.length ? i : (uint32_t)h.length - 1];
            h.pos += (uint32_t)h.step;
        }
        e->history[e->write_pos] = std::isnan(acc) ? 0 : std::clamp(acc, -16.0f, 16.0f);
        e->phase += inc;
        if (e->phase > CYCLE - 1) {
            new_cycle(e, rpm, load, s, n, &inc);
            e->phase -= CYCLE;
        }
        e->write_pos = (e->write_pos + 1) & SOUND_RING_MASK;
    }
}

static uint8_t to_byte(float v)
{
    float b = v * 127 + 127;
    if (!(b > 0))
        return std::isnan(b) ? 127 : 0;
    return b >= 255 ? 255 : (uint8_t)std::lround(b);
}

static void write_voice(EngineSound *e, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        g_bytes[i] = to_byte(e->history[(uint32_t)(e->write_pos - n + i) & SOUND_RING_MASK]);
    loam_voice_write(e->voice, n, g_bytes, (e->write_pos - n) & SOUND_RING_MASK);
}

static int32_t saturate(double v, double lo, double hi)
{
    if (!(v >= lo))
        return (int32_t)lo;
    return (int32_t)std::trunc(std::min(v, hi));
}

SoundVoiceParams sound_voice_params(const float pos[3], const float vel[3], float gain, float playback_gain)
{
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = g_camera_position[i] - pos[i];
    float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float ratio = 1, pan = 0, dist = std::sqrt(d2);
    if (d2 >= 1.0f / 1024) {
        float u[3] = {d[0] / dist, d[1] / dist, d[2] / dist};
        float num = 1 - (g_camera_velocity[0] * u[0] + g_camera_velocity[1] * u[1] + g_camera_velocity[2] * u[2]) /
                            SPEED_OF_SOUND;
        float den = 1 - (vel[0] * u[0] + vel[1] * u[1] + vel[2] * u[2]) / SPEED_OF_SOUND;
        ratio = num <= 8 * den ? ratio_or(num, den, 0.125f) : 0.125f;
        pan = -(u[0] * g_camera_matrix[0] + u[1] * g_camera_matrix[3] + u[2] * g_camera_matrix[6]) * 32767;
    }
    float att = std::max(1.0f, 1 + (dist - 1) / 48);
    SoundVoiceParams v;
    v.rate = saturate((double)ratio * SOUND_RATE, 100, 1000000);
    v.volume = saturate((double)gain * playback_gain * 32767 / att, 0, 32767);
    v.pan = saturate(pan, -32767, 32767);
    return v;
}

static void set_voice(const Rider *rider, EngineSound *e, float gain)
{
    float pos[3], vel[3];
    rider_get_frame_motion(rider, pos, vel);
    SoundVoiceParams v = sound_voice_params(pos, vel, gain, e->playback_gain);
    loam_voice_set_rate(e->voice, v.rate);
    loam_voice_set_volume(e->voice, v.volume);
    loam_voice_set_pan(e->voice, v.pan);
}

void sound_engine_update(const Rider *rider, EngineSound *e, float gain)
{
    float rpm = rider_get_engine_rpm(rider);
    if (!std::isfinite(rpm))
        rpm = 0;
    const SoundProfile *p = &e->profile;
    float throttle = std::clamp(rider_get_throttle(rider), 0.0f, 1.0f);
    float level = p->closed_level + (p->open_level - p->closed_level) * throttle;
    int32_t play = loam_voice_get_position(e->voice);
    int32_t n = (int32_t)((uint32_t)(play + LEAD - e->write_pos) & SOUND_RING_MASK);
    n = std::min(n, MOST);
    if (n > 0) {
        float load = ratio_or(bike_engine_torque(rider) - p->lowtorque, p->hightorque - p->lowtorque, 0);
        load = std::clamp(load, 0.0f, 1.0f);
        int32_t cycles_before = e->cycle;
        synthesise(e, rpm, load, n);
        if (e->cycle != cycles_before)
            e->level = level;
        e->last_rpm = rpm;
        write_voice(e, n);
    }
    set_voice(rider, e, gain);
}
