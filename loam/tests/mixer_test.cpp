// The software mixer, through the readback driver (stereo, as the game
// records) or through a mono mixer of its own. Expected samples come from
// the gain rule written out here, not from the mixer's table.
#include "loam/audio_local.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

// s = u - 128; 0 for s = 0, else sign(s) * floor((|s| - 1) * g / 32).
static int gain(int u, int g)
{
    int s = u - 128;
    if (s == 0 || g == 0)
        return 0;
    int v = ((s < 0 ? -s : s) - 1) * g / 32;
    return s < 0 ? -v : v;
}

static uint8_t out8(int v) { return v <= -128 ? 0 : v >= 127 ? 255 : static_cast<uint8_t>(v + 128); }

// The smallest volume at which a mono voice sounds at level g.
static int32_t volume_for_level(int g) { return static_cast<int32_t>((static_cast<int64_t>(g) << 26) / 65535 + 1); }

// A mono mixer writing into its own output buffer.
struct MonoMixer {
    LoamMixer m;
    std::vector<uint8_t> out;
    MonoMixer(int32_t rate, int32_t block, int32_t budget) : out(static_cast<size_t>(block))
    {
        EXPECT_EQ(loam_mixer_init(&m, rate, block, 0, budget), 1);
        m.output = out.data();
    }
    ~MonoMixer() { loam_mixer_free(&m); }
    const std::vector<uint8_t> &mix()
    {
        loam_mixer_mix(&m);
        return out;
    }
};

static LoamVoice *dc_voice(LoamMixer *m, int32_t length, uint8_t value)
{
    std::vector<uint8_t> data(static_cast<size_t>(length), value);
    return loam_mixer_voice_create(m, length, data.data(), 0);
}

// ---------------------------------------------------------------- levels

TEST(Mixer, LevelsAtTheExtremesOfVolumeAndPan)
{
    static const struct {
        int stereo;
        int32_t volume, pan;
        int32_t left, right, kept_volume, kept_pan;
    } cases[] = {
        {1, 32767, 0, 15, 15, 32767, 0},
        {0, 32767, 0, 31, 0, 32767, -32768},             // mono: all on the one channel
        {1, 32767, -32768, 31, 0, 32767, -32768},
        {1, 32767, 32767, 0, 31, 32767, 32767},
        {1, 0, 1234, 0, 0, 0, 1234},
        {1, INT32_MAX, INT32_MAX, 0, 31, 32767, 32767},  // clamped, no overflow
        {1, INT32_MIN, INT32_MIN, 0, 0, 0, -32768},
        {1, 40000, -40000, 31, 0, 32767, -32768},
    };
    for (const auto &c : cases) {
        LoamMixer m;
        ASSERT_EQ(loam_mixer_init(&m, 22050, 64, c.stereo, 16), 1);
        uint8_t silence[4] = {128, 128, 128, 128};
        LoamVoice *v = loam_mixer_voice_create(&m, 4, silence, 0);
        ASSERT_NE(v, nullptr);
        loam_mixer_voice_set_volume(v, c.volume);
        loam_mixer_voice_set_pan(v, c.pan);
        EXPECT_EQ(v->left.target_level, c.left) << c.volume << " " << c.pan;
        if (c.stereo) {
            EXPECT_EQ(v->right.target_level, c.right) << c.volume << " " << c.pan;
        }
        EXPECT_EQ(v->volume, c.kept_volume);
        EXPECT_EQ(v->pan, c.kept_pan);
        loam_mixer_voice_free(v);
        loam_mixer_free(&m);
    }
}

// ---------------------------------------------------------------- readback output

// A looping tone hard left at full volume: the left side is the tone at
// level 31, exactly and without a gap at the loop; the right side is silent.
TEST(Mixer, ReadbackToneLoopsWithoutAGap)
{
    LoamAudio *a = loam_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_loam_audio_driver, &g_loam_readback_driver);
    std::vector<uint8_t> tone(64);
    for (int i = 0; i < 64; i++)
        tone[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 8 + 3);
    tone[0] = 0;
    tone[40] = 255;
    LoamVoice *v = loam_voice_create(a, 64, tone.data(), 0);
    ASSERT_NE(v, nullptr);
    loam_voice_set_loop(v, 1);
    loam_voice_set_pan(v, -32768);
    loam_voice_play(v);
    int64_t t = 0;
    for (int block = 0; block < 3; block++) {
        const uint8_t *out = loam_audio_mix_block(a);
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 690; i++, t++) {
            ASSERT_EQ(out[2 * i], out8(gain(tone[static_cast<size_t>(t % 64)], 31))) << "sample " << t;
            ASSERT_EQ(out[2 * i + 1], 128) << "sample " << t;
        }
    }
    EXPECT_EQ(loam_voice_get_position(v), 3 * 690 % 64);
    loam_voice_free(v);
    loam_audio_close(a);
    EXPECT_EQ(g_loam_audio_driver, nullptr);
}

// Voices add up, centred voices sound at level 15 on both sides, and the
// sum saturates at 0 and 255.
TEST(Mixer, ReadbackVoicesAddAndSaturate)
{
    LoamAudio *a = loam_audio_open_readback(nullptr, 8000, 16);
    ASSERT_NE(a, nullptr);
    uint8_t loud[16], quiet[16];
    memset(loud, 255, sizeof loud);
    memset(quiet, 100, sizeof quiet);
    LoamVoice *v1 = loam_voice_create(a, 16, loud, 0);
    LoamVoice *v2 = loam_voice_create(a, 16, quiet, 0);
    for (LoamVoice *v : {v1, v2}) {
        loam_voice_set_loop(v, 1);
        loam_voice_play(v);
    }
    const uint8_t *out = loam_audio_mix_block(a);
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(out[i], out8(gain(255, 15) + gain(100, 15))) << i;

    // v1 moves hard left and restarts, v2 stops, two more join v1 on the left.
    // A constant sound never crosses zero, so v1 and v2 keep their old
    // levels through the next block; the left side saturates at 255.
    LoamVoice *v3 = loam_voice_create(a, 16, loud, 0);
    LoamVoice *v4 = loam_voice_create(a, 16, loud, 0);
    for (LoamVoice *v : {v1, v3, v4}) {
        loam_voice_set_loop(v, 1);
        loam_voice_set_pan(v, -32768);
        loam_voice_play(v);
    }
    loam_voice_stop(v2);
    out = loam_audio_mix_block(a);
    for (int i = 0; i < 16; i++) {
        ASSERT_EQ(out[2 * i], 255) << i;
        ASSERT_EQ(out[2 * i + 1], out8(gain(255, 15) + gain(100, 15))) << i;
    }
    EXPECT_FALSE(v2->flags & LOAM_VOICE_PLAYING);
    out = loam_audio_mix_block(a);                          // 3 * 122 on the left, nothing right
    for (int i = 0; i < 16; i++) {
        ASSERT_EQ(out[2 * i], 255) << i;
        ASSERT_EQ(out[2 * i + 1], 128) << i;
    }
    for (LoamVoice *v : {v1, v2, v3, v4})
        loam_voice_free(v);
    loam_audio_close(a);
}

TEST(Mixer, ReadbackBlockIsInterleavedStereo)
{
    LoamAudio *a = loam_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(loam_audio_update(a), 1);
    const uint8_t *out = loam_audio_mix_block(a);
    std::vector<uint8_t> block(out, out + 1380);    // 690 pairs: ASan checks the size
    EXPECT_EQ(block, std::vector<uint8_t>(1380, 128));
    EXPECT_EQ(loam_audio_open(nullptr), nullptr);  // already open
    EXPECT_EQ(loam_audio_open_readback(nullptr, 88320, 690), nullptr);
    EXPECT_EQ(g_loam_audio_driver, &g_loam_readback_driver);
    loam_audio_close(a);
    EXPECT_EQ(loam_audio_open_readback(nullptr, 0, 690), nullptr);
    EXPECT_EQ(loam_audio_open_readback(nullptr, 88320, 0), nullptr);
    EXPECT_EQ(g_loam_audio_driver, nullptr);
}

// ---------------------------------------------------------------- budget, crossings, ends

// With a budget of 2 channels the loudest two sound; the third only advances.
TEST(Mixer, BudgetSilencesTheQuietestChannels)
{
    MonoMixer mm(8000, 50, 2);
    LoamVoice *v[3];
    const int levels[3] = {10, 31, 20};
    for (int i = 0; i < 3; i++) {
        v[i] = dc_voice(&mm.m, 1000, static_cast<uint8_t>(180 + 20 * i));
        loam_mixer_voice_set_volume(v[i], volume_for_level(levels[i]));
        ASSERT_EQ(v[i]->left.target_level, levels[i]);
        loam_mixer_voice_play(v[i]);
    }
    const std::vector<uint8_t> &out = mm.mix();
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(out[static_cast<size_t>(i)], out8(gain(200, 31) + gain(220, 20))) << i;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(loam_mixer_voice_position(v[i]), 50) << i;
    for (LoamVoice *x : v)
        loam_mixer_voice_free(x);
}

// The budget counts channels: one centred stereo voice with a budget of 1
// sounds only on the left.
TEST(Mixer, BudgetCountsChannelsNotVoices)
{
    LoamMixer m;
    ASSERT_EQ(loam_mixer_init(&m, 8000, 8, 1, 1), 1);
    uint8_t out[16];
    m.output = out;
    LoamVoice *v = dc_voice(&m, 100, 255);
    loam_mixer_voice_play(v);
    loam_mixer_mix(&m);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(out[2 * i], out8(gain(255, 15)));
        EXPECT_EQ(out[2 * i + 1], 128);
    }
    loam_mixer_voice_free(v);
    loam_mixer_free(&m);
}

// A level change waits for the wave to cross 128; so does a stop.
TEST(Mixer, LevelChangesWaitForAZeroCrossing)
{
    MonoMixer mm(8000, 8, 16);
    uint8_t wave[30];                                       // half-waves of 10 samples
    for (int i = 0; i < 30; i++)
        wave[i] = i >= 10 && i < 20 ? 50 : 200;
    LoamVoice *v = loam_mixer_voice_create(&mm.m, 30, wave, 0);
    loam_mixer_voice_set_loop(v, 1);
    loam_mixer_voice_play(v);
    std::vector<uint8_t> got = mm.mix();                    // samples 0..7 at level 31
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(got[static_cast<size_t>(i)], out8(gain(200, 31)));
    loam_mixer_voice_set_volume(v, volume_for_level(10));
    got = mm.mix();                                         // samples 8..15
    EXPECT_EQ(got[0], out8(gain(200, 31)));                 // rest of the positive half-wave
    EXPECT_EQ(got[1], out8(gain(200, 31)));
    for (int i = 2; i < 8; i++)
        EXPECT_EQ(got[static_cast<size_t>(i)], out8(gain(50, 10))) << i;

    loam_mixer_voice_stop(v);
    got = mm.mix();                                         // samples 16..19, then the crossing
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(got[static_cast<size_t>(i)], out8(gain(50, 10))) << i;
    for (int i = 4; i < 8; i++)
        EXPECT_EQ(got[static_cast<size_t>(i)], 128) << i;
    EXPECT_FALSE(v->flags & LOAM_VOICE_PLAYING);
    EXPECT_EQ(loam_mixer_voice_position(v), 0);
    loam_mixer_voice_free(v);
}

// A sound that does not loop plays once, leaves the lists after that block
// and reads position 0; playing it again starts it over.
TEST(Mixer, VoiceEndsAndRestarts)
{
    LoamAudio *a = loam_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(a, nullptr);
    uint8_t data[100];
    for (int i = 0; i < 100; i++)
        data[i] = static_cast<uint8_t>(i * 2 + 28);
    LoamVoice *v = loam_voice_create(a, 100, data, 0);
    loam_voice_set_pan(v, 32767);
    loam_voice_play(v);
    const uint8_t *out = loam_audio_mix_block(a);
    for (int i = 0; i < 690; i++) {
        ASSERT_EQ(out[2 * i], 128) << i;
        ASSERT_EQ(out[2 * i + 1], i < 100 ? out8(gain(data[i], 31)) : 128) << i;
    }
    EXPECT_FALSE(v->flags & LOAM_VOICE_PLAYING);
    EXPECT_EQ(loam_voice_get_position(v), 0);
    out = loam_audio_mix_block(a);
    for (int i = 0; i < 1380; i++)
        ASSERT_EQ(out[i], 128) << i;

    // Played again, the channel still holds the level it last sounded at, so
    // the start sounds up to the first crossing, and then the sound starts over.
    loam_voice_set_loop(v, 1);
    loam_voice_play(v);
    out = loam_audio_mix_block(a);
    for (int i = 0; i < 690; i++)
        ASSERT_EQ(out[2 * i + 1], out8(gain(data[i < 50 ? i : (i - 50) % 100], 31))) << i;
    // The position is the left channel's, which was silent and simply moved on.
    EXPECT_EQ(loam_voice_get_position(v), 690 % 100);
    loam_voice_play(v);                                     // restart pending: reads 0
    EXPECT_EQ(loam_voice_get_position(v), 0);
    loam_voice_free(v);
    loam_audio_close(a);
}

// ---------------------------------------------------------------- rates

// Resampling at creation: the length in 64-bit arithmetic, every output
// sample taken from floor(k * length / n).
TEST(Mixer, CreateResamplesToTheMixerRate)
{
    LoamMixer m;
    ASSERT_EQ(loam_mixer_init(&m, 88320, 690, 1, 16), 1);
    std::vector<uint8_t> ring(32768);
    for (size_t i = 0; i < ring.size(); i++)
        ring[i] = static_cast<uint8_t>(i * 7);
    LoamVoice *v = loam_mixer_voice_create(&m, 32768, ring.data(), 22050);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->sample->length, 131250);                   // 32768 * 88320 / 22050
    for (int64_t k = 0; k < 131250; k += 997)
        ASSERT_EQ(v->sample->data[k], ring[static_cast<size_t>(k * 32768 / 131250)]) << k;
    EXPECT_EQ(v->rate, 88320);
    EXPECT_EQ(v->volume, 32767);
    EXPECT_EQ(v->pan, 0);
    EXPECT_EQ(v->flags, uint32_t{LOAM_VOICE_STEREO});
    loam_mixer_voice_free(v);

    uint8_t one = 128;
    EXPECT_EQ(loam_mixer_voice_create(&m, 0, &one, 0), nullptr);
    EXPECT_EQ(loam_mixer_voice_create(&m, 1, &one, -5), nullptr);
    EXPECT_EQ(loam_mixer_voice_create(&m, 1, &one, 1000000), nullptr);           // 0 samples after resampling
    EXPECT_EQ(loam_mixer_voice_create(&m, 1 << 30, &one, 1), nullptr);           // far too long
    loam_mixer_free(&m);
}

// Stepping at playback rates far above and below the mixer's: the position
// follows rate / mixer rate per sample, and nothing overflows (UBSan).
TEST(Mixer, SteppedPositionsAtExtremeRates)
{
    static const struct {
        int32_t mixer_rate, rate;
        int audible;
    } cases[] = {
        {22050, 44100, 1}, {22050, 1000000, 1}, {88320, 30000, 1}, {8000, INT32_MAX, 1},
        {8000, INT32_MAX, 0}, {192000, 100, 1}, {INT32_MAX, INT32_MAX - 1, 1}, {22050, 0, 1},
    };
    for (const auto &c : cases) {
        MonoMixer mm(c.mixer_rate, 690, 16);
        std::vector<uint8_t> data(32768);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<uint8_t>(i);
        LoamVoice *v = loam_mixer_voice_create(&mm.m, 32768, data.data(), 0);
        ASSERT_NE(v, nullptr);
        loam_mixer_voice_set_loop(v, 1);
        loam_mixer_voice_set_rate(v, c.rate);
        if (!c.audible)
            loam_mixer_voice_set_volume(v, 0);
        loam_mixer_voice_play(v);
        mm.mix();
        mm.mix();
        // The step's fraction is rounded down, so the position may trail the
        // exact one by a sample per block; the silent path drops the fraction.
        int64_t exact = static_cast<int64_t>(2 * 690) * c.rate / c.mixer_rate;
        int64_t got = loam_mixer_voice_position(v);
        int64_t lag = ((exact % 32768) - got + 32768) % 32768;
        EXPECT_LE(lag, 2) << c.mixer_rate << " " << c.rate << " got " << got;
        EXPECT_LT(got, 32768);
        loam_mixer_voice_free(v);
    }
    // Negative rates are taken as 0: the voice holds still.
    MonoMixer mm(22050, 64, 16);
    LoamVoice *v = dc_voice(&mm.m, 100, 200);
    loam_mixer_voice_set_rate(v, -44100);
    loam_mixer_voice_play(v);
    mm.mix();
    EXPECT_EQ(loam_mixer_voice_position(v), 0);
    loam_mixer_voice_free(v);
}

// Half the mixer's rate: every sample sounds twice. (8192 Hz divides 2^31,
// so the step's fraction is exactly one half.)
TEST(Mixer, HalfRateRepeatsEachSample)
{
    MonoMixer mm(8192, 12, 16);
    uint8_t data[6] = {0, 50, 100, 150, 200, 255};
    LoamVoice *v = loam_mixer_voice_create(&mm.m, 6, data, 0);
    loam_mixer_voice_set_rate(v, 4096);
    loam_mixer_voice_set_loop(v, 1);
    loam_mixer_voice_play(v);
    const std::vector<uint8_t> &out = mm.mix();
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(out[static_cast<size_t>(i)], out8(gain(data[i / 2], 31))) << i;
    loam_mixer_voice_free(v);
}

// ---------------------------------------------------------------- write, clone

TEST(Mixer, WriteKeepsTheLastLengthBytesAndWraps)
{
    LoamMixer m;
    ASSERT_EQ(loam_mixer_init(&m, 22050, 64, 1, 16), 1);
    LoamVoice *v = dc_voice(&m, 32768, 128);
    std::vector<uint8_t> src(40000);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = static_cast<uint8_t>(i * 13 + 1);
    loam_mixer_voice_write(v, 40000, src.data(), 100);
    for (int64_t k = 0; k < 32768; k++)
        ASSERT_EQ(v->sample->data[(100 + 7232 + k) % 32768], src[static_cast<size_t>(7232 + k)]) << k;

    uint8_t three[3] = {1, 2, 3};
    loam_mixer_voice_write(v, 3, three, -1);                // from the last sample on, wrapping
    EXPECT_EQ(v->sample->data[32767], 1);
    EXPECT_EQ(v->sample->data[0], 2);
    EXPECT_EQ(v->sample->data[1], 3);
    loam_mixer_voice_write(v, 2, three, INT32_MAX);
    EXPECT_EQ(v->sample->data[INT32_MAX % 32768], 1);
    loam_mixer_voice_free(v);
    loam_mixer_free(&m);
}

// A clone shares the sound and outlives the voice it came from.
TEST(Mixer, CloneSharesTheSound)
{
    LoamAudio *a = loam_audio_open_readback(nullptr, 8000, 8);
    ASSERT_NE(a, nullptr);
    uint8_t data[8] = {128, 128, 128, 128, 128, 128, 128, 128};
    LoamVoice *v = loam_voice_create(a, 8, data, 0);
    loam_voice_set_pan(v, -32768);
    loam_voice_play(v);
    loam_audio_mix_block(a);
    LoamVoice *c = loam_voice_clone(v);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sample, v->sample);
    EXPECT_EQ(c->sample->refs, 2);
    EXPECT_FALSE(c->flags & LOAM_VOICE_PLAYING);
    EXPECT_EQ(c->left.voice, c);
    EXPECT_EQ(c->left.target_level, 31);
    loam_voice_free(v);
    uint8_t loud[8];
    memset(loud, 255, sizeof loud);
    loam_voice_write(c, 8, loud, 0);
    loam_voice_play(c);
    const uint8_t *out = loam_audio_mix_block(a);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[2 * i], out8(gain(255, 31))) << i;
    loam_voice_free(c);
    loam_voice_free(nullptr);
    loam_audio_close(a);
}
