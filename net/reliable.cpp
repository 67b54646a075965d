// The receiving side of reliable messages: in order, exactly once, with
// early arrivals held in a fixed window keyed by their number.
#include "net/net.h"

#include <cstring>

void net_reliable_clear(ReliableReceiver *r)
{
    r->expected = 0;
    for (HeldMessage &h : r->held)
        h.length = 0;
}

int net_reliable_receive(ReliableReceiver *r, const ServerDatagram *d, const uint8_t *raw, int32_t n,
                         ReliableDeliver deliver, void *context)
{
    // Numbers are compared as they are, not modulo 2^32: both sides start
    // at 0 for each connection and never reach the wrap, so a number
    // however far ahead is early, never an old one.
    const uint32_t seq = d->word[0];
    if (seq < r->expected)
        return 1;  // a duplicate: acknowledged again, not delivered again
    const uint32_t ahead = seq - r->expected;
    if (ahead >= NET_HELD_WINDOW)
        return 0;
    if (ahead > 0) {
        HeldMessage &h = r->held[seq % NET_HELD_WINDOW];
        if (h.length == 0 || h.seq != seq) {
            h.seq = seq;
            h.length = n;
            memcpy(h.bytes, raw, size_t(n));
        }
        return 1;
    }
    r->expected++;
    deliver(context, d->sub_type, d->data, d->data_length);
    for (;;) {
        HeldMessage &h = r->held[r->expected % NET_HELD_WINDOW];
        if (h.length == 0 || h.seq != r->expected)
            break;
        ServerDatagram held;
        const int32_t length = h.length;
        h.length = 0;
        uint8_t copy[NET_MAX_RECEIVE];
        memcpy(copy, h.bytes, size_t(length));
        r->expected++;
        if (net_parse_server(copy, length, &held))
            deliver(context, held.sub_type, held.data, held.data_length);
    }
    return 1;
}
