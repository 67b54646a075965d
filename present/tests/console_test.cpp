// The console with no window: the command table line by line (effects,
// messages, refused arguments), the line editor and its history, the
// keyframe list's order, the track information file, setups and demo
// names, and chat and "sendfile" against the loopback test race server.
#include "present/camera.h"
#include "present/console.h"
#include "present/menu.h"
#include "present/sound.h"
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "present/tests/online_fixture.h"
#include "net/net.h"
#include "riders/riders.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"
#include "testsupport/rvtest.h"
#include "ui/ui.h"
#include "state/camera.h"
#include "state/graphics.h"
#include "state/menu_keys.h"
#include "state/program.h"
#include "state/race.h"
#include "state/track.h"
#include "state/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// g_msg_head is the slot the next message goes into, so the newest one lies just before it. Adding
// MSG_LOG_LINES - 1 rather than subtracting 1 keeps the index from going negative: with the head
// at 0 it reads the last slot.
static std::string newest_message() { return g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]; }

// Binary mode keeps line ends as they are on disk, so a test can compare the file byte for byte. A
// file that cannot be opened gives "" instead of an error, and the caller's comparison then fails.
static std::string read_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs line and gives its result; the message it printed, or "" for none.
static int run(const std::string &line, std::string *message)
{
    // Cleared first, so that a command that prints nothing reads back as "" and not as the message
    // of the line before it.
    msg_clear();
    const int r = console_execute(line.c_str());
    *message = newest_message();
    return r;
}

// Each test starts from default settings with the console as the open menu, no viewed rider and no
// recording. The state is global, so whatever a test opens or points elsewhere has to be undone in
// TearDown.
class Console : public ::testing::Test {
  protected:
    void SetUp() override
    {
        settings_reset_defaults();
        menu_fixture_start();
        g_menu_key_page_up = ui_fixture_key("page up");
        g_menu_key_page_down = ui_fixture_key("page down");
        g_menu_screen = MENU_CONSOLE;
        // Far enough from 0 that a chat line is not refused by the two-second interval that also
        // counts from the start.
        g_game_time = 100;
        g_viewed_slot = SLOT_NONE;
        g_demo_out = nullptr;
        g_time_trial = 0;
    }
    void TearDown() override
    {
        // NamingTheRecording sets this to a pointer that is no real stream, so it must be null
        // again before other code takes it for an open recording.
        g_demo_out = nullptr;
        g_demo_save_name[0] = 0;
        // A transfer started by a test may still hold its file open; it is closed before the
        // pointer is dropped.
        if (g_send_file)
            stream_close(g_send_file);
        g_send_file = nullptr;
    }
    static void type(const std::string &text)
    {
        // The cast keeps a character above 127 from reaching the editor as a negative code.
        for (char c : text)
            console_edit_line(static_cast<unsigned char>(c));
    }
    static void key(const char *name) { console_edit_line(ui_fixture_key(name)); }
};

TEST_F(Console, CommandTable)
{
    struct Case {
        const char *line;
        // 1 also covers a known command with bad arguments, such as "\fovxyz", which answers with
        // its usage. The rows with 0 print nothing.
        int result;
        const char *message;           // the newest message after it ("" = none)
        std::function<bool()> effect;  // null: nothing further to check
    };
    // Bucket i is printed under the label 128 >> i, so bucket 0 shows as "128=3" and bucket 7 as
    // "1=2". The /fpshist row also expects the counts to be zero afterwards.
    g_frame_time_histogram[0] = 3, g_frame_time_histogram[7] = 2;
    // The rows run in order on shared state and lean on each other, so they cannot be reordered
    // freely. "/bbopt 12" sets the 12 that the three bad values after it must leave alone, and the
    // second /togglespy undoes the first. Limits differ by command: "/fov500" is clamped to 170,
    // while "/messagelines 5000" is ignored and the 7 stays.
    const Case cases[] = {
        {"/savetrackinfo x", 0, "", nullptr},  // exact names take nothing after them
        {"/addkey ", 0, "", nullptr},
        {"/unknown", 0, "", nullptr},
        {"/bbopt5", 1, "Billboard optimization window is now 5", [] { return g_billboard_lookahead == 5; }},
        {"/bbopt 12", 1, "Billboard optimization window is now 12", [] { return g_billboard_optimize_lookahead == 12; }},
        {"/bbopt x", 1, "Billboard optimization window is now 12", nullptr},
        {"/bbopt 99999999999", 1, "Billboard optimization window is now 12", nullptr},
        {"/bbopt -4", 1, "Billboard optimization window is now 12", nullptr},
        {"\\fov 75", 1, "fov set", [] { return g_fov == 75 && g_set_fov.value == 75; }},
        {"/fov500", 1, "fov set", [] { return g_fov == 170; }},
        {"\\fovxyz", 1, "Usage: fov <degrees>", [] { return g_fov == 170; }},
        {"/fov nan", 1, "Usage: fov <degrees>", [] { return g_fov == 170; }},
        {"/messagelines 7", 1, "Maximum showing messages is now 7", [] { return g_message_lines == 7; }},
        {"/messagelines 5000", 1, "Maximum showing messages is now 7", nullptr},
        {"/messagelinesx 3", 0, "", nullptr},  // a word command needs a blank after it
        {"/  messagelines 9", 1, "Maximum showing messages is now 9", nullptr},
        {"/togglespy", 1, "Spy mode ON", [] { return g_spy == 1; }},
        {"/togglespy", 1, "Spy mode OFF", [] { return g_spy == 0; }},
        {"/togglefps", 1, "FPS display ON", [] { return g_draw_fps == 1; }},
        {"/toggletime", 1, "Time display ON", [] { return g_draw_time == 1; }},
        {"/toggleping", 1, "Ping display OFF", [] { return g_draw_ping == 0; }},
        {"/togglekeycam", 1, "Keycam mode ON", [] { return g_keycam_mode == 1; }},
        {"/togglekeycam", 1, "Keycam mode OFF", [] { return g_keycam_mode == 0; }},
        {"/renderstats", 1, "", [] { return g_draw_render_stats == 1; }},
        {"/forcereload", 1, "Track will be reloaded on next restart", [] { return g_force_track_reload == 1; }},
        {"/fpshist", 1, "128=3 64=0 32=0 16=0 8=0 4=0 2=0 1=2 ",
         [] { return g_frame_time_histogram[0] == 0 && g_frame_time_histogram[7] == 0; }},
        {"/pipe 3", 0, "", nullptr},      // no viewed rider
        {"/camangle 10 20", 0, "", nullptr},
        {"/namedemo fast", 1, "Not currently recording a demo", [] { return g_demo_save_name[0] == 0; }},
        {"/clearkeys", 1, "Keyframes cleared", [] { return g_keyframes.count == 0; }},
        {"/addkey", 1, "Keyframe added", [] { return g_keyframes.count == 1; }},
        {"/listkeys", 1, "pos = { 0.00, 5.00, 0.00 }, rot = { 0.00, 0.00, -0.00, 1.00 }, time = 0.00", nullptr},
        {"/rmkey", 1, "Keyframe deleted", [] { return g_keyframes.count == 0; }},
        {"/readsetup ../config", 1, "Error reading setup", [] { return g_rider_info_dirty == 1; }},
        {"/writesetup a/b", 1, "Bad setup name 'a/b'\n", nullptr},
        {"/sendfile a/b", 1, "Filename may only contain alphanumeric characters, '_' or '.'", nullptr},
        {"/sendfile a b", 1, "Filename may only contain alphanumeric characters, '_' or '.'", nullptr},
        {"/sendfile ..", 1, "Filename may only contain alphanumeric characters, '_' or '.'", nullptr},
        {"/sendfile", 1, "Filename may only contain alphanumeric characters, '_' or '.'", nullptr},
        {"/sendfile nothere.txt", 1, "Can't open file", [] { return !g_send_file && !g_send_file_text[0]; }},
    };
    // Tick 0 and a free camera at (0, 5, 0) looking straight ahead give the exact text the
    // /listkeys row expects. Its "-0.00" is the third quaternion part, a negated product of sines,
    // which is minus zero when both angles are 0.
    g_tick = 0;
    camera_free()->x = 0, camera_free()->y = 5, camera_free()->z = 0;
    for (int i = 0; i < 4; i++)
        camera_free()->view_state[i] = 0;
    // Cleared so that the check after "/readsetup ../config" cannot pass on a value left from
    // before the table.
    g_rider_info_dirty = 0;
    for (const Case &c : cases) {
        std::string message;
        EXPECT_EQ(run(c.line, &message), c.result) << c.line;
        EXPECT_EQ(message, c.message) << c.line;
        // An empty std::function tests false, so rows given nullptr check only the result and the
        // message.
        if (c.effect) {
            EXPECT_TRUE(c.effect()) << c.line;
        }
    }
}

TEST_F(Console, ChatOfflineAndTheSpamInterval)
{
    std::string message;
    g_game_time = 1.5;  // within 2 s of the start: refused
    EXPECT_EQ(run("hi", &message), 0);
    EXPECT_EQ(message, "No one likes a spammer");
    g_game_time = 100;
    EXPECT_EQ(run("", &message), 1);  // an empty line is chat too
    EXPECT_EQ(message, "Not connected to server");
    g_game_time = 102;  // exactly 2 s later: still too soon
    // The empty line at 100 started the interval even though it reached no server. The time since
    // then has to be more than 2 s, and 102 - 100 is not.
    EXPECT_EQ(run("again", &message), 0);
    EXPECT_EQ(message, "No one likes a spammer");
}

TEST_F(Console, LineEditorAndHistory)
{
    type("/togglefps");
    key("enter");
    EXPECT_STREQ(g_console_field.buffer, "");
    EXPECT_EQ(g_draw_fps, 1);
    type("/nosuch");
    key("enter");  // not taken: the field keeps it, the history does not
    EXPECT_STREQ(g_console_field.buffer, "/nosuch");
    // Slot 0 stands for the line being edited and executed lines start at slot 1, so one executed
    // line makes a count of 2.
    EXPECT_EQ(g_console_history_count, 2);
    // A half-typed line survives a trip through the history.
    key("up");
    EXPECT_STREQ(g_console_field.buffer, "/togglefps");
    // The caret lands at the end of the recalled line, which is 10 characters long.
    EXPECT_EQ(g_console_field.cursor, 10);
    key("up");  // the oldest: stays
    EXPECT_STREQ(g_console_field.buffer, "/togglefps");
    key("down");
    key("down");  // the line being edited: stays
    EXPECT_STREQ(g_console_field.buffer, "/nosuch");
    // Editing at the caret.
    key("left");
    // The caret stands between "c" and "h" after the step left, so Backspace removes the "c" and
    // the "X" goes in its place, before the "h".
    console_edit_line(8);  // Backspace
    type("X");
    EXPECT_STREQ(g_console_field.buffer, "/nosuXh");
    // 120 executed lines: the newest 99 kept, newest first.
    ui_text_set(&g_console_field, "");
    for (int i = 0; i < 120; i++) {
        // A different number in each line makes it possible to tell which ones were kept.
        ui_text_set(&g_console_field, ("/bbopt" + std::to_string(i)).c_str());
        key("enter");
    }
    EXPECT_EQ(g_console_history_count, CONSOLE_HISTORY);
    EXPECT_STREQ(g_console_history[1], "/bbopt119");
    EXPECT_STREQ(g_console_history[99], "/bbopt21");
    // More presses than there are entries, to show that Up stops at the oldest line and does not
    // wrap round.
    for (int i = 0; i < 200; i++)
        key("up");
    EXPECT_STREQ(g_console_field.buffer, "/bbopt21");
    // Page Up and Page Down scroll the log, within 0..950.
    for (int i = 0; i < 1000; i++)
        key("page up");
    EXPECT_EQ(g_console_scroll, CONSOLE_MAX_SCROLL);
    for (int i = 0; i < 1000; i++)
        key("page down");
    EXPECT_EQ(g_console_scroll, 0);
}

TEST_F(Console, TheChatKeysCharacterNeverLandsInTheLine)
{
    g_menu_screen = MENU_NONE;
    // The console is told which key opened it, because that key's character arrives only after the
    // console is open. Exactly one such character is swallowed; otherwise each chat line would
    // begin with "t".
    console_open("t");
    EXPECT_EQ(g_menu_screen, MENU_CONSOLE);
    menu_fixture_codes(ui_fixture_press("t"));  // the Chat key's own press and character
    EXPECT_STREQ(g_console_field.buffer, "");
    menu_fixture_codes(ui_fixture_press("t"));  // a second one is typed
    EXPECT_STREQ(g_console_field.buffer, "t");
    // A key that types no character lets the first one typed through.
    console_reset();
    // This key yields no character, so nothing may be left waiting to be swallowed, or the "a"
    // would be lost.
    console_open("f1");
    type("a");
    EXPECT_STREQ(g_console_field.buffer, "a");
}

// The list stores its elements untyped; the cast here is what lets the tests read them as
// keyframes.
static CameraKeyframe &frame(int32_t i) { return *static_cast<CameraKeyframe *>(grow_array_at(&g_keyframes, i)); }

TEST_F(Console, KeyframesStaySortedAndTheNearestGoes)
{
    // Added out of order and with 200 twice: insertion has to sort by tick, and an equal tick adds
    // a second frame instead of replacing the first.
    for (int32_t t : {100, 300, 200, 200}) {
        g_tick = t;
        console_add_keyframe();
        frame(g_keyframes.count - 1).fov = float(g_keyframes.count);  // not the last one added
    }
    ASSERT_EQ(g_keyframes.count, 4);
    EXPECT_EQ(frame(0).tick, 100);
    EXPECT_EQ(frame(1).tick, 200);
    EXPECT_EQ(frame(2).tick, 200);
    EXPECT_EQ(frame(3).tick, 300);
    struct Step {
        int32_t tick;
        std::vector<int32_t> left;
    };
    // Each step works on the list the step before it left, so the steps only make sense in this
    // order.
    const Step steps[] = {
        {260, {100, 200, 200}},  // 300 is 40 away, 200 is 60
        {250, {100, 200}},       // 50 from both: the earlier goes
        {50, {200}},             // before the first: the first
        {0, {}},                 // fewer than two: all
    };
    for (const Step &s : steps) {
        g_tick = s.tick;
        console_delete_keyframe();
        // Comparing the whole list of ticks checks that the right frame went and that the rest
        // kept their order.
        std::vector<int32_t> ticks;
        for (int32_t i = 0; i < g_keyframes.count; i++)
            ticks.push_back(frame(i).tick);
        EXPECT_EQ(ticks, s.left) << s.tick;
    }
    // The quaternion of the free camera's yaw and pitch.
    camera_free()->view_state[0] = 1.0f, camera_free()->view_state[1] = 0.5f;
    // The steps above emptied the list, so the frame added now is frame 0.
    g_tick = 7;
    console_add_keyframe();
    const CameraKeyframe &k = frame(0);
    // Stored as x, y, z, w from half angles: yaw 1.0 enters as 0.5 and pitch 0.5 as 0.25. Changing
    // the order of the two turns would flip the sign of the third part.
    EXPECT_NEAR(k.rotation[0], cosf(0.5f) * sinf(0.25f), 1e-6);
    EXPECT_NEAR(k.rotation[1], cosf(0.25f) * sinf(0.5f), 1e-6);
    EXPECT_NEAR(k.rotation[2], -sinf(0.25f) * sinf(0.5f), 1e-6);
    EXPECT_NEAR(k.rotation[3], cosf(0.5f) * cosf(0.25f), 1e-6);
    EXPECT_EQ(k.fov, float(g_set_fov.value));
    // A full list takes no more.
    while (g_keyframes.count < MAX_KEYFRAMES)
        console_add_keyframe();
    std::string message;
    // The loop above filled the list with frames of the same tick, so duplicates count toward the
    // limit. The command reports the full list and leaves the count as it is.
    run("/addkey", &message);
    EXPECT_EQ(message, "Keyframe list full");
    EXPECT_EQ(g_keyframes.count, MAX_KEYFRAMES);
}

TEST_F(Console, NamingTheRecording)
{
    Stream *recording = reinterpret_cast<Stream *>(&g_demo_save_name);  // only tested for null
    g_demo_out = recording;
    // The stored name is checked after each row, so the refused rows show that the last accepted
    // name survives. The first row gains the extension; the second already has it, and its extra
    // blank and trailing word are dropped.
    const struct {
        const char *line, *message, *stored;
    } cases[] = {
        {"/namedemo fast", "Demo name updated", "fast.rvdemo"},
        {"/namedemo  quick.rvdemo rest", "Demo name updated", "quick.rvdemo"},
        {"/namedemo ../x", "Demo names may only hold letters, digits, '_', '-' and '.'", "quick.rvdemo"},
        {"/namedemo", "Demo names may only hold letters, digits, '_', '-' and '.'", "quick.rvdemo"},
    };
    for (const auto &c : cases) {
        std::string message;
        EXPECT_EQ(run(c.line, &message), 1);
        EXPECT_EQ(message, c.message) << c.line;
        EXPECT_STREQ(g_demo_save_name, c.stored) << c.line;
    }
    std::string message;
    // All letters, so the name passes the character check and is refused for its length alone.
    run("/namedemo " + std::string(1020, 'a'), &message);
    EXPECT_EQ(message, "Name too long");
    // In a time trial the command answers as if nothing were recorded, even though g_demo_out is
    // still set.
    g_time_trial = 1;
    run("/namedemo slow", &message);
    EXPECT_EQ(message, "Not currently recording a demo");
    EXPECT_STREQ(g_demo_save_name, "quick.rvdemo");
}

TEST_F(Console, SetupsWrittenAndReadBack)
{
    std::string message;
    ui_text_set(&g_setup_name, "Sam");
    g_setup_fork[0].value = 7;
    // Blanks on both sides of the name are trimmed: the file is "mine", as the path below shows.
    EXPECT_EQ(run("/writesetup  mine  ", &message), 1);
    EXPECT_EQ(message, "Setup written");
    const std::string file = read_text(rvtest_user_dir() + "setups/mine");
    EXPECT_NE(file.find("name=Sam\n"), std::string::npos);
    // Both values are changed after the write, so finding "Sam" and 7 again proves they came from
    // the file.
    ui_text_set(&g_setup_name, "Other");
    g_setup_fork[0].value = 1;
    g_rider_info_dirty = 0;
    EXPECT_EQ(run("/readsetup mine\t", &message), 1);
    EXPECT_EQ(message, "Setup updated");
    EXPECT_STREQ(g_setup_name.buffer, "Sam");
    EXPECT_EQ(g_setup_fork[0].value, 7);
    // Reading a setup marks the rider info as changed; it was cleared above so that the read must
    // set it.
    EXPECT_EQ(g_rider_info_dirty, 1);
}

using ConsoleOnline = OnlineTest;

TEST_F(ConsoleOnline, TrackInfoFile)
{
    // Gives 20 distinct bytes, 1, 14, 27 and so on up to 248, which the file must show as two
    // lowercase hex digits each: 01, 0e, 1b ... f8. The leading zeros matter.
    for (int i = 0; i < 20; i++)
        g_track_digest[i] = uint8_t(i * 13 + 1);
    std::string message;
    EXPECT_EQ(run("/savetrackinfo", &message), 1);
    EXPECT_EQ(message, "Track info saved to starter_valley.trackinfo");
    char want[512];
    // The gate counts come from the loaded track and are not fixed here; only the layout and the
    // names are.
    snprintf(want, sizeof want,
             "dir=starter_valley\nlongname=Starter Valley\nfirstlap=%d\nnormallap=%d\ngatecount=%d\n"
             "hash=010e1b2835424f5c697683909daab7c4d1deebf8\n",
             int(g_first_lap_gate_count), int(g_normal_lap_gate_count), int(g_start_slot_count));
    EXPECT_EQ(read_text(rvtest_user_dir() + "starter_valley.trackinfo"), want);
    // A folder name from outside that climbs out is never written.
    const char *kept = g_track_dir;
    g_track_dir = "../../escape";
    // The command still counts as taken, so the result is 1. Only the absence of the success
    // message is checked, not the wording of the refusal.
    EXPECT_EQ(run("/savetrackinfo", &message), 1);
    EXPECT_EQ(message.find("Track info saved"), std::string::npos);
    // The global outlives this test, so the real folder name is put back.
    g_track_dir = kept;
}

// The commands that need a viewed rider: the engine's pipe and the free
// camera's aim.
TEST_F(ConsoleOnline, PipeAndCameraAngleOfTheViewedRider)
{
    reset({1});
    ASSERT_NE(g_riders[0], nullptr);
    // Without a viewed rider /pipe and /camangle return 0 and print nothing, as the command table
    // test shows.
    g_viewed_slot = 0;
    // A reference to the live profile, so it shows each change a command makes; "before" further
    // down is a copy.
    const SoundProfile &p = g_engine_sounds[0].profile;
    std::string message;
    EXPECT_EQ(run("/pipe 3 0.5 -0.5 2 9", &message), 1);
    EXPECT_EQ(message, "Pipe updated");
    // The gain is shared out evenly over the taps from first to last, both included: 2 to 9 is 8
    // taps, so each gets -0.5 / 8 = -0.0625.
    EXPECT_FLOAT_EQ(p.pipe_gain[2], -0.5f / 8);
    EXPECT_FLOAT_EQ(p.pipe_gain[9], -0.5f / 8);
    const SoundProfile before = p;
    EXPECT_EQ(run("/pipe 3 0.5 nan", &message), 1);
    EXPECT_EQ(message, "Usage: pipe <length> <spread> <gain> <first> <last>");
    // The 3 and 0.5 ahead of the bad "nan" are valid, yet must not be stored either: the command
    // changes the whole profile or nothing.
    EXPECT_EQ(memcmp(&before, &p, sizeof p), 0);
    // Set to 1 beforehand so that the zeros checked below must come from the aim command, which
    // resets these two as well as setting yaw and pitch in radians.
    camera_free()->view_state[2] = camera_free()->view_state[3] = 1;
    EXPECT_EQ(run("/camangle 90 -45", &message), 1);
    EXPECT_EQ(message, "Camera aimed");
    EXPECT_FLOAT_EQ(camera_free()->view_state[0], float(M_PI / 2));
    EXPECT_FLOAT_EQ(camera_free()->view_state[1], float(-M_PI / 4));
    EXPECT_EQ(camera_free()->view_state[2], 0);
    EXPECT_EQ(camera_free()->view_state[3], 0);
    for (const char *bad : {"/camangle 5", "/camangle inf 3"}) {
        EXPECT_EQ(run(bad, &message), 1);
        EXPECT_EQ(message, "Usage: camangle <yaw> <pitch>") << bad;
    }
    // Still the 90 degrees from before: the valid 5 in "/camangle 5" was not applied on its own.
    EXPECT_FLOAT_EQ(camera_free()->view_state[0], float(M_PI / 2));
    g_viewed_slot = SLOT_NONE;
}

TEST_F(ConsoleOnline, ChatAndSendFileReachTheServer)
{
    // /sendfile takes a bare file name and looks for it in the "outgoing" folder of the user
    // directory.
    ASSERT_TRUE(rvtest_write_file(rvtest_user_dir() + "outgoing/lap_times.txt", "12.5\n"));
    connect_directly();
    ASSERT_TRUE(run_until([] { return g_client_state == CLIENT_CONNECTED; }, 128 * 10));
    g_game_time = 500;
    std::string message;
    EXPECT_EQ(run("hello \x1b[2Jeveryone", &message), 1);
    // The clock has not moved since the first line, so this one is refused and never sent. That is
    // why "sendfile" is the server's second command below.
    EXPECT_EQ(run("too soon", &message), 0);
    // Accepted at the same game time as the chat line: the chat interval does not hold back
    // commands.
    EXPECT_EQ(run("/sendfile lap_times.txt", &message), 1);
    EXPECT_EQ(message, "Sending file");
    // The file's name waits here as a text of its own, while the server is first sent the bare
    // "sendfile" command.
    EXPECT_STREQ(g_send_file_text, "namefile lap_times.txt");
    ASSERT_TRUE(run_until([&] { return server.commands.size() >= 2; }, 128 * 5));
    EXPECT_EQ(server.command_types[0], RMSG_TEXT);
    EXPECT_EQ(server.commands[0], "hello [2Jeveryone");  // the control byte stripped
    EXPECT_EQ(server.command_types[1], RMSG_COMMAND);
    EXPECT_EQ(server.commands[1], "sendfile");
    // A second transfer closes the first.
    EXPECT_EQ(run("/sendfile lap_times.txt", &message), 1);
    bool stopped = false;
    // Searches the whole log because the notice need not be the newest message. run cleared the
    // log first, so a match comes from the second /sendfile.
    for (const auto &line : g_msg_lines)
        stopped = stopped || std::string(line) == "Stopping previous transfer";
    EXPECT_TRUE(stopped);
}
