// The player's side of the game: the network client's connection to a
// race server, the check of the fixed files it needs, and the main loop's
// rules for views and the game clock.
//
// Sections: network client · fixed files · main loop views and clock
#pragma once
#include "riders/riders.h"

#include <cstdint>

struct Stream;

// ================================================================ network client

// The client's connection to a race server, driven once per tick by
// client_tick (before the race tick). Setting g_server_address connects at
// the next tick. Datagrams are taken only from the resolved server address
// (family, address and port compared); everything from the wire is
// bounded before it indexes or sizes anything.
enum ClientState : int32_t {
    CLIENT_CONTACT = 0,
    CLIENT_SEND_INFO = 3,
    CLIENT_TRACK_ACK = 5,
    CLIENT_BIKE_ACK = 7,
    CLIENT_READY = 9,
    CLIENT_CONNECTED = 11,
    CLIENT_RESTART = 14,
    CLIENT_DISCONNECT = 15,
};
enum NetSlotKind : int32_t { NET_SLOT_PLAYER = 1, NET_SLOT_PEER = 5 };

// Connects to address ("host" or "host:port"; g_server_address, null =
// offline). The password is kept with the address it was given for and is
// never proved to another; neither it nor its proof is ever logged.
void client_set_server(const char *address, const char *password);
extern int32_t g_net_socket;             // -1 offline
extern ClientState g_client_state;
extern double g_client_last_send;        // game time of the state machine's last send
extern uint32_t g_session_id, g_race_serial, g_newest_server_tick;
extern int32_t g_last_info_slot;         // SLOT_NONE = none this race
extern int32_t g_net_slot_kinds[MAX_RIDERS];
extern int32_t g_net_race_ticks, g_net_race_laps, g_net_start_tick;
extern uint8_t g_server_track_digest[20];
extern const char *g_server_track_dir;
extern int32_t g_rider_info_dirty, g_timing_reported;
// Per-slot rider info the server announced (interned; null = unset).
extern const char *g_slot_bike_name[MAX_RIDERS], *g_slot_gear_name[MAX_RIDERS],
    *g_slot_bike_graphics[MAX_RIDERS], *g_slot_wheel_graphics[MAX_RIDERS], *g_slot_helmet_name[MAX_RIDERS],
    *g_slot_rider_name[MAX_RIDERS];
extern char g_slot_rider_number[MAX_RIDERS][4];
// With "--fake-lag" or "--fake-loss" received datagrams pass through a
// delay queue and are dropped at random.
extern int32_t g_send_file_ready;
extern Stream *g_send_file;
extern char g_send_file_text[300];

void client_tick();
void client_receive();
// While the server has not accepted yet: the status line into out and 1;
// 0 (out empty) offline or once accepted. It says "Contacting
// <address>...", ten seconds without an answer "No answer from <address>"
// (logged once; the client keeps making contact), or "Server <address> is
// full" once the server has said so. Each step of the connection is
// logged once, not at every repeat of its datagram.
int client_contact_line(char *out, int32_t room);
// Queues a reliable message (at most 466 data bytes): 1, or 0 when offline
// ("Not connected to server") or the send queue is full.
int client_queue_reliable(uint8_t sub_type, const void *data, int32_t length);
// 1 when the send queue has room for another message.
int client_queue_has_room();
// Leaves the server: the socket closed, every connection variable back to
// its offline value, the reliable lists and any file transfer dropped.
void client_reset();
// One goodbye datagram, then client_reset (offline events, shutdown).
void client_leave();
// Connected: asks the server to restart the race ("Requesting restart", or
// "sendto error (...)" when the send fails); 1 when sent, 0 otherwise.
int client_request_restart();
void client_parse_rider_info(int32_t slot, const uint8_t *text, int32_t length);
// The local rider's info text from the bike setup: the bike, the four
// graphics variants (their data names, empty for a default), number, name.
void client_build_info(char *buffer, int32_t room);
void client_apply_timing(const uint8_t *data, int32_t length);
void client_handle_text(const char *text);
// A texture name from a server, a peer or a demo header, or null when it is
// not a plain name (folders climbed, absolute, unprintable).
const char *race_safe_texture_name(const char *name);

// ================================================================ fixed files

// 1 when the seven stock shape files match the digest the build expects;
// the network client refuses to connect while it is 0.
extern int32_t g_fixed_files_ok;
// Digests the shapes (a missing file adds nothing) against expected_hex
// (40 lower-case hex digits); sets g_fixed_files_ok and returns it.
int client_check_fixed_files(const char *expected_hex);

// ================================================================ main loop views and clock

// The main loop's view modes (there is no 1).
enum ViewMode : int32_t {
    VIEW_FIRST_PERSON = 0,
    VIEW_EDITOR = 2,
    VIEW_CHASE = 3,
    VIEW_TRACKSIDE = 4,
    VIEW_TITLE = 5,
};
// The view a pass draws: a loaded track leaves the title; a local viewed
// rider outside the editor is seen first person or chased; no viewed rider
// is seen from the trackside; no track shows the title. viewed_kind is the
// viewed slot's SlotKind, or -1 when it holds no rider.
int32_t game_view_fixup(int32_t view, int track_loaded, int32_t viewed_kind);
// Tab: first person, the editor (with "--editor") or the chase view,
// trackside, first person again; the title stays.
int32_t game_view_next(int32_t view, int editor_enabled);
// The trackside camera a typed digit selects among cameras: '0' the free
// camera (-1), higher digits clamped to the last camera.
int32_t game_trackside_camera_of_digit(int32_t digit, int32_t cameras);
// Previous (-1) / Next (+1) Bike: the slot one place ahead or behind the
// viewed one in the standings (from past the end when it has no row). A
// local viewed rider keeps the view unless may_look (online in warm-up, or
// "spy").
int32_t game_switch_viewed_slot(int32_t viewed, int32_t step, int may_look);


// The game time (seconds) a pass of the main loop advances by, from the
// time measured since the last pass: "--lock-fps" (lock_fps > 0) and
// "--warp" fix it offline; otherwise it is clamped to 0.125 s, and online
// stretched to follow the server's tick (faster behind it, down to half
// speed ahead of it).
double game_pass_elapsed(double elapsed, int online, float lock_fps, int warp, int64_t server_tick, int32_t tick,
                         int32_t start_tick);
// The two halves of it: the pass's own time (locked, warped or clamped),
// which the frame-time extremes are taken from, and the stretch that
// follows the server's clock.
double game_pass_measured(double elapsed, int online, float lock_fps, int warp);
double game_clock_follow(double elapsed, int online, int64_t server_tick, int32_t tick, int32_t start_tick);
// The first clock reading of each pass, counted by length: bucket k holds
// passes shorter than 2^k ticks (k = 0..6), bucket 7 the longer ones
// ("fpshist" prints and empties them).
constexpr int32_t FRAME_TIME_BUCKETS = 8;
extern int32_t g_frame_time_histogram[FRAME_TIME_BUCKETS];
int32_t game_frame_time_bucket(double elapsed);
// Where a tick's channels go: nowhere with a menu open or on the title,
// to the local viewed rider outside the editor, or to the chase and
// trackside cameras while another rider is watched.
enum TickControls : int32_t { TICK_CONTROLS_NONE, TICK_CONTROLS_RIDER, TICK_CONTROLS_CAMERAS };
int32_t game_tick_controls(int32_t view, int menu_open, int32_t viewed_kind);
