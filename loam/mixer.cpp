// The software mixer's voices: creation with resampling to the mixer's rate,
// clones sharing one sound, the level lists and the voice settings. No lock
// is taken here: a driver that mixes on another thread holds its own mutex
// around every call.
#include "loam/audio_local.h"
#include "loam/rv_assert.h"

#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- gain table

// s = u - 128; 0 when s is 0, else sign(s) * floor((|s| - 1) * g / 32).
// Made at compile time, so no thread ever sees it half built.
static constexpr LoamGainTable gain_table_build()
{
    LoamGainTable t{};
    for (int g = 1; g < LOAM_MIXER_LEVELS; g++)
        for (int u = 0; u < 256; u++) {
            int s = u - 128;
            int mag = s < 0 ? -s : s;
            int v = s == 0 ? 0 : (mag - 1) * g / 32;
            t.rows[g][u] = static_cast<int8_t>(s < 0 ? -v : v);
        }
    return t;
}

constexpr LoamGainTable g_loam_gain_table = gain_table_build();
static_assert(g_loam_gain_table.rows[31][0] == -123 && g_loam_gain_table.rows[31][255] == 122);
static_assert(g_loam_gain_table.rows[31][128] == 0 && g_loam_gain_table.rows[1][255] == 3);

// ---------------------------------------------------------------- mixer

int loam_mixer_init(LoamMixer *m, int32_t rate, int32_t samples_per_block, int stereo, int32_t budget)
{
    memset(m, 0, sizeof *m);
    if (rate < 1 || samples_per_block < 1)
        return 0;
    size_t bytes = static_cast<size_t>(samples_per_block) * sizeof(int32_t);
    m->acc_left = static_cast<int32_t *>(malloc(bytes));
    m->acc_right = stereo ? static_cast<int32_t *>(malloc(bytes)) : nullptr;
    if (!m->acc_left || (stereo && !m->acc_right)) {
        loam_mixer_free(m);
        return 0;
    }
    m->voice_budget = budget;
    m->stereo = stereo ? 1 : 0;
    m->rate = rate;
    m->samples_per_block = samples_per_block;
    return 1;
}

void loam_mixer_free(LoamMixer *m)
{
    free(m->acc_left);
    free(m->acc_right);
    m->acc_left = m->acc_right = nullptr;
}

int32_t loam_mixer_level(int32_t volume, int32_t pan, int right)
{
    // (65535 * 32767) >> 26 is 31: the product fits in 32 bits, but take 64
    // so no caller can push it over.
    int64_t side = right ? static_cast<int64_t>(pan) + 32768 : 32767 - static_cast<int64_t>(pan);
    return static_cast<int32_t>((side * volume) >> 26);
}

// ---------------------------------------------------------------- level lists

static void list_push(LoamChannel **head, LoamChannel *c)
{
    c->prev = nullptr;
    c->next = *head;
    if (*head)
        (*head)->prev = c;
    *head = c;
}

static void list_remove(LoamChannel **head, LoamChannel *c)
{
    if (c->prev)
        c->prev->next = c->next;
    else
        *head = c->next;
    if (c->next)
        c->next->prev = c->prev;
    c->next = c->prev = nullptr;
}

static void voice_link(LoamVoice *v)
{
    LoamMixerLevels *lv = &v->mixer->levels;
    list_push(&lv->left[v->left.target_level], &v->left);
    if (v->flags & LOAM_VOICE_STEREO)
        list_push(&lv->right[v->right.target_level], &v->right);
}

void loam_mixer_voice_unlink(LoamVoice *v)
{
    LoamMixerLevels *lv = &v->mixer->levels;
    list_remove(&lv->left[v->left.target_level], &v->left);
    if (v->flags & LOAM_VOICE_STEREO)
        list_remove(&lv->right[v->right.target_level], &v->right);
}

// New target levels: unlinked first, since a channel sits in its level's list.
static void voice_set_levels(LoamVoice *v, int32_t volume, int32_t pan)
{
    int playing = (v->flags & LOAM_VOICE_PLAYING) != 0;
    if (playing)
        loam_mixer_voice_unlink(v);
    v->volume = volume;
    v->pan = pan;
    v->left.target_level = loam_mixer_level(volume, pan, 0);
    v->right.target_level = loam_mixer_level(volume, pan, 1);
    if (playing)
        voice_link(v);
}

// ---------------------------------------------------------------- voices

// out[k] = data[floor(k * length / n)], stepping by length / n with the
// remainder carried over n.
static void resample(uint8_t *out, int32_t n, const uint8_t *data, int32_t length)
{
    int32_t step = length / n, rem = length % n;
    int32_t src = 0, carry = 0;
    for (int32_t k = 0; k < n; k++) {
        out[k] = data[src];
        src += step;
        carry += rem;
        if (carry >= n) {
            carry -= n;
            src++;
        }
    }
}

static LoamSample *sample_create(const uint8_t *data, int32_t length, int32_t n)
{
    LoamSample *s = static_cast<LoamSample *>(malloc(sizeof(LoamSample) + static_cast<size_t>(n)));
    if (!s)
        return nullptr;
    s->refs = 1;
    s->length = n;
    s->data = reinterpret_cast<uint8_t *>(s + 1);
    if (n == length)
        memcpy(s->data, data, static_cast<size_t>(n));
    else
        resample(s->data, n, data, length);
    return s;
}

static void channel_reset(LoamChannel *c, LoamVoice *v)
{
    memset(c, 0, sizeof *c);
    c->voice = v;
}

LoamVoice *loam_mixer_voice_create(LoamMixer *m, int32_t length, const uint8_t *data, int32_t rate)
{
    RV_ASSERT(m);  // the sound itself may come from a file: checked below
    if (length < 1 || !data || rate < 0)
        return nullptr;
    // In 64 bits: 32768 samples into an 88320 Hz mixer overflow 32.
    int64_t n = rate ? static_cast<int64_t>(length) * m->rate / rate : length;
    if (n < 1 || n > INT32_MAX - 1)
        return nullptr;
    LoamVoice *v = static_cast<LoamVoice *>(malloc(sizeof(LoamVoice)));
    if (!v)
        return nullptr;
    v->sample = sample_create(data, length, static_cast<int32_t>(n));
    if (!v->sample) {
        free(v);
        return nullptr;
    }
    channel_reset(&v->left, v);
    channel_reset(&v->right, v);
    v->mixer = m;
    v->mixer_rate = m->rate;
    v->rate = m->rate;
    v->flags = m->stereo ? uint32_t{LOAM_VOICE_STEREO} : 0u;
    loam_mixer_voice_set_volume(v, LOAM_VOLUME_MAX);
    loam_mixer_voice_set_pan(v, 0);
    return v;
}

LoamVoice *loam_mixer_voice_clone(LoamVoice *v)
{
    RV_ASSERT(v && v->sample);
    LoamVoice *c = static_cast<LoamVoice *>(malloc(sizeof(LoamVoice)));
    if (!c)
        return nullptr;
    *c = *v;
    c->sample->refs++;
    c->flags &= ~(LOAM_VOICE_RESTART | LOAM_VOICE_STOP | LOAM_VOICE_PLAYING);
    LoamChannel *sides[2] = {&c->left, &c->right};
    for (LoamChannel *ch : sides) {
        ch->voice = c;
        ch->next = ch->prev = nullptr;
        ch->current_level = 0;
    }
    return c;
}

void loam_mixer_voice_free(LoamVoice *v)
{
    RV_ASSERT(v && v->sample);
    if (v->flags & LOAM_VOICE_PLAYING)
        loam_mixer_voice_unlink(v);
    if (--v->sample->refs == 0)
        free(v->sample);
    free(v);
}

void loam_mixer_voice_play(LoamVoice *v)
{
    RV_ASSERT(v);
    v->flags |= LOAM_VOICE_RESTART;
    v->flags &= ~LOAM_VOICE_STOP;
    if (!(v->flags & LOAM_VOICE_PLAYING)) {
        v->flags |= LOAM_VOICE_PLAYING;
        voice_link(v);
    }
}

void loam_mixer_voice_stop(LoamVoice *v)
{
    v->flags |= LOAM_VOICE_STOP;
}

void loam_mixer_voice_set_rate(LoamVoice *v, int32_t hz)
{
    // A negative rate would walk the position backwards out of the sound.
    v->rate = hz < 0 ? 0 : hz;
}

void loam_mixer_voice_set_volume(LoamVoice *v, int32_t volume)
{
    volume = volume < 0 ? 0 : volume > LOAM_VOLUME_MAX ? LOAM_VOLUME_MAX : volume;
    voice_set_levels(v, volume, v->pan);
}

void loam_mixer_voice_set_pan(LoamVoice *v, int32_t pan)
{
    // Mono: full left, so the one channel carries the whole level.
    if (!(v->flags & LOAM_VOICE_STEREO))
        pan = LOAM_PAN_LEFT;
    else
        pan = pan < LOAM_PAN_LEFT ? LOAM_PAN_LEFT : pan > LOAM_PAN_RIGHT ? LOAM_PAN_RIGHT : pan;
    voice_set_levels(v, v->volume, pan);
}

void loam_mixer_voice_set_loop(LoamVoice *v, int flag)
{
    if (flag)
        v->flags |= LOAM_VOICE_LOOP;
    else
        v->flags &= ~LOAM_VOICE_LOOP;
}

int32_t loam_mixer_voice_position(const LoamVoice *v)
{
    if ((v->flags & LOAM_VOICE_PLAYING) && !(v->flags & LOAM_VOICE_RESTART))
        return v->left.position;
    return 0;
}

void loam_mixer_voice_write(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position)
{
    RV_ASSERT(v && v->sample);
    if (length < 1 || !data)
        return;
    int64_t size = v->sample->length, pos = position;
    if (length > size) {            // only the last `size` bytes stay
        data += length - size;
        pos += length - size;
        length = static_cast<int32_t>(size);
    }
    pos %= size;
    if (pos < 0)                    // a negative position counts back from the end
        pos += size;
    uint8_t *dst = v->sample->data;
    int32_t first = static_cast<int32_t>(size - pos < length ? size - pos : length);
    memcpy(dst + pos, data, static_cast<size_t>(first));
    memcpy(dst, data + first, static_cast<size_t>(length - first));
}
