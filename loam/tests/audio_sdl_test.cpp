// The sound output over SDL and the driver order of loam_audio_open. SDL's
// dummy audio driver stands in for a device; a driver name that does not
// exist stands for a machine without sound. Each TEST runs in its own
// process, so the log and the options start unread.
#include "loam/audio_local.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

static std::string log_path() { return rvtest_dir() + "audio.log"; }

static void use_log_and_driver(const char *sdl_driver)
{
    setenv("LOAM_LOGFILE", log_path().c_str(), 1);
    setenv("SDL_AUDIODRIVER", sdl_driver, 1);
}

static std::string log_text()
{
    std::vector<uint8_t> bytes = rvtest_read_file(log_path());
    return std::string(bytes.begin(), bytes.end());
}

TEST(AudioSdl, FormatFromOptions)
{
    static const struct {
        int32_t rate, mixahead;
        int32_t want_rate, fragment, ahead;
    } cases[] = {
        {22050, 125, 22050, 344, 8},     // the defaults: 125 ms is 8 fragments of 1/64 s
        {22050, 1, 22050, 344, 1},
        {22050, 1000, 22050, 344, 32},
        {44100, -50, 44100, 689, 1},
        {22050, INT32_MAX, 22050, 344, 32},
        {192000, 1000, 192000, 3000, 21}, // the device buffer holds at most 65535 samples
        {0, 125, 8000, 125, 8},
        {INT32_MAX, 125, 192000, 3000, 8},
    };
    for (const auto &c : cases) {
        LoamSdlAudioFormat f = loam_sdl_audio_format_from(c.rate, c.mixahead, 16);
        EXPECT_EQ(f.rate, c.want_rate) << c.rate << " " << c.mixahead;
        EXPECT_EQ(f.fragment_samples, c.fragment) << c.rate << " " << c.mixahead;
        EXPECT_EQ(f.fragments_ahead, c.ahead) << c.rate << " " << c.mixahead;
        EXPECT_EQ(f.voice_budget, 16);
    }
}

// DirectSound is tried first and declines; the SDL output opens on the
// dummy device, and its audio thread mixes: a playing voice moves on.
TEST(AudioSdl, OpensOnTheDummyDeviceAndMixes)
{
    use_log_and_driver("dummy");
    LoamAudio *a = loam_audio_open(nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_loam_audio_driver, &g_loam_sdl_driver);
    EXPECT_EQ(loam_audio_open(nullptr), nullptr);
    EXPECT_EQ(loam_audio_update(a), 1);
    EXPECT_EQ(loam_audio_mix_block(a), nullptr);

    std::vector<uint8_t> ring(32768, 128);
    LoamVoice *v = loam_voice_create(a, 32768, ring.data(), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(loam_voice_set_loop(v, 1), 1);
    EXPECT_EQ(loam_voice_set_volume(v, 0), 1);
    EXPECT_EQ(loam_voice_play(v), 1);
    int32_t pos = 0;
    for (int i = 0; i < 300 && pos == 0; i++) {   // up to 3 s
        loam_sleep(0, 10000);
        EXPECT_EQ(loam_voice_write(v, 100, ring.data(), loam_voice_get_position(v) + 4410), 1);
        pos = loam_voice_get_position(v);
    }
    EXPECT_GT(pos, 0);
    loam_voice_free(v);
    loam_audio_close(a);
    EXPECT_EQ(g_loam_audio_driver, nullptr);

    std::string text = log_text();
    size_t ds = text.find("DirectSound is not available"), wo = text.find("Opening waveOut audio...\n");
    EXPECT_NE(ds, std::string::npos) << text;
    EXPECT_NE(wo, std::string::npos) << text;
    EXPECT_LT(ds, wo);
    for (const char *line : {"Waveout rate: 22050\n", "Waveout channels: 16\n", "Waveout mixahead: 125\n",
                             "Audio opened!\n", "Audio already open\n", "Closing audio\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

// No sound device at all: the open fails cleanly, no driver is current, and
// the game goes on without sound. A second try behaves the same.
TEST(AudioSdl, NoDeviceLeavesAudioClosed)
{
    use_log_and_driver("no-such-driver");
    EXPECT_EQ(loam_audio_open(nullptr), nullptr);
    EXPECT_EQ(g_loam_audio_driver, nullptr);
    EXPECT_EQ(loam_audio_open(nullptr), nullptr);
    loam_voice_free(nullptr);
    std::string text = log_text();
    EXPECT_NE(text.find("DirectSound is not available"), std::string::npos) << text;
    EXPECT_NE(text.find("No audio device\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Audio opened!"), std::string::npos) << text;
    // Readback still works without a device.
    LoamAudio *a = loam_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(a, nullptr);
    loam_audio_close(a);
}

// With both drivers switched off nothing is tried.
TEST(AudioSdl, OptionsSwitchDriversOff)
{
    use_log_and_driver("dummy");
    setenv("LOAM_OPTIONS", "[dsnd:no][waveout:no]", 1);
    EXPECT_EQ(loam_audio_open(nullptr), nullptr);
    std::string text = log_text();
    EXPECT_EQ(text.find("DirectSound"), std::string::npos) << text;
    EXPECT_EQ(text.find("Opening waveOut"), std::string::npos) << text;
}
