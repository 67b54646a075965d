// The datagrams the client sends, laid out byte by byte.
#include "net/net.h"

#include "files/files.h"

#include <algorithm>
#include <cstring>

// Lays out outgoing datagrams in the caller's buffer and returns their length in bytes. Integers
// go out low byte first whatever the machine's own order, and the readers here undo exactly that.
// Apart from the contact datagram, each starts with a kind byte, the slot at offset 1 and the
// session at offset 5. The caller provides a buffer large enough for the longest result, since the
// builders take no buffer size.
void net_put_u32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

uint32_t net_get_u32(const uint8_t *p)
{
    // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would
    // overflow when shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t net_get_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

int32_t net_build_contact(uint8_t out[13], int has_password)
{
    memset(out, 0, 13);
    out[0] = PKT_CONTACT;
    out[1] = has_password ? 1 : 0;
    net_put_u32(out + 5, 0);  // free for the client's own use; nothing rides in it
    net_put_u32(out + 9, CLIENT_PROTOCOL);
    return 13;
}

int32_t net_build_words(uint8_t *out, uint8_t kind, uint32_t slot, uint32_t session, const uint32_t *words,
                        int32_t n)
{
    // With n held to 0..3 the datagram is 9 to 21 bytes long.
    n = std::clamp(n, 0, 3);
    out[0] = kind;
    net_put_u32(out + 1, slot);
    net_put_u32(out + 5, session);
    for (int32_t i = 0; i < n; i++)
        net_put_u32(out + 9 + 4 * i, words[i]);
    return 9 + 4 * n;
}

int32_t net_build_client_info(uint8_t *out, uint32_t slot, uint32_t session, uint32_t proof, const char *text)
{
    memset(out, 0, 41);
    out[0] = PKT_CLIENT_INFO;
    net_put_u32(out + 1, slot);
    net_put_u32(out + 5, session);
    net_put_u32(out + 9, proof);
    // Text that would push the datagram past NET_MAX_SEND is cut. The terminating zero is not
    // sent, so the datagram's length marks the end of the text.
    const int32_t n = std::min<int32_t>(int32_t(strlen(text)), NET_MAX_SEND - 41);
    memcpy(out + 41, text, size_t(n));
    return 41 + n;
}

int32_t net_build_state(uint8_t out[60], uint32_t slot, uint32_t session, uint32_t serial, uint32_t newest_server,
                        uint32_t own_tick, const uint8_t state[PACKED_STATE_SIZE])
{
    out[0] = PKT_STATE;
    net_put_u32(out + 1, slot);
    net_put_u32(out + 5, session);
    net_put_u32(out + 9, serial);
    net_put_u32(out + 13, newest_server);
    net_put_u32(out + 17, own_tick);
    // The state starts at offset 21, which leaves it 39 of the 60 bytes.
    memcpy(out + 21, state, PACKED_STATE_SIZE);
    return 60;
}

int32_t net_build_reliable(uint8_t *out, uint32_t slot, uint32_t session, uint32_t seq, uint8_t sub_type,
                           const void *data, int32_t length)
{
    const int32_t n = std::clamp(length, 0, NET_RELIABLE_MAX_DATA);
    out[0] = PKT_RELIABLE;
    net_put_u32(out + 1, slot);
    net_put_u32(out + 5, session);
    net_put_u32(out + 9, seq);
    out[13] = sub_type;
    // data may be null when there is nothing to copy.
    if (n > 0)
        memcpy(out + NET_RELIABLE_HEADER, data, size_t(n));
    return NET_RELIABLE_HEADER + n;
}

uint32_t net_password_proof(const char *password, uint32_t session)
{
    // No password gives 0 without hashing, whereas an empty one still hashes the session.
    if (!password)
        return 0;
    Rmd160Context ctx;
    rmd160_init(&ctx);
    rmd160_update(&ctx, password, int32_t(strlen(password)));
    uint8_t s[4];
    // The session is hashed in its wire byte order after the password, so the same password gives
    // a different proof in another session.
    net_put_u32(s, session);
    rmd160_update(&ctx, s, 4);
    rmd160_final(&ctx);
    const uint8_t *d = ctx.digest;
    // The first four digest bytes are joined high byte first, the reverse of net_put_u32.
    return uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | uint32_t(d[3]);
}
