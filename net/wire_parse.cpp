// The datagrams the client takes: each kind's fixed fields must lie inside
// the datagram, or it is dropped before anything reads it.
#include "net/net.h"

#include <cstring>

// Bytes each kind needs before its text or entries; -1 = not a kind the
// client takes from the server.
static int32_t minimum_length(uint8_t kind)
{
    // Most lengths are the kind byte plus whole 32-bit words. PKT_TRACK adds 20 digest bytes (1 +
    // 16 + 20 = 37) and PKT_RELIABLE a sub-type byte (1 + 4 + 1 = 6). net_parse_server also
    // derives its word count from these numbers, so changing one changes what it loads.
    switch (kind) {
    case PKT_SERVER_FULL:
    case PKT_DISCONNECT:
    case PKT_REFUSE: return 1;
    case PKT_ACCEPT: return 13;
    case PKT_TRACK: return 37;
    case PKT_RIDER_INFO:
    case PKT_RACE_START: return 9;
    case PKT_CLOCK: return 13;
    case PKT_STATE: return 17;
    case PKT_SERVER_WORD:
    case PKT_RESTART:
    case PKT_ACK: return 5;
    case PKT_RELIABLE: return 6;
    default: return -1;
    }
}

// On success the pointers in out lead into data, so the buffer must outlive out. Texts carry no
// terminating zero and may be empty. On failure out is left untouched.
int net_parse_server(const uint8_t *data, int32_t n, ServerDatagram *out)
{
    if (!data || n < 1 || n > NET_MAX_RECEIVE)
        return 0;
    const int32_t need = minimum_length(data[0]);
    if (need < 0 || n < need)
        return 0;
    memset(out, 0, sizeof *out);
    out->kind = data[0];
    // PKT_TRACK would give (37 - 1) / 4 = 9 words, but the cap of 4 stops before its digest at
    // offset 17. PKT_RELIABLE gives 5 / 4 = 1, leaving the sub-type byte out.
    const int32_t words = (need - 1) / 4 < 4 ? (need - 1) / 4 : 4;
    for (int32_t i = 0; i < words; i++)
        out->word[i] = net_get_u32(data + 1 + 4 * i);
    switch (out->kind) {
    case PKT_TRACK:
        out->digest = data + 17;
        out->text = data + 37, out->text_length = n - 37;
        break;
    case PKT_RIDER_INFO:
    case PKT_RACE_START: out->text = data + 9, out->text_length = n - 9; break;
    case PKT_REFUSE: out->text = data + 1, out->text_length = n - 1; break;
    case PKT_STATE: out->entries = data + 17, out->entry_bytes = n - 17; break;
    case PKT_RELIABLE:
        out->sub_type = data[5];
        out->data = data + 6, out->data_length = n - 6;
        break;
    default: break;
    }
    return 1;
}

int net_state_entry(const ServerDatagram *d, uint32_t i, StateEntry *out)
{
    // Only whole entries count; leftover bytes at the end are ignored.
    if (d->kind != PKT_STATE || i >= uint32_t(d->entry_bytes / NET_STATE_ENTRY_SIZE))
        return 0;
    const uint8_t *e = d->entries + size_t(i) * NET_STATE_ENTRY_SIZE;
    out->slot = net_get_u16(e);
    out->ping = net_get_u16(e + 2);
    out->tick = net_get_u32(e + 4);
    out->state = e + 8;
    return 1;
}

int net_timing_parse(const uint8_t *data, int32_t length, uint32_t *serial, uint32_t *usable)
{
    // This also turns away negative lengths, which would become huge in the unsigned division
    // below.
    if (length < 8)
        return 0;
    *serial = net_get_u32(data);
    const uint32_t count = net_get_u32(data + 4);
    // The sender's count is not taken at its word: a count of 500 with room for 3 records gives 3.
    const uint32_t room = uint32_t(length - 8) / NET_TIMING_RECORD_SIZE;
    *usable = count < room ? count : room;
    return 1;
}

// Does no bounds check itself: i must be below the usable count from net_timing_parse for the same
// data.
void net_timing_record(const uint8_t *data, uint32_t i, uint32_t *slot, uint32_t *index, uint32_t *tick)
{
    const uint8_t *r = data + 8 + size_t(i) * NET_TIMING_RECORD_SIZE;
    *slot = net_get_u32(r), *index = net_get_u32(r + 4), *tick = net_get_u32(r + 8);
}
