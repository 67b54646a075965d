// The audio entry points: choosing and opening a driver, and one-line
// forwarders to the current driver's slots. The tables are checked once,
// when a driver opens, so the forwarders never test a slot.
#include "loam/audio_local.h"
#include "loam/rv_assert.h"

// Holds the one current driver and routes audio and voice calls through its table. The pointer is
// null until an open succeeds and again after close, so only one audio object can be open at a
// time. The forwarders dereference it directly, which means they may be called only between a
// successful open and the matching close.
const LoamAudioDriver *g_loam_audio_driver;

// Every slot must be filled, even one a driver has no real use for: a readback driver still needs
// a non-null open.
int loam_audio_driver_complete(const LoamAudioDriver *d)
{
    return d->open && d->open_readback && d->close && d->update && d->mix_block && d->voice_create &&
           d->voice_clone && d->voice_free && d->play && d->stop && d->set_rate && d->set_volume &&
           d->set_pan && d->set_loop && d->position && d->write;
}

// Makes d current only when its open returned an object. A null a passes straight through and
// leaves the pointer null, so another driver can be tried.
static LoamAudio *audio_opened(const LoamAudioDriver *d, LoamAudio *a)
{
    if (a) {
        RV_ASSERT(loam_audio_driver_complete(d));
        a->driver = d;
        g_loam_audio_driver = d;
    }
    return a;
}

LoamAudio *loam_audio_open(LoamWindow *w)
{
    if (g_loam_audio_driver) {
        loam_log("Audio already open\n");
        return nullptr;
    }
    LoamAudio *a = nullptr;
    if (loam_option_bool("dsnd", 1))
        a = audio_opened(&g_loam_dsound_driver, g_loam_dsound_driver.open(w));
    // Reached with a null when the first driver was switched off or failed to open; if this one
    // gives nothing either, the caller gets null.
    if (!a && loam_option_bool("waveout", 1))
        a = audio_opened(&g_loam_sdl_driver, g_loam_sdl_driver.open(w));
    return a;
}

// Shares the single driver pointer with the normal open, but consults no options and has no second
// driver to fall back on.
LoamAudio *loam_audio_open_readback(LoamWindow *w, int32_t rate, int32_t samples_per_block)
{
    if (g_loam_audio_driver) {
        loam_log("Audio already open\n");
        return nullptr;
    }
    return audio_opened(&g_loam_readback_driver, g_loam_readback_driver.open_readback(w, rate, samples_per_block));
}

void loam_audio_close(LoamAudio *a)
{
    if (!g_loam_audio_driver || !a) {
        loam_log("Can't close audio, not open\n");
        return;
    }
    // The table is needed for this call, so the pointer is cleared only afterwards; from then on a
    // new open is accepted.
    g_loam_audio_driver->close(a);
    g_loam_audio_driver = nullptr;
}

int loam_audio_update(LoamAudio *a) { return g_loam_audio_driver->update(a); }
const uint8_t *loam_audio_mix_block(LoamAudio *a) { return g_loam_audio_driver->mix_block(a); }

LoamVoice *loam_voice_create(LoamAudio *a, int32_t length, const uint8_t *data, int32_t rate)
{
    return g_loam_audio_driver->voice_create(a, length, data, rate);
}

LoamVoice *loam_voice_clone(LoamVoice *v) { return g_loam_audio_driver->voice_clone(v); }

void loam_voice_free(LoamVoice *v)
{
    // A null voice returns before the driver pointer is touched, so it is accepted even with no
    // audio open.
    if (v)
        g_loam_audio_driver->voice_free(v);
}

int loam_voice_play(LoamVoice *v) { return g_loam_audio_driver->play(v); }
int loam_voice_stop(LoamVoice *v) { return g_loam_audio_driver->stop(v); }
int loam_voice_set_rate(LoamVoice *v, int32_t hz) { return g_loam_audio_driver->set_rate(v, hz); }
int loam_voice_set_volume(LoamVoice *v, int32_t volume) { return g_loam_audio_driver->set_volume(v, volume); }
int loam_voice_set_pan(LoamVoice *v, int32_t pan) { return g_loam_audio_driver->set_pan(v, pan); }
int loam_voice_set_loop(LoamVoice *v, int flag) { return g_loam_audio_driver->set_loop(v, flag); }
int32_t loam_voice_get_position(LoamVoice *v) { return g_loam_audio_driver->position(v); }

int loam_voice_write(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position)
{
    return g_loam_audio_driver->write(v, length, data, position);
}
