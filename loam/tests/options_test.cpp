// Options from LOAM_OPTIONS.
#include "loam/loam.h"
#include "loam/loam_local.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

// Settings are read from bracketed name:value text, first handed straight to the parsing
// functions, then taken from the LOAM_OPTIONS environment variable. The table test also compares
// the whole log, which tells a fallback that complains from a silent one. The environment tests
// rest on process-wide state, since the variable's text is kept from the first lookup, so each
// needs a fresh state.
TEST(LoamOptions, LookupTable)
{
    std::string path = rvtest_dir() + "log.txt";
    loam_log_set_file(path.c_str());
    std::string long_name(61, 'n');
    // The entry holds 60 characters of the 61-character name, so 7 comes back only if the
    // asked-for name is cut before comparing.
    std::string long_entry = "[" + long_name.substr(0, 60) + ":7]";
    // Rows store these pointers themselves, so the kind can be tested with == on addresses.
    static const char *B = "bool", *I = "int";
    const struct {
        std::string options;
        const char *name;
        const char *kind;
        int default_value, expect;
        bool logs;
    } cases[] = {
        {"[sound-rate:44100]", "sound-rate", I, 22050, 44100, false},
        {"[sound-rate:fast]", "sound-rate", I, 22050, 22050, true},
        {"[sound-rate:44100x]", "sound-rate", I, 22050, 44100, false},
        {"x[sound-channels: -8]y", "sound-channels", I, 16, -8, false},
        {"[sound-mixahead:]", "sound-mixahead", I, 125, 125, true},
        {"[sound-rate:99999999999]", "sound-rate", I, 22050, INT_MAX, false},
        {"[a:1][a:2]", "a", I, 0, 1, false},
        {"[threaded:on]", "threaded", B, 0, 1, false},
        {"[threaded:yes]", "threaded", B, 0, 1, false},
        {"[dsnd:off]", "dsnd", B, 1, 0, false},
        {"[dsnd:no]", "dsnd", B, 1, 0, false},
        {"[threaded:YES]", "threaded", B, 0, 0, true},
        {"[threaded:yess]", "threaded", B, 0, 0, true},
        {"[threaded:yes", "threaded", B, 0, 0, true},
        {"[threadedx:yes]", "threaded", B, 0, 0, false},
        {"", "threaded", B, 0, 0, false},
        {long_entry, long_name.c_str(), I, 0, 7, false},  // names are cut to 60 characters
    };
    // Opening the log writes two lines; each complaining row then adds one, in table order.
    std::vector<std::string> want_log = {"Logfile \"" + path + "\" opened", "LOAM 0.31"};
    for (const auto &c : cases) {
        int got = c.kind == B ? loam_options_bool(c.options.c_str(), c.name, c.default_value)
                              : loam_options_int(c.options.c_str(), c.name, c.default_value);
        EXPECT_EQ(got, c.expect) << c.options << " " << c.name;
        if (c.logs)
            want_log.push_back(std::string("unrecognized setting for ") + c.name);
    }
    loam_log_close();

    std::vector<uint8_t> bytes = rvtest_read_file(path);
    std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> got_log;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        // Whatever precedes the first "] " is left out of the comparison.
        got_log.push_back(line.substr(line.find("] ") + 2));
    }
    EXPECT_EQ(got_log, want_log);
}

TEST(LoamOptions, EnvironmentReadOnce)
{
    setenv("LOAM_OPTIONS", "[threaded:yes][sound-rate:44100]", 1);
    EXPECT_EQ(loam_option_bool("threaded", 0), 1);
    EXPECT_EQ(loam_option_int("sound-rate", 22050), 44100);
    EXPECT_EQ(loam_option_int("sound-channels", 16), 16);
    // Read afresh, this text would give 0 and 8000; 1 and 44100 show the first text still in use.
    setenv("LOAM_OPTIONS", "[threaded:no][sound-rate:8000]", 1);
    EXPECT_EQ(loam_option_bool("threaded", 0), 1);
    EXPECT_EQ(loam_option_int("sound-rate", 22050), 44100);
}

TEST(LoamOptions, UnsetMeansDefaults)
{
    // A default of 1 tells a returned default from a plain false.
    EXPECT_EQ(loam_option_bool("dinput", 1), 1);
    EXPECT_EQ(loam_option_int("sound-rate", 22050), 22050);
}
