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
