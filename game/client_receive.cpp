// The receive dispatcher: every waiting datagram from the server, by kind,
// then the server's reliable messages and text commands.
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"

#include "files/files.h"
#include "game/client_local.h"
#include "loam/rv_assert.h"
#include "net/net.h"
#include "riders/rider_controls.h"
#include "riders/rider_progress.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "state/race.h"
#include "state/track.h"
#include "state/window.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads the server's waiting datagrams and turns them into changes to the connection state, the
// race setup and the riders. Each one passes through take_datagram, which can delay or lose it to
// simulate a bad line, then a check of the sender's address, then parsing, and dispatch picks the
// handler by kind. Race setup steps through g_client_state: accept, track, rider infos, race start
// and first clock each count only in the states that expect them. Reliable messages go through
// g_reliable_in to deliver, which prints text, applies checkpoint times or runs a command.
static constexpr int32_t RECEIVE_PER_TICK = 4096;
static constexpr int32_t DELAY_QUEUE_MAX = 1024;

// A datagram already read from the socket and held until receive_time plus g_fake_lag has passed.
struct PendingDatagram {
    double receive_time;
    int32_t length;
    UdpAddress sender;
    uint8_t data[NET_MAX_RECEIVE + 1];
};
static PendingDatagram g_delay[DELAY_QUEUE_MAX];
// g_delay is a ring: the head is the oldest entry and the next free one is (head + count) %
// DELAY_QUEUE_MAX. With head 1000 and count 30, the next datagram goes into entry 1030 % 1024 = 6.
static int32_t g_delay_head, g_delay_count;
static ReliableReceiver g_reliable_in;
static int32_t g_clock_refusal_said;  // a refused server clock is reported once per connection

static bool from_server(const UdpAddress *from)
{
    // The whole address area is compared, not just its first length bytes, so two addresses match
    // only if the bytes past their length agree too.
    return from->length == g_server_udp_address.length &&
           memcmp(from->area, g_server_udp_address.area, sizeof from->area) == 0;
}

// Socket reads this tick: a flood, even of datagrams that are dropped
// unread, cannot hold the tick; the rest wait in the socket.
static int32_t g_reads;

// A datagram too long to read is dropped; only the server's is worth a line.
static void drop_oversized(const UdpAddress *from)
{
    if (from_server(from))
        client_log_limited(CLIENT_LINE_OVERSIZED, "WSAEMSGSIZE");
}

// One datagram into buffer: its length, -1 when none is waiting (or due),
// or UDP_OVERSIZED for one dropped as too long (then go on to the next).
static int32_t take_datagram(uint8_t *buffer, UdpAddress *from)
{
    if (!(g_fake_lag > 0 || g_fake_loss > 0)) {
        g_reads++;
        return udp_recv(g_net_socket, buffer, NET_MAX_RECEIVE, from);
    }
    // Everything waiting is moved into the queue first, so that receive_time is the time of
    // arrival. A full queue ends the reading and the rest stays in the socket. Lost and oversized
    // datagrams count as reads too.
    while (g_delay_count < DELAY_QUEUE_MAX && g_reads < RECEIVE_PER_TICK) {
        PendingDatagram &p = g_delay[(g_delay_head + g_delay_count) % DELAY_QUEUE_MAX];
        g_reads++;
        const int32_t n = udp_recv(g_net_socket, p.data, NET_MAX_RECEIVE, &p.sender);
        if (n == UDP_OVERSIZED) {
            drop_oversized(&p.sender);
            continue;
        }
        if (n < 0)
            break;
        // Each unit of g_fake_loss adds 327 to the threshold: a loss of 10 drops draws below 3270.
        // g_delay_count has not moved yet, so the next read overwrites the lost datagram.
        if (rand15_next() < g_fake_loss * 327)
            continue;
        p.length = n;
        p.receive_time = g_game_time;
        g_delay_count++;
    }
    if (g_delay_count == 0)
        return -1;
    PendingDatagram &p = g_delay[g_delay_head];
    // Only the head is tested: entries are queued in order of arrival and share one lag, so no
    // later one is due before it. With a lag of 0.25, a datagram received at 10.0 comes out once
    // the game time is above 10.25.
    if (!(p.receive_time + g_fake_lag < g_game_time))
        return -1;
    memcpy(buffer, p.data, size_t(p.length));
    *from = p.sender;
    g_delay_head = (g_delay_head + 1) % DELAY_QUEUE_MAX;
    g_delay_count--;
    return p.length;
}

// Changes state and forgets the time of the last send made in the old one. The moves to
// CLIENT_CONNECTED and CLIENT_RESTART set g_client_state directly and leave that time alone.
static void enter(ClientState s)
{
    g_client_state = s;
    g_client_last_send = 0.0;
}

// Handlers index per-rider arrays with g_local_slot without a check of their own, so this must
// hold before they run.
static bool slot_assigned() { return g_local_slot >= 0 && g_local_slot < MAX_RIDERS; }

static void show_text(const uint8_t *text, int32_t length)
{
    char clean[NET_TEXT_MAX + 1];
    net_clean_text(text, length, clean);
    msg_printf("%s\n", clean);
}

// Forgets the previous race's riders and clock. With g_last_info_slot at SLOT_NONE the rider infos
// may start from any slot again, and with g_newest_server_tick at 0 the next clock sets g_tick
// afresh.
static void clear_race_setup()
{
    for (int32_t k = 0; k < MAX_RIDERS; k++) {
        g_slot_bike_name[k] = g_slot_gear_name[k] = g_slot_bike_graphics[k] = nullptr;
        g_slot_wheel_graphics[k] = g_slot_helmet_name[k] = g_slot_rider_name[k] = nullptr;
        memset(g_slot_rider_number[k], 0, 4);
        g_net_slot_kinds[k] = 0;
    }
    snapshot_clear_all();
    g_net_race_mode = NET_RACE_MODE_WARMUP;
    g_last_info_slot = SLOT_NONE;
    g_server_tick = 0;
    g_newest_server_tick = 0;
    g_timing_reported = 0;
}

static void on_track(const ServerDatagram &d)
{
    // A serial of 0 means no race is known yet and any is taken; otherwise it must be the current
    // one, which PKT_RESTART may have moved on. Once the state is CLIENT_TRACK_ACK, a repeat of
    // the datagram is ignored.
    if (!slot_assigned() || (g_client_state != CLIENT_SEND_INFO && g_client_state != CLIENT_RESTART) ||
        (g_race_serial != 0 && d.word[0] != g_race_serial))
        return;
    g_race_serial = d.word[0];
    // The words are compared unsigned before the conversion: 0xffffffff is cut to the maximum
    // instead of becoming -1.
    g_net_race_ticks = int32_t(d.word[1] > uint32_t(DEMO_MAX_RACE_TICKS) ? DEMO_MAX_RACE_TICKS : d.word[1]);
    // No more laps than a race of our own may have: the results and their
    // file are sized by them.
    const uint32_t max_laps = uint32_t(g_set_laps.max);
    if (d.word[2] > max_laps)
        msg_printf("Server's race of %u laps refused: %u laps at most\n", d.word[2], max_laps);
    g_net_race_laps = int32_t(d.word[2] > max_laps ? max_laps : d.word[2]);
    g_net_start_tick = int32_t(d.word[3] > uint32_t(DEMO_MAX_START_TICK) ? DEMO_MAX_START_TICK : d.word[3]);
    memcpy(g_server_track_digest, d.digest, 20);
    char name[NET_MAX_RECEIVE + 1];
    memcpy(name, d.text, size_t(d.text_length));
    name[d.text_length] = 0;
    // The lookup takes the name's bytes as they came; only the copy for the message is cleaned.
    const int32_t i = track_list_find(name);
    if (i < 0) {
        char clean[NET_TEXT_MAX + 1];
        net_clean_text(d.text, d.text_length, clean);
        msg_printf("Can't find track '%.150s'\n", clean);
        enter(CLIENT_DISCONNECT);
        return;
    }
    g_server_track_dir = g_track_dirs[i];
    enter(CLIENT_TRACK_ACK);
    clear_race_setup();
}

static void on_race_start(const ServerDatagram &d)
{
    g_net_slot_kinds[g_local_slot] = NET_SLOT_PLAYER;
    client_parse_rider_info(g_local_slot, d.text, d.text_length);
    g_net_race_mode = d.word[1] < uint32_t(MAX_RIDERS) ? int32_t(d.word[1]) : NET_RACE_MODE_WARMUP;
    // The slot kinds must be complete by now: peers were marked as their infos came in, the own
    // slot just above.
    race_reset(g_net_slot_kinds, 0, g_set_record.current == 1, g_net_race_ticks, g_net_race_laps, 0);
    enter(CLIENT_READY);
    // Tested after the reset, so a track that differs replaces the CLIENT_READY just entered.
    if (!race_track_loaded() || memcmp(g_track_digest, g_server_track_digest, 20) != 0) {
        msg_printf("Client track modified - does not match server's track (%.100s)\n", g_server_track_dir);
        enter(CLIENT_DISCONNECT);
    }
}

// The echo is one of this client's own ticks sent back, so the difference is the round trip in
// ticks: g_tick 1250 and echo 1238 give a ping of 12. An echo of 0 stands for none.
static void take_echo(uint32_t echo)
{
    if (echo != 0 && echo <= NET_TICK_MAX)
        g_snapshot_ping[g_local_slot] = int32_t(uint32_t(g_tick) - echo);
}

static void clock_update(uint32_t server_tick)
{
    if (server_tick > NET_TICK_MAX) {
        // No clock a race can reach: the game's tick would overflow.
        if (!g_clock_refusal_said)
            msg_printf("Server clock refused: tick %u is beyond the %u a race can reach\n", server_tick,
                       NET_TICK_MAX);
        g_clock_refusal_said = 1;
        return;
    }
    // The first clock of a race sets the game's own tick. Later ones only raise the server tick,
    // so a datagram that arrives late cannot turn it back.
    if (g_newest_server_tick == 0)
        g_tick = int32_t(server_tick);
    if (server_tick > g_newest_server_tick) {
        g_newest_server_tick = server_tick;
        g_server_tick = server_tick;
    }
    // The first clock accepted after the race start completes the connection, so the race length
    // is printed once per start.
    if (g_client_state != CLIENT_READY)
        return;
    // Adding 0.5 rounds to the nearest minute: 590 seconds are 9.83 minutes, shown as 10.
    const int32_t minutes = int32_t(g_race_ticks * TICK_DT / 60 + 0.5);
    if (g_race_ticks > 0 && g_race_laps > 0)
        msg_printf("%d minutes + %d laps", minutes, g_race_laps);
    else if (g_race_ticks > 0)
        msg_printf("%d minutes", minutes);
    else
        msg_printf("%d laps", g_race_laps);
    g_client_state = CLIENT_CONNECTED;
}

static void on_state(const ServerDatagram &d)
{
    for (uint32_t i = 0; i < d.word[3]; i++) {
        StateEntry e;
        // Entries before the one that is cut short stay applied, but the packet's clock is not
        // used.
        if (!net_state_entry(&d, i, &e)) {
            client_log_limited(CLIENT_LINE_STATE_TOO_SMALL, "State packet too small");
            return;
        }
        const int32_t s = e.slot;
        // An entry no newer than the last one taken for its slot is dropped, which covers
        // duplicates and datagrams out of order.
        if (s < MAX_RIDERS && g_rider_slot_kind[s] == SLOT_REMOTE && g_riders[s] &&
            e.tick > g_snapshot_last_tick[s] && e.tick <= NET_TICK_MAX) {
            // The last argument is the number of ticks since the rider's previous state, 6 for
            // ticks 1000 and 1006, so this must come before g_snapshot_last_tick is updated. In
            // warmup the state is only stored as a snapshot.
            if (g_net_race_mode != NET_RACE_MODE_WARMUP)
                rider_apply_state(g_riders[s], e.state, PACKED_STATE_SIZE, 5,
                                  int32_t((e.tick - g_snapshot_last_tick[s]) & 0x7fffffff));
            g_snapshot_ping[s] = e.ping;
            g_snapshot_last_tick[s] = e.tick;
            snapshot_store(s, e.state, int32_t(e.tick));
        }
        take_echo(d.word[2]);
    }
    clock_update(d.word[1]);
}

// Called back by net_reliable_receive. An unknown sub type is ignored, and as nothing is returned
// it cannot hold back the acknowledgement.
static void deliver(void *, uint8_t sub_type, const uint8_t *data, int32_t length)
{
    if (sub_type == RMSG_TEXT) {
        show_text(data, length);
    } else if (sub_type == RMSG_TIMING) {
        client_apply_timing(data, length);
    } else if (sub_type == RMSG_COMMAND) {
        char text[NET_MAX_RECEIVE + 1];
        memcpy(text, data, size_t(length));
        text[length] = 0;
        client_handle_text(text);
    }
}

static void on_reliable(const ServerDatagram &d, const uint8_t *raw, int32_t n)
{
    // Acknowledged only when kept (delivered, held or a duplicate): one
    // beyond the window is sent again by the server once the gap closes.
    if (!net_reliable_receive(&g_reliable_in, &d, raw, n, deliver, nullptr))
        return;
    uint8_t ack[13];
    const uint32_t seq = d.word[0];
    // A duplicate is acknowledged again because the earlier acknowledgement may have been lost.
    const int32_t len = net_build_words(ack, PKT_ACK, uint32_t(g_local_slot), g_session_id, &seq, 1);
    if (udp_send(g_net_socket, ack, len, &g_server_udp_address) < 0 && g_udp_error)
        client_log_limited(CLIENT_LINE_SEND_ERROR, "sendto error (%.100s)", g_udp_error);
}

static void dispatch(const ServerDatagram &d, const uint8_t *raw, int32_t n)
{
    const bool racing = slot_assigned() && (g_client_state == CLIENT_READY || g_client_state == CLIENT_CONNECTED);
    const bool announcing =
        slot_assigned() && (g_client_state == CLIENT_TRACK_ACK || g_client_state == CLIENT_BIKE_ACK);
    switch (d.kind) {
    case PKT_SERVER_FULL: client_heard_full(); break;
    case PKT_ACCEPT:
        // Later accepts are ignored, so slot and session stay fixed once the connection has moved
        // on.
        if (g_client_state != CLIENT_CONTACT)
            break;
        // A slot beyond the table leaves the client without one: every race
        // datagram is then ignored.
        g_local_slot = d.word[0] < uint32_t(MAX_RIDERS) ? int32_t(d.word[0]) : SLOT_NONE;
        g_session_id = d.word[1];
        if (d.word[2] == SERVER_VERSION) {
            enter(CLIENT_SEND_INFO);
        } else {
            msg_print("Server version does not match client version\n");
            enter(CLIENT_DISCONNECT);
        }
        break;
    case PKT_TRACK: on_track(d); break;
    case PKT_RIDER_INFO: {
        const uint32_t b = d.word[1];
        // Infos are taken in rising slot order, gaps allowed: after slot 3, another 3 or a 2 is
        // ignored as a repeat, while 5 is taken.
        if (!announcing || d.word[0] != g_race_serial || b >= uint32_t(MAX_RIDERS) ||
            (g_last_info_slot != SLOT_NONE && b <= uint32_t(g_last_info_slot)))
            break;
        client_parse_rider_info(int32_t(b), d.text, d.text_length);
        if (int32_t(b) != g_local_slot)
            g_net_slot_kinds[b] = NET_SLOT_PEER;
        g_last_info_slot = int32_t(b);
        enter(CLIENT_BIKE_ACK);
        break;
    }
    case PKT_RACE_START:
        if (announcing && d.word[0] == g_race_serial)
            on_race_start(d);
        break;
    case PKT_CLOCK:
        if (racing && d.word[0] == g_race_serial) {
            take_echo(d.word[2]);
            clock_update(d.word[1]);
        }
        break;
    case PKT_STATE:
        if (racing && d.word[0] == g_race_serial)
            on_state(d);
        break;
    case PKT_RESTART:
        // Only a higher serial restarts. on_track then waits for a track datagram that carries
        // this same serial.
        if (racing && d.word[0] > g_race_serial) {
            g_race_serial = d.word[0];
            g_client_state = CLIENT_RESTART;
        }
        break;
    case PKT_DISCONNECT:
        msg_print("Disconnected\n");
        client_reset();
        break;
    case PKT_REFUSE: {
        // Repeated until the goodbye is answered: the first says why.
        char clean[NET_TEXT_MAX + 1];
        net_clean_text(d.text, d.text_length, clean);
        client_log_limited(CLIENT_LINE_REFUSE, "%s", clean);
        enter(CLIENT_DISCONNECT);
        break;
    }
    case PKT_RELIABLE: on_reliable(d, raw, n); break;
    case PKT_ACK: client_acknowledged(d.word[0]); break;
    default: break;
    }
}

// Needed between connections, so that neither held messages nor delayed datagrams of the old one
// reach the new one.
void client_reset_receive()
{
    net_reliable_clear(&g_reliable_in);
    g_delay_head = g_delay_count = 0;
    g_clock_refusal_said = 0;
}

void client_receive()
{
    uint8_t buffer[NET_MAX_RECEIVE + 1];
    g_reads = 0;
    // Bounded by the socket reads, and in simulated conditions by the
    // queue's length as well.
    for (int32_t taken = 0; g_net_socket != UDP_NO_SOCKET && g_reads < RECEIVE_PER_TICK && taken < RECEIVE_PER_TICK;
         taken++) {
        UdpAddress from;
        const int32_t n = take_datagram(buffer, &from);
        if (n == UDP_OVERSIZED) {
            drop_oversized(&from);
            continue;
        }
        // A negative length covers both an empty socket and a failed read; g_udp_error tells them
        // apart.
        if (n < 0) {
            if (g_udp_error)
                client_log_limited(CLIENT_LINE_RECEIVE_ERROR, "%s", g_udp_error);
            return;
        }
        if (from_server(&from))
            client_receive_datagram(buffer, n);
    }
}

// The sender is not checked here, so the caller must know that the datagram came from the server.
// One that does not parse is dropped without a line.
void client_receive_datagram(const uint8_t *data, int32_t n)
{
    ServerDatagram d;
    if (net_parse_server(data, n, &d))
        dispatch(d, data, n);
}

void client_parse_rider_info(int32_t slot, const uint8_t *text, int32_t length)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);  // both callers check the datagram's slot
    // Overwritten by the next call, so nothing may keep a pointer into it.
    static RiderInfoParsed p;
    net_parse_rider_info(text, length, &p);
    // Indexed directly by the INFO_ constants, so the order here must follow them from INFO_BIKE
    // to INFO_HELMET. A field that is not present leaves the slot's value as it was.
    const char **fields[5] = {&g_slot_bike_name[slot], &g_slot_gear_name[slot], &g_slot_bike_graphics[slot],
                              &g_slot_wheel_graphics[slot], &g_slot_helmet_name[slot]};
    for (int32_t f = INFO_BIKE; f <= INFO_HELMET; f++)
        if (p.present[f])
            *fields[f] = str_pool_intern(p.field[f]);
    // Three characters and the terminator fit: "1234" becomes "123".
    if (p.present[INFO_NUMBER])
        snprintf(g_slot_rider_number[slot], 4, "%.3s", p.field[INFO_NUMBER]);
    if (p.present[INFO_NAME])
        g_slot_rider_name[slot] = str_pool_intern(p.field[INFO_NAME]);
}

void client_apply_timing(const uint8_t *data, int32_t length)
{
    uint32_t serial, usable;
    if (!net_timing_parse(data, length, &serial, &usable) || serial != g_race_serial)
        return;
    // No rider of this event passes more checkpoints than the track holds
    // for its laps: a record beyond, or of a tick no race reaches, is dropped.
    const uint32_t limit = uint32_t(results_checkpoint_limit());
    for (uint32_t i = 0; i < usable; i++) {
        uint32_t slot, index, tick;
        net_timing_record(data, i, &slot, &index, &tick);
        // The slot's range is tested before it indexes g_riders. Records for the own slot are
        // passed over, so the server's copy never replaces the local rider's times.
        if (slot >= uint32_t(MAX_RIDERS) || int32_t(slot) == g_local_slot || !g_riders[slot] || index >= limit ||
            (tick > NET_TICK_MAX && tick != NET_TICK_SKIPPED))
            continue;
        rider_set_checkpoint_tick(g_riders[slot], int32_t(index), tick == NET_TICK_SKIPPED ? -1 : int32_t(tick));
        // The rider goes on from the checkpoint after the one just timed: a record for index 4
        // passes 5.
        rider_rewind_to_checkpoint(g_riders[slot], int32_t(index) + 1);
    }
    results_update();
}

void client_handle_text(const char *text)
{
    float v;
    char tail;
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;
    // Matches a whole word only: "knockout 600" passes, "knockouts" does not. Leading blanks are
    // skipped for these commands, while no_arcade and sendready must be the exact text.
    auto word = [&](const char *w) {
        const size_t n = strlen(w);
        return strncmp(p, w, n) == 0 && (p[n] == 0 || p[n] == ' ' || p[n] == '\t' || p[n] == '\n');
    };
    if (strcmp(text, "no_arcade") == 0) {
        g_no_arcade = 1;
        if (g_setup_arcade.current == 1)
            msg_print("Arcade physics disabled");
        for (int32_t k = 0; k < MAX_RIDERS; k++)
            if (g_riders[k] && g_rider_slot_kind[k] == SLOT_LOCAL)
                rider_set_arcade(g_riders[k], 0);
    } else if (sscanf(text, "off_course_bias %f%c", &v, &tail) >= 1) {
        if (std::isfinite(v))  // a value that is no number leaves the rule as it was
            g_off_course_bias = v;
    } else if (sscanf(text, "off_course_scale %f%c", &v, &tail) >= 1) {
        if (std::isfinite(v))
            g_off_course_scale = v;
    } else if (word("knockout")) {
        p += 8;
        int32_t last = 0;
        // The last number read fills the remaining entries: "knockout 600 900" stores 600, then
        // 900 fifteen times. With no number at all, every entry becomes 0.
        for (int32_t i = 0; i < 16; i++) {
            char *end;
            const long n = strtol(p, &end, 10);
            if (end != p && n >= INT32_MIN && n <= INT32_MAX) {
                last = int32_t(n);
                p = end;
            }
            g_knockout_ticks[i] = last;
        }
    } else if (strcmp(text, "sendready") == 0) {
        g_send_file_ready = 1;
    } else if (word("senddenied")) {
        msg_print("Send file denied");
        g_send_file_ready = 0;
        if (g_send_file)
            stream_close(g_send_file);
        // Cleared after the close, so a second denial does not close the stream again.
        g_send_file = nullptr;
        g_send_file_text[0] = 0;
    }
}
