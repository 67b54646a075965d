// AES-256 (FIPS-197, 14 rounds) on single 16-byte blocks, for scrambled
// files. The key schedule is never stored: each block operation expands it
// on the fly in the working key, forwards from the cipher key to encrypt and
// backwards from the schedule's last 32 bytes to decrypt.
#include "files/files.h"

#include <cstring>
#include <strings.h>

static constexpr uint8_t xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

static constexpr uint8_t gf_mul(uint8_t a, uint8_t b)
{
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

struct SBoxes {
    uint8_t fwd[256];
    uint8_t inv[256];
};

// The S-box from its definition: the multiplicative inverse in GF(2^8)
// (through powers of the generator 3) followed by the affine map with
// constant 0x63.
static constexpr SBoxes make_sboxes()
{
    uint8_t exp[256]{}, log[256]{};
    uint8_t x = 1;
    for (int i = 0; i < 255; i++) {
        exp[i] = x;
        log[x] = uint8_t(i);
        x = uint8_t(x ^ xtime(x));  // times 3
    }
    SBoxes s{};
    for (int v = 0; v < 256; v++) {
        uint8_t b = v ? exp[(255 - log[v]) % 255] : 0, r = 0x63;
        for (int k = 0; k < 5; k++)
            r ^= uint8_t((b << k) | (b >> (8 - k)));
        s.fwd[v] = r;
    }
    for (int v = 0; v < 256; v++)
        s.inv[s.fwd[v]] = uint8_t(v);
    return s;
}

static constexpr SBoxes SBOX = make_sboxes();
static_assert(SBOX.fwd[0x00] == 0x63 && SBOX.fwd[0x53] == 0xED && SBOX.fwd[0xFF] == 0x16);

static void add_round_key(uint8_t s[16], const uint8_t *k)
{
    for (int i = 0; i < 16; i++)
        s[i] ^= k[i];
}

static void sub_bytes(uint8_t s[16], const uint8_t box[256])
{
    for (int i = 0; i < 16; i++)
        s[i] = box[s[i]];
}

// Column-major state: byte r + 4c is row r of column c. Row r moves r
// columns left (shift_rows) or right (inverse).
static void shift_rows(uint8_t s[16], int inverse)
{
    uint8_t t[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            t[r + 4 * c] = s[r + 4 * from];
        }
    memcpy(s, t, 16);
}

static void mix_columns(uint8_t s[16])
{
    for (int c = 0; c < 4; c++) {
        uint8_t *p = s + 4 * c;
        uint8_t a0 = p[0], a1 = p[1], a2 = p[2], a3 = p[3], all = a0 ^ a1 ^ a2 ^ a3;
        p[0] ^= all ^ xtime(a0 ^ a1);
        p[1] ^= all ^ xtime(a1 ^ a2);
        p[2] ^= all ^ xtime(a2 ^ a3);
        p[3] ^= all ^ xtime(a3 ^ a0);
    }
}

static void inv_mix_columns(uint8_t s[16])
{
    for (int c = 0; c < 4; c++) {
        uint8_t *p = s + 4 * c;
        uint8_t a0 = p[0], a1 = p[1], a2 = p[2], a3 = p[3];
        p[0] = gf_mul(a0, 14) ^ gf_mul(a1, 11) ^ gf_mul(a2, 13) ^ gf_mul(a3, 9);
        p[1] = gf_mul(a0, 9) ^ gf_mul(a1, 14) ^ gf_mul(a2, 11) ^ gf_mul(a3, 13);
        p[2] = gf_mul(a0, 13) ^ gf_mul(a1, 9) ^ gf_mul(a2, 14) ^ gf_mul(a3, 11);
        p[3] = gf_mul(a0, 11) ^ gf_mul(a1, 13) ^ gf_mul(a2, 9) ^ gf_mul(a3, 14);
    }
}

// One 32-byte step of the key schedule (eight words), forwards. rcon is the
// round constant of this step and advances.
static void expand_forward(uint8_t k[32], uint8_t *rcon)
{
    k[0] ^= SBOX.fwd[k[29]] ^ *rcon;
    k[1] ^= SBOX.fwd[k[30]];
    k[2] ^= SBOX.fwd[k[31]];
    k[3] ^= SBOX.fwd[k[28]];
    *rcon = xtime(*rcon);
    for (int i = 4; i < 16; i++)
        k[i] ^= k[i - 4];
    for (int i = 16; i < 20; i++)
        k[i] ^= SBOX.fwd[k[i - 4]];
    for (int i = 20; i < 32; i++)
        k[i] ^= k[i - 4];
}

// The same step undone; rcon is the constant of the step before the one
// being undone and steps back first.
static void expand_backward(uint8_t k[32], uint8_t *rcon)
{
    for (int i = 31; i >= 20; i--)
        k[i] ^= k[i - 4];
    for (int i = 16; i < 20; i++)
        k[i] ^= SBOX.fwd[k[i - 4]];
    for (int i = 15; i >= 4; i--)
        k[i] ^= k[i - 4];
    *rcon = uint8_t(*rcon >> 1);
    k[0] ^= SBOX.fwd[k[29]] ^ *rcon;
    k[1] ^= SBOX.fwd[k[30]];
    k[2] ^= SBOX.fwd[k[31]];
    k[3] ^= SBOX.fwd[k[28]];
}

void aes_init(Aes256Context *ctx, const uint8_t key[32])
{
    memcpy(ctx->enckey, key, 32);
    memcpy(ctx->deckey, key, 32);
    uint8_t rcon = 1;
    for (int step = 0; step < 7; step++)
        expand_forward(ctx->deckey, &rcon);
    memset(ctx->key, 0, 32);
}

void aes_encrypt_block(Aes256Context *ctx, uint8_t block[16])
{
    uint8_t rcon = 1;
    memcpy(ctx->key, ctx->enckey, 32);
    add_round_key(block, ctx->key);
    for (int round = 1; round < 14; round++) {
        sub_bytes(block, SBOX.fwd);
        shift_rows(block, 0);
        mix_columns(block);
        if (round & 1) {
            add_round_key(block, ctx->key + 16);
        } else {
            expand_forward(ctx->key, &rcon);
            add_round_key(block, ctx->key);
        }
    }
    sub_bytes(block, SBOX.fwd);
    shift_rows(block, 0);
    expand_forward(ctx->key, &rcon);
    add_round_key(block, ctx->key);
}

void aes_decrypt_block(Aes256Context *ctx, uint8_t block[16])
{
    uint8_t rcon = 0x80;  // the last forward step used 0x40
    memcpy(ctx->key, ctx->deckey, 32);
    add_round_key(block, ctx->key);
    shift_rows(block, 1);
    sub_bytes(block, SBOX.inv);
    for (int round = 13; round >= 1; round--) {
        if (round & 1) {
            expand_backward(ctx->key, &rcon);
            add_round_key(block, ctx->key + 16);
        } else {
            add_round_key(block, ctx->key);
        }
        inv_mix_columns(block);
        shift_rows(block, 1);
        sub_bytes(block, SBOX.inv);
    }
    add_round_key(block, ctx->key);
}

void aes_done(Aes256Context *ctx)
{
    explicit_bzero(ctx, sizeof *ctx);  // not optimised away, unlike memset before free
}
