// Setting a slot's engine sound up for a new rider: its voice, the
// built-in profile of the bike's class and the ".braap" file that tunes it.
#include "present/sound_local.h"

#include "files/files.h"
#include "loam/loam.h"
#include "present/sound.h"
#include "riders/riders.h"
#include "state/window.h"

#include <cstdlib>
#include <cstring>

EngineSound g_engine_sounds[160];
static_assert(sizeof g_engine_sounds / sizeof g_engine_sounds[0] == MAX_RIDERS);

static LoamVoice *make_voice()
{
    if (!g_audio)
        return nullptr;
    static uint8_t silence[SOUND_RING];
    memset(silence, 128, sizeof silence);
    LoamVoice *v = loam_voice_create(g_audio, SOUND_RING, silence, 0);
    if (!v)
        return nullptr;
    loam_voice_set_loop(v, 1);
    loam_voice_set_volume(v, 0);
    loam_voice_play(v);
    return v;
}

static const SoundProfile *class_profile(const Rider *rider)
{
    const char *c = rider ? rider_get_bike_class(rider) : nullptr;
    if (!c)
        return rider ? &g_profile_two_stroke : &g_profile_four_stroke;
    size_t n = strlen(c);
    if (!strcmp(c, "50"))
        return &g_profile_fifty;
    if (n && c[n - 1] == 'f')
        return &g_profile_four_stroke;
    return &g_profile_two_stroke;
}

// base-variant.png finds base-variant.braap, then base.braap; null when
// the name has no '.' in its file part or no such file opens.
static Stream *open_own_braap(const char *name)
{
    if (!name)
        return nullptr;
    const char *slash = strrchr(name, '/');
    size_t file_start = slash ? (size_t)(slash - name) + 1 : 0;
    const char *dot = strrchr(name + file_start, '.');
    if (!dot)
        return nullptr;
    size_t stem = (size_t)(dot - name);
    char *try_name = (char *)mem_alloc_or_die(stem + sizeof ".braap");
    memcpy(try_name, name, stem);
    Stream *s = nullptr;
    for (;;) {
        memcpy(try_name + stem, ".braap", sizeof ".braap");
        if ((s = stream_open_data_ref(try_name)))
            break;
        try_name[stem] = 0;
        char *dash = strrchr(try_name + file_start, '-');
        if (!dash)
            break;
        stem = (size_t)(dash - try_name);
    }
    free(try_name);
    return s;
}

void sound_engine_create(EngineSound *sound, Rider *rider, const char *name)
{
    sound_builtin_init();
    loam_voice_free(sound->voice);
    sound->voice = make_voice();
    memset(sound->history, 0, sizeof sound->history);
    sound->freq = 10;
    sound->playback_gain = 1.0f;
    sound->last_rpm = 1000;
    sound->write_pos = 11025;
    sound->phase = 0;
    sound->cycle = 0;
    sound->level = 0;
    sound->profile = *class_profile(rider);

    if (!name && rider)
        name = rider_get_bike_texture_name(rider);
    Stream *s = open_own_braap(name);
    if (!s)
        s = sound_default_braap(rider);
    if (s) {
        // A bike with a file of its own has no pipe unless the file sets one.
        sound_set_pipe(&sound->profile, 1.0f, 1.0f, 0, 0, SOUND_PIPE_TAPS - 1);
        sound_read_braap(s, &sound->profile);
        stream_close(s);
    }
    SoundProfile *p = &sound->profile;
    if (p->bias_count < 1) {
        p->bias[0] = 0;
        p->bias_count = 1;
    }
    if (p->scale_count < 1) {
        p->scale[0] = 1;
        p->scale_count = 1;
    }
    const SoundCell *first = &p->table->cells[0];
    for (SoundHead &h : sound->heads)
        h = {first->wave, first->length, 0, 0, 0};
}

void sound_engine_release(EngineSound *sound)
{
    loam_voice_free(sound->voice);
    sound->voice = nullptr;
}
