// Scrambled files: AES-256, the header arithmetic, and the reader against
// files made by scram_write and by the rvscram tool.
#include "files/files.h"
#include "files/scram_local.h"
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

static Bytes from_hex(const char *hex)
{
    Bytes out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        unsigned v;
        sscanf(hex + i, "%2x", &v);
        out.push_back(uint8_t(v));
    }
    return out;
}

// A big-endian hex number as a BigNum.
static BigNum bignum_hex(const char *hex)
{
    Bytes be = from_hex(hex);
    Bytes le(be.rbegin(), be.rend());
    BigNum n;
    bignum_from_bytes(&n, le.data(), int(le.size()));
    return n;
}

static uint64_t bignum_u64(const BigNum &n)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | n.b[i];
    return v;
}

static BigNum bignum_of(uint64_t v)
{
    uint8_t le[8];
    for (int i = 0; i < 8; i++)
        le[i] = uint8_t(v >> (8 * i));
    BigNum n;
    bignum_from_bytes(&n, le, 8);
    return n;
}

TEST(Aes256, Fips197AppendixC3BothWays)
{
    Bytes key = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    Bytes plain = from_hex("00112233445566778899aabbccddeeff");
    Bytes cipher = from_hex("8ea2b7ca516745bfeafc49904b496089");
    Aes256Context ctx;
    aes_init(&ctx, key.data());
    for (int pass = 0; pass < 2; pass++) {  // the working key is rebuilt for each block
        uint8_t block[16];
        memcpy(block, plain.data(), 16);
        aes_encrypt_block(&ctx, block);
        EXPECT_EQ(Bytes(block, block + 16), cipher) << "pass " << pass;
        aes_decrypt_block(&ctx, block);
        EXPECT_EQ(Bytes(block, block + 16), plain) << "pass " << pass;
    }
    aes_done(&ctx);
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&ctx);
    for (size_t i = 0; i < sizeof ctx; i++)
        ASSERT_EQ(raw[i], 0) << "byte " << i << " survives aes_done";
}

static uint64_t reference_powmod(uint64_t base, uint64_t exp, uint64_t mod)
{
    unsigned __int128 result = 1 % mod, b = base % mod;
    for (; exp; exp >>= 1) {
        if (exp & 1)
            result = result * b % mod;
        b = b * b % mod;
    }
    return uint64_t(result);
}

// Moduli of every length from 1 to 7 bytes exercise the reduction's byte
// offsets against 128-bit arithmetic.
TEST(BigNum, PowmodMatchesSmallArithmetic)
{
    uint64_t x = 88172645463325252ull;
    auto next = [&x] { x ^= x << 13, x ^= x >> 7, x ^= x << 17; return x; };
    for (int bytes = 1; bytes <= 7; bytes++)
        for (int i = 0; i < 40; i++) {
            uint64_t mod = next() >> (64 - 8 * bytes);
            if (mod < 2)
                mod = 2;
            uint64_t base = next() % mod, exp = next() >> (next() % 64);
            BigNum n = bignum_of(mod), b = bignum_of(base), e = bignum_of(exp), mu, out;
            bignum_reciprocal(&mu, &n);
            bignum_powmod(&out, &b, &e, &n, &mu);
            ASSERT_EQ(bignum_u64(out), reference_powmod(base, exp, mod)) << base << "^" << exp << " mod " << mod;
        }
}

// Full-size numbers: Fermat's little theorem for a 256-bit prime, and the
// header exponents undoing each other on a 512-bit modulus.
TEST(BigNum, LargeModuli)
{
    BigNum p = bignum_hex("c1f54b1cd641b93f2b529e0e00fb7addef5e4cb2dde39ed2123245bc1eb1f373");
    BigNum p_minus_1 = p, a = bignum_hex("1234567890abcdef1234567890abcdef"), mu, out;
    p_minus_1.b[0]--;  // p is odd
    bignum_reciprocal(&mu, &p);
    bignum_powmod(&out, &a, &p_minus_1, &p, &mu);
    EXPECT_EQ(bignum_length(&out), 1);
    EXPECT_EQ(out.b[0], 1);

    uint8_t plain[64], stored[64], back[64];
    for (int i = 0; i < 63; i++)
        plain[i] = uint8_t(i + 1);
    plain[63] = 0;
    ASSERT_EQ(scram_header_seal(plain, stored), 1);
    // Known answer, computed independently when the key pair was made.
    Bytes expect = from_hex("a9d0cd1f660d2789ca0f5540fa37cc723b4b96897294c9004630fc4f08a443247cb87a3f518a765c96bdf4d1d414ae667655fe388ba41d42f86aa967698d300c");
    EXPECT_EQ(Bytes(stored, stored + 64), expect);
    ASSERT_EQ(scram_header_unseal(stored, back), 1);
    EXPECT_EQ(memcmp(plain, back, 64), 0);

    memset(stored, 0xFF, 64);  // above the modulus
    EXPECT_EQ(scram_header_unseal(stored, back), 0);
}

static Bytes pattern(size_t n, uint32_t seed = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = uint8_t(seed >> 16);
    }
    return b;
}

static Bytes scrambled(const Bytes &payload)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    EXPECT_EQ(scram_write(f, payload.data(), payload.size()), 1);
    fclose(f);
    Bytes out(buf, buf + size);
    free(buf);
    return out;
}

// An in-memory file over a copy of bytes.
struct MemFile {
    Bytes bytes;
    FILE *f;
    explicit MemFile(const Bytes &b) : bytes(b), f(fmemopen(bytes.data(), bytes.size(), "rb")) {}
    ~MemFile() { fclose(f); }
};

// Everything the reader delivers, in reads of `chunk` bytes.
static Bytes read_all(ScramReader *r, int32_t chunk)
{
    Bytes out;
    std::vector<uint8_t> buf(size_t(chunk) + 16, 0xAA);
    for (int32_t got; (got = scram_read(r, buf.data(), chunk)) > 0;) {
        EXPECT_LE(got, chunk);
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    return out;
}

TEST(Scram, RoundTripInReadsOfEverySize)
{
    for (size_t size : {0, 1, 15, 16, 17, 20, 1000}) {
        Bytes payload = pattern(size), file = scrambled(payload);
        EXPECT_EQ(file.size(), 64 + (size + 15) / 16 * 16);
        for (int32_t chunk : {1, 3, 7, 16, 17, 64, 4096}) {
            MemFile m(file);
            ScramReader *r = scram_open(m.f, SCRAM_WHOLE_FILE);
            ASSERT_NE(r, nullptr) << size;
            EXPECT_EQ(read_all(r, chunk), payload) << "size " << size << " chunk " << chunk;
            uint8_t spare;
            EXPECT_EQ(scram_read(r, &spare, 0), 0);
            scram_close(r);
        }
    }
}

// Reads of 3, 16 and 1 give one read of 20; a read of 64 from a 20-byte
// payload gives 20 and then the end.
TEST(Scram, MixedReadSizes)
{
    Bytes payload = pattern(20), file = scrambled(payload);
    MemFile a(file), b(file);
    ScramReader *one = scram_open(a.f, SCRAM_WHOLE_FILE), *parts = scram_open(b.f, SCRAM_WHOLE_FILE);
    ASSERT_TRUE(one && parts);
    uint8_t whole[64], pieces[20];
    EXPECT_EQ(scram_read(one, whole, 64), 20);
    EXPECT_EQ(scram_read(one, whole + 20, 44), 0);
    EXPECT_EQ(scram_read(parts, pieces, 3), 3);
    EXPECT_EQ(scram_read(parts, pieces + 3, 16), 16);
    EXPECT_EQ(scram_read(parts, pieces + 19, 1), 1);
    EXPECT_EQ(scram_read(parts, pieces, 1), 0);
    EXPECT_EQ(Bytes(whole, whole + 20), payload);
    EXPECT_EQ(Bytes(pieces, pieces + 20), payload);
    scram_close(one);
    scram_close(parts);
}

// A scrambled member inside a larger file: the reader starts at the
// member and never reads past the window it is given, even when the
// window ends inside the body (which then ends at the last whole block).
TEST(Scram, NeverReadsPastTheWindow)
{
    Bytes payload = pattern(100), member = scrambled(payload);
    Bytes archive = pattern(37, 9);
    size_t start = archive.size();
    archive.insert(archive.end(), member.begin(), member.end());
    Bytes trailer = pattern(50, 5);
    archive.insert(archive.end(), trailer.begin(), trailer.end());

    static const struct {
        int64_t window;
        size_t delivered;
    } cases[] = {
        {int64_t(member.size()), 100},
        {64 + 16, 16},
        {64 + 47, 32},
        {64, 0},
    };
    for (const auto &c : cases)
        for (int32_t chunk : {1, 16, 1000}) {
            MemFile m(archive);
            fseek(m.f, long(start), SEEK_SET);
            ScramReader *r = scram_open(m.f, c.window);
            ASSERT_NE(r, nullptr);
            Bytes got = read_all(r, chunk);
            EXPECT_EQ(got, Bytes(payload.begin(), payload.begin() + long(c.delivered))) << c.window << "/" << chunk;
            EXPECT_LE(ftell(m.f), long(start + size_t(c.window))) << c.window << "/" << chunk;
            scram_close(r);
        }
}

TEST(Scram, TruncatedBodyEndsAtTheLastWholeBlock)
{
    Bytes payload = pattern(40), file = scrambled(payload);
    for (size_t cut : {size_t(64 + 16), size_t(64 + 16 + 9)}) {
        MemFile m(Bytes(file.begin(), file.begin() + long(cut)));
        ScramReader *r = scram_open(m.f, SCRAM_WHOLE_FILE);
        ASSERT_NE(r, nullptr);
        uint8_t buf[64];
        EXPECT_EQ(scram_read(r, buf, 64), 16) << cut;
        EXPECT_EQ(Bytes(buf, buf + 16), Bytes(payload.begin(), payload.begin() + 16));
        EXPECT_EQ(scram_read(r, buf, 64), 0);
        EXPECT_EQ(scram_cut_short(r), 1);
        scram_close(r);
    }
}

// A header made with our transformation but other contents.
static Bytes sealed_header(const char magic[6], uint32_t length, int reserved_byte = 0)
{
    uint8_t plain[64] = {}, stored[64];
    memcpy(plain, magic, 6);
    for (int i = 0; i < 4; i++)
        plain[6 + i] = uint8_t(length >> (8 * i));
    plain[50] = uint8_t(reserved_byte);
    EXPECT_EQ(scram_header_seal(plain, stored), 1);
    return Bytes(stored, stored + 64);
}

TEST(Scram, RefusesFilesThatAreNotOurs)
{
    Bytes good = scrambled(pattern(20));
    Bytes flipped = good;
    flipped[5] ^= 0x01;
    const struct {
        const char *what;
        Bytes file;
    } cases[] = {
        {"damaged header", flipped},
        {"header above the modulus", Bytes(96, 0xFF)},
        {"plain bytes", pattern(200)},
        {"other magic", sealed_header("RvScr2", 20)},
        {"reserved byte set", sealed_header("RvScr1", 20, 1)},
        {"length 2^31", sealed_header("RvScr1", 0x80000000u)},
        {"length 0xFFFFFFFF", sealed_header("RvScr1", 0xFFFFFFFFu)},
    };
    for (const auto &c : cases) {
        MemFile m(c.file);
        EXPECT_EQ(scram_open(m.f, SCRAM_WHOLE_FILE), nullptr) << c.what;
    }
    // The largest length is taken; its missing body reads as the end.
    MemFile m(sealed_header("RvScr1", 0x7FFFFFFFu));
    ScramReader *r = scram_open(m.f, SCRAM_WHOLE_FILE);
    ASSERT_NE(r, nullptr);
    uint8_t buf[32];
    EXPECT_EQ(scram_read(r, buf, 32), 0);
    scram_close(r);
}

// Shorter than its header: one log line naming the file, nothing on
// standard error (a system error text there would only say "Success").
TEST(Scram, ShortHeaderIsOneClearLine)
{
    Bytes good = scrambled(pattern(20));
    {
        MemFile m(Bytes(good.begin(), good.begin() + 63));
        testing::internal::CaptureStderr();
        const int before = g_msg_head;
        EXPECT_EQ(scram_open(m.f, SCRAM_WHOLE_FILE, "short.scram"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(g_msg_head, (before + 1) % MSG_LOG_LINES);
        EXPECT_NE(strstr(g_msg_lines[before], "'short.scram' is shorter than its header: 63 of 64 bytes"), nullptr)
            << g_msg_lines[before];
    }
    {
        MemFile m(good);  // the whole file is there, the window is too small
        EXPECT_EQ(scram_open(m.f, 63), nullptr);
        EXPECT_EQ(ftell(m.f), 0);
    }
    // Through the stream layer, a loose file is reported once, not again
    // when the index finds the same file.
    ASSERT_TRUE(rvtest_write_file(rvtest_home_dir() + "tiny.scram", std::string(10, 'x')));
    const int before = g_msg_head;
    EXPECT_EQ(stream_open("@tiny", "rb"), nullptr);
    EXPECT_EQ(g_msg_head, (before + 1) % MSG_LOG_LINES);
}

// A body cut short is a read error of the stream, as a cut gzip stream is:
// its payload length is in the header, so a reader can tell.
TEST(Scram, CutBodyIsAStreamError)
{
    const Bytes payload = pattern(100);
    const Bytes file = scrambled(payload);
    const std::string dir = rvtest_home_dir();
    ASSERT_TRUE(rvtest_write_file(dir + "whole.scram", file.data(), file.size()));
    ASSERT_TRUE(rvtest_write_file(dir + "cut.scram", file.data(), 64 + 48));
    ASSERT_TRUE(rvtest_write_file(dir + "cutodd.scram", file.data(), 64 + 50));
    for (const char *name : {"@whole", "@cut", "@cutodd"}) {
        for (int bytewise : {0, 1}) {
            Stream *s = stream_open(name, "rb");
            ASSERT_NE(s, nullptr) << name;
            Bytes got;
            uint8_t buf[40];
            if (bytewise)
                for (int c; (c = stream_getc(s)) >= 0;)
                    got.push_back(uint8_t(c));
            else
                for (int32_t n; (n = stream_read(s, buf, sizeof buf)) > 0;)
                    got.insert(got.end(), buf, buf + n);
            const int whole = strcmp(name, "@whole") == 0;
            EXPECT_EQ(got.size(), whole ? payload.size() : size_t(48)) << name;
            EXPECT_EQ(stream_error(s), whole ? 0 : 1) << name << bytewise;
            stream_close(s);
        }
    }
}

TEST(Scram, WriteRefusesOversizedPayloads)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    uint8_t byte = 0;
    EXPECT_EQ(scram_write(f, &byte, size_t(INT32_MAX) + 1), 0);
    EXPECT_EQ(ftell(f), 0);
    fclose(f);
}

static int run(const std::string &command)
{
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Scram, ToolMakesFilesTheReaderTakes)
{
    std::string tool = rvtest_bin_dir() + "../tools/rvscram";
    std::string in = rvtest_dir() + "plain.txt", out = rvtest_dir() + "plain.txt.scram";
    Bytes payload = pattern(1234);
    ASSERT_EQ(rvtest_write_file(in, payload.data(), payload.size()), 1);
    ASSERT_EQ(run("'" + tool + "' '" + in + "' '" + out + "'"), 0);

    FILE *f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ScramReader *r = scram_open(f, SCRAM_WHOLE_FILE);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(read_all(r, 100), payload);
    scram_close(r);
    fclose(f);
    EXPECT_EQ(rvtest_read_file(out), scrambled(payload));  // reproducible

    EXPECT_NE(run("'" + tool + "' 2>/dev/null"), 0);
    EXPECT_NE(run("'" + tool + "' '" + rvtest_dir() + "missing' '" + out + ".2' 2>/dev/null"), 0);
}

// Our data files depend on the format staying put: pin the bytes that
// scram_write makes for one payload (checked once against the layout in
// scram.cpp with an independent AES and RIPEMD-160).
TEST(Scram, FormatIsPinned)
{
    Bytes file = scrambled(pattern(40));
    uint8_t d[20];
    char hex[41];
    rmd160_digest(file.data(), file.size(), d);
    rmd160_hex(d, hex);
    EXPECT_STREQ(hex, "f216e7390e13fb11b7479ff5e58df0c146223cbc");
}
