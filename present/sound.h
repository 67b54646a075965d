// Presentation: the engine sound of every rider slot, its profiles, its
// ".braap" files and its sound tables.
#pragma once
#include <cstdint>

// ================================================================ engine sound

// Every rider slot has an engine sound: a ring of synthesised samples fed
// back through a model of the exhaust pipe, played by one looping voice.
// Each engine cycle (firing) plays one recorded cycle of the four sound
// table cells nearest the engine speed and load, stretched to the cycle's
// length and cross-faded.
struct LoamVoice;
struct Rider;
struct Stream;

constexpr float SPEED_OF_SOUND = 1140.63f;     // ft/s
constexpr int32_t SOUND_RATE = 44100;          // Hz of the history and the voice ring
constexpr int32_t SOUND_RING = 32768;          // samples; indices wrap with SOUND_RING_MASK
constexpr int32_t SOUND_RING_MASK = SOUND_RING - 1;
constexpr int32_t SOUND_PIPE_TAPS = 16;
constexpr int32_t SOUND_MAX_PATTERN = 100;     // bias and scale numbers kept

// A wave file, read once and kept for the run.
struct SoundWave {
    const char *name;  // interned
    float *samples;    // -1..1
    int32_t count;     // at least 1
};

struct SoundCell {
    const float *wave;   // the samples of a SoundWave
    int32_t length;      // samples, at least 1
    int32_t cycles;      // engine cycles recorded in the wave, at least 1
    int32_t *remap;      // order the cycles are played in; null: in turn
    int32_t remap_count;
    float row_key;       // engine speed of the row, rpm
    float column_key;    // load of the column, 0..1
};

// One heap block: this header, the cells, then the name.
struct SoundTable {
    SoundTable *next;    // on g_sound_tables
    const char *name;    // the name it was loaded under
    SoundCell *cells;    // rows x columns, row by row
    int32_t rows, columns;  // each 1..SOUND_TABLE_MAX_SIDE
};
constexpr int32_t SOUND_TABLE_MAX_SIDE = 64;

// The tunable part of an engine sound: a built-in profile, changed by the
// bike's ".braap" file.
struct SoundProfile {
    const SoundTable *table;
    float fires_per_rev;         // 0.5 four-stroke, 1 two-stroke
    float lowtorque, hightorque; // engine torque (ft-lbf) of load 0 and load 1
    float minrpm;
    int32_t pipe_delay[SOUND_PIPE_TAPS];  // SOUND_RING minus the tap's echo delay, samples
    float pipe_gain[SOUND_PIPE_TAPS];
    float bias[SOUND_MAX_PATTERN];        // rpm offsets of successive cycles
    int32_t bias_count;                   // 1..100 after set-up
    float scale[SOUND_MAX_PATTERN];       // rpm factors of successive cycles
    int32_t scale_count;                  // 1..100 after set-up
    float closed_level, open_level;       // kept with the profile; the synthesis does not use them
};

struct SoundHead {
    const float *wave;
    int32_t length;    // samples of wave: reads are held inside it
    float gain;        // the cell's weight
    uint32_t pos;      // wave position, 10 fraction bits
    int32_t step;      // per output sample, 10 fraction bits
};

struct EngineSound {
    LoamVoice *voice;           // null when no audio output is open
    SoundProfile profile;
    float history[SOUND_RING];  // synthesised samples; also the pipe's delay line
    float freq;                 // engine cycle frequency, Hz
    float playback_gain;        // 1; 0 for a demo rider whose record was missing
    float last_rpm;             // engine speed at the previous update
    int32_t write_pos;          // next history index, 0..SOUND_RING-1
    int32_t phase;              // position in the cycle, 24-bit fraction
    int32_t cycle;              // engine cycles since set-up
    float level;                // throttle level of the latest cycle (not used by the synthesis)
    SoundHead heads[4];
};

extern EngineSound g_engine_sounds[160];   // one per rider slot
extern SoundTable *g_sound_tables;         // loaded tables, newest first
// The built-in profiles, made by the first sound_engine_create.
extern SoundProfile g_profile_four_stroke, g_profile_two_stroke, g_profile_fifty;

// Sets the slot's sound up for a new rider: the voice (when audio is open),
// the profile of the bike's class, then the ".braap" file found from name
// (a bike texture name; null: the rider's own), else the class default.
void sound_engine_create(EngineSound *sound, Rider *rider, const char *name);
// Frees the slot's voice (race reset, before the slot is set up again).
void sound_engine_release(EngineSound *sound);
// Pipe taps first..last (clamped to 0..15) spread from length down to
// length - min(length, spread) feet, sharing gain.
void sound_set_pipe(SoundProfile *profile, float length, float spread, float gain, int32_t first, int32_t last);
// The class default ".braap" of the rider's bike, or null.
[[nodiscard]] Stream *sound_default_braap(const Rider *rider);
// Applies the lines of an open ".braap" stream to profile.
void sound_read_braap(Stream *s, SoundProfile *profile);
// The shared table of that name, loaded when needed; null (with a message)
// when it cannot be read.
const SoundTable *sound_table_load(const char *name);
// Frees every loaded table; the waves stay for the run.
void sound_tables_free();
// Frees the tables and the waves too (shutdown).
void sound_free_all();

// Once per frame for a slot with a rider and a voice: synthesises up to the
// play position's lead and sets rate (Doppler), volume (distance) and pan
// for the listener below. gain 0 mutes; 1 is full volume.
void sound_engine_update(const Rider *rider, EngineSound *sound, float gain);
