// A race server of the tests' own on loopback: one client, one peer in
// slot 0, the protocol's answers, and faults of its own (loss, duplicates,
// reordering). Everything the client sent is kept for the test to look at.
#pragma once
#include "net/net.h"
#include "riders/rider_state.h"
#include "riders/riders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_race_server {

// Byte 0 is the kind, each word takes four bytes from byte 1 on, and the tail follows without a
// length or terminator. Two words and a three-letter tail make 1 + 8 + 3 = 12 bytes.
inline std::vector<uint8_t> datagram(std::initializer_list<uint32_t> words, uint8_t kind, const std::string &tail = "")
{
    std::vector<uint8_t> d(1 + 4 * words.size());
    d[0] = kind;
    size_t i = 0;
    for (uint32_t w : words)
        net_put_u32(d.data() + 1 + 4 * i++, w);
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

// The test calls open() once and then pump() once per server tick. pump() hands what arrived to
// handle(), which answers through send(), where the faults are applied. The handshake runs
// contact, client info, track acknowledgment, bike acknowledgment, ready; each answer depends on
// the datagram just received, so a client that repeats a step simply gets its answer again.
struct TestServer {
    int fd = -1;
    int port = 0;
    sockaddr_in client = {};
    bool have_client = false;
    uint32_t session = 0x5eed, serial = 1, tick = 5000;
    uint8_t digest[20] = {};
    const char *password = nullptr;
    // Applies in both directions: at 10, a request and its answer both get through about 81 times
    // in 100.
    int loss_percent = 0;
    bool duplicate = false, reorder = false;
    // The fixed seed makes the faults repeat from run to run as long as the draws come in the same
    // order.
    uint32_t rng = 12345;
    std::vector<uint8_t> held;  // one datagram kept back to arrive late
    // What the server saw.
    int contacts = 0, states = 0, proof_ok = -1, disconnects = 0, acks_seen = 0, bike_acks = 0;
    std::string client_info;  // the rider info of the last PKT_CLIENT_INFO
    bool ready = false, connected = false;
    std::vector<std::string> commands;  // client RMSG texts
    std::vector<uint8_t> command_types;  // their sub-types
    std::vector<std::vector<uint8_t>> restarts;  // PKT_RESTART_REQUEST datagrams
    std::string track_name = "starter_valley";  // the track the server races
    bool hold_race_start = false;  // the client is left waiting at its bike acknowledgment
    bool silent = false;           // reads and drops everything: a server that never answers
    bool full = false;             // answers every contact with PKT_SERVER_FULL
    uint32_t race_ticks = 0, laps = 2, race_mode = 1;  // the race it announces, the client's gate place
    // The server's own reliable messages, sent until acknowledged.
    std::vector<std::vector<uint8_t>> outbox;
    // Index of the message now being sent, which is also its sequence number; everything before it
    // has been acknowledged.
    size_t next_out = 0;

    bool open()
    {
        // Non-blocking, so that pump() can read until the socket is empty and return.
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        // The bind asked for port 0, so the system chose a free one; it has to be read back before
        // a client can be pointed at it.
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        return true;
    }
    ~TestServer()
    {
        if (fd >= 0)
            close(fd);
    }
    // Gives 0 to 99, so a limit of 0 never hits and 100 always does.
    uint32_t draw() { return rng = rng * 1103515245u + 12345u, (rng >> 16) % 100; }
    void raw_send(const std::vector<uint8_t> &d)
    {
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&client), sizeof client);
    }
    void send(const std::vector<uint8_t> &d)
    {
        if (!have_client || int(draw()) < loss_percent)
            return;
        // Only one datagram is held at a time. It goes out behind the next one that survives the
        // loss, so the two arrive swapped; with no later send it stays held.
        if (reorder && held.empty() && draw() < 20) {
            held = d;
            return;
        }
        raw_send(d);
        if (duplicate && draw() < 20)
            raw_send(d);
        if (!held.empty()) {
            raw_send(held);
            held.clear();
        }
    }
    void queue_reliable(uint8_t sub_type, const std::string &data)
    {
        // The number is the index in the outbox, counted from 0, which is what the PKT_ACK case
        // compares with next_out. Entries must therefore never be removed or reordered.
        std::vector<uint8_t> d = datagram({uint32_t(outbox.size())}, PKT_RELIABLE);
        d.push_back(sub_type);
        d.insert(d.end(), data.begin(), data.end());
        outbox.push_back(d);
    }
    std::vector<uint8_t> peer_state(uint32_t t)
    {
        std::vector<uint8_t> d = datagram({serial, tick, 0, 1}, PKT_STATE);
        uint8_t e[NET_STATE_ENTRY_SIZE] = {};
        e[0] = 0;  // slot 0
        e[2] = 3;  // ping
        net_put_u32(e + 4, t);
        // The peer's state is packed from the rider in slot 0 of the test's own process; without
        // one the state bytes stay zero.
        if (g_riders[0])
            rider_pack_state(g_riders[0], e + 8);
        d.insert(d.end(), e, e + sizeof e);
        return d;
    }
    void pump()
    {
        uint8_t b[2048];
        for (int n = 0; n < 10000; n++) {
            sockaddr_in from;
            socklen_t len = sizeof from;
            const ssize_t got = recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (got <= 0)
                break;
            // Comes before the silent check, so contacts counts only those that were not lost.
            if (int(draw()) < loss_percent)
                continue;  // lost on the way in
            if (silent) {
                contacts += b[0] == PKT_CONTACT;
                continue;
            }
            client = from;
            have_client = true;
            handle(b, int(got));
        }
        // Advances once per call, connected or not. Counting from 5000, the first state that can
        // go out here is at tick 5004 and the first reliable message at 5008.
        tick++;
        if (connected) {
            if (tick % 4 == 0)
                send(peer_state(tick));
            // One message at a time: the same one is repeated every 16 ticks until its
            // acknowledgment moves next_out, so later messages wait and order is kept under loss.
            if (next_out < outbox.size() && tick % 16 == 0)
                send(outbox[next_out]);
        }
    }
    void handle(const uint8_t *b, int n)
    {
        // The peer's rider info carries a path that climbs out of its folder and a name with a
        // terminal escape sequence, so the client under test meets both.
        const std::string info = "Bike|../../evil|||lid\n12\nPeer\x1b[2J";
        switch (b[0]) {
        case PKT_CONTACT:
            contacts++;
            if (full)
                send(datagram({}, PKT_SERVER_FULL));
            else
                send(datagram({1, session, SERVER_VERSION}, PKT_ACCEPT));
            break;
        case PKT_CLIENT_INFO: {
            // The text starts at byte 41; a datagram of exactly 41 bytes gives an empty
            // client_info.
            if (n < 41)
                break;
            const uint32_t proof = net_get_u32(b + 9);
            client_info.assign(reinterpret_cast<const char *>(b + 41), size_t(n - 41));
            // Only recorded: the track is sent whether the proof matches or not, and -1 means no
            // client info has come yet.
            proof_ok = proof == net_password_proof(password, session);
            std::vector<uint8_t> t = datagram({serial, race_ticks, laps, 1800}, PKT_TRACK);
            t.insert(t.end(), digest, digest + 20);
            t.insert(t.end(), track_name.begin(), track_name.end());
            send(t);
            break;
        }
        case PKT_TRACK_ACK: send(datagram({serial, 0}, PKT_RIDER_INFO, info)); break;
        case PKT_BIKE_ACK:
            bike_acks++;
            if (!hold_race_start)
                send(datagram({serial, race_mode}, PKT_RACE_START, "Bike\n7\nMe"));
            break;
        case PKT_READY:
            ready = true;
            connected = true;
            send(peer_state(tick));  // the peer is heard from the race's first tick
            send(datagram({serial, tick, 0}, PKT_CLOCK));
            break;
        case PKT_STATE: states++; break;
        case PKT_RELIABLE:
            // Sequence number at bytes 9 to 12, sub-type at 13, text from 14. A repeated message
            // is recorded again as well as acknowledged again.
            if (n >= 14) {
                commands.emplace_back(reinterpret_cast<const char *>(b + 14), size_t(n - 14));
                command_types.push_back(b[13]);
                send(datagram({net_get_u32(b + 9)}, PKT_ACK));
            }
            break;
        case PKT_ACK:
            acks_seen++;
            // A late or doubled acknowledgment does not skip a message: once 0 has moved next_out
            // to 1, another 0 only raises acks_seen.
            if (n >= 13 && net_get_u32(b + 9) == next_out)
                next_out++;
            break;
        case PKT_RESTART_REQUEST: restarts.emplace_back(b, b + n); break;
        case PKT_DISCONNECT:
            disconnects++;
            send(datagram({}, PKT_DISCONNECT));
            break;
        default: break;
        }
    }
};

}  // namespace test_race_server
