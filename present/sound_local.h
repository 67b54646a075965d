// Shared inside the engine sound files.
#pragma once
#include <cstdint>

// The built-in waves, tables and profiles, made on first use.
void sound_builtin_init();

// The voice settings for a bike at pos moving at vel (ft, ft/s), heard
// from the camera of the frame: Doppler rate, distance volume and pan.
struct SoundVoiceParams {
    int32_t rate, volume, pan;
};
SoundVoiceParams sound_voice_params(const float pos[3], const float vel[3], float gain, float playback_gain);
