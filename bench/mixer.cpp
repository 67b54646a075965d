// The software mixer: one block of 16 looping engine-like voices, as the
// game mixes them. Arguments: mixer rate, samples per block, and whether the
// voices play at the mixer's own rate (the plain copy-add path) or at
// rates of their own (the stepped path).
#include "loam/audio_local.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_MixSixteenVoices(benchmark::State &state)
{
    int32_t rate = static_cast<int32_t>(state.range(0)), block = static_cast<int32_t>(state.range(1));
    bool own_rates = state.range(2) != 0;
    LoamMixer m;
    if (!loam_mixer_init(&m, rate, block, 1, 16)) {
        state.SkipWithError("mixer init failed");
        return;
    }
    std::vector<uint8_t> out(static_cast<size_t>(block) * 2), ring(32768);
    m.output = out.data();
    for (size_t i = 0; i < ring.size(); i++)
        ring[i] = static_cast<uint8_t>(128 + ((i * 37) % 97) - 48);
    LoamVoice *voices[16];
    for (int i = 0; i < 16; i++) {
        voices[i] = loam_mixer_voice_create(&m, 32768, ring.data(), 0);
        loam_mixer_voice_set_loop(voices[i], 1);
        loam_mixer_voice_set_volume(voices[i], 8000 + 1500 * i);
        loam_mixer_voice_set_pan(voices[i], -30000 + 4000 * i);
        if (own_rates)
            loam_mixer_voice_set_rate(voices[i], 20000 + 3517 * i);
        loam_mixer_voice_play(voices[i]);
    }
    for (auto _ : state) {
        loam_mixer_mix(&m);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    for (LoamVoice *v : voices)
        loam_mixer_voice_free(v);
    loam_mixer_free(&m);
}
BENCHMARK(BM_MixSixteenVoices)
    ->Args({22050, 344, 0})
    ->Args({22050, 344, 1})
    ->Args({88320, 690, 0})
    ->Args({88320, 690, 1});
