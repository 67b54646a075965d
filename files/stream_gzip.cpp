// Gzip members (RFC 1952): the header is parsed here, the deflate data goes
// through zlib's raw inflate, and the trailer is checked.
//
// Compressed bytes come in blocks of 16384 from the scrambled reader or the
// file, never more than the entry's compressed size, so a member inside an
// archive never reads the next member. Decompressed bytes pass through a
// 1024-byte window, so a byte-at-a-time reader costs little more than a copy.
//
// Damage: a header that is cut short or invalid fails the open. After that,
// an inflate error, compressed data that ends before the deflate end, or a
// trailer whose CRC-32 or length differs from the data (or is missing) sets
// read_error and ends the stream. Every byte inflated before the damage is
// still delivered; stream_error tells the reader not to trust the whole, and
// the readers report "Error reading ...". The error can be set before the
// last bytes are delivered (the trailer is checked as soon as inflate ends),
// so readers test it after they have read what they need.
//
// Only the first member of a multi-member file is read; bytes after its
// trailer are ignored.
#include "files/files_local.h"

#include <cstring>

// Up to max compressed bytes of the entry into dst; the count read.
static int32_t gz_fetch(Stream *s, uint8_t *dst, int32_t max)
{
    int32_t left = s->comp_size - s->comp_consumed;
    if (max > left)
        max = left;
    if (max <= 0)
        return 0;
    int32_t k;
    if (s->scrambled) {
        k = scram_read(s->scram, dst, max);
        if (k < max && scram_cut_short(s->scram))
            s->read_error = 1;
    } else
        k = static_cast<int32_t>(fread(dst, 1, static_cast<size_t>(max), s->file));
    if (k < 0)
        k = 0;
    s->comp_consumed += k;
    return k;
}

// Length of the header at the start of p[0 .. n), or 0 when it is invalid or
// does not end inside the block.
static int32_t gz_header_length(const uint8_t *p, int32_t n)
{
    if (n < 10 || p[0] != 0x1F || p[1] != 0x8B || p[2] != 8 || (p[3] & 0xE0))
        return 0;
    int flags = p[3];
    int32_t at = 10;  // past modification time, extra flags and system
    if (flags & 4) {  // FEXTRA: little-endian length, then that many bytes
        if (n - at < 2)
            return 0;
        int32_t len = p[at] | (p[at + 1] << 8);
        at += 2;
        if (n - at < len)
            return 0;
        at += len;
    }
    static const int TEXT_FIELDS[2] = {8, 16};  // FNAME, then FCOMMENT: up to and including a zero byte
    for (int bit : TEXT_FIELDS) {
        if (!(flags & bit))
            continue;
        const void *zero = memchr(p + at, 0, static_cast<size_t>(n - at));
        if (!zero)
            return 0;
        at = static_cast<int32_t>(static_cast<const uint8_t *>(zero) - p) + 1;
    }
    if (flags & 2) {  // FHCRC: not checked
        if (n - at < 2)
            return 0;
        at += 2;
    }
    return at;
}

int stream_gz_begin(Stream *s)
{
    s->comp_size = s->size_limit;
    s->comp_consumed = 0;
    s->size_limit = STREAM_SIZE_UNLIMITED;
    s->stream_end = 0;
    s->crc = 0;
    memset(&s->z, 0, sizeof s->z);  // zlib's allocation fields null: its defaults

    int32_t n = gz_fetch(s, s->in, STREAM_GZ_BLOCK);
    int32_t head = gz_header_length(s->in, n);
    if (!head)
        return 0;
    s->z.next_in = s->in + head;
    s->z.avail_in = static_cast<uInt>(n - head);
    s->z.next_out = s->out;
    s->z.avail_out = STREAM_GZ_WINDOW;
    s->read_ptr = s->out;
    return inflateInit2(&s->z, -15) == Z_OK;
}

// The 8 trailer bytes: from what inflate left over, then from the entry.
static int gz_trailer_matches(Stream *s)
{
    uint8_t t[8];
    int32_t have = static_cast<int32_t>(s->z.avail_in < 8 ? s->z.avail_in : 8);
    memcpy(t, s->z.next_in, static_cast<size_t>(have));
    while (have < 8) {
        int32_t k = gz_fetch(s, t + have, 8 - have);
        if (k <= 0)
            return 0;
        have += k;
    }
    uint32_t crc = t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<uint32_t>(t[3]) << 24);
    uint32_t len = t[4] | (t[5] << 8) | (t[6] << 16) | (static_cast<uint32_t>(t[7]) << 24);
    return crc == s->crc && len == static_cast<uint32_t>(s->z.total_out);
}

// One inflate call into the window's free room.
static void gz_inflate_step(Stream *s)
{
    if (s->z.avail_in == 0) {
        s->z.next_in = s->in;
        s->z.avail_in = static_cast<uInt>(gz_fetch(s, s->in, STREAM_GZ_BLOCK));
    }
    uint8_t *before = s->z.next_out;
    int r = inflate(&s->z, Z_NO_FLUSH);
    s->crc = static_cast<uint32_t>(crc32(s->crc, before, static_cast<uInt>(s->z.next_out - before)));
    if (r == Z_OK)
        return;
    s->stream_end = 1;
    // Z_BUF_ERROR with room left means the compressed data ran out.
    if (r != Z_STREAM_END || !gz_trailer_matches(s))
        s->read_error = 1;
}

int32_t stream_inflate_read(Stream *s, void *buffer, int32_t n)
{
    uint8_t *dst = static_cast<uint8_t *>(buffer);
    int32_t got = 0;
    while (got < n) {
        int32_t ready = static_cast<int32_t>(s->z.next_out - s->read_ptr);
        if (ready > 0) {
            int32_t k = ready < n - got ? ready : n - got;
            memcpy(dst + got, s->read_ptr, static_cast<size_t>(k));
            s->read_ptr += k;
            got += k;
            continue;
        }
        if (s->stream_end)
            break;
        // Everything in the window is delivered: start it over.
        s->z.next_out = s->read_ptr = s->out;
        s->z.avail_out = STREAM_GZ_WINDOW;
        gz_inflate_step(s);
    }
    return got;
}
