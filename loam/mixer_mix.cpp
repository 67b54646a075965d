// Mixing one block. Voices sit in 32 level lists per side; the walk goes
// from the loudest level down, so when more channels play than the voice
// budget allows, the quiet ones only advance. A level change waits for the
// sound's next zero crossing (the sample byte's top bit flipping about 128)
// so it never clicks in the middle of a half-wave.
//
// Positions are kept as an index plus a 32-bit fraction; the step per output
// sample is rate / mixer rate, split the same way. All position arithmetic is
// unsigned 32-bit or 64-bit: an index below 2^31 plus a step below 2^31 plus
// a carry stays below 2^32, whatever rates the voices ask for.
#include "loam/audio_local.h"

#include <cstring>

struct Step {
    uint32_t whole;     // samples per output sample
    uint32_t fraction;  // and the part of one, of 2^32
};

static Step channel_step(const LoamVoice *v)
{
    uint32_t rate = static_cast<uint32_t>(v->rate), mixer = static_cast<uint32_t>(v->mixer_rate);
    Step s;
    s.whole = rate / mixer;
    s.fraction = static_cast<uint32_t>(static_cast<uint64_t>(rate % mixer) * (0x80000000u / mixer) * 2);
    return s;
}

static inline void advance(uint32_t *pos, uint32_t *frac, Step s)
{
    uint32_t f = *frac + s.fraction;
    *pos += s.whole + (f < *frac ? 1 : 0);
    *frac = f;
}

// Reaching the end of a sound that does not loop: back to its start, stopped.
static inline void end_without_loop(LoamVoice *v, uint32_t *pos, uint32_t *frac)
{
    v->flags |= LOAM_VOICE_STOP;
    *pos = 0;
    *frac = 0;
}

// Keeps the old level until the wave crosses zero, the block ends or the
// sound ends. Returns the output samples used.
static int32_t fade_to_zero_crossing(LoamChannel *c, int32_t *acc, int32_t samples, uint32_t *pos, uint32_t *frac, Step st)
{
    LoamVoice *v = c->voice;
    const uint8_t *d = v->sample->data;
    uint32_t length = static_cast<uint32_t>(v->sample->length);
    const int8_t *gain = g_loam_gain_table.rows[c->current_level];
    uint8_t sign = d[*pos] & 0x80;
    int32_t i = 0;
    while (i < samples && (d[*pos] & 0x80) == sign) {
        acc[i++] += gain[d[*pos]];
        advance(pos, frac, st);
        if (*pos >= length) {
            *pos = 0;
            *frac = 0;
            if (!(v->flags & LOAM_VOICE_LOOP))
                v->flags |= LOAM_VOICE_STOP;
            break;
        }
    }
    return i;
}

// A silent channel moves on as far as it would have played.
static void skip_silent(LoamVoice *v, int32_t samples, uint32_t *pos, uint32_t *frac)
{
    int64_t length = v->sample->length;
    int64_t p = *pos + static_cast<int64_t>(samples) * v->rate / v->mixer_rate;
    *frac = 0;
    if (p >= length) {
        if (v->flags & LOAM_VOICE_LOOP)
            p %= length;
        else {
            end_without_loop(v, pos, frac);
            return;
        }
    }
    *pos = static_cast<uint32_t>(p);
}

// At the mixer's own rate: runs of plain adds up to each end of the sound.
static void mix_one_to_one(LoamVoice *v, const int8_t *gain, int32_t *acc, int32_t samples, uint32_t *pos, uint32_t *frac)
{
    const uint8_t *d = v->sample->data;
    uint32_t length = static_cast<uint32_t>(v->sample->length);
    int32_t i = 0;
    while (i < samples) {
        uint32_t run = length - *pos;
        if (run > static_cast<uint32_t>(samples - i))
            run = static_cast<uint32_t>(samples - i);
        const uint8_t *src = d + *pos;
        for (uint32_t k = 0; k < run; k++)
            acc[i + k] += gain[src[k]];
        i += static_cast<int32_t>(run);
        *pos += run;
        if (*pos >= length) {
            if (!(v->flags & LOAM_VOICE_LOOP)) {
                end_without_loop(v, pos, frac);
                return;
            }
            *pos = 0;
        }
    }
}

static void mix_stepped(LoamVoice *v, const int8_t *gain, int32_t *acc, int32_t samples, uint32_t *pos, uint32_t *frac, Step st)
{
    const uint8_t *d = v->sample->data;
    uint32_t length = static_cast<uint32_t>(v->sample->length);
    for (int32_t i = 0; i < samples; i++) {
        acc[i] += gain[d[*pos]];
        advance(pos, frac, st);
        if (*pos >= length) {
            if (!(v->flags & LOAM_VOICE_LOOP)) {
                end_without_loop(v, pos, frac);
                return;
            }
            *pos %= length;    // a looping sound goes on at the same offset into its start
        }
    }
}

void loam_mixer_mix_channel(LoamChannel *c, int32_t *acc, int32_t samples, int audible)
{
    LoamVoice *v = c->voice;
    Step st = channel_step(v);
    uint32_t pos = static_cast<uint32_t>(c->position), frac = c->fraction;
    int32_t new_level = audible && !(v->flags & LOAM_VOICE_STOP) ? c->target_level : 0;
    int32_t done = 0;

    if (c->current_level != 0 && (new_level != c->current_level || (v->flags & LOAM_VOICE_RESTART)))
        done = fade_to_zero_crossing(c, acc, samples, &pos, &frac, st);
    c->current_level = new_level;
    if (v->flags & LOAM_VOICE_RESTART) {
        pos = 0;
        frac = 0;
    }
    if (!(v->flags & LOAM_VOICE_STOP) && done < samples) {
        int32_t rest = samples - done;
        if (new_level == 0)
            skip_silent(v, rest, &pos, &frac);
        else if (v->rate == v->mixer_rate)
            mix_one_to_one(v, g_loam_gain_table.rows[new_level], acc + done, rest, &pos, &frac);
        else
            mix_stepped(v, g_loam_gain_table.rows[new_level], acc + done, rest, &pos, &frac, st);
    }
    c->position = static_cast<int32_t>(pos);
    c->fraction = frac;
}

// Mixes *c and moves on to the next channel of its list.
static void mix_and_step(LoamChannel **c, int32_t *acc, int32_t samples, int level, int32_t *budget)
{
    int audible = *budget > 0 && level >= 1;
    if (audible)
        (*budget)--;
    loam_mixer_mix_channel(*c, acc, samples, audible);
    *c = (*c)->next;
}

static void mix_levels(LoamMixer *m)
{
    int32_t budget = m->voice_budget, n = m->samples_per_block;
    for (int level = LOAM_MIXER_LEVELS - 1; level >= 0; level--) {
        LoamChannel *l = m->levels.left[level], *r = m->levels.right[level];
        while (l || r) {        // one left channel, then one right
            if (l)
                mix_and_step(&l, m->acc_left, n, level, &budget);
            if (r)
                mix_and_step(&r, m->acc_right, n, level, &budget);
        }
    }
}

// After the block: restarts are done, the right channel follows the left,
// and voices asked to stop (or that ran out) leave the lists.
static void settle_voices(LoamMixer *m)
{
    for (int level = 0; level < LOAM_MIXER_LEVELS; level++) {
        LoamChannel *next;
        for (LoamChannel *c = m->levels.left[level]; c; c = next) {
            next = c->next;
            LoamVoice *v = c->voice;
            v->flags &= ~LOAM_VOICE_RESTART;
            v->right.position = c->position;
            v->right.fraction = c->fraction;
            if (v->flags & LOAM_VOICE_STOP) {
                v->flags &= ~(LOAM_VOICE_STOP | LOAM_VOICE_PLAYING);
                loam_mixer_voice_unlink(v);
            }
        }
    }
}

static uint8_t to_u8(int32_t v)
{
    return v <= -128 ? 0 : v >= 127 ? 255 : static_cast<uint8_t>(v + 128);
}

void loam_mixer_mix(LoamMixer *m)
{
    int32_t n = m->samples_per_block;
    memset(m->acc_left, 0, static_cast<size_t>(n) * sizeof(int32_t));
    if (m->stereo)
        memset(m->acc_right, 0, static_cast<size_t>(n) * sizeof(int32_t));
    mix_levels(m);
    settle_voices(m);
    uint8_t *out = m->output;
    if (m->stereo) {
        for (int32_t i = 0; i < n; i++) {
            out[2 * i] = to_u8(m->acc_left[i]);
            out[2 * i + 1] = to_u8(m->acc_right[i]);
        }
    } else {
        for (int32_t i = 0; i < n; i++)
            out[i] = to_u8(m->acc_left[i]);
    }
}
