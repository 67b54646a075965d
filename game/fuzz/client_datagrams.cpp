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
#include "gfx/image.h"
#include "gfx/model.h"
#include "net/net.h"
#include "riders/physics.h"
#include "riders/rider_progress.h"
#include "riders/riders.h"
#include "state/graphics.h"
#include "state/hooks.h"
#include "state/race.h"
#include "state/window.h"
#include "terrain/track_gen.h"
#include "terrain/track_objects.h"
#include "testsupport/fuzz_folder.h"
#include "tools/common/mesh_build.h"
#include "tools/common/stock_shapes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

static constexpr int32_t TICKS_MAX = 256;  // race ticks one input may run
static uint8_t g_digest[20];
static char g_server[64];
static int32_t g_race_resets;  // lines of progress reported (race resets and track loads)

// The client's setup of the race as the connection left it. A restart, a
// track and rider information from the server rewrite it before a race is
// built on it; until then the race it built still runs. Each value is kept
// as its bytes, in this order.
struct KeptValue {
    void *at;
    size_t size;
};
template <typename T> static constexpr KeptValue kept(T &v) { return {&v, sizeof v}; }
static constexpr KeptValue KEPT_SETUP[] = {
    kept(g_race_serial),         kept(g_net_slot_kinds),   kept(g_last_info_slot),  kept(g_net_race_ticks),
    kept(g_net_race_laps),       kept(g_net_start_tick),   kept(g_timing_reported), kept(g_server_track_digest),
    kept(g_server_track_dir),    kept(g_slot_bike_name),   kept(g_slot_gear_name),  kept(g_slot_bike_graphics),
    kept(g_slot_wheel_graphics), kept(g_slot_helmet_name), kept(g_slot_rider_name), kept(g_slot_rider_number),
};
static std::vector<uint8_t> g_kept_setup;
static int32_t g_kept_resets;  // g_race_resets when the race was built

static void setup_keep()
{
    g_kept_resets = g_race_resets;
    g_kept_setup.clear();
    for (const KeptValue &k : KEPT_SETUP)
        g_kept_setup.insert(g_kept_setup.end(), static_cast<uint8_t *>(k.at), static_cast<uint8_t *>(k.at) + k.size);
}

static void setup_restore()
{
    const uint8_t *from = g_kept_setup.data();
    for (const KeptValue &k : KEPT_SETUP) {
        memcpy(k.at, from, k.size);
        from += k.size;
    }
}

static std::vector<uint8_t> datagram(uint8_t kind, std::initializer_list<uint32_t> words, const std::string &tail = "")
{
    std::vector<uint8_t> d(1 + 4 * words.size());
    d[0] = kind;
    size_t i = 0;
    for (uint32_t w : words)
        net_put_u32(d.data() + 1 + 4 * i++, w);
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

static void feed(const std::vector<uint8_t> &d) { client_receive_datagram(d.data(), int32_t(d.size())); }

// Small stand-ins for the part models and textures of every bike, so that
// each reset finds them in the caches: a missing file is looked for again,
// through every variant in every data folder, by every rider of every reset.
static int write_bike_parts(const std::string &data)
{
    std::set<std::string> models, textures;
    for (const BikeModel *const *b = g_bike_models; *b; b++) {
        const BikeModel &m = **b;
        for (const char *f : {m.frame_model_file, m.fork_upper_model_file, m.fork_lower_model_file,
                              m.swingarm_model_file, m.front_wheel_model_file, m.rear_wheel_model_file,
                              m.head_model_file, m.body_model_file, m.body_fp_model_file, m.side_plates_model_file,
                              m.front_plate_model_file, m.rider_plate_model_file})
            if (f && f[0] == '@')
                models.insert(f + 1);
        for (const char *f : {m.bike_texture_file, m.wheel_texture_file, m.head_texture_file, m.body_texture_file})
            if (f && f[0] == '@')
                textures.insert(f + 1);
    }
    MeshPart part;
    mesh_part_init(&part, 0.5f, 0.5f, 0.5f, 10);
    const float centre[3] = {0, 0, 0}, half[3] = {0.5f, 0.5f, 0.5f};
    mesh_box(&part, centre, half, 0);
    for (const std::string &name : models) {
        Model *m = mesh_model(name.c_str(), {part}, 0);
        Stream *s = m ? stream_open((data + name).c_str(), "wb") : nullptr;
        const int ok = s && model_write_qm(m, s, nullptr);
        model_free(m);
        if (!s || !stream_close(s) || !ok)
            return 0;
    }
    const uint8_t pixels[4 * 4 * 3] = {200, 60, 60};
    for (const std::string &name : textures)
        if (!img_write_png_rgb((data + name).c_str(), pixels, 4, 4))
            return 0;
    return 1;
}

// The world, the track and a socket the "server" address names (a bound
// socket of our own that nobody reads), once.
static void open_world()
{
    const std::string root = fuzz_private_folder("client", "data");
    const std::string data = root + "data/";
    // No shader programs without a window: the game draws with none and
    // looks for no normal or specular maps.
    g_use_shaders = 0;
    if (!stock_shapes_write(data.c_str()) || !write_bike_parts(data) ||
        !terrain_generate_track((data + "starter_valley").c_str(), "starter_valley", "Starter Valley"))
        abort();
    game_hooks_install();
    g_game_hooks.progress = [](const char *) { g_race_resets++; };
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
static void connect_and_start()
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
    setup_keep();
}

// Back to a running race without loading the track again, when the last
// input left the race the connection built: the setup the datagrams of a
// restart, a track or a refusal rewrote is put back (a race built since,
// or a closed connection, needs the whole handshake again).
static void restart_input()
{
    const bool racing = g_net_socket != UDP_NO_SOCKET && g_race_resets == g_kept_resets && g_riders[0] &&
                        g_riders[1] && g_rider_slot_kind[0] == SLOT_REMOTE && g_rider_slot_kind[1] == SLOT_LOCAL &&
                        g_local_slot == 1;
    if (!racing) {
        connect_and_start();
        return;
    }
    setup_restore();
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

static void check()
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
