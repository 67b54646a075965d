// The sound output: the software mixer feeding an SDL audio device. This
// takes the place the waveOut driver had, and logs what it logged.
//
// SDL calls our callback on its own audio thread whenever the device wants
// more sound. The callback hands over fragments of 1/64 s, each mixed whole
// under the mixer mutex, so a fragment always reflects one consistent set of
// voice settings. The device buffer holds "sound-mixahead" worth of
// fragments (8 for the default 125 ms), which sets the latency the way the
// waveOut queue did. Every voice call from the game takes the same mutex, so
// voices and level lists never change while a fragment is mixed.
//
// Only one audio output is open at a time (loam_audio_open refuses a
// second), so the device state is one static record.
#include "loam/audio_local.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

struct SdlAudio {
    SDL_AudioDeviceID device;   // 0 when closed
    uint8_t *fragment;          // the fragment being handed to SDL
    int32_t fragment_bytes;
    int32_t fragment_read;      // bytes of it already handed over
    LoamMutex *lock;            // the mixer mutex
};

static SdlAudio s_sdl;

// Holds the mixer mutex for one scope.
struct MixerHold {
    MixerHold() { loam_mutex_lock(s_sdl.lock); }
    ~MixerHold() { loam_mutex_unlock(s_sdl.lock); }
    MixerHold(const MixerHold &) = delete;
    MixerHold &operator=(const MixerHold &) = delete;
};

static constexpr int32_t SDL_RATE_MIN = 8000;
static constexpr int32_t SDL_RATE_MAX = 192000;

static void sdl_callback(void *user, Uint8 *out, int len)
{
    LoamAudio *a = static_cast<LoamAudio *>(user);
    while (len > 0) {
        if (s_sdl.fragment_read >= s_sdl.fragment_bytes) {
            MixerHold hold;
            loam_mixer_mix(&a->mixer);
            s_sdl.fragment_read = 0;
        }
        int32_t n = s_sdl.fragment_bytes - s_sdl.fragment_read;
        if (n > len)
            n = len;
        memcpy(out, s_sdl.fragment + s_sdl.fragment_read, static_cast<size_t>(n));
        out += n;
        len -= n;
        s_sdl.fragment_read += n;
    }
}

static void log_device_name()
{
    char *name = nullptr;
    SDL_AudioSpec preferred;
    if (SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0 && name) {
        loam_log("Found a %s\n", name);
        SDL_free(name);
    } else {
        loam_log("Found a %s\n", SDL_GetCurrentAudioDriver());
    }
}

// Stereo when the device has two channels, else mono; a device with more
// gets stereo that SDL spreads over them.
static SDL_AudioDeviceID device_open(const LoamSdlAudioFormat *f, LoamAudio *a, SDL_AudioSpec *have)
{
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = f->rate;
    want.format = AUDIO_U8;
    want.channels = 2;
    want.samples = static_cast<Uint16>(f->fragment_samples * f->fragments_ahead);
    want.callback = sdl_callback;
    want.userdata = a;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev && have->channels > 2) {
        SDL_CloseAudioDevice(dev);
        dev = SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
    }
    return dev;
}

static void sdl_release(LoamAudio *a)
{
    if (s_sdl.device)
        SDL_CloseAudioDevice(s_sdl.device);     // returns once the callback has finished
    loam_mixer_free(&a->mixer);
    free(s_sdl.fragment);
    loam_mutex_destroy(s_sdl.lock);
    memset(&s_sdl, 0, sizeof s_sdl);
    free(a);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

static LoamAudio *sdl_open(LoamWindow *)
{
    loam_log("Opening waveOut audio...\n");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        loam_log("No audio device\n");
        return nullptr;
    }
    log_device_name();
    LoamSdlAudioFormat f = loam_sdl_audio_format();
    loam_log("Waveout rate: %d\n", f.rate);
    loam_log("Waveout channels: %d\n", f.voice_budget);
    loam_log("Waveout mixahead: %d\n", f.fragments_ahead * 1000 / 64);

    LoamAudio *a = static_cast<LoamAudio *>(calloc(1, sizeof(LoamAudio)));
    if (!a) {
        loam_log("malloc() failed\n");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioSpec have;
    s_sdl.device = device_open(&f, a, &have);
    if (!s_sdl.device) {
        loam_log("Can't open waveOut\n");
        sdl_release(a);
        return nullptr;
    }
    int stereo = have.channels == 2;
    s_sdl.fragment_bytes = f.fragment_samples * (stereo ? 2 : 1);
    s_sdl.fragment_read = s_sdl.fragment_bytes;     // the first callback mixes
    s_sdl.fragment = static_cast<uint8_t *>(malloc(static_cast<size_t>(s_sdl.fragment_bytes)));
    if (!s_sdl.fragment || !loam_mixer_init(&a->mixer, f.rate, f.fragment_samples, stereo, f.voice_budget)) {
        loam_log("malloc() failed\n");
        sdl_release(a);
        return nullptr;
    }
    a->mixer.output = s_sdl.fragment;
    if (!(s_sdl.lock = loam_mutex_create())) {
        loam_log("Can't create mutex\n");
        sdl_release(a);
        return nullptr;
    }
    SDL_PauseAudioDevice(s_sdl.device, 0);
    loam_log("Audio opened!\n");
    return a;
}

static void sdl_close(LoamAudio *a)
{
    loam_log("Closing audio\n");
    sdl_release(a);
}

static LoamAudio *sdl_open_readback(LoamWindow *, int32_t, int32_t) { return nullptr; }
static int sdl_update(LoamAudio *) { return 1; }
static const uint8_t *sdl_mix_block(LoamAudio *) { return nullptr; }

// Every voice operation holds the mixer mutex.

static LoamVoice *sdl_voice_create(LoamAudio *a, int32_t length, const uint8_t *data, int32_t rate)
{
    MixerHold hold;
    return loam_mixer_voice_create(&a->mixer, length, data, rate);
}

static LoamVoice *sdl_voice_clone(LoamVoice *v)
{
    MixerHold hold;
    return loam_mixer_voice_clone(v);
}

static void sdl_voice_free(LoamVoice *v)
{
    MixerHold hold;
    loam_mixer_voice_free(v);
}

static int sdl_play(LoamVoice *v) { MixerHold hold; loam_mixer_voice_play(v); return 1; }
static int sdl_stop(LoamVoice *v) { MixerHold hold; loam_mixer_voice_stop(v); return 1; }
static int sdl_set_rate(LoamVoice *v, int32_t hz) { MixerHold hold; loam_mixer_voice_set_rate(v, hz); return 1; }
static int sdl_set_volume(LoamVoice *v, int32_t x) { MixerHold hold; loam_mixer_voice_set_volume(v, x); return 1; }
static int sdl_set_pan(LoamVoice *v, int32_t p) { MixerHold hold; loam_mixer_voice_set_pan(v, p); return 1; }
static int sdl_set_loop(LoamVoice *v, int flag) { MixerHold hold; loam_mixer_voice_set_loop(v, flag); return 1; }
static int32_t sdl_position(LoamVoice *v) { MixerHold hold; return loam_mixer_voice_position(v); }

static int sdl_write(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position)
{
    MixerHold hold;
    loam_mixer_voice_write(v, length, data, position);
    return 1;
}

LoamSdlAudioFormat loam_sdl_audio_format_from(int32_t rate, int32_t mixahead_ms, int32_t budget)
{
    LoamSdlAudioFormat f;
    f.rate = rate < SDL_RATE_MIN ? SDL_RATE_MIN : rate > SDL_RATE_MAX ? SDL_RATE_MAX : rate;
    f.fragment_samples = f.rate / 64;
    int64_t ahead = static_cast<int64_t>(mixahead_ms) * 64 / 1000;
    // The device buffer's size is a 16-bit count of samples.
    int64_t most = 65535 / f.fragment_samples < 32 ? 65535 / f.fragment_samples : 32;
    f.fragments_ahead = static_cast<int32_t>(ahead < 1 ? 1 : ahead > most ? most : ahead);
    f.voice_budget = budget;
    return f;
}

LoamSdlAudioFormat loam_sdl_audio_format()
{
    return loam_sdl_audio_format_from(loam_option_int("sound-rate", 22050), loam_option_int("sound-mixahead", 125),
                                      loam_option_int("sound-channels", 16));
}

const LoamAudioDriver g_loam_sdl_driver = {
    .open = sdl_open,
    .open_readback = sdl_open_readback,
    .close = sdl_close,
    .update = sdl_update,
    .mix_block = sdl_mix_block,
    .voice_create = sdl_voice_create,
    .voice_clone = sdl_voice_clone,
    .voice_free = sdl_voice_free,
    .play = sdl_play,
    .stop = sdl_stop,
    .set_rate = sdl_set_rate,
    .set_volume = sdl_set_volume,
    .set_pan = sdl_set_pan,
    .set_loop = sdl_set_loop,
    .position = sdl_position,
    .write = sdl_write,
};
