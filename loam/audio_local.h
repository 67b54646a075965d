// Audio inside LOAM: the driver table, the software mixer's records and the
// three drivers (the SDL output, the DirectSound stand-in, the readback).
// Nothing outside the library includes this; tests of the library may.
#pragma once
#include "loam/loam.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---------------------------------------------------------------- driver table

// Sixteen operations, in this slot order; every driver fills every slot
// (designated initialisers hold the tables to the order). Voice operations
// that can fail return 1 or 0; the software mixer's never fail.
struct LoamAudioDriver {
    LoamAudio *(*open)(LoamWindow *w);                                            // 0: handle or null
    LoamAudio *(*open_readback)(LoamWindow *w, int32_t rate, int32_t samples_per_block);  // 1
    void (*close)(LoamAudio *a);                                                  // 2
    int (*update)(LoamAudio *a);                                                  // 3: always 1
    const uint8_t *(*mix_block)(LoamAudio *a);                                    // 4: null unless readback
    LoamVoice *(*voice_create)(LoamAudio *a, int32_t length, const uint8_t *data, int32_t rate);  // 5
    LoamVoice *(*voice_clone)(LoamVoice *v);                                      // 6
    void (*voice_free)(LoamVoice *v);                                             // 7
    int (*play)(LoamVoice *v);                                                    // 8
    int (*stop)(LoamVoice *v);                                                    // 9
    int (*set_rate)(LoamVoice *v, int32_t hz);                                    // 10
    int (*set_volume)(LoamVoice *v, int32_t volume);                              // 11: 0..32767
    int (*set_pan)(LoamVoice *v, int32_t pan);                                    // 12: -32768..32767
    int (*set_loop)(LoamVoice *v, int flag);                                      // 13
    int32_t (*position)(LoamVoice *v);                                            // 14: samples
    int (*write)(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position);  // 15
};
static_assert(sizeof(LoamAudioDriver) == 16 * sizeof(void (*)()));

// 1 when no slot is null.
int loam_audio_driver_complete(const LoamAudioDriver *d);

extern const LoamAudioDriver g_loam_sdl_driver;       // in place of waveOut
extern const LoamAudioDriver g_loam_dsound_driver;    // never opens here
extern const LoamAudioDriver g_loam_readback_driver;  // "--record-audio"

// ---------------------------------------------------------------- software mixer

constexpr int LOAM_MIXER_LEVELS = 32;       // level 0 is silent, 31 the loudest
constexpr int32_t LOAM_VOLUME_MAX = 32767;
constexpr int32_t LOAM_PAN_LEFT = -32768;
constexpr int32_t LOAM_PAN_RIGHT = 32767;

enum LoamVoiceFlag : uint32_t {
    LOAM_VOICE_LOOP = 1,
    LOAM_VOICE_PLAYING = 2,   // linked into the level lists
    LOAM_VOICE_STEREO = 4,    // the right channel is used
    LOAM_VOICE_RESTART = 8,   // play asked to start over; cleared after a block
    LOAM_VOICE_STOP = 16,     // unlinked after the next block
};

// The sound data of a voice, shared by its clones; freed with the last one.
struct LoamSample {
    int32_t refs;
    int32_t length;     // samples, >= 1
    uint8_t *data;      // 8-bit unsigned, 128 = silence; lives in the same block
};

struct LoamVoice;
struct LoamChannel {
    LoamVoice *voice;
    LoamChannel *next, *prev;   // links in the level list of target_level
    int32_t position;           // index into the sample, 0..length-1
    uint32_t fraction;          // fraction of the position, of 2^32
    int32_t target_level;       // 0..31: where the volume and pan put it
    int32_t current_level;      // 0..31: the level it sounded at in the last block
};

struct LoamMixer;
struct LoamVoice {
    LoamChannel left, right;
    int32_t mixer_rate;         // Hz
    int32_t rate;               // playback rate, Hz, >= 0
    int32_t volume;             // 0..32767
    int32_t pan;                // -32768..32767; always -32768 in a mono mixer
    uint32_t flags;             // LoamVoiceFlag bits
    LoamSample *sample;
    LoamMixer *mixer;           // whose level lists hold it while it plays
};
static_assert(std::is_trivially_copyable_v<LoamVoice>);

// A playing voice's left channel is in the left list of its target level,
// its right channel (stereo only) in the right list of its own level.
struct LoamMixerLevels {
    LoamChannel *left[LOAM_MIXER_LEVELS];
    LoamChannel *right[LOAM_MIXER_LEVELS];
};

struct LoamMixer {
    uint8_t *output;            // where the next block goes: unsigned 8-bit, interleaved when stereo
    int32_t *acc_left;          // samples_per_block accumulators
    int32_t *acc_right;         // null when mono
    int32_t voice_budget;       // channels that may sound at once ("sound-channels")
    int32_t stereo;             // 1 or 0
    int32_t rate;               // Hz, >= 1
    int32_t samples_per_block;  // >= 1
    int32_t output16;           // always 0: 8-bit output
    LoamMixerLevels levels;
};

// Row g maps an unsigned sample to its signed contribution at level g; row 0
// is all zero and never looked up.
struct LoamGainTable {
    int8_t rows[LOAM_MIXER_LEVELS][256];
};
extern const LoamGainTable g_loam_gain_table;

// Sets up a mixer (output left null) with its accumulators: 1, or 0 when
// memory runs out or rate or samples_per_block is below 1.
int loam_mixer_init(LoamMixer *m, int32_t rate, int32_t samples_per_block, int stereo, int32_t budget);
void loam_mixer_free(LoamMixer *m);     // the accumulators; voices must be freed first
// Mixes one block into m->output (samples_per_block samples, times 2 when stereo).
void loam_mixer_mix(LoamMixer *m);
// One channel of one block into acc; audible 0 only advances it.
void loam_mixer_mix_channel(LoamChannel *c, int32_t *acc, int32_t samples, int audible);
// Level of one side: ((32767 - pan) * volume) >> 26 for the left, ((pan + 32768) * volume) >> 26 for the right.
int32_t loam_mixer_level(int32_t volume, int32_t pan, int right);

// Voice operations, without a lock (the caller holds the mixer's, if any).
// Create: length samples of data at rate Hz (0: already at the mixer's rate),
// resampled to the mixer's rate; null when length or rate is bad, the
// resampled length is 0 or too long, or memory runs out.
LoamVoice *loam_mixer_voice_create(LoamMixer *m, int32_t length, const uint8_t *data, int32_t rate);
LoamVoice *loam_mixer_voice_clone(LoamVoice *v);
void loam_mixer_voice_free(LoamVoice *v);
void loam_mixer_voice_play(LoamVoice *v);
void loam_mixer_voice_stop(LoamVoice *v);
void loam_mixer_voice_set_rate(LoamVoice *v, int32_t hz);
void loam_mixer_voice_set_volume(LoamVoice *v, int32_t volume);
void loam_mixer_voice_set_pan(LoamVoice *v, int32_t pan);
void loam_mixer_voice_set_loop(LoamVoice *v, int flag);
int32_t loam_mixer_voice_position(const LoamVoice *v);
// Takes a playing voice's channels out of the level lists (flags unchanged).
void loam_mixer_voice_unlink(LoamVoice *v);
void loam_mixer_voice_write(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position);

// ---------------------------------------------------------------- audio handle

// What loam_audio_open and loam_audio_open_readback hand out. Both drivers
// that open here run the software mixer; the SDL driver keeps its device
// state in a record of its own (one output is open at a time).
struct LoamAudio {
    const LoamAudioDriver *driver;
    LoamMixer mixer;
    uint8_t *block;             // readback: one block of interleaved output
};

// The SDL driver's output format, from the options; also what its tests check.
struct LoamSdlAudioFormat {
    int32_t rate;               // Hz
    int32_t fragment_samples;   // rate / 64: one fragment is 1/64 s
    int32_t fragments_ahead;    // 1..32 fragments queued
    int32_t voice_budget;
};
// rate clamped to 8000..192000 Hz; fragments ahead = mixahead_ms * 64 / 1000,
// within 1..32 (and within the device buffer's 65535 samples).
LoamSdlAudioFormat loam_sdl_audio_format_from(int32_t rate, int32_t mixahead_ms, int32_t budget);
LoamSdlAudioFormat loam_sdl_audio_format();   // from "sound-rate", "sound-mixahead", "sound-channels"
