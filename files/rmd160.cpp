// RIPEMD-160 (Dobbertin, Bosselaers, Preneel): identifies data files, the
// data archive, track files and terrain samples. Main thread only.
#include "files/files.h"

#include <cstring>

// Turns a run of bytes into a 20-byte digest, and writes or compares such a digest as hex text.
// Bytes gather in the context's 64-byte block, and each full block is mixed into the five state
// words; finishing pushes padding and the length through the same path, then copies the state out.
// Progress lives in the caller's context, so the order is init, updates, final. Final doesn't
// reset the context: init must run again before another message.
static constexpr uint32_t RMD_INIT[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// Message word order and rotations per step, left and right lines.
static constexpr uint8_t R_LEFT[80] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  //
    7, 4, 13, 1,  10, 6,  15, 3,  12, 0,  9,  5,  2,  14, 11, 8,   //
    3, 10, 14, 4, 9,  15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12,  //
    1, 9, 11, 10, 0,  8,  12, 4,  13, 3,  7,  15, 14, 5,  6,  2,   //
    4, 0, 5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
static constexpr uint8_t R_RIGHT[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,  //
    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
static constexpr uint8_t S_LEFT[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,   //
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,  //
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
static constexpr uint8_t S_RIGHT[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,   //
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
static constexpr uint32_t K_LEFT[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
static constexpr uint32_t K_RIGHT[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

// n must stay within 1..31, since a shift by 32 is undefined; the callers pass 5 to 15.
static inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The five boolean functions; the left line uses them in order 0..4, the
// right line in order 4..0.
static inline uint32_t rmd_f(int j, uint32_t x, uint32_t y, uint32_t z)
{
    switch (j) {
    case 0: return x ^ y ^ z;
    // A bitwise choice: y where x has a 1, z where it has a 0. Case 3 chooses between x and y by
    // z.
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}

static void rmd160_compress(uint32_t state[5], const uint8_t block[64])
{
    uint32_t x[16];
    // Words are built low byte first with shifts, so the digest doesn't depend on the host's byte
    // order or the block's alignment.
    for (int i = 0; i < 16; i++)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;

    uint32_t al = state[0], bl = state[1], cl = state[2], dl = state[3], el = state[4];
    // Both lines start from the same state and don't meet until the 80 steps are done.
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
    for (int i = 0; i < 80; i++) {
        // Step 20 is in round 1: the left line uses function 1, the right line function 3.
        int round = i / 16;
        uint32_t t = rol(al + rmd_f(round, bl, cl, dl) + x[R_LEFT[i]] + K_LEFT[round], S_LEFT[i]) + el;
        // t is computed first because it needs all five old values; the moves then run from al
        // down so that each value is read before it is overwritten.
        al = el, el = dl, dl = rol(cl, 10), cl = bl, bl = t;
        t = rol(ar + rmd_f(4 - round, br, cr, dr) + x[R_RIGHT[i]] + K_RIGHT[round], S_RIGHT[i]) + er;
        ar = er, er = dr, dr = rol(cr, 10), cr = br, br = t;
    }
    // Held in t because the old state[0] is still needed for state[4].
    uint32_t t = state[1] + cl + dr;
    state[1] = state[2] + dl + er;
    state[2] = state[3] + el + ar;
    state[3] = state[4] + al + br;
    state[4] = state[0] + bl + cr;
    state[0] = t;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void rmd160_init(Rmd160Context *ctx)
{
    memset(ctx, 0, sizeof *ctx);
    memcpy(ctx->state, RMD_INIT, sizeof RMD_INIT);
}

void rmd160_update(Rmd160Context *ctx, const void *bytes, int32_t n)
{
    if (n <= 0)
        return;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    uint32_t low = ctx->count_low + uint32_t(n);
    // Unsigned wrap means a carry: n is below 2^31, so one call can carry at most once.
    if (low < ctx->count_low)
        ctx->count_high++;
    ctx->count_low = low;
    while (n > 0) {
        int32_t take = 64 - ctx->fill;
        if (take > n)
            take = n;
        memcpy(ctx->block + ctx->fill, p, size_t(take));
        ctx->fill += take;
        p += take;
        n -= take;
        // Emptying a full block at once keeps fill in 0..63 between calls, which the padding
        // arithmetic relies on.
        if (ctx->fill == 64) {
            rmd160_compress(ctx->state, ctx->block);
            ctx->fill = 0;
        }
    }
}

void rmd160_final(Rmd160Context *ctx)
{
    // Bit count taken before the padding bytes go through update.
    uint32_t bits_low = ctx->count_low << 3;
    // The byte count times 8 across two words: count_low 0x20000000 gives bits_low 0 and bits_high
    // 1.
    uint32_t bits_high = ctx->count_high << 3 | ctx->count_low >> 29;
    static const uint8_t pad[64] = {0x80};
    // Padding ends at byte 56 of a block, leaving 8 for the length: fill 3 takes 53 bytes, fill 60
    // takes 60 and spills into another block. Fill 56 takes 64, the whole pad array.
    int32_t pad_len = ctx->fill < 56 ? 56 - ctx->fill : 120 - ctx->fill;
    uint8_t length[8];
    for (int i = 0; i < 4; i++) {
        length[i] = uint8_t(bits_low >> (8 * i));
        length[4 + i] = uint8_t(bits_high >> (8 * i));
    }
    rmd160_update(ctx, pad, pad_len);
    // These 8 bytes complete the block, so update compresses it and the state is final before it
    // is read below.
    rmd160_update(ctx, length, 8);
    for (int i = 0; i < 5; i++)
        for (int b = 0; b < 4; b++)
            ctx->digest[4 * i + b] = uint8_t(ctx->state[i] >> (8 * b));
}

// The text must start with 40 hex digits; anything after them is ignored.
// A shorter text, or one with a non-digit among the 40, never matches.
int rmd160_hex_equals(const char *hex40, const uint8_t digest[20])
{
    if (!hex40)
        return 0;
    for (int i = 0; i < 40; i++)
        if (hex_value(hex40[i]) < 0)  // stops at the terminator as well
            return 0;
    // All 40 characters are known digits here, so the pairs need no check: "f0" gives 15 * 16 + 0
    // = 240. Either letter case matches.
    for (int i = 0; i < 20; i++)
        if (hex_value(hex40[2 * i]) * 16 + hex_value(hex40[2 * i + 1]) != digest[i])
            return 0;
    return 1;
}

void rmd160_digest(const void *bytes, size_t n, uint8_t out[20])
{
    Rmd160Context ctx;
    rmd160_init(&ctx);
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    while (n > 0) {
        // Update takes an int32 count, so a larger size_t is fed in pieces of 2^30 bytes. With n 0
        // the loop is skipped and the digest is that of an empty message.
        int32_t take = n > 0x40000000u ? 0x40000000 : int32_t(n);
        rmd160_update(&ctx, p, take);
        p += take;
        n -= size_t(take);
    }
    rmd160_final(&ctx);
    memcpy(out, ctx.digest, 20);
}

void rmd160_hex(const uint8_t digest[20], char out[41])
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 20; i++) {
        // High half first, as the comparison reads it: 0xA7 becomes "a7". The caller's 41 bytes
        // hold 40 digits and the terminator.
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[40] = 0;
}
