// Shared by the engine sound tests: a physics world with the stock shapes,
// riders of a chosen bike, data files written into the test's data folder,
// and the readback audio driver standing in for a sound card.
#pragma once
#include "present/sound_local.h"

#include "files/files.h"
#include "loam/loam.h"
#include "present/sound.h"
#include "riders/physics.h"
#include "riders/riders.h"
#include "state/camera.h"
#include "state/window.h"
#include "testsupport/rvtest.h"
#include "tools/common/stock_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

inline int msg_ring_has(const char *text)
{
    for (int i = 0; i < MSG_LOG_LINES; i++)
        if (strstr(g_msg_lines[i], text))
            return 1;
    return 0;
}

// A data file: "@name" reaches it.
inline void write_data(const std::string &name, const std::string &text)
{
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + name, text));
}

// Raw signed 16-bit little-endian samples from values in -1..1.
inline void write_wave(const std::string &name, const std::vector<float> &v)
{
    std::string bytes;
    for (float x : v) {
        int16_t q = (int16_t)std::lround(std::fmax(-1.0f, std::fmin(0.99997f, x)) * 32768);
        bytes += (char)(q & 0xff);
        bytes += (char)((uint16_t)q >> 8);
    }
    write_data(name, bytes);
}

inline std::vector<float> constant_wave(float v, int n) { return std::vector<float>((size_t)n, v); }

class SoundTest : public testing::Test {
  protected:
    std::vector<Rider *> riders;
    void SetUp() override
    {
        riders_init();
        physics_world_open();
        ASSERT_TRUE(stock_shapes_write(rvtest_user_dir().c_str()));
        memset(g_camera_position, 0, sizeof g_camera_position);
        memset(g_camera_velocity, 0, sizeof g_camera_velocity);
    }
    void TearDown() override
    {
        for (Rider *r : riders)
            rider_free(r);
        for (EngineSound &e : g_engine_sounds)
            sound_engine_release(&e);
        if (g_audio)
            loam_audio_close(g_audio);
        g_audio = nullptr;
        sound_free_all();
        physics_world_close();
        riders_shutdown();
    }
    Rider *rider(const char *model)
    {
        Rider *r = rider_create(model, (int32_t)riders.size(), "7", nullptr, nullptr, nullptr, nullptr);
        if (r)
            riders.push_back(r);
        return r;
    }
    // The game's audio, as the readback driver gives it: 44100 Hz, so a
    // voice at 44100 Hz advances one sample per output sample.
    void open_audio(int32_t block = 735) { g_audio = loam_audio_open_readback(nullptr, SOUND_RATE, block); }
};

inline void set_rpm(Rider *r, float rpm) { r->engine_speed = rpm * 2 * 3.14159265f / 60; }
