// The DirectSound driver's place in the driver order. DirectSound gave each
// voice a buffer of its own in the sound hardware; there is no such service
// on this platform, so open always fails (with one log line) and
// loam_audio_open goes on to the SDL output. The other slots are never
// reached, since no handle or voice of this driver ever exists; they refuse.
#include "loam/audio_local.h"

static LoamAudio *dsound_open(LoamWindow *)
{
    loam_log("DirectSound is not available on this system\n");
    return nullptr;
}

static LoamAudio *dsound_open_readback(LoamWindow *, int32_t, int32_t) { return nullptr; }
static void dsound_close(LoamAudio *) {}
static int dsound_update(LoamAudio *) { return 1; }
static const uint8_t *dsound_mix_block(LoamAudio *) { return nullptr; }
static LoamVoice *dsound_voice_create(LoamAudio *, int32_t, const uint8_t *, int32_t) { return nullptr; }
static LoamVoice *dsound_voice_clone(LoamVoice *) { return nullptr; }
static void dsound_voice_free(LoamVoice *) {}
static int dsound_voice_refuse(LoamVoice *) { return 0; }
static int dsound_voice_refuse_int(LoamVoice *, int32_t) { return 0; }
static int dsound_set_loop(LoamVoice *, int) { return 0; }
static int32_t dsound_position(LoamVoice *) { return 0; }
static int dsound_write(LoamVoice *, int32_t, const uint8_t *, int32_t) { return 0; }

const LoamAudioDriver g_loam_dsound_driver = {
    .open = dsound_open,
    .open_readback = dsound_open_readback,
    .close = dsound_close,
    .update = dsound_update,
    .mix_block = dsound_mix_block,
    .voice_create = dsound_voice_create,
    .voice_clone = dsound_voice_clone,
    .voice_free = dsound_voice_free,
    .play = dsound_voice_refuse,
    .stop = dsound_voice_refuse,
    .set_rate = dsound_voice_refuse_int,
    .set_volume = dsound_voice_refuse_int,
    .set_pan = dsound_voice_refuse_int,
    .set_loop = dsound_set_loop,
    .position = dsound_position,
    .write = dsound_write,
};
