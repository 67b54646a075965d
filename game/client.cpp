// The network client: the connection's state machine, the repeats that
// keep it going, the local rider's states and timing, and the one reliable
// message in flight.
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"

#include "files/files.h"
#include "game/client_local.h"
#include "net/net.h"
#include "riders/rider_progress.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "state/hooks.h"
#include "state/race.h"
#include "state/window.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Keeps the client talking to one race server: client_tick opens the socket once g_server_address
// is set, lets client_receive take in datagrams, then sends whatever is due. Until the connection
// stands, state_machine repeats the current state's datagram each second of game time; once
// connected, the same function runs the per-tick duties instead. Messages that must arrive go
// through a ring queue whose oldest entry is resent until client_acknowledged removes it. All of
// it shares the globals below, and client_reset puts the connection's variables back to their
// offline values, so it has to run between two servers.
int32_t g_net_socket = UDP_NO_SOCKET;
ClientState g_client_state = CLIENT_CONTACT;
double g_client_last_send;
uint32_t g_session_id, g_race_serial, g_newest_server_tick;
int32_t g_last_info_slot = SLOT_NONE;
int32_t g_net_slot_kinds[MAX_RIDERS];
int32_t g_net_race_ticks, g_net_race_laps, g_net_start_tick;
uint8_t g_server_track_digest[20];
const char *g_server_track_dir;
int32_t g_rider_info_dirty, g_timing_reported;
const char *g_slot_bike_name[MAX_RIDERS], *g_slot_gear_name[MAX_RIDERS], *g_slot_bike_graphics[MAX_RIDERS],
    *g_slot_wheel_graphics[MAX_RIDERS], *g_slot_helmet_name[MAX_RIDERS], *g_slot_rider_name[MAX_RIDERS];
char g_slot_rider_number[MAX_RIDERS][4];
// A transfer runs while this is set and g_send_file is open. g_send_file_text is the command that
// file_chunk queues after the last piece.
int32_t g_send_file_ready;
Stream *g_send_file;
char g_send_file_text[300];
UdpAddress g_server_udp_address;


static constexpr int32_t SEND_QUEUE_MAX = 64;  // reliable messages waiting; file chunks wait for room
// Seconds of game time, not wall clock: all four are compared with g_game_time.
static constexpr double STATE_REPEAT = 1.0, RELIABLE_REPEAT = 0.5, FILE_CHUNK_EVERY = 0.25;
static constexpr double NO_ANSWER_AFTER = 10.0;

// One queued message, kept as the finished datagram, so each repeat sends the same bytes with the
// same sequence number.
struct ReliableMessage {
    double next_send;  // 0 = at the first chance
    uint32_t seq;
    int32_t length;
    uint8_t packet[NET_RELIABLE_HEADER + NET_RELIABLE_MAX_DATA];
};
// A ring: g_queue_head is the oldest message and the only one ever sent, and g_queue_count says
// how many wait from there on.
static ReliableMessage g_queue[SEND_QUEUE_MAX];
static int32_t g_queue_head, g_queue_count;
static uint32_t g_reliable_seq;

static char g_password[256];          // "" = none
static char g_password_server[1024];  // the address the password was given for
static char g_address_copy[1024];
static double g_send_file_next;
static double g_contact_since;     // game time the socket opened
static int32_t g_no_answer_said;   // "No answer from" printed for this contact
static int32_t g_full_said;        // "Server is full" printed for this contact

// The step of the connection whose line was last logged: a state's
// datagram repeats every second while the server is silent, its line is
// logged the first time it goes out.
struct ConnectionStep {
    int32_t state, info_slot;
    uint32_t serial;
};
static ConnectionStep g_step_said;

// State -1 matches no ClientState, so the next step is logged whatever it is. Clearing the two
// flags lets a new contact print its own lines.
static void forget_steps()
{
    g_step_said = {-1, 0, 0};
    g_no_answer_said = g_full_said = 0;
}

// A step is the same while state, slot and race serial all match. The slot counts only for
// CLIENT_BIKE_ACK, whose line names it: acknowledging slot 3 twice logs one line, slot 4 then logs
// another. A new race serial makes every step new again.
static void say_step(const char *message)
{
    const ConnectionStep now = {g_client_state, g_client_state == CLIENT_BIKE_ACK ? g_last_info_slot : 0,
                                g_race_serial};
    if (now.state == g_step_said.state && now.info_slot == g_step_said.info_slot &&
        now.serial == g_step_said.serial)
        return;
    g_step_said = now;
    msg_print(message);
}

static int send(const uint8_t *bytes, int32_t length)
{
    if (udp_send(g_net_socket, bytes, length, &g_server_udp_address) >= 0)
        return 1;
    // g_udp_error is null when the socket merely could not take the datagram now (EAGAIN, EINTR).
    // That is no error to report; the caller still gets 0, so its step is not logged as sent.
    if (g_udp_error)
        client_log_limited(CLIENT_LINE_SEND_ERROR, "sendto error (%.100s)", g_udp_error);
    return 0;
}

// 1 when sent; message, when given, is the step's line.
static int send_words(uint8_t kind, std::initializer_list<uint32_t> words, const char *message)
{
    uint8_t out[21];
    const int32_t n = net_build_words(out, kind, uint32_t(g_local_slot), g_session_id, words.begin(),
                                      int32_t(words.size()));
    if (!send(out, n))
        return 0;
    if (message)
        say_step(message);
    return 1;
}

// Compares the address text, not the resolved address: "host" and "host:7000" count as different
// servers even if they lead to the same one. Null also when no password was given or no server is
// set.
static const char *password_for_this_server()
{
    return g_password[0] && g_server_address && strcmp(g_password_server, g_server_address) == 0 ? g_password
                                                                                               : nullptr;
}

// Every failure clears g_server_address, because client_tick would otherwise try again, and print
// the message again, on each tick.
static int connect()
{
    if (!g_fixed_files_ok) {
        msg_print("Fixed file mismatch\n");
        g_server_address = nullptr;
        return 0;
    }
    // The default holds only if the address names no port: udp_resolve overwrites it for
    // "host:7000" and leaves it for "host".
    int32_t port = DEFAULT_SERVER_PORT;
    if (!udp_resolve(&g_server_udp_address, g_server_address, &port)) {
        msg_print("Can't resolve address\n");
        g_server_address = nullptr;
        return 0;
    }
    g_net_socket = udp_open();
    if (g_net_socket == UDP_NO_SOCKET) {
        msg_print("Can't create socket\n");
        g_server_address = nullptr;
        return 0;
    }
    g_net_online = 1;
    g_client_state = CLIENT_CONTACT;
    // The first contact goes out below, so state_machine's repeat is due one STATE_REPEAT from
    // now.
    g_client_last_send = g_game_time;
    g_contact_since = g_game_time;
    forget_steps();
    uint8_t c[13];
    // The contact tells only whether there is a password. Its proof is computed with the session
    // id and goes out in CLIENT_SEND_INFO.
    net_build_contact(c, password_for_this_server() != nullptr);
    if (send(c, 13))
        say_step("Contacting server\n");
    return 1;
}

// Sends at most one piece every 0.25 s, about 1 KB per second. A 600-byte file goes as 256, 256
// and 88 bytes; the next turn reads nothing, closes the file and queues the closing command. Room
// in the queue is checked before reading, since a piece read but not queued would be missing from
// the file.
static void file_chunk()
{
    if (!g_send_file_ready || !g_send_file || g_game_time < g_send_file_next || !client_queue_has_room())
        return;
    g_send_file_next = g_game_time + FILE_CHUNK_EVERY;
    uint8_t chunk[10 + 256];
    memcpy(chunk, "sendpart -", 10);
    const int32_t n = stream_read(g_send_file, chunk + 10, 256);
    // The read's length goes along with the data, so the piece may hold zero bytes and needs no
    // terminator.
    if (n >= 1) {
        client_queue_reliable(RMSG_COMMAND, chunk, 10 + n);
        return;
    }
    stream_close(g_send_file);
    g_send_file = nullptr;
    client_queue_reliable(RMSG_COMMAND, g_send_file_text, int32_t(strlen(g_send_file_text)));
}

// Only the head is sent, so messages go out strictly in sequence and one that stays unacknowledged
// holds back all behind it. There is no limit on repeats, and a failed send is simply covered by
// the next one.
static void resend()
{
    if (g_queue_count == 0)
        return;
    ReliableMessage &m = g_queue[g_queue_head];
    if (!(m.next_send < g_game_time))
        return;
    m.next_send = g_game_time + RELIABLE_REPEAT;
    send(m.packet, m.length);
}

static void connected_duties()
{
    Rider *r = g_local_slot < MAX_RIDERS ? g_riders[g_local_slot] : nullptr;
    if (g_local_slot != SLOT_NONE && g_net_race_mode != NET_RACE_MODE_WARMUP && r) {
        const int32_t n = rider_get_checkpoints_passed(r);
        if (n != g_timing_reported) {
            g_timing_reported = n;
            uint8_t t[12];
            net_put_u32(t, g_race_serial);
            // The index of the last checkpoint passed: with 3 passed, index 2 and its tick are
            // reported.
            net_put_u32(t + 4, uint32_t(n - 1));
            net_put_u32(t + 8, uint32_t(rider_get_checkpoint_tick(r, n - 1)));
            client_queue_reliable(RMSG_TIMING, t, 12);
        }
        // Every fourth tick, straight to the socket and not through the queue: a lost state is
        // replaced by the next one and is not worth repeating.
        if ((g_tick & 3) == 0) {
            uint8_t state[PACKED_STATE_SIZE], out[60];
            rider_pack_state(r, state);
            net_build_state(out, uint32_t(g_local_slot), g_session_id, g_race_serial, g_newest_server_tick,
                            uint32_t(g_tick), state);
            send(out, 60);
        }
    }
    // While the hook holds the info back the flag stays set, so the change goes out on a later
    // tick.
    if (g_rider_info_dirty && !game_hook_rider_info_held()) {
        char text[NET_RIDER_INFO_ROOM];
        client_build_info(text, sizeof text);
        client_queue_reliable(RMSG_INFO, text, int32_t(strlen(text)));
        g_rider_info_dirty = 0;
    }
}

// Said once per contact; the contact itself goes on until the player
// leaves. A full server has answered.
static void watch_contact()
{
    if (g_client_state != CLIENT_CONTACT || g_no_answer_said || g_full_said ||
        g_game_time < g_contact_since + NO_ANSWER_AFTER)
        return;
    g_no_answer_said = 1;
    msg_printf("No answer from %.100s\n", g_server_address ? g_server_address : "");
}

// Never changes g_client_state: it repeats the current state's datagram until the state is changed
// elsewhere. CLIENT_CONNECTED skips the one-second wait and runs on every tick.
static void state_machine()
{
    if (g_client_state != CLIENT_CONNECTED && g_game_time < g_client_last_send + STATE_REPEAT)
        return;
    // Set before sending and whatever the outcome, so failing sends are also retried only once a
    // second.
    g_client_last_send = g_game_time;
    const uint32_t slot = uint32_t(g_local_slot), session = g_session_id;
    switch (g_client_state) {
    case CLIENT_CONTACT: {
        uint8_t c[13];
        net_build_contact(c, password_for_this_server() != nullptr);
        if (send(c, 13))
            say_step("Contacting server\n");
        break;
    }
    case CLIENT_SEND_INFO: {
        char text[NET_CLIENT_INFO_ROOM];
        client_build_info(text, sizeof text);
        uint8_t out[NET_MAX_SEND];
        const int32_t n = net_build_client_info(out, slot, session,
                                                net_password_proof(password_for_this_server(), session), text);
        if (send(out, n))
            say_step("Sending client info\n");
        // The client info just built carries the current rider info, so no separate RMSG_INFO is
        // needed for it.
        g_rider_info_dirty = 0;
        break;
    }
    case CLIENT_TRACK_ACK: send_words(PKT_TRACK_ACK, {g_race_serial}, "Sending track acknowledgment\n"); break;
    case CLIENT_BIKE_ACK: {
        uint8_t out[17];
        const uint32_t words[2] = {g_race_serial, uint32_t(g_last_info_slot)};
        if (send(out, net_build_words(out, PKT_BIKE_ACK, slot, session, words, 2))) {
            char line[64];
            snprintf(line, sizeof line, "Sending bike acknowledgment %d\n", g_last_info_slot);
            say_step(line);
        }
        break;
    }
    case CLIENT_READY: send_words(PKT_READY, {g_race_serial}, nullptr); break;
    case CLIENT_RESTART: send_words(PKT_RESTART, {g_race_serial}, "Sending restart\n"); break;
    case CLIENT_DISCONNECT: send_words(PKT_DISCONNECT, {}, "Disconnecting\n"); break;
    case CLIENT_CONNECTED: connected_duties(); break;
    }
}

void client_set_server(const char *address, const char *password)
{
    if (!address) {
        g_server_address = nullptr;
        return;
    }
    // The caller may pass g_server_address itself, which points at this buffer; snprintf onto its
    // own source is undefined.
    if (address != g_address_copy)
        snprintf(g_address_copy, sizeof g_address_copy, "%s", address);
    g_server_address = g_address_copy;
    snprintf(g_password, sizeof g_password, "%s", password ? password : "");
    // Both address copies have the same size, so an overlong address is cut alike in each and
    // still matches in password_for_this_server.
    snprintf(g_password_server, sizeof g_password_server, "%s", address);
}

int client_queue_has_room() { return g_queue_count < SEND_QUEUE_MAX; }

int client_queue_reliable(uint8_t sub_type, const void *data, int32_t length)
{
    if (g_net_socket == UDP_NO_SOCKET) {
        msg_print("Not connected to server");
        return 0;
    }
    if (!client_queue_has_room()) {
        msg_print("Send queue full");
        return 0;
    }
    // The first free place after the waiting messages: with head 62 and 3 waiting, 65 % 64 gives
    // index 1.
    ReliableMessage &m = g_queue[(g_queue_head + g_queue_count++) % SEND_QUEUE_MAX];
    m.next_send = 0.0;
    m.seq = g_reliable_seq++;
    // The slot and session id are fixed into the packet here, not when it is sent.
    m.length = net_build_reliable(m.packet, uint32_t(g_local_slot), g_session_id, m.seq, sub_type, data, length);
    return 1;
}

// Only the head's number counts. With 7 at the head, a repeated acknowledgment of 6 changes
// nothing, while 7 removes it and makes the next message the head.
void client_acknowledged(uint32_t seq)
{
    if (g_queue_count > 0 && g_queue[g_queue_head].seq == seq) {
        g_queue_head = (g_queue_head + 1) % SEND_QUEUE_MAX;
        g_queue_count--;
    }
}

// Works offline too, as udp_close ignores a negative socket. The stored password and its address
// are kept, so setting the same address again still finds the password.
void client_reset()
{
    udp_close(g_net_socket);
    g_net_socket = UDP_NO_SOCKET;
    g_net_online = 0;
    g_server_address = nullptr;
    g_client_state = CLIENT_CONTACT;
    g_client_last_send = 0.0;
    g_local_slot = SLOT_NONE;
    g_session_id = g_race_serial = g_newest_server_tick = 0;
    g_server_tick = 0;
    g_net_race_mode = NET_RACE_MODE_WARMUP;
    g_queue_head = g_queue_count = 0;
    g_reliable_seq = 0;
    g_rider_info_dirty = g_timing_reported = 0;
    g_net_race_ticks = g_net_race_laps = g_net_start_tick = 0;
    g_no_arcade = 0;
    g_off_course_bias = 10.0f;
    g_off_course_scale = 1.5f;
    g_last_info_slot = SLOT_NONE;
    forget_steps();
    client_log_limits_reset();
    // A transfer was asked of the server just left; it goes nowhere else.
    if (g_send_file)
        stream_close(g_send_file);
    g_send_file = nullptr;
    g_send_file_text[0] = 0;
    g_send_file_ready = 0;
    client_reset_receive();
}

// The goodbye has to go before client_reset, which wipes the socket, slot and session id it is
// sent with. It is sent once and no answer is awaited.
void client_leave()
{
    // Said at every goodbye, not once per step: the player asked for it.
    if (g_net_socket != UDP_NO_SOCKET && send_words(PKT_DISCONNECT, {}, nullptr))
        msg_print("Disconnecting\n");
    client_reset();
}

void client_tick()
{
    if (!g_server_address)
        return;
    if (g_net_socket == UDP_NO_SOCKET && !connect())
        return;
    // Advances the server's tick locally between datagrams; 0, the value client_reset leaves,
    // stays 0.
    if (g_server_tick > 0)
        g_server_tick++;
    if (g_net_race_mode <= MAX_RIDERS - 1 && g_local_slot < MAX_RIDERS && g_riders[g_local_slot]) {
        uint8_t state[PACKED_STATE_SIZE];
        rider_pack_state(g_riders[g_local_slot], state);
        snapshot_store(g_local_slot, state, g_tick);
    }
    client_receive();
    // Receiving may have ended the connection and closed the socket, and everything below would
    // send on it.
    if (g_net_socket == UDP_NO_SOCKET)
        return;
    file_chunk();
    resend();
    state_machine();
    watch_contact();
}

// Setting the flag also keeps watch_contact from printing "No answer from", while the contact goes
// on repeating.
void client_heard_full()
{
    if (!g_full_said)
        msg_print("Server is full\n");
    g_full_said = 1;
}

int client_contact_line(char *out, int32_t room)
{
    if (room > 0)
        out[0] = 0;
    if (g_net_socket == UDP_NO_SOCKET || g_client_state != CLIENT_CONTACT || !g_server_address || room <= 0)
        return 0;
    // Full is tested first: a server can answer so after "No answer from" was already said, and
    // the newer news wins.
    if (g_full_said)
        snprintf(out, size_t(room), "Server %.100s is full", g_server_address);
    else if (g_no_answer_said)
        snprintf(out, size_t(room), "No answer from %.100s", g_server_address);
    else
        snprintf(out, size_t(room), "Contacting %.100s...", g_server_address);
    return 1;
}

// An empty bike name stands for a missing option list or a choice outside it. The struct only
// borrows the setup's strings, so the text must be built before they change.
void client_build_info(char *buffer, int32_t room)
{
    const ChoiceControl &bike = g_setup_bike;
    const char *name = bike.options && bike.current >= 0 && bike.current < bike.count ? bike.options[bike.current] : "";
    auto variant = [](const ChoiceControl &c) {
        const char *path = setup_variant_path(&c);
        return path ? path : "";
    };
    RiderInfoTexts t = {name,
                        variant(g_setup_rider_texture),
                        variant(g_setup_bike_texture),
                        variant(g_setup_wheel_texture),
                        variant(g_setup_head_texture),
                        g_setup_number.buffer,
                        g_setup_name.buffer};
    net_build_rider_info(buffer, room, &t);
}
