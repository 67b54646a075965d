// The race server protocol, from the client's side: every datagram the
// game sends built here, every datagram it takes parsed and bounded here,
// the reliable messages' receive window, the rider info text, and the
// snapshot rings that keep the other riders' states by tick.
//
// Wire rules: byte 0 is the kind; integers are little-endian u32 (u16 in a
// state entry's slot and ping); texts carry no terminator and run to the
// datagram's end. The client reads at most NET_MAX_RECEIVE bytes and never
// sends more than NET_MAX_SEND.
//
// Sections: constants · building · parsing · texts · reliable receive ·
// snapshots
#pragma once
#include "riders/rider_state.h"
#include "state/race.h"

#include <cstdint>

// ================================================================ constants

constexpr int32_t DEFAULT_SERVER_PORT = 19800;
constexpr uint32_t CLIENT_PROTOCOL = 17;
constexpr uint32_t SERVER_VERSION = 6;
constexpr int32_t NET_MAX_RECEIVE = 1023;
constexpr int32_t NET_MAX_SEND = 1022;
constexpr int32_t NET_STATE_ENTRY_SIZE = 47;      // u16 slot, u16 ping, u32 tick, state
constexpr int32_t NET_TIMING_RECORD_SIZE = 12;    // u32 slot, checkpoint index, tick
constexpr int32_t NET_RELIABLE_MAX_DATA = 466;    // client data in one reliable message
constexpr int32_t NET_RELIABLE_HEADER = 14;       // kind, slot, session, sequence, sub-type
constexpr int32_t NET_RIDER_INFO_ROOM = 465;      // RMSG_INFO text room (with its terminator)
constexpr int32_t NET_CLIENT_INFO_ROOM = 982;     // PKT_CLIENT_INFO text room (with its terminator)
constexpr int32_t NET_TEXT_MAX = 255;             // a received text shown or logged, at most
// Ticks the server may name (its clock, state and timing ticks): 2^30 is
// 97 days at 128 ticks a second, beyond any race, and the game's own tick
// counts on from there for as long again without overflowing.
constexpr uint32_t NET_TICK_MAX = 1u << 30;
constexpr uint32_t NET_TICK_SKIPPED = 0xffffffffu;  // a timing record's tick of a skipped gate (-1)

enum PacketKind : uint8_t {
    PKT_CONTACT = 0,
    PKT_SERVER_FULL = 1,
    PKT_ACCEPT = 2,
    PKT_CLIENT_INFO = 3,
    PKT_TRACK = 4,
    PKT_TRACK_ACK = 5,
    PKT_RIDER_INFO = 6,
    PKT_BIKE_ACK = 7,
    PKT_RACE_START = 8,
    PKT_READY = 9,
    PKT_CLOCK = 10,
    PKT_STATE = 11,
    PKT_SERVER_WORD = 13,      // from the server: a word the client takes no action on
    PKT_RESTART_REQUEST = 13,  // from the client
    PKT_RESTART = 14,
    PKT_DISCONNECT = 15,
    PKT_REFUSE = 16,
    PKT_RELIABLE = 17,
    PKT_ACK = 18,
};

enum ReliableType : uint8_t {
    RMSG_INFO = 3,
    RMSG_TEXT = 19,
    RMSG_TIMING = 21,
    RMSG_COMMAND = 24,
};

// ================================================================ building

void net_put_u32(uint8_t *p, uint32_t v);
uint32_t net_get_u32(const uint8_t *p);
uint16_t net_get_u16(const uint8_t *p);

// PKT_CONTACT (13 bytes): byte 1 says whether a password is set.
int32_t net_build_contact(uint8_t out[13], int has_password);
// Kind, slot, session, then n words: PKT_TRACK_ACK, PKT_BIKE_ACK, PKT_READY,
// PKT_RESTART_REQUEST, PKT_RESTART, PKT_DISCONNECT, PKT_ACK. out holds
// 9 + 4 n bytes (n <= 3); the length.
int32_t net_build_words(uint8_t *out, uint8_t kind, uint32_t slot, uint32_t session, const uint32_t *words,
                        int32_t n);
// PKT_CLIENT_INFO: out holds NET_MAX_SEND bytes; text is cut to fit.
int32_t net_build_client_info(uint8_t *out, uint32_t slot, uint32_t session, uint32_t proof, const char *text);
// PKT_STATE (60 bytes).
int32_t net_build_state(uint8_t out[60], uint32_t slot, uint32_t session, uint32_t serial, uint32_t newest_server,
                        uint32_t own_tick, const uint8_t state[PACKED_STATE_SIZE]);
// PKT_RELIABLE: out holds NET_RELIABLE_HEADER + NET_RELIABLE_MAX_DATA bytes;
// the first min(length, 466) data bytes go in. The length.
int32_t net_build_reliable(uint8_t *out, uint32_t slot, uint32_t session, uint32_t seq, uint8_t sub_type,
                           const void *data, int32_t length);
// The password proof of PKT_CLIENT_INFO: the first four bytes of the
// RIPEMD-160 of the password followed by the session (little-endian), read
// most significant first. 0 for a null password.
uint32_t net_password_proof(const char *password, uint32_t session);

// ================================================================ parsing

// One datagram from the server, its kind checked against its size: every
// field below is inside the datagram when net_parse_server said 1.
struct ServerDatagram {
    uint8_t kind;
    uint32_t word[4];              // the u32 fields after the kind, as the kind has them
    const uint8_t *digest;         // PKT_TRACK: 20 bytes
    const uint8_t *text;           // the text to the datagram's end (TRACK, RIDER_INFO, RACE_START, REFUSE)
    int32_t text_length;
    const uint8_t *entries;        // PKT_STATE: the bytes after the count
    int32_t entry_bytes;           // bytes available for entries (the count may claim more)
    uint8_t sub_type;              // PKT_RELIABLE
    const uint8_t *data;           // PKT_RELIABLE: the message data
    int32_t data_length;
};
// 1 with out filled when data (n bytes) is a datagram of a kind the client
// takes, at least as long as that kind's fixed fields and at most
// NET_MAX_RECEIVE bytes; 0 for anything else (dropped unread).
int net_parse_server(const uint8_t *data, int32_t n, ServerDatagram *out);

// One state entry of a PKT_STATE.
struct StateEntry {
    uint16_t slot, ping;
    uint32_t tick;
    const uint8_t *state;  // PACKED_STATE_SIZE bytes
};
// Entry i of a parsed PKT_STATE: 1, or 0 when it does not end within the
// datagram (the rest of the datagram is then to be dropped).
int net_state_entry(const ServerDatagram *d, uint32_t i, StateEntry *out);

// A server RMSG_TIMING message: serial, count, records. The records that
// lie wholly within the message are counted in *usable (the claimed count
// is never trusted further); 1, or 0 when the message is too short for its
// serial and count.
int net_timing_parse(const uint8_t *data, int32_t length, uint32_t *serial, uint32_t *usable);
void net_timing_record(const uint8_t *data, uint32_t i, uint32_t *slot, uint32_t *index, uint32_t *tick);

// ================================================================ texts

// Copies a received text for the screen or the log: control bytes and DEL
// dropped, at most NET_TEXT_MAX characters kept, always terminated. out has
// NET_TEXT_MAX + 1 bytes; the length kept.
int32_t net_clean_text(const uint8_t *text, int32_t length, char *out);

// The seven texts of a rider info text.
struct RiderInfoTexts {
    const char *bike, *gear, *bike_graphics, *wheel_graphics, *helmet, *number, *name;
};
// Writes the long form "%s|%s|%s|%s|%s\n%s\n%s" when the seven lengths plus
// 6 are below room, else the short form "%s\n%s\n%s" (bike, number, name),
// cut to room - 1 characters and terminated. Null texts count as empty.
void net_build_rider_info(char *out, int32_t room, const RiderInfoTexts *texts);

// A rider info text split into its fields, each cleaned of control bytes.
// A field the text does not hold is not present (present[i] 0) and keeps
// the reader's earlier value.
enum RiderInfoField : int32_t {
    INFO_BIKE,
    INFO_GEAR,
    INFO_BIKE_GRAPHICS,
    INFO_WHEEL_GRAPHICS,
    INFO_HELMET,
    INFO_NUMBER,
    INFO_NAME,
    INFO_FIELD_COUNT
};
struct RiderInfoParsed {
    char field[INFO_FIELD_COUNT][NET_TEXT_MAX + 1];
    int present[INFO_FIELD_COUNT];
};
void net_parse_rider_info(const uint8_t *text, int32_t length, RiderInfoParsed *out);

// ================================================================ reliable receive

// The receiving side of the server's reliable messages: delivered strictly
// in order, once. Messages that come early are held only within
// NET_HELD_WINDOW numbers of the next expected one (a flood of far-future
// numbers holds nothing and is not acknowledged, so the server sends it
// again once the gap has closed).
constexpr uint32_t NET_HELD_WINDOW = 64;
struct HeldMessage {
    int32_t length;  // 0 = empty
    uint32_t seq;
    uint8_t bytes[NET_MAX_RECEIVE];
};
struct ReliableReceiver {
    uint32_t expected;
    HeldMessage held[NET_HELD_WINDOW];
};
typedef void (*ReliableDeliver)(void *context, uint8_t sub_type, const uint8_t *data, int32_t length);
void net_reliable_clear(ReliableReceiver *r);
// Takes one parsed PKT_RELIABLE (d) of raw bytes (raw, n). Delivers it and
// every held message it releases, in order. 1 when the message is to be
// acknowledged (delivered, held or a duplicate), 0 when it lay beyond the
// window.
int net_reliable_receive(ReliableReceiver *r, const ServerDatagram *d, const uint8_t *raw, int32_t n,
                         ReliableDeliver deliver, void *context);

// ================================================================ snapshots

constexpr int32_t MAX_SNAPSHOTS = 128;
constexpr int32_t SNAPSHOT_DELAY = 127;  // ticks remote riders are shown late in warm-up

extern uint8_t g_snapshot_states[MAX_RIDERS][MAX_SNAPSHOTS][PACKED_STATE_SIZE];
extern int32_t g_snapshot_ticks[MAX_RIDERS][MAX_SNAPSHOTS];  // -1 = empty entry
extern int32_t g_snapshot_head[MAX_RIDERS];
extern uint32_t g_snapshot_last_tick[MAX_RIDERS];  // newest state received, 0 = none
extern int32_t g_snapshot_ping[MAX_RIDERS];        // ticks

// Every ring empty, every last tick and ping 0: start-up (before any
// store or lookup) and each PKT_TRACK.
void snapshot_clear_all();
// Stores the state unless the slot's newest entry already has this tick.
// Callers store in increasing tick order; slot is in 0..MAX_RIDERS-1.
void snapshot_store(int32_t slot, const uint8_t state[PACKED_STATE_SIZE], int32_t tick);
// The slot's state at tick: a stored entry, a blend of the two around the
// tick, or, with nothing usable, current (the rider's own state; null gives
// 39 zero bytes).
void snapshot_at_tick(int32_t slot, uint8_t out[PACKED_STATE_SIZE], int32_t tick,
                      const uint8_t *current);
// Field by field interpolation of two packed states at t (0..1).
void snapshot_blend(uint8_t out[PACKED_STATE_SIZE], const uint8_t a[PACKED_STATE_SIZE],
                    const uint8_t b[PACKED_STATE_SIZE], float t);
