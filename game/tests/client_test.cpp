// The network client against a test race server on loopback: a whole
// connection (password, warm-up, race start, peer states, chat, timing,
// server commands, disconnect), the same under loss, duplication, delay and
// reordering, and a table of hostile datagrams that change nothing.
#include "race_fixture.h"

#include "files/tests/files_fixture.h"

#include "net/net.h"
#include "game/client.h"
#include "game/settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "riders/rider_progress.h"
#include "state/hooks.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"
#include "test_race_server.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using namespace test_race_server;

static int times_logged(const char *needle)
{
    int n = 0;
    for (const auto &line : g_msg_lines)
        n += strstr(line, needle) != nullptr;
    return n;
}

static bool logged(const char *needle) { return times_logged(needle) > 0; }

class Client : public RaceTest {
  protected:
    void SetUp() override
    {
        RaceTest::SetUp();
        msg_clear();
        g_fixed_files_ok = 1;
        memset(g_knockout_ticks, 0, sizeof g_knockout_ticks);
        g_fake_lag = 0;
        g_fake_loss = 0;
        g_game_time = 100;
        snapshot_clear_all();
        ASSERT_TRUE(server.open());
        ASSERT_EQ(race_load_track("starter_valley"), 1);
        memcpy(server.digest, g_track_digest, 20);
    }
    void TearDown() override
    {
        client_reset();
        g_fake_lag = 0;
        g_fake_loss = 0;
        g_server_track_dir = nullptr;
        RaceTest::TearDown();
    }
    // One tick of the game (client, race) and the server; game time moves on.
    void step()
    {
        g_game_time += TICK_DT;
        client_tick();
        if (g_net_online && g_server_tick > 0 && race_track_loaded())
            race_tick();
        server.pump();
    }
    bool run_until(bool (*done)(Client *), int ticks)
    {
        for (int i = 0; i < ticks; i++) {
            step();
            if (done(this))
                return true;
        }
        return false;
    }
    void connect(const char *password)
    {
        char address[64];
        snprintf(address, sizeof address, "127.0.0.1:%d", server.port);
        server.password = password;
        client_set_server(address, password);
    }
    TestServer server;
};

static bool connected(Client *) { return g_client_state == CLIENT_CONNECTED; }

TEST_F(Client, AWholeConnection)
{
    server.queue_reliable(RMSG_TEXT, "hello\x07 there");
    server.queue_reliable(RMSG_COMMAND, "off_course_bias 5");
    server.queue_reliable(RMSG_COMMAND, "knockout 10 20");
    std::string timing(8 + 12, '\0');
    net_put_u32(reinterpret_cast<uint8_t *>(timing.data()), 1);
    net_put_u32(reinterpret_cast<uint8_t *>(timing.data()) + 4, 1);
    net_put_u32(reinterpret_cast<uint8_t *>(timing.data()) + 8, 0);      // slot 0
    net_put_u32(reinterpret_cast<uint8_t *>(timing.data()) + 12, 0);     // checkpoint 0
    net_put_u32(reinterpret_cast<uint8_t *>(timing.data()) + 16, 2500);  // at tick 2500
    server.queue_reliable(RMSG_TIMING, timing);
    connect("secret");
    ASSERT_TRUE(run_until(connected, 128 * 10));
    EXPECT_EQ(server.proof_ok, 1);
    EXPECT_EQ(g_local_slot, 1);
    EXPECT_EQ(g_net_race_mode, 1);
    ASSERT_NE(g_riders[0], nullptr);
    ASSERT_NE(g_riders[1], nullptr);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_REMOTE);
    EXPECT_EQ(g_rider_slot_kind[1], SLOT_LOCAL);
    EXPECT_STREQ(g_slot_rider_name[0], "Peer[2J");          // control bytes stripped
    EXPECT_EQ(rider_get_body_texture_name(g_riders[0]), nullptr);  // "../../evil" refused
    EXPECT_GE(g_tick, 5000);                                // the clock follows the server
    for (int i = 0; i < 128 * 4; i++)
        step();
    EXPECT_GT(server.states, 100);  // one per 4 ticks while racing
    EXPECT_GT(g_snapshot_last_tick[0], 5000u);
    EXPECT_EQ(server.next_out, server.outbox.size());  // every reliable message acknowledged
    EXPECT_TRUE(logged("hello there"));
    EXPECT_FLOAT_EQ(g_off_course_bias, 5.0f);
    EXPECT_EQ(g_knockout_ticks[0], 10);
    EXPECT_EQ(g_knockout_ticks[15], 20);
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[0]), 1);
    EXPECT_EQ(rider_get_checkpoint_tick(g_riders[0], 0), 2500);
    // The player leaves: goodbyes until the server answers.
    g_client_state = CLIENT_DISCONNECT;
    ASSERT_TRUE(run_until([](Client *) { return g_net_socket == UDP_NO_SOCKET; }, 128 * 5));
    EXPECT_GE(server.disconnects, 1);
    EXPECT_TRUE(logged("Disconnected"));
    EXPECT_EQ(g_net_online, 0);
}

TEST_F(Client, TheRaceKeepsUnderLossDuplicatesDelayAndReordering)
{
    struct Conditions {
        float fake_loss;
        double fake_lag;
        int server_loss;
        bool faults;
    };
    for (const Conditions &c : {Conditions{30, 0.05, 0, false}, Conditions{0, 0, 30, true},
                                Conditions{15, 0.02, 15, true}}) {
        SCOPED_TRACE(c.fake_loss);
        client_reset();
        server.~TestServer();
        new (&server) TestServer();
        ASSERT_TRUE(server.open());
        memcpy(server.digest, g_track_digest, 20);
        server.loss_percent = c.server_loss;
        server.duplicate = server.reorder = c.faults;
        for (int i = 0; i < 6; i++)
            server.queue_reliable(RMSG_COMMAND, "off_course_scale " + std::to_string(i + 2));
        g_fake_loss = c.fake_loss;
        g_fake_lag = c.fake_lag;
        connect(nullptr);
        ASSERT_TRUE(run_until(connected, 128 * 60));
        EXPECT_EQ(server.proof_ok, 1);  // no password: a zero proof
        for (int i = 0; i < 128 * 20; i++)
            step();
        EXPECT_GT(server.states, 50);
        EXPECT_EQ(server.next_out, server.outbox.size());
        EXPECT_FLOAT_EQ(g_off_course_scale, 7.0f);  // delivered in order, each once
        EXPECT_EQ(g_client_state, CLIENT_CONNECTED);
    }
}

TEST_F(Client, HostileDatagramsChangeNothing)
{
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    for (int i = 0; i < 64; i++)
        step();
    const uint32_t serial = g_race_serial, session = g_session_id;
    const int32_t slot = g_local_slot, tick_before = g_tick;
    const int states_before = server.states;

    std::vector<std::vector<uint8_t>> hostile;
    // Every kind one byte short.
    for (auto [kind, need] : {std::pair{PKT_ACCEPT, 13}, {PKT_TRACK, 37}, {PKT_RIDER_INFO, 9}, {PKT_RACE_START, 9},
                              {PKT_CLOCK, 13}, {PKT_STATE, 17}, {PKT_RESTART, 5}, {PKT_RELIABLE, 6},
                              {PKT_ACK, 5}}) {
        std::vector<uint8_t> d(size_t(need - 1), 0xff);
        d[0] = kind;
        hostile.push_back(d);
    }
    // Counts, slots and indices out of range.
    hostile.push_back(datagram({serial, 0x7fffff00u, 0, 0xffffffffu}, PKT_STATE, std::string(47, '\xff')));
    {
        std::vector<uint8_t> d = datagram({serial, uint32_t(g_tick), 0, 1}, PKT_STATE);
        uint8_t e[NET_STATE_ENTRY_SIZE] = {0xf4, 0x01};  // slot 500
        d.insert(d.end(), e, e + sizeof e);
        hostile.push_back(d);
    }
    hostile.push_back(datagram({serial, 9999}, PKT_RIDER_INFO, "x"));
    hostile.push_back(datagram({serial, 9999}, PKT_RACE_START, "x"));
    hostile.push_back(datagram({0}, PKT_RESTART));  // not a newer serial
    hostile.push_back(std::vector<uint8_t>(1500, PKT_REFUSE));  // longer than the client reads
    {
        std::string t(8 + 24, '\0');
        auto *p = reinterpret_cast<uint8_t *>(t.data());
        net_put_u32(p, serial);
        net_put_u32(p + 4, 0xffffffffu);
        net_put_u32(p + 8, 999);          // slot beyond the table
        net_put_u32(p + 20, 0);           // slot 0 ...
        net_put_u32(p + 24, 0x7fffffffu); // ... with an absurd checkpoint
        std::vector<uint8_t> d = datagram({uint32_t(server.outbox.size())}, PKT_RELIABLE);
        d.push_back(RMSG_TIMING);
        d.insert(d.end(), t.begin(), t.end());
        server.outbox.push_back(d);
        hostile.push_back(d);
    }
    // A flood of early reliable messages far ahead of the next number.
    for (uint32_t s = 1000; s < 3000; s++) {
        std::vector<uint8_t> d = datagram({s}, PKT_RELIABLE);
        d.push_back(RMSG_COMMAND);
        const std::string c = "knockout 99";
        d.insert(d.end(), c.begin(), c.end());
        hostile.push_back(d);
    }
    const int32_t passed0 = rider_get_checkpoints_passed(g_riders[0]);
    const int acks_before = server.acks_seen;
    for (const auto &d : hostile)
        server.raw_send(d);
    // The same from a foreign sender: ignored whole.
    TestServer foreign;
    ASSERT_TRUE(foreign.open());
    foreign.client = server.client;
    foreign.have_client = true;
    foreign.raw_send(datagram({}, PKT_DISCONNECT));
    foreign.raw_send(datagram({serial + 5}, PKT_RESTART));
    for (int i = 0; i < 128; i++)
        step();
    EXPECT_EQ(g_client_state, CLIENT_CONNECTED);
    EXPECT_EQ(g_net_socket != UDP_NO_SOCKET, true);
    EXPECT_EQ(g_race_serial, serial);
    EXPECT_EQ(g_session_id, session);
    EXPECT_EQ(g_local_slot, slot);
    EXPECT_GT(g_tick, tick_before);
    EXPECT_GT(server.states, states_before);
    EXPECT_EQ(g_knockout_ticks[0], 0);  // the flood was never delivered
    EXPECT_LE(server.acks_seen - acks_before, 2 + 128);  // nor acknowledged
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[0]), passed0 == 0 ? 0 : passed0);
    EXPECT_TRUE(logged("State packet too small"));
}

// "Record Demo" records an online race too; the header names each rider's
// graphics as the server announced them (a refused name stays empty).
TEST_F(Client, RecordDemoRecordsTheOnlineRace)
{
    g_set_record.current = 1;
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    EXPECT_NE(g_demo_out, nullptr);
    for (int i = 0; i < 256; i++)
        step();
    demo_close_recording();
    settings_reset_defaults();
    const std::string text = fixture_text_of(rvtest_user_dir() + "demos/default.rvdemo");
    EXPECT_EQ(text.rfind("RV05 2 ", 0), 0u) << text.substr(0, 80);  // the peer and the player
    EXPECT_NE(text.find("||||lid\n12\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_GT(text.size(), size_t(2 * PACKED_STATE_SIZE * 100));  // a block per tick once 127 ticks are in
}

// "--fake-loss 100" drops a datagram when a 15-bit draw is below 32700:
// all but 68 in 32768 are lost, so the server's answers never get through.
TEST_F(Client, FullSimulatedLossDropsAlmostEveryDatagram)
{
    rand15_seed(1);
    g_fake_loss = 100;
    connect(nullptr);
    for (int i = 0; i < 128 * 4; i++)
        step();
    EXPECT_GE(server.contacts, 3);
    EXPECT_EQ(g_client_state, CLIENT_CONTACT);
}

static std::vector<uint8_t> reliable_text(uint32_t seq, const std::string &text)
{
    std::vector<uint8_t> d = datagram({seq}, PKT_RELIABLE);
    d.push_back(RMSG_TEXT);
    d.insert(d.end(), text.begin(), text.end());
    return d;
}

// Datagrams too long to read are dropped one by one: a stranger's flood of
// them neither holds back the server's next datagram nor writes the log;
// the server's own is worth a line.
TEST_F(Client, OversizedDatagramsAreDroppedAndTheNextOneTaken)
{
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    for (int i = 0; i < 32; i++)
        step();
    TestServer stranger;
    ASSERT_TRUE(stranger.open());
    stranger.client = server.client;
    stranger.have_client = true;
    msg_clear();
    for (int i = 0; i < 20; i++)
        stranger.raw_send(std::vector<uint8_t>(1500, PKT_REFUSE));
    server.raw_send(reliable_text(0, "after the flood"));
    usleep(20000);
    client_tick();
    EXPECT_TRUE(logged("after the flood"));
    EXPECT_FALSE(logged("WSAEMSGSIZE"));
    server.raw_send(std::vector<uint8_t>(1500, PKT_REFUSE));
    server.raw_send(reliable_text(1, "next"));
    usleep(20000);
    client_tick();
    EXPECT_TRUE(logged("WSAEMSGSIZE"));
    EXPECT_TRUE(logged("next"));
    EXPECT_EQ(g_client_state, CLIENT_CONNECTED);
}

// Timing the track cannot hold (a checkpoint beyond its laps, a tick no
// race reaches) is dropped; a skipped gate's tick (-1) is taken as one.
// Server settings that are no number leave the rule as it was.
TEST_F(Client, ServerTimingBeyondTheTrackIsDropped)
{
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    const uint32_t limit = uint32_t(results_checkpoint_limit());
    EXPECT_LT(limit, 100u);  // the starter track's gates for two laps
    const uint32_t records[][3] = {
        {0, 0, 2000}, {0, 1, NET_TICK_SKIPPED}, {0, 2, 3000}, {0, limit, 4000}, {0, 3, 0x7ffffff0u},
    };
    std::string timing(8 + 12 * std::size(records), '\0');
    auto *p = reinterpret_cast<uint8_t *>(timing.data());
    net_put_u32(p, g_race_serial);
    net_put_u32(p + 4, uint32_t(std::size(records)));
    for (size_t i = 0; i < std::size(records); i++)
        for (int w = 0; w < 3; w++)
            net_put_u32(p + 8 + 12 * i + 4 * size_t(w), records[i][w]);
    // Each record rewinds the rider to its own index: in order, the last
    // taken one decides.
    server.queue_reliable(RMSG_TIMING, timing);
    for (int i = 0; i < 128 && server.next_out < server.outbox.size(); i++)
        step();
    ASSERT_EQ(server.next_out, server.outbox.size());
    EXPECT_EQ(rider_get_checkpoints_passed(g_riders[0]), 3);
    EXPECT_EQ(rider_get_checkpoint_tick(g_riders[0], 0), 2000);
    EXPECT_EQ(rider_get_checkpoint_tick(g_riders[0], 1), -1);
    EXPECT_EQ(rider_get_checkpoint_tick(g_riders[0], 2), 3000);

    const float bias = g_off_course_bias, scale = g_off_course_scale;
    for (const char *c : {"off_course_bias nan", "off_course_bias inf", "off_course_scale -inf",
                          "off_course_scale 1e99"})
        client_handle_text(c);
    EXPECT_EQ(g_off_course_bias, bias);
    EXPECT_EQ(g_off_course_scale, scale);
}

// A server clock no race reaches is not followed: the game's tick would
// overflow 256 ticks after a first clock of 0x7fffff00. The player is told
// why, once, however often the server repeats it.
TEST_F(Client, ServerClockBeyondAnyRaceIsNotFollowed)
{
    server.tick = 0x7fffff00u;
    connect(nullptr);
    for (int i = 0; i < 128 * 4; i++)
        step();
    EXPECT_TRUE(server.ready);
    EXPECT_NE(g_client_state, CLIENT_CONNECTED);
    EXPECT_GE(g_tick, 0);
    EXPECT_LE(uint32_t(g_tick), NET_TICK_MAX);
    EXPECT_EQ(times_logged("Server clock refused: tick 21474833"), 1);
}

// A server that never answers (its socket reads and drops): the client
// keeps making contact once a second and says whom it is contacting, not
// warm-up; ten seconds of game time on, the status line says "No answer
// from" and the log says it once. Thirty seconds of repeats log "Contacting
// server" once; a later answer still connects.
TEST_F(Client, AServerThatNeverAnswers)
{
    server.silent = true;
    connect(nullptr);
    const std::string address = "127.0.0.1:" + std::to_string(server.port);
    char line[160];
    EXPECT_EQ(client_contact_line(line, sizeof line), 0);  // not yet contacting
    for (int i = 0; i < 128 * 10 - 4; i++)
        step();
    EXPECT_EQ(times_logged("No answer from"), 0);
    ASSERT_EQ(client_contact_line(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), "Contacting " + address + "...");
    for (int i = 0; i < 8; i++)
        step();
    ASSERT_EQ(client_contact_line(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), "No answer from " + address);
    for (int i = 0; i < 128 * 20; i++)
        step();
    EXPECT_EQ(times_logged(("No answer from " + address).c_str()), 1);
    EXPECT_EQ(times_logged("Contacting server"), 1);
    ASSERT_EQ(client_contact_line(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), "No answer from " + address);
    EXPECT_EQ(g_client_state, CLIENT_CONTACT);
    EXPECT_GE(server.contacts, 28);  // still trying, once a second
    EXPECT_LE(server.contacts, 31);
    // Once the server answers the contact line is gone.
    server.silent = false;
    ASSERT_TRUE(run_until(connected, 128 * 10));
    EXPECT_EQ(client_contact_line(line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(times_logged("No answer from"), 1);
    EXPECT_EQ(times_logged("Contacting server"), 1);
    EXPECT_GT(g_snapshot_last_tick[0], 0u);  // racing as any accepted connection
    // A new attempt says it again.
    client_reset();
    server.silent = true;
    connect(nullptr);
    step();
    EXPECT_EQ(times_logged("Contacting server"), 2);
    ASSERT_EQ(client_contact_line(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), "Contacting " + address + "...");
}

// A full server answers every contact: the status line says so, the log
// says it once, and "No answer" is not said of a server that answers.
TEST_F(Client, AFullServerIsSaidOnceAndShownUntilItAccepts)
{
    server.full = true;
    connect(nullptr);
    const std::string address = "127.0.0.1:" + std::to_string(server.port);
    for (int i = 0; i < 128 * 15; i++)
        step();
    EXPECT_GE(server.contacts, 14);
    EXPECT_EQ(times_logged("Server is full"), 1);
    EXPECT_EQ(times_logged("No answer from"), 0);
    char line[160];
    ASSERT_EQ(client_contact_line(line, sizeof line), 1);
    EXPECT_EQ(std::string(line), "Server " + address + " is full");
    server.full = false;
    ASSERT_TRUE(run_until(connected, 128 * 10));
    EXPECT_EQ(client_contact_line(line, sizeof line), 0);
}

// Each step of the connection repeats its datagram every second while the
// server does not move on; its line is logged when the step begins.
TEST_F(Client, AWaitingStepIsLoggedOnce)
{
    server.hold_race_start = true;  // the client waits at its bike acknowledgment
    connect(nullptr);
    for (int i = 0; i < 128 * 6; i++)
        step();
    ASSERT_EQ(g_client_state, CLIENT_BIKE_ACK);
    EXPECT_GE(server.bike_acks, 5);
    for (const char *l : {"Contacting server", "Sending client info", "Sending track acknowledgment",
                          "Sending bike acknowledgment 0"}) {
        SCOPED_TRACE(l);
        EXPECT_EQ(times_logged(l), 1);
    }
    server.hold_race_start = false;
    ASSERT_TRUE(run_until(connected, 128 * 3));
    // The player leaves and the server never answers the goodbye.
    server.silent = true;
    g_client_state = CLIENT_DISCONNECT;
    for (int i = 0; i < 128 * 4; i++)
        step();
    EXPECT_EQ(times_logged("Disconnecting"), 1);
}

static std::vector<uint8_t> short_state(uint32_t serial)
{
    // One entry announced, none there; a server tick far ahead that must
    // not be followed.
    return datagram({serial, 0x100000u, 0, 1}, PKT_STATE);
}

// The sum of the lines holding needle and of the counts they say were left
// out.
static int lines_and_left_out(const char *needle)
{
    int total = 0;
    for (const auto &line : g_msg_lines) {
        if (!strstr(line, needle))
            continue;
        total++;
        if (const char *c = strchr(line, '('))
            total += atoi(c + 1);
    }
    return total;
}

// A flood of short state datagrams and of datagrams too long to read from
// the server's address: about a line a second of each, the counts left out
// adding up to the flood, and the race goes on as it would without it.
TEST_F(Client, AFloodOfBadDatagramsLogsALineASecond)
{
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    for (int i = 0; i < 64; i++)
        step();
    msg_clear();
    const int32_t tick0 = g_tick;
    const int states0 = server.states;
    constexpr int SECONDS = 5, SHORT_PER_TICK = 4, LONG_PER_TICK = 2;
    int sent = 0;
    for (int i = 0; i < 128 * SECONDS; i++) {
        for (int k = 0; k < SHORT_PER_TICK; k++)
            server.raw_send(short_state(g_race_serial));
        for (int k = 0; k < LONG_PER_TICK; k++)
            server.raw_send(std::vector<uint8_t>(1500, PKT_STATE));
        sent++;
        step();
    }
    for (const char *kind : {"State packet too small", "WSAEMSGSIZE"}) {
        SCOPED_TRACE(kind);
        EXPECT_GE(times_logged(kind), SECONDS);
        EXPECT_LE(times_logged(kind), SECONDS + 1);
    }
    EXPECT_TRUE(logged("more left out"));
    // A second later one more of each: its line carries the rest.
    for (int i = 0; i < 130; i++)
        step();
    server.raw_send(short_state(g_race_serial));
    server.raw_send(std::vector<uint8_t>(1500, PKT_STATE));
    step();
    EXPECT_EQ(lines_and_left_out("State packet too small"), SHORT_PER_TICK * sent + 1);
    EXPECT_EQ(lines_and_left_out("WSAEMSGSIZE"), LONG_PER_TICK * sent + 1);
    // The race: every tick run, the server's own clock and peer followed.
    EXPECT_EQ(g_client_state, CLIENT_CONNECTED);
    EXPECT_EQ(g_tick, tick0 + 128 * SECONDS + 131);
    EXPECT_LT(g_newest_server_tick, 0x100000u);
    EXPECT_GE(g_newest_server_tick + 8, server.tick);
    EXPECT_GE(g_snapshot_last_tick[0] + 8, server.tick);
    EXPECT_GE(server.states - states0, (128 * SECONDS + 131) / 4 - 1);
}

// A server that keeps refusing (a refusal a tick, ten at a time): the
// reason is said at once, then once a second.
TEST_F(Client, ARepeatedRefusalIsSaidOnceASecond)
{
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    server.silent = true;  // the goodbye is never answered
    msg_clear();
    for (int i = 0; i < 128 * 3; i++) {
        for (int k = 0; k < 10; k++)
            server.raw_send(datagram({}, PKT_REFUSE, "Go away"));
        step();
        if (i == 0) {
            EXPECT_EQ(times_logged("Go away"), 1);
        }
    }
    EXPECT_EQ(g_client_state, CLIENT_DISCONNECT);
    EXPECT_GE(times_logged("Go away"), 3);
    EXPECT_LE(times_logged("Go away"), 4);
}

// A server naming more laps than the New Race screen allows races that
// many at most and says so: timing for all of its 21,000 laps leaves a
// results file the size of such a race.
TEST_F(Client, ServerLapsAreBoundedByTheNewRaceRange)
{
    server.laps = 21000;
    server.race_mode = NET_RACE_MODE_WARMUP;  // the player watches: the peer decides the results
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    EXPECT_EQ(g_race_laps, int32_t(g_set_laps.max));
    EXPECT_EQ(times_logged("Server's race of 21000 laps refused: 50 laps at most"), 1);
    // The generated track has no gates: five a lap here, as on a gated one.
    struct Gates {
        int32_t first = g_first_lap_gate_count, normal = g_normal_lap_gate_count;
        ~Gates() { g_first_lap_gate_count = first, g_normal_lap_gate_count = normal; }
    } kept;
    g_first_lap_gate_count = g_normal_lap_gate_count = 5;
    const int64_t gates = g_first_lap_gate_count + 21000LL * g_normal_lap_gate_count;
    std::string timing(8 + 12 * size_t(gates), '\0');
    auto *p = reinterpret_cast<uint8_t *>(timing.data());
    net_put_u32(p, g_race_serial);
    net_put_u32(p + 4, uint32_t(gates));
    for (int64_t i = 0; i < gates; i++) {
        net_put_u32(p + 8 + 12 * i, 0);
        net_put_u32(p + 12 + 12 * i, uint32_t(i));
        net_put_u32(p + 16 + 12 * i, uint32_t(2000 + 64 * i));
    }
    client_apply_timing(p, int32_t(timing.size()));
    ASSERT_EQ(rider_has_finished(g_riders[0]), 1);
    results_update();
    ASSERT_EQ(g_results_final, 1);
    int ok = 0;
    const std::vector<uint8_t> bytes = rvtest_read_file(rvtest_user_dir() + "results.txt", &ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(bytes.size(), 16u * 1024);
}

// The rider info comes from the bike setup; a changed one waits while the
// bike setup (or its list chooser) is open and goes out once it is left.
TEST_F(Client, RiderInfoFromTheBikeSetupWaitsWhileTheSetupIsOpen)
{
    g_setup_bike.current = 2;
    snprintf(g_setup_number.buffer, 4, "42");
    snprintf(g_setup_name.buffer, 64, "Ann");
    const std::string info = std::string(g_bike_models[2]->name) + "||||\n42\nAnn";
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    EXPECT_EQ(server.client_info, info);
    auto info_sent = [&] {
        for (const std::string &c : server.commands)
            if (c == info)
                return true;
        return false;
    };
    EXPECT_FALSE(info_sent());
    g_game_hooks.rider_info_held = [] { return 1; };
    g_rider_info_dirty = 1;
    for (int i = 0; i < 256; i++)
        step();
    EXPECT_FALSE(info_sent());
    EXPECT_EQ(g_rider_info_dirty, 1);
    g_game_hooks.rider_info_held = nullptr;
    for (int i = 0; i < 256 && !info_sent(); i++)
        step();
    EXPECT_TRUE(info_sent());
    EXPECT_EQ(g_rider_info_dirty, 0);
    settings_reset_defaults();
}

// "no_arcade" switches the local riders' arcade physics off, and says so
// only when the player had it on.
TEST_F(Client, NoArcadeTurnsArcadeOffAndSaysSoWhenItWasOn)
{
    for (int32_t setting : {1, 0}) {
        SCOPED_TRACE(setting);
        msg_clear();
        reset({LINEUP_LOCAL, LINEUP_ROBOT});
        g_setup_arcade.current = setting;
        rider_set_arcade(g_riders[0], 1);
        rider_set_arcade(g_riders[1], 1);
        client_handle_text("no_arcade");
        EXPECT_EQ(g_no_arcade, 1);
        EXPECT_EQ(logged("Arcade physics disabled"), setting == 1);
        EXPECT_EQ(g_riders[0]->options2 & RIDER_OPT2_ARCADE, 0u);
        EXPECT_NE(g_riders[1]->options2 & RIDER_OPT2_ARCADE, 0u);  // a robot keeps its own
        g_no_arcade = 0;
    }
    settings_reset_defaults();
}

TEST_F(Client, PasswordStaysWithItsServerAndNoConnectWithoutFixedFiles)
{
    g_fixed_files_ok = 0;
    connect("secret");
    step();
    EXPECT_TRUE(logged("Fixed file mismatch"));
    EXPECT_EQ(g_server_address, nullptr);
    EXPECT_EQ(g_net_socket, UDP_NO_SOCKET);
    g_fixed_files_ok = 1;
    char address[64];
    snprintf(address, sizeof address, "127.0.0.1:%d", server.port);
    client_set_server("127.0.0.2:1", "secret");
    client_reset();
    // The address changes without a new password: no proof goes to it.
    client_set_server(address, nullptr);
    server.password = nullptr;
    ASSERT_TRUE(run_until([](Client *) { return g_client_state == CLIENT_TRACK_ACK || connected(nullptr); },
                          128 * 5));
    EXPECT_EQ(server.proof_ok, 1);
    EXPECT_FALSE(logged("secret"));
}

// An offline event started from the menus leaves the server: one goodbye,
// then no socket and every connection value offline.
TEST_F(Client, LeavingSendsOneGoodbyeAndGoesOffline)
{
    connect(nullptr);
    ASSERT_TRUE(run_until(connected, 128 * 10));
    client_leave();
    for (int i = 0; i < 8; i++)
        server.pump();
    EXPECT_EQ(server.disconnects, 1);
    EXPECT_TRUE(logged("Disconnecting"));
    EXPECT_EQ(g_net_socket, UDP_NO_SOCKET);
    EXPECT_EQ(g_server_address, nullptr);
    EXPECT_EQ(g_local_slot, SLOT_NONE);
    EXPECT_EQ(g_net_race_mode, NET_RACE_MODE_WARMUP);
    EXPECT_EQ(g_client_state, CLIENT_CONTACT);
    EXPECT_EQ(g_net_online, 0);
    step();  // idle: nothing more is sent
    server.pump();
    EXPECT_EQ(server.disconnects, 1);
}
