// The option table: "--help" with a line for every option the command line
// takes, the early look for it that start-up makes before it needs the game
// data, and "--" ending the options for every row.
#include "game/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static std::vector<char *> argv_of(const std::vector<const char *> &args)
{
    std::vector<char *> argv = {const_cast<char *>("rutvane")};
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    return argv;
}

static std::vector<std::string> help_lines()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    options_print_help(out);
    fclose(out);
    std::vector<std::string> lines;
    for (const char *p = text; *p;) {
        const char *nl = strchr(p, '\n');
        lines.emplace_back(p, nl ? nl : p + strlen(p));
        p = nl ? nl + 1 : p + strlen(p);
    }
    free(text);
    return lines;
}

// Every option the parser takes has exactly one help line naming it first,
// and nothing the parser refuses is listed.
TEST(OptionsHelp, ALineForEveryOption)
{
    const char *const names[] = {
        "fugly", "nosound", "novertexarrays", "learn", "nolearn", "nommx", "debug", "super-debug", "practice",
        "warp", "texture-detail", "ground-texture-detail", "roostfrequency", "erode", "detail",
        "max-detail-distance", "lod-scale", "lod-bias", "lock-fps", "fake-lag", "fake-loss", "record-audio",
        "record-video", "rotate-lineup", "editor", "hidden-pause", "hidden-hud", "bikes", "width", "height",
        "depth", "zdepth", "draw-fps", "draw-time", "draw-ping", "draw-render-stats", "accurate-skip", "track",
        "connect", "password", "chase-center", "open-home", "glfinish", "print-orientation", "help",
    };
    const std::vector<std::string> lines = help_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Usage: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines.size(), std::size(names) + 1);
    for (const char *name : names) {
        int count = 0;
        for (const std::string &l : lines) {
            const std::string head = std::string("  --") + name;
            if (l.rfind(head, 0) == 0 && (l[head.size()] == ' '))
                count++;
        }
        EXPECT_EQ(count, 1) << name;
    }
    // Each line says what its option does, after the option and its value.
    for (size_t i = 1; i < lines.size(); i++)
        EXPECT_GT(lines[i].size(), 36u) << lines[i];
}

// "--help" is an option wherever an option can be; a value or a file name
// that reads "--help" is none. The parse stops at it as at "--open-home".
TEST(OptionsHelp, AskedOnlyWhereAnOptionStands)
{
    const struct {
        std::vector<const char *> args;
        int asked;
    } cases[] = {
        {{"--help"}, 1},
        {{"--nosound", "--width", "800", "--help"}, 1},
        {{"--nosuch", "--help"}, 1},     // before the parse refuses the unknown one
        {{"race.rvdemo", "--help"}, 1},
        {{"--draw-fps", "--help"}, 1},   // a display option alone takes no value
        {{"--track", "--help"}, 0},      // the track's name
        {{"--", "--help"}, 0},           // a file name
        {{"--help=1"}, 0},
        {{}, 0},
    };
    for (const auto &c : cases) {
        std::vector<char *> argv = argv_of(c.args);
        EXPECT_EQ(options_help_asked(int(argv.size()) - 1, argv.data()), c.asked)
            << testing::PrintToString(c.args);
    }
    std::vector<char *> argv = argv_of({"--help", "--nosuch"});
    StartOptions o;
    testing::internal::CaptureStderr();
    EXPECT_EQ(options_parse(int(argv.size()) - 1, argv.data(), &o), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(o.help, 1);
    EXPECT_EQ(o.unknown_option, 0);
    argv = argv_of({"--nosuch"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(options_parse(int(argv.size()) - 1, argv.data(), &o), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.unknown_option, 1);
}

// After "--" every argument is a file name, a display option's name too
// (written alone it would switch its line on).
TEST(OptionsHelp, EndedOptionsLeaveEveryRowAFileName)
{
    g_demo_file_name = nullptr;
    g_draw_fps = 0;
    std::vector<char *> argv = argv_of({"--", "--draw-fps"});
    StartOptions o;
    EXPECT_EQ(options_parse(int(argv.size()) - 1, argv.data(), &o), 1);
    EXPECT_STREQ(g_demo_file_name, "--draw-fps");
    EXPECT_EQ(g_draw_fps, 0);
    g_demo_file_name = nullptr;
}
