// Engine sound set-up: the pipe model, ".braap" lines, the lookup from the
// bike texture name to the class default, and sound tables with their waves.
#include "present/tests/sound_fixture.h"

TEST(SoundPipe, TapsSpreadAndClamp)
{
    sound_builtin_init();
    const SoundProfile &four = g_profile_four_stroke;
    EXPECT_EQ(SOUND_RING - four.pipe_delay[0], 386);
    EXPECT_EQ(SOUND_RING - four.pipe_delay[15], 315);
    for (float g : four.pipe_gain)
        EXPECT_FLOAT_EQ(g, -0.85f / 16);

    static const struct {
        float length, spread, gain;
        int32_t first, last;
        int32_t tap;        // the tap that is checked
        int32_t delay;      // its echo delay, samples
        float tap_gain;
    } CASES[] = {
        {4, 1, -0.5f, 3, 3, 3, 309, -0.5f},        // one tap: the 4 ft delay, the whole gain
        {4, 1, -0.5f, 20, 30, 15, 309, -0.5f},     // first beyond the taps clamps to 15
        {4, 1, -0.5f, 9, 2, 9, 309, -0.5f},        // last below first clamps to first
        {4, 9, -0.8f, 0, 15, 15, 0, -0.05f},       // spread beyond the length runs down to 0
        {1000, 0, -0.5f, 5, 5, 5, 32767, -0.5f},   // a pipe longer than the ring stays inside it
        {-3, 0, -0.5f, 6, 6, 6, 0, -0.5f},         // a negative length is no delay, not a negative index
    };
    for (const auto &c : CASES) {
        SoundProfile p = {};
        sound_set_pipe(&p, c.length, c.spread, c.gain, c.first, c.last);
        EXPECT_EQ(SOUND_RING - p.pipe_delay[c.tap], c.delay) << c.length << " " << c.first;
        EXPECT_FLOAT_EQ(p.pipe_gain[c.tap], c.tap_gain) << c.length << " " << c.first;
        for (int32_t k = 0; k < SOUND_PIPE_TAPS; k++)
            EXPECT_TRUE(p.pipe_delay[k] >= 0 && p.pipe_delay[k] <= SOUND_RING);
    }
}

TEST(SoundBraap, KeywordLines)
{
    std::string many = "bias";
    for (int i = 0; i < 150; i++)
        many += " " + std::to_string(i);
    write_data("t.braap", "pipe 4\n"
                          " minrpm 900\n"            // not at the start: ignored
                          "minrpm 1200 # idle\n"
                          "lowtorque nan\n"          // not a number: ignored
                          "hightorque 9.5\n"
                          "# scale 3\n"
                          "  scale\t2 0.5 x 7\n"     // stops at the first word that is not a number
                          "scale2 4\n"               // a keyword must be followed by white space
                          + many + "\n");
    SoundProfile p = {};
    p.lowtorque = -1;
    Stream *s = stream_open("@t.braap", "rb");
    ASSERT_NE(s, nullptr);
    sound_read_braap(s, &p);
    stream_close(s);
    EXPECT_EQ(SOUND_RING - p.pipe_delay[0], 309);
    EXPECT_FLOAT_EQ(p.pipe_gain[0], -0.85f / 16);
    EXPECT_FLOAT_EQ(p.minrpm, 1200);
    EXPECT_FLOAT_EQ(p.lowtorque, -1);
    EXPECT_FLOAT_EQ(p.hightorque, 9.5f);
    ASSERT_EQ(p.scale_count, 2);
    EXPECT_FLOAT_EQ(p.scale[1], 0.5f);
    EXPECT_EQ(p.bias_count, SOUND_MAX_PATTERN);
    EXPECT_FLOAT_EQ(p.bias[99], 99);
}

static int table_count()
{
    int n = 0;
    for (const SoundTable *t = g_sound_tables; t; t = t->next)
        n++;
    return n;
}

// The table format with one cell per wave name given.
static std::string table_text(int rows, int columns, const std::vector<std::string> &cells)
{
    std::string t = "SOUNDTABLE " + std::to_string(rows) + " " + std::to_string(columns) + "\n";
    for (int r = 0; r < rows; r++)
        t += std::to_string(2000 * (r + 1)) + "\n";
    for (int c = 0; c < columns; c++)
        t += std::to_string(c) + "\n";
    for (const std::string &cell : cells)
        t += cell + "\n";
    return t;
}

TEST_F(SoundTest, LookupFromTextureNameToClassDefault)
{
    write_wave("w.raw", constant_wave(0.5f, 64));
    for (const char *t : {"own", "base", "class"})
        write_data(std::string(t) + ".table", table_text(1, 1, {"-1 1 @w.raw"}));
    write_data("paint/bike-red.braap", "soundtable @own.table\n");
    write_data("paint/bike.braap", "soundtable @base.table\nminrpm 777\n");
    write_data("default125.braap", "soundtable @class.table\n");
    Rider *cr = rider("cr125");
    ASSERT_NE(cr, nullptr);
    static const struct {
        const char *name, *table;
        float minrpm;
    } CASES[] = {
        {"@paint/bike-red.png", "@own.table", 1000},
        {"@paint/bike-blue.png", "@base.table", 777},    // the variant has no file: its base has
        {"@paint/bike-red-dirty.png", "@own.table", 1000},
        {"@paint/other.png", "@class.table", 1000},      // nothing of its own: the class default
        {"@paint.d/bike", "@class.table", 1000},         // no '.' in the file part
        {nullptr, "@class.table", 1000},                 // the rider has no bike texture yet
    };
    for (const auto &c : CASES) {
        EngineSound *e = &g_engine_sounds[0];
        sound_engine_create(e, cr, c.name);
        ASSERT_NE(e->profile.table, nullptr);
        EXPECT_STREQ(e->profile.table->name, c.table) << (c.name ? c.name : "null");
        EXPECT_FLOAT_EQ(e->profile.minrpm, c.minrpm) << (c.name ? c.name : "null");
        // A file of its own clears the built-in pipe.
        for (float g : e->profile.pipe_gain)
            EXPECT_EQ(g, 0);
        EXPECT_FLOAT_EQ(e->profile.fires_per_rev, 1.0f);
        EXPECT_EQ(e->voice, nullptr);  // no audio open
    }
    EXPECT_EQ(table_count(), 3);  // each read once, however often named
}

TEST_F(SoundTest, NoFileKeepsTheBuiltInProfile)
{
    sound_engine_create(&g_engine_sounds[1], nullptr, "@nothing-here.png");
    const SoundProfile &p = g_engine_sounds[1].profile;
    EXPECT_STREQ(p.table->name, "default_four_stroke");
    EXPECT_EQ(p.pipe_gain[3], g_profile_four_stroke.pipe_gain[3]);
    EXPECT_EQ(g_engine_sounds[1].write_pos, 11025);
    EXPECT_FLOAT_EQ(g_engine_sounds[1].freq, 10);
}

TEST_F(SoundTest, TablesAndWaves)
{
    write_wave("a.raw", constant_wave(0.25f, 100));
    write_wave("b.raw", constant_wave(-0.5f, 40));
    write_data("empty.raw", "x");  // one odd byte: no sample
    write_data("good.table", table_text(2, 2, {"5 -1 4 @a.raw", "-1 2 @b.raw", "0 1 2 3 -1 4 @a.raw", "-1 1 @b.raw"}));
    const SoundTable *t = sound_table_load("@good.table");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, sound_table_load("@good.table"));     // shared by name
    EXPECT_EQ(t->cells[0].wave, t->cells[2].wave);     // one wave named twice is read once
    EXPECT_EQ(t->cells[0].length, 100);
    EXPECT_FLOAT_EQ(t->cells[1].wave[0], -0.5f);
    ASSERT_EQ(t->cells[0].remap_count, 1);
    EXPECT_EQ(t->cells[0].remap[0], 1);                // 5 wraps modulo 4 cycles
    EXPECT_EQ(t->cells[1].remap, nullptr);             // only -1: no list
    EXPECT_EQ(t->cells[2].remap_count, 4);
    EXPECT_FLOAT_EQ(t->cells[3].row_key, 4000);
    EXPECT_FLOAT_EQ(t->cells[3].column_key, 1);

    static const struct {
        const char *name, *text, *message;
    } BAD[] = {
        {"rows0.table", "SOUNDTABLE 0 2\n0 1\n", "Error reading '@rows0.table'"},
        {"huge.table", "SOUNDTABLE 100000 100000\n", "Error reading '@huge.table'"},
        {"nokeys.table", "SOUNDTABLE 2 1\n100\n", "Error reading '@nokeys.table'"},
        {"remap.table", "SOUNDTABLE 1 1\n0 0\n3 x -1 1 @a.raw\n", "(0, 0) Bad remap entry"},
        {"cycles0.table", "SOUNDTABLE 1 1\n0 0\n-1 0 @a.raw\n", "(0, 0) Error reading '@a.raw'"},
        {"nowave.table", "SOUNDTABLE 1 1\n0 0\n-1 1 @missing.raw\n", "(0, 0) Error reading '@missing.raw'"},
        {"emptywave.table", "SOUNDTABLE 1 1\n0 0\n-1 1 @empty.raw\n", "(0, 0) Error reading '@empty.raw'"},
        {"abs.table", "SOUNDTABLE 1 1\n0 0\n-1 1 /etc/passwd\n", "(0, 0) Error reading '/etc/passwd'"},
    };
    for (const auto &b : BAD)
        write_data(b.name, b.text);
    for (const auto &b : BAD) {
        EXPECT_EQ(sound_table_load((std::string("@") + b.name).c_str()), nullptr) << b.name;
        EXPECT_TRUE(msg_ring_has(b.message)) << b.message;
    }
    EXPECT_EQ(table_count(), 1);
}

// The starter data's class defaults load, each with a table of several rows.
TEST_F(SoundTest, StarterClassDefaults)
{
    ASSERT_TRUE(rvtest_install_built_archive());
    static const struct {
        const char *model, *table;
        float fires;
    } CASES[] = {
        {"rs50cr", "@sounds/engine50.table", 1.0f},     {"cr125", "@sounds/engine125.table", 1.0f},
        {"yz250(2012)", "@sounds/engine250.table", 1.0f}, {"yz250f(2013)", "@sounds/engine250f.table", 0.5f},
        {"crf450(2013)", "@sounds/engine450f.table", 0.5f},
    };
    for (const auto &c : CASES) {
        Rider *r = rider(c.model);
        ASSERT_NE(r, nullptr) << c.model;
        EngineSound *e = &g_engine_sounds[riders.size()];
        sound_engine_create(e, r, nullptr);
        ASSERT_STREQ(e->profile.table->name, c.table);
        EXPECT_GE(e->profile.table->rows, 2);
        EXPECT_EQ(e->profile.table->columns, 2);
        EXPECT_FLOAT_EQ(e->profile.fires_per_rev, c.fires);
        EXPECT_GT(e->profile.bias_count, 1);
        EXPECT_LT(e->profile.lowtorque, 0);
        EXPECT_GT(e->profile.hightorque, 0);
    }
}
