// Demos: a recorded race played back gives the recorded states tick for
// tick; Skip and Rewind land on the right tick; a renamed demo never
// replaces another; a demo naming a track outside the track list is refused.
#include "race_fixture.h"

#include "net/net.h"
#include "game/settings.h"

#include <string>
#include <vector>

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
    // Records an offline race of a local rider and two robots for ticks
    // ticks; each tick's states in slot order.
    static std::vector<std::vector<uint8_t>> record(int32_t ticks)
    {
        memset(g_lineup, 0, sizeof g_lineup);
        g_lineup[0] = LINEUP_ROBOT, g_lineup[1] = LINEUP_LOCAL, g_lineup[2] = LINEUP_ROBOT;
        g_tick = 0;
        race_reset(g_lineup, 0, 1, 0, 2, 1);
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
