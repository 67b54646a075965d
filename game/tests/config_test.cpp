// The configuration file: a round trip of every setting, single lines good
// and bad, over-long lines, and a failed write that keeps the old file.
#include "game/settings_local.h"

#include "files/files.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>

static std::string config_path() { return rvtest_user_dir() + "config"; }

static std::string read_config()
{
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(config_path(), &ok);
    return ok ? std::string(bytes.begin(), bytes.end()) : std::string();
}

static void read_text(const std::string &text)
{
    ASSERT_EQ(rvtest_write_file(config_path(), text), 1);
    config_read();
}

// Every record moved off its start value.
static void change_everything()
{
    int32_t binding = 0;
    for (int32_t i = 0; i < g_config_key_count; i++) {
        const SettingKey &k = g_config_keys[i];
        switch (k.kind) {
        case SETTING_INT: *static_cast<int32_t *>(k.control) += 300; break;
        case SETTING_NUMBER: {
            NumberControl *n = static_cast<NumberControl *>(k.control);
            n->value = n->value == n->min ? n->min + n->step : n->min;
            break;
        }
        case SETTING_CHOICE: {
            ChoiceControl *c = static_cast<ChoiceControl *>(k.control);
            c->current = (c->current + 1) % c->count;
            break;
        }
        case SETTING_TEXT: ui_text_set(static_cast<TextControl *>(k.control), "race.example:19801"); break;
        case SETTING_BINDING: {
            ControlBinding *b = static_cast<ControlBinding *>(k.control);
            const char *texts[] = {"(-1.000000,0.000000)joy axis 1", "(k)\\", "(k)Keypad Enter"};
            config_parse_binding(b, texts[binding++ % 3]);
            break;
        }
        default: break;
        }
    }
    for (int32_t i = 0; i < 40; i++)
        g_set_gates[i].current = (g_set_gates[i].current + 1 + i % 3) % 5;
    snprintf(g_server_history[0], sizeof g_server_history[0], "first.example");
    snprintf(g_server_history[15], sizeof g_server_history[15], "last.example:2");
    for (const SettingKey &k : g_setup_keys) {
        if (k.kind == SETTING_NUMBER) {
            NumberControl *n = static_cast<NumberControl *>(k.control);
            n->value = n->value == n->max ? n->max - n->step : n->max;
        } else if (k.kind == SETTING_CHOICE) {
            ChoiceControl *c = static_cast<ChoiceControl *>(k.control);
            c->current = (c->current + 1) % c->count;
        } else if (k.kind == SETTING_TEXT) {
            ui_text_set(static_cast<TextControl *>(k.control), "Al");
        }
    }
    g_config_track = "elsewhere";
}

static std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        settings_reset_defaults();
        remove(config_path().c_str());
    }
    void TearDown() override { settings_reset_defaults(); }
};

// Written and read back, every setting comes back, and every line but those
// of one-option choices differs from the defaults' file.
TEST_F(ConfigTest, RoundTripOfEverySetting)
{
    ASSERT_EQ(config_write(), 1);
    const std::string defaults = read_config();
    change_everything();
    ASSERT_EQ(config_write(), 1);
    const std::string changed = read_config();
    settings_reset_defaults();
    config_read();
    ASSERT_EQ(config_write(), 1);
    EXPECT_EQ(read_config(), changed);
    const std::vector<std::string> a = lines_of(defaults), b = lines_of(changed);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), size_t(13 + 40 + SETUP_KEY_COUNT + 2 + 16 + 23 + 20));
    int same = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] == b[i]) {
            same++;
            EXPECT_TRUE(a[i].find("_texture=") != std::string::npos || a[i].find("hist") != std::string::npos ||
                        a[i].rfind("track=", 0) == 0)
                << a[i];
        }
    EXPECT_LE(same, 4 + 14);  // four one-option texture lists, the empty history lines, the track of the list
    EXPECT_NE(changed.find("left_key=(-1,0)joy axis 1\n"), std::string::npos);
    EXPECT_NE(changed.find("server_name_hist15=last.example:2\n"), std::string::npos);
    EXPECT_NE(changed.find("server_name_hist01=\n"), std::string::npos);
}

TEST_F(ConfigTest, SingleLines)
{
    const std::string long_hist(130, 'h'), long_server(200, 's');
    const struct {
        std::string line;
        std::string want;  // the line of config_write that shows the result
    } cases[] = {
        {"fov=500\n", "fov=170.000000"},
        {"fov=abc\n", "fov=110.000000"},
        {"fov=nan\n", "fov=110.000000"},
        {"skill=expert\n", "skill=Novice"},
        {"skill=Expert\r\n", "skill=Expert"},
        {"laps=7\r\n", "laps=7.000000"},
        {"right_key=left\n", "right_key=(k)left"},
        {"left_key=(k)\n", "left_key=(k)"},
        {"left_key=  (-1,0)joy axis 1\n", "left_key=(-1,0)joy axis 1"},
        {"left_key=(1,2\n", "left_key=(k)(1,2"},
        {"server_name_hist03=" + long_hist + "\n", "server_name_hist03="},
        {"server_name_hist03=" + std::string(127, 'h') + "\n", "server_name_hist03=" + std::string(127, 'h')},
        {"server_name_hist03=" + std::string(128, 'h') + "\n", "server_name_hist03="},
        {"server_name_hist16=x\n", "server_name_hist15="},
        {"server_name=" + long_server + "\n", "server_name=" + std::string(127, 's')},
        {"Fov=20\n", "fov=110.000000"},
        {"a=b=c\n", "fov=110.000000"},
        {"xres=x\n", "xres=640"},
        {"xres=0\n", "xres=160"},
        {"yres=999999\n", "yres=16384"},
        {"xres=99999999999999999999\n", "xres=640"},  // too large for its type: refused, not -1
        {"draw_fps=4294967297\n", "draw_fps=0"},
        {"message_lines=5000\n", "message_lines=1000"},
        {"message_lines=-3\n", "message_lines=0"},
        {"use_fbo=No\n", "render_texture=Hardware/Copy"},
        {"slot07=Robot (2 stroke)\n", "slot07=Robot (2 stroke)"},
        {"slot40=Robot\n", "slot39=Empty"},
        {"stability=0\nleveling=33\n", "leveling=33.000000"},
        {"stability=0\n", "roll_limit_angle=90.000000"},
    };
    for (const auto &c : cases) {
        settings_reset_defaults();
        read_text(c.line);
        ASSERT_EQ(config_write(), 1);
        EXPECT_NE(("\n" + read_config()).find("\n" + c.want + "\n"), std::string::npos) << c.line;
    }
}

// Axis ends that are not finite, lie outside -1..1 or are too close to use
// keep the default binding; the ends kept are written so that they read
// back as the same floats.
TEST_F(ConfigTest, AxisEndsReadBackAsWritten)
{
    const struct {
        const char *value;
        const char *want;  // the left_key line config_write then writes
    } cases[] = {
        {"(1e300,-1e300)joy axis 1", "(k)left"},
        {"(inf,-inf)joy axis 1", "(k)left"},
        {"(nan,1)joy axis 1", "(k)left"},
        {"(1e-45,2e-45)joy axis 1", "(k)left"},
        {"(0.5,0.5)joy axis 1", "(k)left"},
        {"(-1.5,0)joy axis 1", "(k)left"},
        {"(0,1.0001)joy axis 1", "(k)left"},
        {"(x,1)joy axis 1", "(k)left"},
        {"(0.062500,0.937500)joy axis 1", "(0.0625,0.9375)joy axis 1"},  // as older files have it
        {"(-1,1)joy axis 1", "(-1,1)joy axis 1"},
        {"(0.12345679,-0.9)joy axis 1", "(0.12345679,-0.9)joy axis 1"},
        {"(1e-45,0.5)joy axis 1", "(1e-45,0.5)joy axis 1"},
    };
    for (const auto &c : cases) {
        settings_reset_defaults();
        read_text(std::string("left_key=") + c.value + "\n");
        const float lo = g_bind_left.axis_start, hi = g_bind_left.axis_end;
        ASSERT_EQ(config_write(), 1);
        const std::string written = read_config();
        EXPECT_NE(written.find(std::string("\nleft_key=") + c.want + "\n"), std::string::npos) << c.value;
        settings_reset_defaults();
        config_read();
        EXPECT_EQ(memcmp(&g_bind_left.axis_start, &lo, sizeof lo), 0) << c.value;
        EXPECT_EQ(memcmp(&g_bind_left.axis_end, &hi, sizeof hi), 0) << c.value;
    }
}

// A key name of the display form older files hold ("K", "Space") is read,
// and written back in the form of the defaults once the keys are resolved.
TEST_F(ConfigTest, KeyNamesAreWrittenInTheDefaultsForm)
{
    const struct {
        const char *value;
        const char *want;
    } cases[] = {
        {"(k)K", "(k)k"},
        {"(k)Space", "(k)space"},
        {"(k)Right Ctrl", "(k)right ctrl"},
        {"(k)Keypad Enter", "(k)keypad enter"},
        {"(k)0x1c", "(k)enter"},
        {"(k)Mouse Left", "(k)mouse left"},
        {"k", "(k)k"},
        {"(k)right ctrl", "(k)right ctrl"},
        {"(k)Nothing", "(k)Nothing"},  // no such key: kept as written
    };
    ControlChannel rows[CONTROL_CHANNEL_ROWS + 1];
    std::copy(g_control_channels, g_control_channels + CONTROL_CHANNEL_ROWS + 1, rows);
    for (const auto &c : cases) {
        settings_reset_defaults();
        read_text(std::string("pause_key=") + c.value + "\nthrottle_key=" + c.value + "\n");
        controls_resolve(nullptr, rows);
        ASSERT_EQ(config_write(), 1);
        const std::string written = read_config();
        EXPECT_NE(written.find(std::string("\npause_key=") + c.want + "\n"), std::string::npos) << c.value;
        EXPECT_NE(written.find(std::string("\nthrottle_key=") + c.want + "\n"), std::string::npos) << c.value;
    }
    controls_release(rows);
}

// The tail of a line too long for the reader is dropped, never read as a
// line of its own.
TEST_F(ConfigTest, OverLongLineTailIsDropped)
{
    std::string line = "server_name=";
    line += std::string(1023 - line.size(), 'a') + "fov=20\nlaps=9\n";
    read_text(line);
    EXPECT_EQ(g_set_fov.value, 110.0);
    EXPECT_EQ(g_set_laps.value, 9.0);
    EXPECT_EQ(strlen(g_set_server_name.buffer), 127u);
}

// The longest address the "Server" field lets the player type comes back
// whole after a restart, both as the field and as the history entry that
// connecting made of it; a history entry one character longer is refused.
TEST_F(ConfigTest, LongestTypedServerSurvivesTheFile)
{
    ui_text_set(&g_set_server_name, "");
    g_set_server_name.cursor = 0;
    for (int32_t i = 0; i < g_set_server_name.max_len + 5; i++)
        ui_text_input(&g_set_server_name, 'a' + i % 26);
    const std::string typed = g_set_server_name.buffer;
    ASSERT_EQ(typed.size(), size_t(g_set_server_name.max_len));
    snprintf(g_server_history[0], sizeof g_server_history[0], "%s", typed.c_str());  // as connecting keeps it
    ASSERT_EQ(config_write(), 1);
    settings_reset_defaults();
    config_read();
    EXPECT_EQ(g_set_server_name.buffer, typed);
    EXPECT_EQ(g_server_history[0], typed);

    read_text("server_name_hist01=" + std::string(size_t(SERVER_HISTORY_TEXT_MAX) + 1, 'h') + "\n");
    EXPECT_STREQ(g_server_history[1], "");
}

// A write that fails half-way keeps the old file whole.
TEST_F(ConfigTest, FailedWriteKeepsTheOldConfig)
{
    ASSERT_EQ(config_write(), 1);
    const std::string before = read_config();
    change_everything();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit, limit = {1024, 1024};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    limit.rlim_max = old_limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int wrote = config_write();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(wrote, 0);
    EXPECT_EQ(read_config(), before);
}

// Numbers are written with a point and six decimals and read back exactly.
TEST(SettingNumbers, FormatAndRead)
{
    char text[64];
    setting_format_number(text, sizeof text, 0.33);
    EXPECT_STREQ(text, "0.330000");
    setting_format_number(text, sizeof text, -0.9375);
    EXPECT_STREQ(text, "-0.937500");
    double v = 0;
    EXPECT_EQ(setting_read_number(" +12.5x", &v), 1);
    EXPECT_EQ(v, 12.5);
    EXPECT_EQ(setting_read_number("1e999", &v), 0);
    EXPECT_EQ(setting_read_number("inf", &v), 0);
    EXPECT_EQ(setting_read_number("", &v), 0);
}
