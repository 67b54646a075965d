// Every datagram kind the client takes, from arbitrary bytes: parsed, its
// state entries and timing records walked, its texts cleaned and split, and
// reliable messages run through the receive window.
#include "net/net.h"

#include <cstring>

static ReliableReceiver g_receiver;

static void deliver(void *, uint8_t sub_type, const uint8_t *data, int32_t length)
{
    char text[NET_TEXT_MAX + 1];
    net_clean_text(data, length, text);
    uint32_t serial, usable;
    if (sub_type == RMSG_TIMING && net_timing_parse(data, length, &serial, &usable))
        for (uint32_t i = 0; i < usable; i++) {
            uint32_t slot, index, tick;
            net_timing_record(data, i, &slot, &index, &tick);
        }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    // The datagram in a buffer of its own size, so a read past it is caught.
    uint8_t *copy = new uint8_t[size ? size : 1];
    memcpy(copy, data, size);
    ServerDatagram d;
    if (net_parse_server(copy, int32_t(size), &d)) {
        char text[NET_TEXT_MAX + 1];
        if (d.text)
            net_clean_text(d.text, d.text_length, text);
        RiderInfoParsed info;
        if (d.kind == PKT_RIDER_INFO || d.kind == PKT_RACE_START)
            net_parse_rider_info(d.text, d.text_length, &info);
        StateEntry e;
        for (uint32_t i = 0; i < d.word[3] && net_state_entry(&d, i, &e); i++)
            if (e.slot < MAX_RIDERS)  // as the client checks a peer's slot
                snapshot_store(e.slot, e.state, int32_t(e.tick));
        if (d.kind == PKT_RELIABLE)
            net_reliable_receive(&g_receiver, &d, copy, int32_t(size), deliver, nullptr);
    }
    delete[] copy;
    return 0;
}
