// Sequences of datagrams from the server through the client's receive
// dispatcher, on the generated track with a peer (slot 0) and the player
// (slot 1) racing: the clock, state entries, timing records, results,
// rider information and server commands they drive.
//
// Input: entries of a u16 length (little-endian) and that many bytes, the
// last one cut at the input's end; an entry of length 0 runs one client
// tick and one race tick. Afterwards every rider is marked finished so the
// results are made final over whatever timing arrived.
//
// What must hold: the game's tick can run on without overflowing, no rider
// holds more checkpoints than the track's laps, the cut-track rule's values
// are finite (and the sanitizers find nothing in the arithmetic).
#include "game/client_local.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"

#include "files/files.h"
#include "net/net.h"
#include "riders/riders.h"
#include "state/window.h"
#include "terrain/terrain.h"
#include "testsupport/fuzz_folder.h"
#include "tools/common/stock_shapes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t TICKS_MAX = 256;  // race ticks one input may run
uint8_t g_digest[20];
char g_server[64];

std::vector<uint8_t> datagram(uint8_t kind, std::initializer_list<uint32_t> words, const std::string &tail = "")
{
    std::vector<uint8_t> d(1 + 4 * words.size());
    d[0] = kind;
    size_t i = 0;
    for (uint32_t w : words)
        net_put_u32(d.data() + 1 + 4 * i++, w);
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

void feed(const std::vector<uint8_t> &d) { client_receive_datagram(d.data(), int32_t(d.size())); }

// The world, the track and a socket the "server" address names (a bound
// socket of our own that nobody reads), once.
void open_world()
{
    const std::string root = fuzz_private_folder("client", "data");
    const std::string data = root + "data/";
    if (!stock_shapes_write(data.c_str()) ||
        !terrain_generate_track((data + "starter_valley").c_str(), "starter_valley", "Starter Valley"))
        abort();
    game_hooks_install();
    riders_init();
    physics_world_open();
    static const char *names[] = {"starter_valley/terrain.hf", nullptr};
    if (track_list_build(names, track_desc_from_data) != 1 || race_load_track("starter_valley") != 1)
        abort();
    memcpy(g_digest, g_track_digest, 20);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        abort();
    snprintf(g_server, sizeof g_server, "127.0.0.1:%d", int(ntohs(a.sin_port)));
    g_fixed_files_ok = 1;
}

// A connection as the server makes it: accepted in slot 1, the track, the
// peer in slot 0, the start (a race reset) and the first clock.
void connect_and_start()
{
    client_reset();
    client_set_server(g_server, nullptr);
    g_game_time = 100.0;
    client_tick();
    if (g_net_socket == UDP_NO_SOCKET)
        abort();
    feed(datagram(PKT_ACCEPT, {1, 77, SERVER_VERSION}));
    std::string track(reinterpret_cast<const char *>(g_digest), 20);
    feed(datagram(PKT_TRACK, {1, 0, 2, 1800}, track + "starter_valley"));
    feed(datagram(PKT_RIDER_INFO, {1, 0}, "Bike\n12\nPeer"));
    feed(datagram(PKT_RACE_START, {1, 1}, "Bike\n7\nMe"));
    feed(datagram(PKT_CLOCK, {1, 5000, 0}));
    if (g_client_state != CLIENT_CONNECTED || !g_riders[0] || !g_riders[1])
        abort();
}

// Back to a running race without loading the track again, when the last
// input left one.
void restart_input()
{
    const bool racing = g_net_socket != UDP_NO_SOCKET && g_riders[0] && g_riders[1] &&
                        g_rider_slot_kind[0] == SLOT_REMOTE && g_rider_slot_kind[1] == SLOT_LOCAL &&
                        g_local_slot == 1 && g_race_serial == 1;
    if (!racing) {
        connect_and_start();
        return;
    }
    client_reset_receive();
    g_client_state = CLIENT_CONNECTED;
    g_net_race_mode = 1;
    g_newest_server_tick = 5000;
    g_server_tick = 5000;
    g_tick = 5000;
    g_off_course_bias = 10.0f;
    g_off_course_scale = 1.5f;
    g_results_final = 0;
    snapshot_clear_all();
    for (Rider *r : g_riders)
        if (r) {
            rider_rewind_to_checkpoint(r, 0);
            r->finished = 0;
        }
}

void check()
{
    if (g_tick < 0 || uint32_t(g_tick) > NET_TICK_MAX + TICKS_MAX + 1)
        abort();
    if (!std::isfinite(g_off_course_bias) || !std::isfinite(g_off_course_scale))
        abort();
    const int32_t limit = results_checkpoint_limit();
    for (int32_t k = 0; k < MAX_RIDERS; k++)
        if (g_riders[k] && k != g_local_slot && rider_get_checkpoints_passed(g_riders[k]) > limit)
            abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool opened = false;
    if (!opened) {
        open_world();
        opened = true;
    }
    if (size > 64 * 1024)
        return 0;
    restart_input();
    int32_t ticks = 0;
    uint8_t buffer[NET_MAX_RECEIVE + 1];
    for (size_t at = 0; at + 2 <= size && g_net_socket != UDP_NO_SOCKET;) {
        size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        n = std::min({n, size - at, size_t(NET_MAX_RECEIVE)});
        if (n == 0) {
            if (ticks++ < TICKS_MAX) {
                g_game_time += TICK_DT;
                client_tick();
                if (g_net_online && g_server_tick > 0 && race_track_loaded())
                    race_tick();
            }
            continue;
        }
        memcpy(buffer, data + at, n);  // the dispatcher may keep a copy, never the input
        at += n;
        client_receive_datagram(buffer, int32_t(n));
        check();
    }
    for (Rider *r : g_riders)
        if (r)
            r->finished = 1;
    results_update();
    check();
    return 0;
}
