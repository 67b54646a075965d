// The race tick online, without a server: only the local rider meets the
// others, and only outside warm-up and while they are in play; a remote
// rider whose states stopped runs on from its last one, and one silent for
// a second neither collides nor holds the results back.
#include "game/tests/race_fixture.h"

#include "net/net.h"
#include "game/client.h"

#include <cmath>

class OnlineRace : public RaceTest {
  protected:
    void SetUp() override
    {
        RaceTest::SetUp();
        snapshot_clear_all();
        reset({LINEUP_LOCAL, LINEUP_PEER});
        g_tick = 5000;  // the server's clock
        ASSERT_NE(g_riders[1], nullptr);
        ASSERT_EQ(g_rider_slot_kind[1], SLOT_REMOTE);
        g_net_online = 1;
        g_local_slot = 0;
        g_server_tick = g_tick;
    }
    void TearDown() override
    {
        g_net_race_mode = NET_RACE_MODE_WARMUP;
        g_local_slot = SLOT_NONE;
        snapshot_clear_all();
        RaceTest::TearDown();
    }
    static double frame_distance(int32_t a, const double *to)
    {
        const double *p = frame_pos(a);
        return std::sqrt((p[0] - to[0]) * (p[0] - to[0]) + (p[2] - to[2]) * (p[2] - to[2]));
    }
};

TEST_F(OnlineRace, OnlyTheLocalRiderMeetsRemoteRidersInPlay)
{
    struct Case {
        int32_t race_mode;
        int32_t silent_ticks;  // since the remote rider's newest state
        bool meets;
    };
    for (const Case &c : {Case{0, 0, true}, Case{NET_RACE_MODE_WARMUP, 0, false}, Case{0, 128, false},
                          Case{0, 127, true}, Case{0, -40, true}}) {  // a state stamped ahead of our clock is fresh
        SCOPED_TRACE(testing::Message() << c.race_mode << " " << c.silent_ticks);
        reset({LINEUP_LOCAL, LINEUP_PEER});
        g_tick = 5000;
        g_net_race_mode = c.race_mode;
        // The remote rider on top of the local one.
        uint8_t s[PACKED_STATE_SIZE];
        rider_pack_state(g_riders[0], s);
        rider_apply_state(g_riders[1], s, PACKED_STATE_SIZE, PACKED_STATE_VERSION, 1);
        g_snapshot_last_tick[1] = uint32_t(g_tick - c.silent_ticks);
        EXPECT_EQ(race_rider_out_of_play(1), c.silent_ticks >= 128);
        race_tick();
        EXPECT_EQ(g_riders[0]->last_rider_hit_tick == g_tick - 1, c.meets);
    }
    // With no local rider nobody is out of play.
    g_local_slot = SLOT_NONE;
    g_snapshot_last_tick[1] = 1;
    EXPECT_EQ(race_rider_out_of_play(1), 0);
}

// A remote rider whose states stopped moves on from its newest one (here:
// standing at its start place) for at most 64 ticks, never from elsewhere.
TEST_F(OnlineRace, SilentRemoteRiderRunsOnFromItsLastState)
{
    g_net_race_mode = 0;
    const double *p = frame_pos(1);
    const double seat[3] = {p[0], p[1], p[2]};
    g_snapshot_last_tick[1] = uint32_t(g_tick - 10);
    for (int i = 0; i < 100; i++)
        race_tick();
    EXPECT_LT(frame_distance(1, seat), 0.5);
}

// Results online: a remote rider silent for a second does not hold them
// back; while he is heard from they stay provisional.
TEST_F(OnlineRace, SilentRiderDoesNotHoldTheResultsBack)
{
    g_net_race_mode = NET_RACE_MODE_WARMUP;  // the local rider is not racing: done
    g_snapshot_last_tick[1] = uint32_t(g_tick);
    g_results_final = 0;
    results_update();
    EXPECT_EQ(g_results_final, 0);
    g_snapshot_last_tick[1] = uint32_t(g_tick - 128);
    results_update();
    EXPECT_EQ(g_results_final, 1);
}

// On a server the player rides as the server announced him: the bike and
// number of his own slot's rider info, not the local setup's.
TEST_F(OnlineRace, LocalRiderTakesTheServersInfoForHisSlot)
{
    ASSERT_NE(g_bike_models[1], nullptr);
    char text[NET_RIDER_INFO_ROOM];
    const RiderInfoTexts t = {g_bike_models[1]->name, "", "", "", "", "42", "Ann"};
    net_build_rider_info(text, sizeof text, &t);
    client_parse_rider_info(0, reinterpret_cast<const uint8_t *>(text), int32_t(strlen(text)));
    reset({LINEUP_LOCAL, LINEUP_PEER});
    ASSERT_NE(g_riders[0], nullptr);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_LOCAL);
    EXPECT_STREQ(rider_get_number(g_riders[0]), "42");
    EXPECT_STREQ(rider_get_model_name(g_riders[0]), g_bike_models[1]->name);
    g_slot_bike_name[0] = g_slot_rider_name[0] = nullptr;
    memset(g_slot_rider_number[0], 0, sizeof g_slot_rider_number[0]);
}
