// The demo header: a written one reads back, damaged ones are refused.
#include "demo/demo.h"
#include "files/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Each call overwrites the same file, so only the latest text can be read back. RV_HOME must be
// set and its folder must exist. Binary mode keeps the newlines as single bytes, which the header
// sizes count on.
static std::string write_file(const std::string &text)
{
    const std::string path = std::string(getenv("RV_HOME")) + "/header_test.rvdemo";
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

// Uses EXPECT_NE because the fatal ASSERT macros need a function that returns void.
static int read_header(const std::string &text, DemoHeader *h)
{
    Stream *s = stream_open(write_file(text).c_str(), "rb");
    EXPECT_NE(s, nullptr);
    const int ok = demo_header_read(s, h);
    stream_close(s);
    return ok;
}

TEST(DemoHeader, WrittenHeaderReadsBack)
{
    // The null textures cover the writer's replacement of null by an empty text: they come back as
    // "", not as null.
    DemoRiderEntry riders[2] = {{"Bike 250", "body", nullptr, "wheel", "head", "12"},
                                {"Bike 125", nullptr, nullptr, nullptr, nullptr, "7"}};
    const std::string path = std::string(getenv("RV_HOME")) + "/written.rvdemo";
    Stream *w = stream_open(path.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(demo_header_write(w, 7680, 3, 1800, "cedarcreek", riders, 2), 1);
    // Closed before the file is opened again, so that everything written has reached it.
    stream_close(w);
    // Static, as the header holds MAX_RIDERS entries and would take that room on the stack.
    static DemoHeader h;
    Stream *r = stream_open(path.c_str(), "rb");
    ASSERT_EQ(demo_header_read(r, &h), 1);
    stream_close(r);
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.rider_count, 2);
    EXPECT_EQ(h.race_ticks, 7680);
    EXPECT_EQ(h.laps, 3);
    EXPECT_EQ(h.start_tick, 1800);
    EXPECT_STREQ(h.track_dir, "cedarcreek");
    EXPECT_STREQ(h.riders[0].model, "Bike 250");
    EXPECT_STREQ(h.riders[0].bike_texture, "");
    EXPECT_STREQ(h.riders[0].head_texture, "head");
    EXPECT_STREQ(h.riders[1].number, "7");
    // The exact bytes expected from the writer: the version padded to two digits, and all four
    // bars present even for the rider with only a model.
    const std::string text = "RV05 2 7680 3 1800\ncedarcreek\nBike 250|body||wheel|head\n12\nBike 125||||\n7\n";
    EXPECT_EQ(h.header_size, int64_t(text.size()));
    EXPECT_EQ(demo_block_offset(&h, 10), int64_t(text.size()) + 10 * 2 * 39);
}

TEST(DemoHeader, ShortLinesAndOldVersions)
{
    static DemoHeader h;
    // The number line has four characters, of which the first three are kept.
    ASSERT_EQ(read_header("RV05 1 0 3\nt\nm\n1234\n", &h), 1);  // no start tick
    EXPECT_EQ(h.start_tick, DEMO_DEFAULT_START_TICK);
    EXPECT_STREQ(h.riders[0].model, "m");
    EXPECT_EQ(h.riders[0].rider_texture, nullptr);  // a line without '|'
    EXPECT_STREQ(h.riders[0].number, "123");
    // Seven fields where five are known: the fifth must end at its bar, and the last two are
    // ignored.
    ASSERT_EQ(read_header("RV04 1 640\nt\na|b|c|d|e|f|g\n9\n", &h), 1);  // three numbers: no laps
    EXPECT_EQ(h.laps, 0);
    EXPECT_EQ(demo_record_size(h.version), 26);
    EXPECT_STREQ(h.riders[0].head_texture, "e");
    // With one rider of 26 bytes the offset is 26 * 2^40 plus the header. The low 32 bits of that
    // product are all zero, so 32-bit arithmetic would leave just the header size and fail here.
    EXPECT_EQ(demo_block_offset(&h, int64_t(1) << 40) > (int64_t(1) << 40), true);  // no wrap
}

// Each refusal names its reason; a number too large for its type is out
// of bounds, never read wrapped (4294967298 riders would read as 2).
TEST(DemoHeader, DamagedHeadersAreRefusedWithTheirReason)
{
    // With its newline this makes 1024 characters, one more than the line buffer holds beside its
    // terminating zero.
    const std::string long_line(1023, 'x');
    static const struct {
        std::string text;
        DemoRefusal why;
    } cases[] = {
        {"", DEMO_REFUSED_NOT_A_DEMO},
        {"RV05 1\nt\nm\n1\n", DEMO_REFUSED_NOT_A_DEMO},  // two numbers
        {"XX05 1 0 3 1\nt\nm\n1\n", DEMO_REFUSED_NOT_A_DEMO},
        {"RV06 1 0 3 1\nt\nm\n1\n", DEMO_REFUSED_VERSION},
        {"RV05 161 0 3 1\nt\n", DEMO_REFUSED_OUT_OF_BOUNDS},  // more riders than slots
        {"RV05 -1 0 3 1\nt\n", DEMO_REFUSED_OUT_OF_BOUNDS},
        {"RV05 1 -5 3 1\nt\nm\n1\n", DEMO_REFUSED_OUT_OF_BOUNDS},  // negative race length
        {"RV05 1 0 -3 1\nt\nm\n1\n", DEMO_REFUSED_OUT_OF_BOUNDS},
        {"RV05 1 0 3 999999999\nt\nm\n1\n", DEMO_REFUSED_OUT_OF_BOUNDS},  // start tick
        {"RV05 1 99999999999 3 1\nt\nm\n1\n", DEMO_REFUSED_OUT_OF_BOUNDS},
        {"RV05 4294967298 0 3 1\nt\nm\n1\nm\n2\n", DEMO_REFUSED_OUT_OF_BOUNDS},
        {"RV05 2 0 3 1\nt\nm\n1\n", DEMO_REFUSED_CUT},  // ends inside the header
        {"RV05 1 0 3 1\nt\nm\n1", DEMO_REFUSED_CUT},     // number line without its newline
        {"RV05 1 0 3 1\nt", DEMO_REFUSED_CUT},
        {"RV05 0 0 3 1\n" + long_line + "\n", DEMO_REFUSED_LONG_LINE},  // 1023 characters before the newline
    };
    static DemoHeader h;
    // The same header is reused throughout, so each read also has to replace the reason left by
    // the case before.
    for (const auto &c : cases) {
        EXPECT_EQ(read_header(c.text, &h), 0) << c.text;
        EXPECT_EQ(h.refusal, c.why) << c.text;
    }
    // One character less: 1022 and the newline make 1023, the longest line that fits. The read
    // also has to clear the last refusal.
    EXPECT_EQ(read_header("RV05 0 0 3 1\n" + long_line.substr(1) + "\n", &h), 1);
    EXPECT_EQ(h.track_dir != nullptr, true);
    EXPECT_EQ(h.refusal, DEMO_REFUSED_NONE);
    char text[96];
    // The version is the one number that survives a refusal, because the message for the player
    // names it.
    ASSERT_EQ(read_header("RV07 0 0 3 1\nt\n", &h), 0);
    demo_refusal_text(h.refusal, h.version, text, sizeof text);
    EXPECT_STREQ(text, "version 7 (only 4 and 5 play)");
}
