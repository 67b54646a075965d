// The command line as a table: both value forms, "--", a value option
// written last, switches that must match exactly, the clamps and messages.
#include "game/settings.h"

#include "state/graphics.h"
#include "state/track.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Parsed {
    int ok;
    std::string err;
    StartOptions o;
};

static Parsed parse(const std::vector<const char *> &args)
{
    g_track_dir = g_server_address = g_server_password = g_demo_file_name = nullptr;
    g_xres = 640, g_yres = 480;
    g_texture_detail = g_ground_texture_detail = 0;
    g_fake_lag = 0, g_draw_fps = 0, g_fugly = 0;
    std::vector<char *> argv = {const_cast<char *>("rutvane")};
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    Parsed p;
    testing::internal::CaptureStderr();
    p.ok = options_parse(int(argv.size()) - 1, argv.data(), &p.o);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}
static std::string str(const char *s) { return s ? s : "(null)"; }

TEST(Options, Table)
{
    const struct {
        std::vector<const char *> args;
        int ok;
        const char *err;
        const char *track, *demo, *server;
        int32_t xres;
    } cases[] = {
        {{"--width=800"}, 1, "", nullptr, nullptr, nullptr, 800},
        {{"--width", "800"}, 1, "", nullptr, nullptr, nullptr, 800},
        {{"--width", "-5"}, 1, "", nullptr, nullptr, nullptr, WINDOW_SIZE_MIN},  // kept to a usable size
        {{"--width", "x"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"--fugly=1"}, 0, "bad option '--fugly=1'\n", nullptr, nullptr, nullptr, 640},
        {{"-x"}, 0, "bad option '-x'\n", nullptr, nullptr, nullptr, 640},
        {{"--", "-x"}, 1, "", nullptr, "-x", nullptr, 640},
        {{"--"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"a.rvdemo", "b.rvdemo"}, 0, "Too many files!\n", nullptr, nullptr, nullptr, 640},
        {{"--track", "--nosound"}, 1, "", "--nosound", nullptr, nullptr, 640},
        {{"--track=cedarcreek", "race.rvdemo"}, 1, "", "cedarcreek", "race.rvdemo", nullptr, 640},
        {{"--connect", "rutvane:host:1"}, 1, "", nullptr, nullptr, "host:1", 640},
        {{"--connect", "host:1"}, 1, "", nullptr, nullptr, "host:1", 640},
        {{"--texture-detail", "abc"}, 0, "Bad arg for --texture-detail\n", nullptr, nullptr, nullptr, 640},
        {{"--chase-center", "1,2"}, 0, "Bad arg for --chase-center\n", nullptr, nullptr, nullptr, 640},
        {{"--bikes", "3"}, 1, "--bikes doesn't do anything anymore\n", nullptr, nullptr, nullptr, 640},
        // A value option written last gets no value: its own message where
        // it has one, else nothing happens.
        {{"--lock-fps"}, 0, "Bad arg for --lock-fps\n", nullptr, nullptr, nullptr, 640},
        {{"--erode"}, 0, "Bad arg for --erode\n", nullptr, nullptr, nullptr, 640},
        {{"--depth"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"--width"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"--track"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"--connect"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"--record-audio"}, 1, "", nullptr, nullptr, nullptr, 640},
        // Numbers that are none: not finite, or too large for their type.
        {{"--lock-fps", "inf"}, 0, "Bad arg for --lock-fps\n", nullptr, nullptr, nullptr, 640},
        {{"--lock-fps=nan"}, 0, "Bad arg for --lock-fps\n", nullptr, nullptr, nullptr, 640},
        {{"--erode", "1e99"}, 0, "Bad arg for --erode\n", nullptr, nullptr, nullptr, 640},
        {{"--chase-center", "1,inf,3"}, 0, "Bad arg for --chase-center\n", nullptr, nullptr, nullptr, 640},
        {{"--fake-loss", "4294967346"}, 0, "Bad arg for --fake-loss\n", nullptr, nullptr, nullptr, 640},
        {{"--width", "99999999999999999999"}, 1, "", nullptr, nullptr, nullptr, 640},
        {{"--draw-fps", "4294967297"}, 1, "", nullptr, nullptr, nullptr, 640},
    };
    for (const auto &c : cases) {
        const std::string label = c.args.empty() ? "" : std::string(c.args[0]) + (c.args.size() > 1 ? c.args[1] : "");
        Parsed p = parse(c.args);
        EXPECT_EQ(p.ok, c.ok) << label;
        EXPECT_EQ(p.err, c.err) << label;
        if (!c.ok)
            continue;
        EXPECT_EQ(str(g_track_dir), str(c.track)) << label;
        EXPECT_EQ(str(g_demo_file_name), str(c.demo)) << label;
        EXPECT_EQ(str(g_server_address), str(c.server)) << label;
        EXPECT_EQ(g_xres, c.xres) << label;
        EXPECT_EQ(g_draw_fps, 0) << label;  // a number that does not fit leaves it
    }
}

TEST(Options, ValuesAndClamps)
{
    Parsed p = parse({"--texture-detail", "9", "--fake-lag", "2500", "--draw-fps=1", "--lock-fps", "32",
                      "--record-video", "--nosound", "--warp", "--record-audio", "a.raw", "--chase-center",
                      "1,2,3", "--depth", "24", "--fugly"});
    ASSERT_EQ(p.ok, 1) << p.err;
    EXPECT_EQ(g_texture_detail, 4);
    EXPECT_EQ(g_ground_texture_detail, 4);
    EXPECT_FLOAT_EQ(g_fake_lag, 1.0f);
    EXPECT_EQ(g_draw_fps, 1);
    EXPECT_EQ(g_fugly, 1);
    EXPECT_EQ(p.o.lock_fps, 32.0f);
    EXPECT_EQ(p.o.record_video + p.o.nosound + p.o.warp, 3);
    EXPECT_EQ(str(p.o.record_audio), "a.raw");
    EXPECT_EQ(p.o.chase_center_set, 1);
    EXPECT_FLOAT_EQ(p.o.chase_center[2], 3.0f);
    EXPECT_EQ(p.o.colour_bits, 24);
    // "--open-home" stops the scan: what follows is never looked at.
    p = parse({"--open-home", "--nosuch"});
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.o.open_home, 1);
}

// The matcher: a switch matches only exactly; the first value-taking call
// that meets "--" ends the options.
TEST(Options, Matcher)
{
    char a0[] = "--", a1[] = "--width";
    char *argv[] = {a0, a1, nullptr};
    OptionCursor c = {2, argv, 0};
    const char *v = nullptr;
    EXPECT_EQ(config_match_option(&c, "width", nullptr), 0);  // a switch passes "--" by
    EXPECT_EQ(c.ended, 0);
    EXPECT_EQ(config_match_option(&c, "width", &v), 0);
    EXPECT_EQ(c.ended, 1);
    EXPECT_EQ(c.left, 1);
    EXPECT_EQ(config_match_option(&c, "width", &v), 0);  // ended: "--width" is a plain argument now
}

// The HUD's display options over what the configuration set (draw_time
// here; parse clears draw_fps): a number sets the line, the option written
// alone switches it on and leaves the next option its own.
TEST(Options, DisplayOptionsOverrideTheConfiguration)
{
    const struct {
        std::vector<const char *> args;
        int32_t configured_time, fps, time;
        const char *track;
    } cases[] = {
        {{"--draw-fps"}, 0, 1, 0, nullptr},
        {{"--draw-fps", "--track", "cedarcreek"}, 0, 1, 0, "cedarcreek"},
        {{"--draw-fps", "--draw-time"}, 0, 1, 1, nullptr},
        {{"--draw-time", "0"}, 1, 0, 0, nullptr},
        {{"--draw-time=0", "--draw-fps", "1"}, 1, 1, 0, nullptr},
        {{"--draw-fps", "race.rvdemo"}, 1, 0, 1, nullptr},  // a value, as before: atoi reads 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        g_draw_time = c.configured_time;
        Parsed p = parse(c.args);
        EXPECT_EQ(p.ok, 1) << p.err;
        EXPECT_EQ(g_draw_fps, c.fps);
        EXPECT_EQ(g_draw_time, c.time);
        EXPECT_EQ(str(g_track_dir), str(c.track));
    }
    g_draw_time = 0;
}
