// Engine sound synthesis: ring timing against the play position, pitch
// following the engine, cell weights, the listener's Doppler, distance and
// pan, and finite output from degenerate tables. One test writes the sound
// of bikes revving beside the test programs for a person to listen to.
#include "present/tests/sound_fixture.h"
#include "riders/rider_dynamics.h"

#include <cstdio>

// Runs frames of one block each: the update, then the mixer plays a block.
// Returns the samples the synthesis made, in order.
static std::vector<float> run(Rider *r, EngineSound *e, int frames, std::vector<int32_t> *made = nullptr)
{
    std::vector<float> out;
    for (int f = 0; f < frames; f++) {
        int32_t before = e->write_pos;
        sound_engine_update(r, e, 1);
        int32_t n = (e->write_pos - before) & SOUND_RING_MASK;
        if (made)
            made->push_back(n);
        for (int32_t i = 0; i < n; i++)
            out.push_back(e->history[(before + i) & SOUND_RING_MASK]);
        loam_audio_mix_block(g_audio);
    }
    return out;
}

// Mean distance between rising zero crossings over the second half.
static double period_of(const std::vector<float> &v)
{
    std::vector<size_t> ups;
    for (size_t i = v.size() / 2 + 1; i < v.size(); i++)
        if (v[i - 1] < 0 && v[i] >= 0)
            ups.push_back(i);
    if (ups.size() < 2)
        return 0;
    return double(ups.back() - ups.front()) / double(ups.size() - 1);
}

// The lag of the strongest autocorrelation between lo and hi samples.
static int strongest_lag(const float *v, size_t n, int lo, int hi)
{
    int best = lo;
    double best_sum = -1e30;
    for (int lag = lo; lag <= hi; lag++) {
        double s = 0;
        for (size_t i = 0; i + (size_t)lag < n; i++)
            s += v[i] * v[i + (size_t)lag];
        s /= double(n - (size_t)lag);
        if (s > best_sum) {
            best_sum = s;
            best = lag;
        }
    }
    return best;
}

TEST_F(SoundTest, RingFollowsThePlayPosition)
{
    open_audio(735);
    ASSERT_NE(g_audio, nullptr);
    Rider *r = rider("crf450(2013)");
    ASSERT_NE(r, nullptr);
    EngineSound *e = &g_engine_sounds[0];
    sound_engine_create(e, r, nullptr);
    ASSERT_NE(e->voice, nullptr);
    set_rpm(r, 6000);
    std::vector<int32_t> made;
    std::vector<float> out = run(r, e, 40, &made);
    EXPECT_EQ(made[0], 8820);
    EXPECT_EQ(made[1], 8820);
    EXPECT_EQ(made[2], 8820);
    for (size_t i = 5; i < made.size(); i++)
        EXPECT_EQ(made[i], 735) << i;
    // The last frame's update left the writer 4410 ahead; the mixer has played a block since.
    EXPECT_EQ((e->write_pos - loam_voice_get_position(e->voice)) & SOUND_RING_MASK, 4410 - 735);
    // Silent until the first engine cycle starts (10 Hz after set-up).
    for (size_t i = 0; i < 4410; i++)
        ASSERT_EQ(out[i], 0) << i;
    float loudest = 0;
    for (size_t i = 4410; i < out.size(); i++)
        loudest = std::fmax(loudest, std::fabs(out[i]));
    EXPECT_GT(loudest, 0.1f);
}

TEST_F(SoundTest, PitchFollowsTheEngine)
{
    std::vector<float> sine(1024);
    for (size_t i = 0; i < sine.size(); i++)
        sine[i] = 0.5f * std::sin(2 * 3.14159265f * float(i) / 1024);
    write_wave("sine.raw", sine);
    write_data("p.table", "SOUNDTABLE 1 1\n0\n0\n-1 1 @sine.raw\n");
    write_data("p.braap", "soundtable @p.table\nminrpm 100\n");
    write_data("q.braap", "soundtable @p.table\nminrpm 3000\n");
    open_audio(735);
    Rider *r = rider("crf450(2013)");  // a four-stroke: one firing every two turns
    ASSERT_NE(r, nullptr);
    static const struct {
        const char *name;
        float rpm;
        double period;  // samples
    } CASES[] = {
        {"@p.png", 6000, 882},
        {"@p.png", 12000, 441},
        {"@q.png", 1000, 1764},  // below minrpm: plays at minrpm
        {"@p.png", 30, 8820},    // below 5 Hz: plays at 5 Hz
    };
    for (const auto &c : CASES) {
        EngineSound *e = &g_engine_sounds[0];
        sound_engine_create(e, r, c.name);
        set_rpm(r, c.rpm);
        std::vector<float> out = run(r, e, 240);
        EXPECT_NEAR(period_of(out), c.period, 1.0) << c.rpm;
    }
}

TEST_F(SoundTest, CellsAreWeightedByRpmAndLoad)
{
    const float levels[4] = {0.1f, 0.2f, 0.3f, 0.4f};  // cells (row, column) row by row
    for (int i = 0; i < 4; i++)
        write_wave("c" + std::to_string(i) + ".raw", constant_wave(levels[i], 256));
    open_audio(735);
    Rider *r = rider("crf450(2013)");
    ASSERT_NE(r, nullptr);
    set_rpm(r, 3000);
    r->throttle = 0.5f;
    float torque = bike_engine_torque(r);
    char braap[256];
    snprintf(braap, sizeof braap, "soundtable @w.table\nminrpm 100\nlowtorque %.6f\nhightorque %.6f\n", torque - 1,
             torque + 1);
    write_data("w.braap", braap);
    write_data("w.table", "SOUNDTABLE 2 2\n2000 4000\n0 1\n-1 1 @c0.raw\n-1 1 @c1.raw\n-1 1 @c2.raw\n-1 1 @c3.raw\n");
    static const struct {
        float rpm, expected;
    } CASES[] = {
        {3000, 0.25f},   // halfway between both rows and both columns
        {9000, 0.35f},   // above every row: the last row twice
        {500, 0.15f},    // below every row: the first row twice
    };
    for (const auto &c : CASES) {
        EngineSound *e = &g_engine_sounds[0];
        sound_engine_create(e, r, "@w.png");
        set_rpm(r, c.rpm);
        torque = bike_engine_torque(r);
        e->profile.lowtorque = torque - 1;
        e->profile.hightorque = torque + 1;
        std::vector<float> out = run(r, e, 60);
        EXPECT_NEAR(out.back(), c.expected, 2e-3) << c.rpm;
    }
}

TEST(SoundVoice, DopplerDistanceAndPan)
{
    const float C = SPEED_OF_SOUND;
    static const struct {
        float pos[3], vel[3], gain, playback;
        int32_t rate, volume, pan;
    } CASES[] = {
        {{0, 0, 0.01f}, {0, 0, 0}, 1, 1, 44100, 32767, 0},          // at the listener
        {{0, 0, 49}, {0, 0, 0}, 1, 1, 44100, 16383, 0},             // 49 ft: half
        {{0, 0, 97}, {0, 0, 0}, 1, 1, 44100, 10922, 0},             // 97 ft: a third
        {{100, 0, 0}, {-0.9f * C, 0, 0}, 1, 1, 5512, 10699, 32767},  // closing faster than 0.875 c, on the right
        {{100, 0, 0}, {100, 0, 0}, 1, 1, 40545, 10699, 32767},       // receding: lower
        {{-100, 0, 0}, {100, 0, 0}, 1, 1, 48337, 10699, -32767},     // approaching from the left: higher
        {{0, 0, 10}, {0, 0, 0}, 0, 1, 44100, 0, 0},                 // gain 0 mutes
        {{0, 0, 10}, {0, 0, 0}, 1, 0, 44100, 0, 0},                 // so does a missing demo record
    };
    memset(g_camera_position, 0, sizeof g_camera_position);
    memset(g_camera_velocity, 0, sizeof g_camera_velocity);
    for (const auto &c : CASES) {
        SoundVoiceParams v = sound_voice_params(c.pos, c.vel, c.gain, c.playback);
        EXPECT_NEAR(v.rate, c.rate, 1) << c.pos[0] << "," << c.pos[2];
        EXPECT_NEAR(v.volume, c.volume, 1) << c.pos[0] << "," << c.pos[2];
        EXPECT_NEAR(v.pan, c.pan, 1) << c.pos[0] << "," << c.pos[2];
    }
    const float nan = std::nanf("");
    const float bad[3] = {nan, 0, 0};
    SoundVoiceParams v = sound_voice_params(bad, bad, nan, 1);
    EXPECT_GE(v.rate, 100);
    EXPECT_EQ(v.volume, 0);
}

TEST_F(SoundTest, DegenerateTablesStayFinite)
{
    write_wave("d.raw", constant_wave(0.9f, 8));
    // Equal keys everywhere, equal torque ends, a huge pipe, many cycles in a tiny wave.
    write_data("d.table", "SOUNDTABLE 2 2\n3000 3000\n0.5 0.5\n-1 7 @d.raw\n9 -1 3 @d.raw\n-1 1 @d.raw\n-1 1 @d.raw\n");
    write_data("d.braap", "soundtable @d.table\nlowtorque 2\nhightorque 2\npipe 1000 3 -3 0 15\nscale 1e30\n");
    open_audio(735);
    Rider *r = rider("crf450(2013)");
    ASSERT_NE(r, nullptr);
    EngineSound *e = &g_engine_sounds[0];
    sound_engine_create(e, r, "@d.png");
    for (float rpm : {4000.0f, std::nanf(""), 1e30f, -5000.0f}) {
        set_rpm(r, rpm);
        std::vector<float> out = run(r, e, 30);
        for (float s : out)
            ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 16) << rpm;
    }
}

// A bike revving from idle to full and back, for each engine kind; the
// recordings land beside the test programs.
TEST_F(SoundTest, StarterEnginesRev)
{
    ASSERT_TRUE(rvtest_install_built_archive());
    open_audio(735);
    static const struct {
        const char *model, *file;
    } BIKES[] = {{"crf450(2013)", "engine_rev_450f.wav"}, {"cr125", "engine_rev_125.wav"}};
    for (const auto &b : BIKES) {
        Rider *r = rider(b.model);
        ASSERT_NE(r, nullptr);
        EngineSound *e = &g_engine_sounds[riders.size()];
        sound_engine_create(e, r, nullptr);
        // 60 frames a second: 1 s idle, 2 s up to 11000 rpm, 1 s held, 2 s back down.
        std::vector<float> out;
        const int FRAMES = 360;
        for (int f = 0; f < FRAMES; f++) {
            float t = f / 60.0f, rpm;
            if (t < 1)
                rpm = 1800;
            else if (t < 3)
                rpm = 1800 + (11000 - 1800) * (t - 1) / 2;
            else if (t < 4)
                rpm = 11000;
            else
                rpm = 11000 - (11000 - 1800) * (t - 4) / 2;
            set_rpm(r, rpm);
            r->throttle = t < 4 ? 1.0f : 0.0f;
            std::vector<float> part = run(r, e, 1);
            out.insert(out.end(), part.begin(), part.end());
        }
        ASSERT_GT(out.size(), size_t(44100 * 5));
        // The firing period: long at idle, short at full revs.
        float fires = e->profile.fires_per_rev;
        int idle = strongest_lag(&out[44100 / 2], 8192, int(44100 * 60 / (1800 * fires) * 0.8),
                                 int(44100 * 60 / (1800 * fires) * 1.2));
        int full = strongest_lag(&out[44100 * 3 + 22050], 8192, int(44100 * 60 / (11000 * fires) * 0.8),
                                 int(44100 * 60 / (11000 * fires) * 1.2));
        EXPECT_NEAR(idle, 44100 * 60 / (1800 * fires), 44100 * 60 / (1800 * fires) * 0.1) << b.model;
        EXPECT_NEAR(full, 44100 * 60 / (11000 * fires), 44100 * 60 / (11000 * fires) * 0.1) << b.model;
        float loudest = 0;
        for (float s : out) {
            ASSERT_TRUE(std::isfinite(s));
            loudest = std::fmax(loudest, std::fabs(s));
        }
        EXPECT_GT(loudest, 0.2f) << b.model;
        // 16-bit mono WAV of what the voice plays (clipped as the 8-bit ring clips).
        std::string path = rvtest_bin_dir() + b.file;
        FILE *w = fopen(path.c_str(), "wb");
        ASSERT_NE(w, nullptr);
        auto u32 = [w](uint32_t v) { fwrite(&v, 4, 1, w); };
        auto u16 = [w](uint16_t v) { fwrite(&v, 2, 1, w); };
        uint32_t bytes = uint32_t(out.size() * 2);
        fwrite("RIFF", 1, 4, w); u32(36 + bytes); fwrite("WAVEfmt ", 1, 8, w);
        u32(16); u16(1); u16(1); u32(44100); u32(88200); u16(2); u16(16);
        fwrite("data", 1, 4, w); u32(bytes);
        for (float s : out) {
            int16_t q = (int16_t)std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767);
            fwrite(&q, 2, 1, w);
        }
        EXPECT_EQ(fclose(w), 0);
    }
}
