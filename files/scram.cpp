// Scrambled data files (".scram", ".gz.scram").
//
// OBFUSCATION, NOT PROTECTION. Everything needed to read and to make these
// files (the modulus, both exponents and the key material below) sits in
// this source in the clear and in every copy of the program. Anyone can
// unscramble a file or make one; put nothing confidential in them.
//
// Layout of a scrambled file:
//
//   header  64 bytes   C, a little-endian number below SCRAM_MODULUS
//   body    16 k bytes the payload in 16-byte blocks, last one zero padded
//
// The header transformation is textbook RSA on 512 bits: the plain header H
// (64 little-endian bytes) is stored as C = H^d mod n and read back as
// H = C^e mod n, with e = 65537. H holds
//
//   bytes  0..5   magic "RvScr1"
//   bytes  6..9   payload length, 32-bit little-endian, at most INT32_MAX
//   bytes 10..41  key data: any 32 bytes to a reader; the writer takes
//                 RIPEMD-160 of the payload and the first 12 bytes of
//                 RIPEMD-160 of that digest, so one payload always gives
//                 the same file
//   bytes 42..63  zero (so H < 2^504 < n; a reader checks them)
//
// The file key (32 bytes) is RIPEMD-160(0x01, key material, key data)
// followed by the first 12 bytes of RIPEMD-160(0x02, key material, key data).
// Body block j (payload bytes 16 j .. 16 j + 15) is stored as
// AES-256-encrypt(file key, plain block with its first four bytes XORed with
// 16 j as a 32-bit little-endian number); each block stands alone.
//
// The reader never reads the file past the `available` bytes it is given
// (an archive member's end): a body cut short there, or by the end of the
// file, ends the payload at the last whole block, and the stream reading it
// reports a read error, as for a gzip member cut short.
#include "files/files.h"
#include "files/scram_local.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

static constexpr int SCRAM_HEADER_BYTES = 64;
static constexpr int SCRAM_BLOCK_BYTES = 16;
static constexpr uint8_t SCRAM_MAGIC[6] = {'R', 'v', 'S', 'c', 'r', '1'};
static constexpr int SCRAM_KEY_DATA_OFFSET = 10;
static constexpr int SCRAM_KEY_DATA_BYTES = 32;
static constexpr int SCRAM_ZERO_OFFSET = SCRAM_KEY_DATA_OFFSET + SCRAM_KEY_DATA_BYTES;

// ---- Key material: in the clear on purpose (see the note above). ----

// n = p q for two 256-bit primes of our own, little-endian.
static constexpr uint8_t SCRAM_MODULUS[64] = {
    0xfb, 0xd1, 0xb5, 0x8f, 0x14, 0xaf, 0x20, 0xce, 0x20, 0x26, 0x42, 0x8b, 0xd6, 0xb4, 0xba, 0x00,
    0xb7, 0xb3, 0xb1, 0xe3, 0x69, 0x41, 0xf2, 0x84, 0xb2, 0xf0, 0x0a, 0xea, 0x73, 0xd2, 0x33, 0x15,
    0x0b, 0x4d, 0x03, 0x63, 0x51, 0xd9, 0xef, 0xf0, 0x2d, 0xee, 0x7b, 0xcc, 0x37, 0x2e, 0x0c, 0x5f,
    0xa5, 0xfc, 0x55, 0xfa, 0x2b, 0x60, 0xfa, 0x1c, 0xf7, 0xa4, 0x52, 0xaf, 0xf1, 0xd4, 0xcb, 0xb4};
static constexpr uint8_t SCRAM_READ_EXPONENT[3] = {0x01, 0x00, 0x01};  // 65537
// d = e^-1 mod lcm(p - 1, q - 1), little-endian.
static constexpr uint8_t SCRAM_WRITE_EXPONENT[64] = {
    0x21, 0x81, 0xa5, 0x08, 0x9f, 0xc0, 0x35, 0xc0, 0x46, 0xb6, 0x03, 0xa3, 0x37, 0xb5, 0xc6, 0x1f,
    0xe9, 0xda, 0xc8, 0x89, 0xcf, 0x0c, 0xae, 0xed, 0xfa, 0xf1, 0x26, 0xec, 0xcf, 0x72, 0x98, 0x4c,
    0xfd, 0xe1, 0xdb, 0xf6, 0xa1, 0x75, 0xe7, 0xe9, 0x59, 0xda, 0x73, 0x96, 0xdb, 0xb6, 0xe1, 0x2b,
    0x21, 0x03, 0x3b, 0x63, 0x90, 0xfe, 0xe4, 0xa8, 0x6a, 0x48, 0x56, 0xd4, 0x56, 0x2f, 0xe0, 0x0c};
// Mixed into every file key.
static constexpr char SCRAM_KEY_MATERIAL[] = "Rutvane scrambled data, not a secret";

static void put_le32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

static uint32_t get_le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void xor_offset(uint8_t block[16], int32_t offset)
{
    uint8_t le[4];
    put_le32(le, uint32_t(offset));
    for (int i = 0; i < 4; i++)
        block[i] ^= le[i];
}

static void derive_file_key(const uint8_t key_data[SCRAM_KEY_DATA_BYTES], uint8_t key[32])
{
    uint8_t digest[2][20];
    for (uint8_t which = 1; which <= 2; which++) {
        Rmd160Context ctx;
        rmd160_init(&ctx);
        rmd160_update(&ctx, &which, 1);
        rmd160_update(&ctx, SCRAM_KEY_MATERIAL, int32_t(sizeof SCRAM_KEY_MATERIAL - 1));
        rmd160_update(&ctx, key_data, SCRAM_KEY_DATA_BYTES);
        rmd160_final(&ctx);
        memcpy(digest[which - 1], ctx.digest, 20);
        explicit_bzero(&ctx, sizeof ctx);
    }
    memcpy(key, digest[0], 20);
    memcpy(key + 20, digest[1], 12);
    explicit_bzero(digest, sizeof digest);
}

struct ScramModulus {
    BigNum n, mu;
};

// The modulus and its reciprocal, worked out on first use (the long
// division costs more than a whole header).
static const ScramModulus &scram_modulus()
{
    static const ScramModulus m = [] {
        ScramModulus r;
        bignum_from_bytes(&r.n, SCRAM_MODULUS, 64);
        bignum_reciprocal(&r.mu, &r.n);
        return r;
    }();
    return m;
}

// header^exponent mod n, 64 bytes each way; 0 when the header's number is
// not below n (not one of ours).
static int transform_header(const uint8_t in[64], const uint8_t *exponent, int exponent_bytes, uint8_t out[64])
{
    const ScramModulus &m = scram_modulus();
    BigNum x, e, y;
    bignum_from_bytes(&x, in, 64);
    bignum_from_bytes(&e, exponent, exponent_bytes);
    if (bignum_compare(&x, &m.n) >= 0)
        return 0;
    bignum_powmod(&y, &x, &e, &m.n, &m.mu);
    memcpy(out, y.b, 64);
    return 1;
}

int scram_header_seal(const uint8_t plain[64], uint8_t stored[64])
{
    return transform_header(plain, SCRAM_WRITE_EXPONENT, int(sizeof SCRAM_WRITE_EXPONENT), stored);
}

int scram_header_unseal(const uint8_t stored[64], uint8_t plain[64])
{
    return transform_header(stored, SCRAM_READ_EXPONENT, int(sizeof SCRAM_READ_EXPONENT), plain);
}

struct ScramReader {
    FILE *file;               // positioned at the next body block
    Aes256Context cipher;
    uint8_t block[16];        // plain bytes of the current block
    int32_t position;         // plain bytes delivered; the payload offset of the next one
    uint32_t payload_length;  // at most INT32_MAX
    int64_t file_left;        // bytes of the file this reader may still read
    int32_t cut_short;        // 1 once the body ended before the payload length
};

ScramReader *scram_open(FILE *file, int64_t available, const char *name)
{
    if (available < 0)
        available = 0;
    uint8_t stored[SCRAM_HEADER_BYTES], plain[SCRAM_HEADER_BYTES];
    // The window is checked first: the reader never reads past it.
    const size_t got = available < SCRAM_HEADER_BYTES ? size_t(available) : fread(stored, 1, SCRAM_HEADER_BYTES, file);
    if (available < SCRAM_HEADER_BYTES || got != SCRAM_HEADER_BYTES) {
        msg_printf("Scrambled file '%.900s' is shorter than its header: %d of %d bytes\n", name ? name : "?",
                   int(got), SCRAM_HEADER_BYTES);
        return nullptr;
    }
    if (!scram_header_unseal(stored, plain))
        return nullptr;
    if (memcmp(plain, SCRAM_MAGIC, sizeof SCRAM_MAGIC) != 0)
        return nullptr;
    for (int i = SCRAM_ZERO_OFFSET; i < SCRAM_HEADER_BYTES; i++)
        if (plain[i])
            return nullptr;
    uint32_t length = get_le32(plain + sizeof SCRAM_MAGIC);
    if (length > uint32_t(INT32_MAX))  // position is an int32; also refuses 0xFFFFFFFF
        return nullptr;

    ScramReader *r = static_cast<ScramReader *>(calloc(1, sizeof(ScramReader)));
    if (!r)
        return nullptr;
    uint8_t key[32];
    derive_file_key(plain + SCRAM_KEY_DATA_OFFSET, key);
    aes_init(&r->cipher, key);
    explicit_bzero(key, sizeof key);
    explicit_bzero(plain, sizeof plain);
    r->file = file;
    r->payload_length = length;
    r->file_left = available - SCRAM_HEADER_BYTES;
    return r;
}

// Reads and unscrambles the block at r->position (a multiple of 16) into
// out; 0 when the file or the reader's window ends first.
static int read_block(ScramReader *r, uint8_t out[16])
{
    if (r->file_left < SCRAM_BLOCK_BYTES) {
        r->cut_short = 1;
        return 0;
    }
    if (fread(out, 1, SCRAM_BLOCK_BYTES, r->file) != SCRAM_BLOCK_BYTES) {
        r->file_left = 0;
        r->cut_short = 1;
        return 0;
    }
    r->file_left -= SCRAM_BLOCK_BYTES;
    aes_decrypt_block(&r->cipher, out);
    xor_offset(out, r->position);
    return 1;
}

int32_t scram_read(ScramReader *r, void *buffer, int32_t n)
{
    uint8_t *out = static_cast<uint8_t *>(buffer);
    const int32_t end = int32_t(r->payload_length);
    int32_t done = 0;
    if (n <= 0)
        return 0;
    // 1. The rest of the current block.
    while (done < n && r->position < end && r->position % SCRAM_BLOCK_BYTES != 0)
        out[done++] = r->block[r->position++ % SCRAM_BLOCK_BYTES];
    // 2. Whole blocks straight into the caller's buffer.
    while (n - done >= SCRAM_BLOCK_BYTES && r->position < end) {
        if (!read_block(r, out + done)) {
            r->position = end;
            return done;
        }
        int32_t take = end - r->position < SCRAM_BLOCK_BYTES ? end - r->position : SCRAM_BLOCK_BYTES;
        done += take;
        r->position += take;
    }
    // 3. The start of the next block, through the reader's block.
    while (done < n && r->position < end) {
        if (r->position % SCRAM_BLOCK_BYTES == 0 && !read_block(r, r->block)) {
            r->position = end;
            break;
        }
        out[done++] = r->block[r->position++ % SCRAM_BLOCK_BYTES];
    }
    return done;
}

int scram_cut_short(const ScramReader *r)
{
    return r->cut_short;
}

void scram_close(ScramReader *r)
{
    if (!r)
        return;
    aes_done(&r->cipher);
    explicit_bzero(r, sizeof *r);
    free(r);
}

int scram_write(FILE *out, const void *payload, size_t n)
{
    if (n > size_t(INT32_MAX) || (!payload && n))
        return 0;
    const uint8_t *bytes = static_cast<const uint8_t *>(payload);

    uint8_t plain[SCRAM_HEADER_BYTES] = {}, stored[SCRAM_HEADER_BYTES];
    memcpy(plain, SCRAM_MAGIC, sizeof SCRAM_MAGIC);
    put_le32(plain + sizeof SCRAM_MAGIC, uint32_t(n));
    uint8_t *key_data = plain + SCRAM_KEY_DATA_OFFSET;
    rmd160_digest(bytes, n, key_data);
    uint8_t second[20];
    rmd160_digest(key_data, 20, second);
    memcpy(key_data + 20, second, SCRAM_KEY_DATA_BYTES - 20);
    if (!scram_header_seal(plain, stored))
        return 0;  // cannot happen: bytes 42..63 are zero, so plain < n

    Aes256Context cipher;
    uint8_t key[32];
    derive_file_key(key_data, key);
    aes_init(&cipher, key);
    explicit_bzero(key, sizeof key);
    int ok = fwrite(stored, 1, SCRAM_HEADER_BYTES, out) == SCRAM_HEADER_BYTES;
    for (size_t offset = 0; ok && offset < n; offset += SCRAM_BLOCK_BYTES) {
        uint8_t block[SCRAM_BLOCK_BYTES] = {};
        memcpy(block, bytes + offset, n - offset < SCRAM_BLOCK_BYTES ? n - offset : SCRAM_BLOCK_BYTES);
        xor_offset(block, int32_t(offset));
        aes_encrypt_block(&cipher, block);
        ok = fwrite(block, 1, SCRAM_BLOCK_BYTES, out) == SCRAM_BLOCK_BYTES;
    }
    aes_done(&cipher);
    return ok;
}
