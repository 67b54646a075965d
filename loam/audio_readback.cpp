// The readback driver: the software mixer without a device. The caller asks
// for each block ("--record-audio" writes them to a file), so everything
// runs on the caller's thread and takes no lock.
#include "loam/audio_local.h"

#include <cstdlib>

// A readback handle owns two allocations besides its own: the mixer's accumulators and the block
// that mixer.output points at. readback_open_readback builds them, readback_mix_block has the
// mixer fill the block, and readback_close releases them. The voice slots forward to the
// loam_mixer_voice functions, with thin wrappers answering 1 where the mixer function returns
// nothing. Voices must be freed before the handle is closed.
static LoamAudio *readback_open(LoamWindow *) { return nullptr; }

static LoamAudio *readback_open_readback(LoamWindow *, int32_t rate, int32_t samples_per_block)
{
    loam_log("Opening readback audio...\n");
    if (rate < 1 || samples_per_block < 1) {
        loam_log("Bad readback audio format %d Hz, %d samples\n", rate, samples_per_block);
        return nullptr;
    }
    // Zeroed, so block is null and the mixer's fields are zero until a step below sets them.
    LoamAudio *a = static_cast<LoamAudio *>(calloc(1, sizeof(LoamAudio)));
    int32_t budget = loam_option_int("sound-channels", 16);
    // The tests run in order: handle, mixer, block. The block comes last, so on failure it is
    // never allocated and needs no free. Stereo takes two bytes per sample, so 735 samples need
    // 1470 bytes.
    if (!a || !loam_mixer_init(&a->mixer, rate, samples_per_block, 1, budget) ||
        !(a->block = static_cast<uint8_t *>(malloc(static_cast<size_t>(samples_per_block) * 2)))) {
        loam_log("Malloc failed\n");
        if (a)
            loam_mixer_free(&a->mixer);
        free(a);
        return nullptr;
    }
    // loam_mixer_init leaves output null, so this must be set before the first mix.
    a->mixer.output = a->block;
    loam_log("Audio opened!\n");
    return a;
}

static void readback_close(LoamAudio *a)
{
    loam_mixer_free(&a->mixer);
    free(a->block);
    free(a);
}

static int readback_update(LoamAudio *) { return 1; }

// The same buffer comes back on each call: use or copy it before the next call, and do not free
// it.
static const uint8_t *readback_mix_block(LoamAudio *a)
{
    loam_mixer_mix(&a->mixer);
    return a->block;
}

static LoamVoice *readback_voice_create(LoamAudio *a, int32_t length, const uint8_t *data, int32_t rate)
{
    return loam_mixer_voice_create(&a->mixer, length, data, rate);
}

static int readback_play(LoamVoice *v) { loam_mixer_voice_play(v); return 1; }
static int readback_stop(LoamVoice *v) { loam_mixer_voice_stop(v); return 1; }
static int readback_set_rate(LoamVoice *v, int32_t hz) { loam_mixer_voice_set_rate(v, hz); return 1; }
static int readback_set_volume(LoamVoice *v, int32_t x) { loam_mixer_voice_set_volume(v, x); return 1; }
static int readback_set_pan(LoamVoice *v, int32_t p) { loam_mixer_voice_set_pan(v, p); return 1; }
static int readback_set_loop(LoamVoice *v, int flag) { loam_mixer_voice_set_loop(v, flag); return 1; }
static int32_t readback_position(LoamVoice *v) { return loam_mixer_voice_position(v); }

static int readback_write(LoamVoice *v, int32_t length, const uint8_t *data, int32_t position)
{
    loam_mixer_voice_write(v, length, data, position);
    return 1;
}

// Clone and free already have the slots' signatures, so the mixer's functions go in without a
// wrapper.
const LoamAudioDriver g_loam_readback_driver = {
    .open = readback_open,
    .open_readback = readback_open_readback,
    .close = readback_close,
    .update = readback_update,
    .mix_block = readback_mix_block,
    .voice_create = readback_voice_create,
    .voice_clone = loam_mixer_voice_clone,
    .voice_free = loam_mixer_voice_free,
    .play = readback_play,
    .stop = readback_stop,
    .set_rate = readback_set_rate,
    .set_volume = readback_set_volume,
    .set_pan = readback_set_pan,
    .set_loop = readback_set_loop,
    .position = readback_position,
    .write = readback_write,
};
