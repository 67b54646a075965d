// Gzip streams: members made by zlib read back byte-exact, header fields,
// members inside archive windows, and damage reported rather than passed as
// a short file.
#include "files/tests/stream_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

static std::vector<uint8_t> deflate_raw(const std::vector<uint8_t> &data)
{
    z_stream z = {};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

static void put32(std::vector<uint8_t> &v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A gzip member of data, its header written by hand with the given flags:
// FEXTRA gets a 3-byte field, FNAME a file name, FCOMMENT a comment, FHCRC
// two bytes.
static std::vector<uint8_t> gzip_member(const std::vector<uint8_t> &data, int flags = 0)
{
    std::vector<uint8_t> g = {0x1F, 0x8B, 8, static_cast<uint8_t>(flags), 1, 2, 3, 4, 0, 3};
    if (flags & 4)
        g.insert(g.end(), {3, 0, 'x', 'y', 'z'});
    if (flags & 8)
        g.insert(g.end(), {'n', 'a', 'm', 'e', '.', 't', 'x', 't', 0});
    if (flags & 16)
        g.insert(g.end(), {'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't', 0});
    if (flags & 2)
        g.insert(g.end(), {0xAB, 0xCD});
    std::vector<uint8_t> body = deflate_raw(data);
    g.insert(g.end(), body.begin(), body.end());
    put32(g, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
    put32(g, static_cast<uint32_t>(data.size()));
    return g;
}

static std::vector<uint8_t> text_bytes(int n)
{
    std::vector<uint8_t> v;
    for (int i = 0; (int)v.size() < n; i++) {
        std::string line = "line " + std::to_string(i) + " of the test text\n";
        v.insert(v.end(), line.begin(), line.end());
    }
    v.resize(n);
    return v;
}

static std::vector<uint8_t> random_bytes(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto &b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

TEST(StreamGzip, HeaderFieldsReadBackExact)
{
    const std::vector<uint8_t> data = text_bytes(5000);
    static const int FLAG_SETS[] = {0, 1, 8 | 16, 4, 2, 2 | 4 | 8 | 16};
    for (int flags : FLAG_SETS) {
        for (int by_bytes = 0; by_bytes < 2; by_bytes++) {
            Stream *s = fixture_bytes(gzip_member(data, flags), 1);
            ASSERT_TRUE(s) << "flags " << flags;
            EXPECT_EQ(fixture_drain(s, by_bytes), data) << "flags " << flags;
            EXPECT_FALSE(stream_error(s)) << "flags " << flags;
            stream_close(s);
        }
    }
}

TEST(StreamGzip, InvalidHeadersFailTheOpen)
{
    const std::vector<uint8_t> good = gzip_member(text_bytes(100), 8);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"reserved flag 0x20", good},
        {"method 7", good},
        {"bad magic", good},
        {"cut inside the name", std::vector<uint8_t>(good.begin(), good.begin() + 13)},
        {"cut inside the fixed part", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"empty", {}},
    };
    cases[0].bytes[3] |= 0x20;
    cases[1].bytes[2] = 7;
    cases[2].bytes[1] = 0x8C;
    for (const Case &c : cases)
        EXPECT_EQ(fixture_bytes(c.bytes, 1), nullptr) << c.what;
}

// A made-by-gzip file (zlib's own writer, header and trailer included).
TEST(StreamGzip, ZlibWrittenFileOpensByItsPlainName)
{
    const std::vector<uint8_t> data = text_bytes(70000);
    std::string path = fixture_path("gzfile");
    gzFile gz = gzopen((path + ".gz").c_str(), "wb");
    ASSERT_TRUE(gz);
    ASSERT_EQ(gzwrite(gz, data.data(), static_cast<unsigned>(data.size())), (int)data.size());
    ASSERT_EQ(gzclose(gz), Z_OK);

    Stream *s = stream_open(path.c_str(), "rb");  // finds the ".gz" variant
    ASSERT_TRUE(s);
    EXPECT_EQ(stream_seek(s, 0), 0);  // gzip streams do not seek
    EXPECT_EQ(stream_getc(s), data[0]);
    std::vector<uint8_t> rest = fixture_drain(s);
    rest.insert(rest.begin(), data[0]);
    EXPECT_EQ(rest, data);
    EXPECT_FALSE(stream_error(s));
    EXPECT_EQ(stream_close(s), 1);
}

// Random data compresses to more than one 16384-byte block. Inside an
// archive the member decompresses whole, reads nothing past its end, and
// the member after it is intact.
TEST(StreamGzip, LargeMemberInsideArchiveWindow)
{
    const std::vector<uint8_t> data = random_bytes(60000, 7);
    std::vector<uint8_t> member = gzip_member(data, 8);
    ASSERT_GT(member.size(), 3u * 16384);
    const std::string after = "NEXT MEMBER";
    std::vector<uint8_t> file = {'h', 'e', 'a', 'd'};
    file.insert(file.end(), member.begin(), member.end());
    file.insert(file.end(), after.begin(), after.end());
    std::string path = fixture_path("archive");
    rvtest_write_file(path, file.data(), file.size());

    const int32_t base = 4, size = static_cast<int32_t>(member.size());
    Stream *s = fixture_window(path, base, size, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(fixture_drain(s), data);
    EXPECT_FALSE(stream_error(s));
    EXPECT_LE(ftell(stream_file(s)), base + size);
    stream_close(s);

    s = fixture_window(path, base + size, static_cast<int32_t>(after.size()));
    ASSERT_TRUE(s);
    std::vector<uint8_t> next = fixture_drain(s);
    EXPECT_EQ(std::string(next.begin(), next.end()), after);
    stream_close(s);
}

// A member that is cut short or damaged delivers at most what it holds and
// then ends, with the error set; never a quiet short file.
TEST(StreamGzip, DamageIsReported)
{
    const std::vector<uint8_t> data = random_bytes(40000, 3);
    const std::vector<uint8_t> good = gzip_member(data);
    const size_t n = good.size();
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"cut in the deflate data", std::vector<uint8_t>(good.begin(), good.begin() + n / 2)},
        {"trailer missing", std::vector<uint8_t>(good.begin(), good.end() - 8)},
        {"trailer cut", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"CRC byte flipped", good},
        {"length byte flipped", good},
        {"deflate data damaged", good},
    };
    cases[3].bytes[n - 8] ^= 0x01;
    cases[4].bytes[n - 1] ^= 0x80;
    for (size_t i = n / 3; i < n / 3 + 64; i++)
        cases[5].bytes[i] ^= 0x5A;
    for (const Case &c : cases) {
        for (int by_bytes = 0; by_bytes < 2; by_bytes++) {
            Stream *s = fixture_bytes(c.bytes, 1);
            ASSERT_TRUE(s) << c.what;
            std::vector<uint8_t> got = fixture_drain(s, by_bytes);
            EXPECT_TRUE(stream_error(s)) << c.what;
            EXPECT_LE(got.size(), data.size()) << c.what;
            EXPECT_EQ(stream_getc(s), -1) << c.what;  // ended, and stays ended
            stream_close(s);
        }
    }
    // What a cut member delivers is the start of the data.
    Stream *s = fixture_bytes(cases[0].bytes, 1);
    std::vector<uint8_t> got = fixture_drain(s);
    EXPECT_GT(got.size(), 0u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    stream_close(s);
}

// A gzip member whose window ends before the member does is cut short too.
TEST(StreamGzip, WindowShorterThanMemberIsAnError)
{
    const std::vector<uint8_t> data = text_bytes(3000);
    std::vector<uint8_t> member = gzip_member(data);
    std::string path = fixture_path("short");
    rvtest_write_file(path, member.data(), member.size());
    Stream *s = fixture_window(path, 0, static_cast<int32_t>(member.size()) - 4, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(fixture_drain(s), data);  // all inflated, but the length is missing
    EXPECT_TRUE(stream_error(s));
    stream_close(s);
}

// Scrambled files, alone and around a gzip member, read through the same
// byte rule.
TEST(StreamGzip, ScrambledVariants)
{
    const std::vector<uint8_t> data = text_bytes(20000);
    for (int gzip = 0; gzip < 2; gzip++) {
        std::vector<uint8_t> payload = gzip ? gzip_member(data, 8) : data;
        std::string path = fixture_path("scram");
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(scram_write(f, payload.data(), payload.size()), 1);
        ASSERT_EQ(fclose(f), 0);
        Stream *s = fixture_window(path, 0, STREAM_SIZE_UNLIMITED, gzip, 1);
        ASSERT_TRUE(s) << "gzip " << gzip;
        EXPECT_EQ(stream_seek(s, 0), 0);
        EXPECT_EQ(fixture_drain(s, gzip), data) << "gzip " << gzip;
        EXPECT_FALSE(stream_error(s));
        stream_close(s);
    }
    std::vector<uint8_t> plain = text_bytes(200);
    EXPECT_EQ(fixture_bytes(plain, 0, 1), nullptr);  // not a scrambled file
}
