// Demos: a recorded race played back gives the recorded states tick for
// tick; Skip and Rewind land on the right tick; a renamed demo never
// replaces another; a demo naming a track outside the track list is refused;
// a recording killed mid-race plays after the next start; a demo cut short
// plays what it has and says where it ends.
#include "race_fixture.h"

#include "net/net.h"
#include "game/settings.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The lines of the message log that say a demo ends early.
static std::vector<std::string> early_lines()
{
    std::vector<std::string> out;
    for (const char *line : g_msg_lines)
        if (strstr(line, "ends early"))
            out.push_back(line);
    return out;
}

class Demo : public RaceTest {
  protected:
    void TearDown() override
    {
        demo_close_playback();
        demo_close_recording();
        g_demo_file_name = nullptr;
        g_accurate_skip = 0;
        RaceTest::TearDown();
    }
    // Starts recording an offline race of a local rider and two robots.
    static void start_recording()
    {
        memset(g_lineup, 0, sizeof g_lineup);
        g_lineup[0] = LINEUP_ROBOT, g_lineup[1] = LINEUP_LOCAL, g_lineup[2] = LINEUP_ROBOT;
        g_tick = 0;
        race_reset(g_lineup, 0, 1, 0, 2, 1);
    }
    // Records that race for ticks ticks; each tick's states in slot order.
    static std::vector<std::vector<uint8_t>> record(int32_t ticks)
    {
        start_recording();
        EXPECT_NE(g_demo_out, nullptr);
        std::vector<std::vector<uint8_t>> states;
        auto take = [&] {
            std::vector<uint8_t> row;
            for (int32_t k = 0; k < 3; k++) {
                uint8_t s[PACKED_STATE_SIZE];
                rider_pack_state(g_riders[k], s);
                row.insert(row.end(), s, s + PACKED_STATE_SIZE);
            }
            states.push_back(row);
        };
        take();
        for (int32_t t = 0; t < ticks; t++) {
            race_tick();
            take();
        }
        demo_close_recording();
        return states;
    }
    static std::vector<uint8_t> played_row()
    {
        std::vector<uint8_t> row;
        for (int32_t k = 0; k < 3; k++) {
            uint8_t s[PACKED_STATE_SIZE];
            EXPECT_EQ(g_rider_slot_kind[k], SLOT_REMOTE);
            rider_pack_state(g_riders[k], s);
            row.insert(row.end(), s, s + PACKED_STATE_SIZE);
        }
        return row;
    }
};

TEST_F(Demo, PlaybackGivesTheRecordedStatesTickForTick)
{
    const auto recorded = record(400);
    demo_play(nullptr);
    ASSERT_NE(g_demo_in, nullptr);
    EXPECT_EQ(g_demo_rider_count, 3);
    EXPECT_EQ(g_race_laps, 2);
    for (int32_t k = 3; k < MAX_RIDERS; k++)
        EXPECT_EQ(g_riders[k], nullptr);
    EXPECT_EQ(played_row(), recorded[0]);
    for (size_t t = 1; t < recorded.size(); t++) {
        race_tick();
        ASSERT_EQ(played_row(), recorded[t]) << "tick " << t;
    }
    // Past the end the riders stay and fall silent.
    race_tick();
    EXPECT_EQ(played_row(), recorded.back());
    EXPECT_EQ(g_demo_playback_gain[0], 0.0f);
}

TEST_F(Demo, SkipAndRewindLandOnTheRightTick)
{
    const auto recorded = record(700);
    demo_play(nullptr);
    ASSERT_NE(g_demo_in, nullptr);
    for (int i = 0; i < 100; i++)
        race_tick();
    ASSERT_EQ(g_tick, 100);
    demo_seek(-1.0f);  // 100 - 128 - 2 < 0: back to block 0, tick 2
    EXPECT_EQ(g_tick, 2);
    EXPECT_EQ(played_row(), recorded[1]);
    race_tick();
    EXPECT_EQ(played_row(), recorded[2]);
    demo_seek(1.0f);  // forward: blocks t and t + 1 read, t = 3 + 128 - 2, the clock at t + 2
    EXPECT_EQ(g_tick, 3 + 128);
    EXPECT_EQ(played_row(), recorded[3 + 128 - 1]);
    race_tick();
    EXPECT_EQ(played_row(), recorded[3 + 128]);
    g_accurate_skip = 1;
    demo_seek(1.0f);  // runs the race ticks; the block shown stays one behind the clock
    EXPECT_EQ(g_tick, 4 + 128 + 128);
    EXPECT_EQ(played_row(), recorded[4 + 128 + 128 - 1]);
    demo_seek(-1.0f);  // rewinding always seeks the file
    EXPECT_EQ(g_tick, 4 + 128 - 2 + 2);
    EXPECT_EQ(played_row(), recorded[4 + 128 - 1]);
}

TEST_F(Demo, NoSeekWhileRacingAgainstADemoOrRecording)
{
    record(50);
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_LOCAL;
    g_tick = 0;
    race_reset(g_lineup, 1, 0, 0, 2, 1);  // the player rides with the demo's riders
    ASSERT_NE(g_demo_in, nullptr);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_LOCAL);
    EXPECT_EQ(g_rider_slot_kind[1], SLOT_REMOTE);
    race_tick();
    const int32_t tick = g_tick;
    demo_seek(1.0f);
    EXPECT_EQ(g_tick, tick);
}

TEST_F(Demo, ANamedDemoNeverReplacesAnother)
{
    record(10);
    snprintf(g_demo_save_name, sizeof g_demo_save_name, "first.rvdemo");
    record(20);  // its reset moves the first recording to the name
    EXPECT_EQ(g_demo_save_name[0], 0);
    Stream *s = stream_open("@demos/first.rvdemo", "rb");
    ASSERT_NE(s, nullptr);
    stream_close(s);
    // The same name again: the recording stays in default.rvdemo.
    record(5);
    snprintf(g_demo_save_name, sizeof g_demo_save_name, "first.rvdemo");
    g_demo_out = stream_open_replace("@demos/default.rvdemo");
    stream_printf(g_demo_out, "x");
    demo_close_recording();
    static DemoHeader h;
    s = stream_open("@demos/first.rvdemo", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(demo_header_read(s, &h), 1);  // still the first recording
    stream_close(s);
}

// A refused demo says why, in the message line and the log.
TEST_F(Demo, DemoOfAnUnknownTrackOrDamagedHeaderIsRefusedWithItsReason)
{
    static const struct {
        const char *text, *message;
    } cases[] = {
        {"RV05 0 0 3 1792\n../../etc\n", "Can't play '@demos/bad.rvdemo': its track '../../etc' is not in the track list"},
        {"RV05 0 0 3 1792\nnowhere\n", "Can't play '@demos/bad.rvdemo': its track 'nowhere' is not in the track list"},
        {"RV07 0 0 3 1\n", "Can't play '@demos/bad.rvdemo': version 7 (only 4 and 5 play)"},
        {"PNG\n", "Can't play '@demos/bad.rvdemo': not a demo"},
        {"RV05 4294967298 0 3 1\n", "Can't play '@demos/bad.rvdemo': a number in its first line is out of bounds"},
        {"RV05 2 0 3 1792\ncedarcreek\nBike\n", "Can't play '@demos/bad.rvdemo': its header is cut short"},
    };
    for (const auto &c : cases) {
        Stream *s = stream_open_replace("@demos/bad.rvdemo");
        ASSERT_NE(s, nullptr);
        stream_printf(s, "%s", c.text);
        ASSERT_EQ(stream_commit_replace(s), 1);
        g_demo_file_name = "@demos/bad.rvdemo";
        EXPECT_EQ(demo_open_read(), 0) << c.text;
        EXPECT_EQ(g_demo_in, nullptr);
        EXPECT_EQ(g_demo_track_dir, nullptr);
        msg_clear();
        demo_report_refusal(g_demo_file_name);
        EXPECT_EQ(std::string(g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]),
                  std::string(c.message) + "\n")
            << c.text;
    }
    g_demo_file_name = "@demos/none.rvdemo";
    EXPECT_EQ(demo_open_read(), 0);
    EXPECT_STREQ(g_demo_refusal, "the file can't be opened");
    g_demo_file_name = nullptr;
}

// A game killed while it records (a crash, kill -9): the next start's sweep
// leaves the race's demo in place, and it plays every block the game had
// flushed, then says it ends early.
TEST_F(Demo, ARecordingKilledMidRacePlaysAfterTheNextStart)
{
    constexpr int32_t TICKS = 300;
    const pid_t child = fork();
    if (child == 0) {
        start_recording();
        if (!g_demo_out)
            _exit(2);
        for (int32_t t = 0; t < TICKS; t++)
            race_tick();
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
    file_remove_stale_temporaries();  // what the next start does first

    Stream *s = stream_open("@demos/default.rvdemo", "rb");
    ASSERT_NE(s, nullptr);
    static DemoHeader h;
    ASSERT_EQ(demo_header_read(s, &h), 1);
    stream_close(s);
    EXPECT_EQ(rvtest_read_file(rvtest_user_dir() + "demos/default.rvdemo").size(),
              size_t(h.header_size) + size_t(TICKS + 1) * 3 * PACKED_STATE_SIZE);
    msg_clear();
    demo_play(nullptr);
    ASSERT_NE(g_demo_in, nullptr);
    EXPECT_EQ(g_demo_rider_count, 3);
    for (int32_t t = 0; t < TICKS; t++) {
        race_tick();
        for (int32_t k = 0; k < 3; k++)
            ASSERT_EQ(g_demo_playback_gain[k], 1.0f) << "tick " << g_tick << " rider " << k;
    }
    EXPECT_TRUE(early_lines().empty());
    race_tick();
    EXPECT_EQ(g_demo_playback_gain[0], 0.0f);
    EXPECT_EQ(early_lines(), std::vector<std::string>({"Demo ends early at tick 301\n"}));
}

// A demo cut short (at a block's end, inside a block, after its header)
// plays what it has; the riders then stay where the data left them, and
// one line says at which tick the data ends.
TEST_F(Demo, ADemoCutShortPlaysWhatItHasThenSaysSoOnce)
{
    const auto recorded = record(100);
    const std::vector<uint8_t> whole = rvtest_read_file(rvtest_user_dir() + "demos/default.rvdemo");
    Stream *s = stream_open("@demos/default.rvdemo", "rb");
    ASSERT_NE(s, nullptr);
    static DemoHeader h;
    ASSERT_EQ(demo_header_read(s, &h), 1);
    stream_close(s);
    const size_t block = 3 * PACKED_STATE_SIZE, head = size_t(h.header_size);
    ASSERT_EQ(whole.size(), head + recorded.size() * block);
    static const struct {
        const char *what;
        int32_t blocks;        // whole blocks kept
        int32_t riders_more;   // whole records of the next block kept
        int32_t bytes_more;    // and bytes of the record after them
    } cases[] = {
        {"short file", 60, 0, 0},
        {"cut block", 60, 1, 20},
        {"header only", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t size = head + size_t(c.blocks) * block + size_t(c.riders_more) * PACKED_STATE_SIZE +
                            size_t(c.bytes_more);
        ASSERT_TRUE(rvtest_write_file(rvtest_user_dir() + "demos/cut.rvdemo", whole.data(), size));
        msg_clear();
        demo_play("@demos/cut.rvdemo");
        ASSERT_NE(g_demo_in, nullptr);
        const std::vector<uint8_t> start = played_row();
        for (int32_t t = 1; t < 100; t++) {
            race_tick();
            std::vector<uint8_t> want = t < c.blocks ? recorded[size_t(t)] : c.blocks ? recorded[size_t(c.blocks - 1)] : start;
            if (t >= c.blocks && c.riders_more)  // the records before the cut of the cut block
                std::copy_n(recorded[size_t(c.blocks)].begin(), c.riders_more * PACKED_STATE_SIZE, want.begin());
            ASSERT_EQ(played_row(), want) << "tick " << t;
        }
        EXPECT_EQ(g_demo_playback_gain[2], 0.0f);
        EXPECT_EQ(early_lines(), std::vector<std::string>({"Demo ends early at tick " + std::to_string(c.blocks) + "\n"}));
        EXPECT_NE(g_demo_in, nullptr);  // kept open: Rewind still works
    }
}

// Racing against a demo that ends early: the line is all that changes for
// the player, who rides on among the demo's stopped riders.
TEST_F(Demo, RacingAgainstADemoThatEndsEarlyOnlySaysSo)
{
    record(50);
    memset(g_lineup, 0, sizeof g_lineup);
    g_lineup[0] = LINEUP_LOCAL;
    g_tick = 0;
    msg_clear();
    race_reset(g_lineup, 1, 0, 0, 2, 1);
    ASSERT_NE(g_demo_in, nullptr);
    Rider *player = g_riders[0];
    for (int32_t t = 0; t < 100; t++)
        race_tick();
    EXPECT_EQ(early_lines(), std::vector<std::string>({"Demo ends early at tick 51\n"}));
    EXPECT_EQ(g_riders[0], player);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_LOCAL);
    EXPECT_EQ(g_demo_playback_gain[0], 1.0f);  // the player's engine is heard
    EXPECT_EQ(g_demo_playback_gain[1], 0.0f);
    EXPECT_NE(g_demo_in, nullptr);
}

// A recording the disk stops taking (here the file size limit, as a full
// disk would): its close names the file and the reason.
TEST_F(Demo, ARecordingThatCannotBeWrittenSaysSoAtItsClose)
{
    start_recording();
    ASSERT_NE(g_demo_out, nullptr);
    signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const rlimit limit = {4096, old_limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int32_t t = 0; t < 100; t++)  // well past 4 KiB of blocks
        race_tick();
    msg_clear();
    demo_close_recording();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(std::string(g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]),
              "Error writing '" + rvtest_user_dir() + "demos/default.rvdemo': File too large\n");
}
