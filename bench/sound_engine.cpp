// Engine sound synthesis for a field of 40 riders, one frame at 60 frames a
// second: each rider's update makes the 735 samples its voice played since
// the last frame (the ring's steady state) with the starter data's class
// sounds, then the readback mixer plays the frame.
#include "bench/common/bench_dir.h"
#include "loam/loam.h"
#include "present/sound.h"
#include "riders/physics.h"
#include "riders/riders.h"
#include "state/window.h"
#include "testsupport/rvtest.h"
#include "tools/common/stock_shapes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static void BM_EngineSoundFrame(benchmark::State &state)
{
    const std::string &dir = bench_temp_dir();
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
    if (!ok || !rvtest_write_file(dir + "/zzzz.saf", archive.data(), archive.size()) ||
        !stock_shapes_write((dir + "/").c_str())) {
        state.SkipWithError("no starter data");
        return;
    }
    riders_init();
    physics_world_open();
    g_audio = loam_audio_open_readback(nullptr, 44100, 735);
    static const char *MODELS[] = {"crf450(2013)", "cr125", "yz250f(2013)", "yz250(2012)", "rs50cr"};
    const int riders = (int)state.range(0);
    std::vector<Rider *> field;
    for (int i = 0; i < riders; i++) {
        Rider *r = rider_create(MODELS[i % 5], i, "1", nullptr, nullptr, nullptr, nullptr);
        if (!r) {
            state.SkipWithError("rider_create failed");
            return;
        }
        r->engine_speed = 300.0f + 25.0f * (float)i;
        r->throttle = (float)(i % 3) / 2;
        sound_engine_create(&g_engine_sounds[i], r, nullptr);
        field.push_back(r);
    }
    for (int warm = 0; warm < 10; warm++) {  // past the first calls' catching up
        for (int i = 0; i < riders; i++)
            sound_engine_update(field[(size_t)i], &g_engine_sounds[i], 1);
        loam_audio_mix_block(g_audio);
    }
    for (auto _ : state) {
        for (int i = 0; i < riders; i++)
            sound_engine_update(field[(size_t)i], &g_engine_sounds[i], 1);
        state.PauseTiming();
        loam_audio_mix_block(g_audio);
        state.ResumeTiming();
    }
    for (int i = 0; i < riders; i++) {
        sound_engine_release(&g_engine_sounds[i]);
        rider_free(field[(size_t)i]);
    }
    loam_audio_close(g_audio);
    g_audio = nullptr;
    sound_free_all();
    physics_world_close();
    riders_shutdown();
}
BENCHMARK(BM_EngineSoundFrame)->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond);
