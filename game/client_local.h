// Shared by the client's send and receive sides.
#pragma once
#include "files/files.h"

#include <cstdint>

extern UdpAddress g_server_udp_address;
// The first queued reliable message leaves the queue when its number is
// acknowledged.
void client_acknowledged(uint32_t seq);
// The receiving side back to its start (held messages, delay queue).
void client_reset_receive();
// One datagram from the server (n bytes, at most NET_MAX_RECEIVE), acted
// on by its kind as client_receive acts on each it takes from the socket.
void client_receive_datagram(const uint8_t *data, int32_t n);
// A PKT_SERVER_FULL heard: said once per connection attempt, and the
// status line says it until the server accepts.
void client_heard_full();

// Lines the client would print once per datagram or per send: a server
// that repeats a fault, or floods it, gets at most one line of each kind a
// second of game time; the next line printed carries the count of those
// left out since the one before ("... (12 more left out)").
enum ClientLine : int32_t {
    CLIENT_LINE_STATE_TOO_SMALL,
    CLIENT_LINE_OVERSIZED,
    CLIENT_LINE_REFUSE,
    CLIENT_LINE_SEND_ERROR,
    CLIENT_LINE_RECEIVE_ERROR,
    CLIENT_LINE_KINDS
};
void client_log_limited(ClientLine kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Every kind due at once again and nothing counted (a new connection).
void client_log_limits_reset();
