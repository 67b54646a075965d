// Plain streams: archive windows, seeking, lines, the pushed-back byte, and
// write errors reaching the caller.
#include "files/tests/stream_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

// "head" + a 10-byte member + "tail": the member as an archive would give it.
static Stream *member_window()
{
    std::string path = fixture_path("member");
    rvtest_write_file(path, std::string("head0123456789tail"));
    return fixture_window(path, 4, 10);
}

TEST(StreamPlain, MemberWindowStopsAtItsEnd)
{
    Stream *s = member_window();
    ASSERT_TRUE(s);
    char buf[20];
    EXPECT_EQ(stream_read(s, buf, 20), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(stream_getc(s), -1);
    EXPECT_FALSE(stream_error(s));
    EXPECT_EQ(stream_close(s), 1);
}

TEST(StreamPlain, SeekStaysInsideTheMember)
{
    Stream *s = member_window();
    ASSERT_TRUE(s);
    EXPECT_EQ(stream_getc(s), '0');
    // Outside the member: refused, and the stream reads on where it was.
    EXPECT_EQ(stream_seek(s, 10), 0);
    EXPECT_EQ(stream_seek(s, -1), 0);
    EXPECT_EQ(stream_seek(s, -4), 0);
    EXPECT_EQ(stream_getc(s), '1');

    ASSERT_EQ(stream_seek(s, 2), 1);
    char buf[20];
    EXPECT_EQ(stream_read(s, buf, 20), 8);
    EXPECT_EQ(std::string(buf, 8), "23456789");
    stream_close(s);
}

TEST(StreamPlain, GetsLikeFgets)
{
    Stream *s = fixture_text("one\ntwo");
    ASSERT_TRUE(s);
    char buf[16];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(stream_gets(s, buf, 1), buf);  // size 1: an empty text, nothing read
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(stream_gets(s, buf, 3), buf);  // cut at size - 1
    EXPECT_STREQ(buf, "on");
    EXPECT_STREQ(stream_gets(s, buf, sizeof buf), "e\n");
    EXPECT_STREQ(stream_gets(s, buf, sizeof buf), "two");  // last line without a line feed
    EXPECT_EQ(stream_gets(s, buf, sizeof buf), nullptr);
    stream_close(s);
}

TEST(StreamPlain, PushedBackByteComesFirstAndCounts)
{
    Stream *s = fixture_text("12x34");
    ASSERT_TRUE(s);
    int32_t v = 0;
    ASSERT_EQ(stream_scanf(s, "%d", &v), 1);  // leaves 'x' pushed back
    char buf[8];
    EXPECT_EQ(stream_read(s, buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "x34");
    EXPECT_EQ(stream_read(s, buf, 0), 0);
    stream_close(s);
}

TEST(StreamPlain, WritesAndCloseReportSuccess)
{
    std::string path = fixture_path("written");
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    Stream *s = stream_alloc();
    ASSERT_TRUE(stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, 0, 0));
    EXPECT_EQ(stream_putc(s, 'a'), 1);
    EXPECT_GE(stream_puts(s, "bc"), 0);
    EXPECT_EQ(stream_write(s, "de", 2), 2u);
    EXPECT_EQ(stream_printf(s, "%d", 42), 2);
    EXPECT_EQ(stream_flush(s), 0);
    EXPECT_FALSE(stream_error(s));
    EXPECT_EQ(stream_close(s), 1);
    std::vector<uint8_t> back = rvtest_read_file(path);
    EXPECT_EQ(std::string(back.begin(), back.end()), "abcde42");
}

// A full disk: writes that stdio buffers seem to succeed, but the failure
// must reach the caller by the close at the latest.
TEST(StreamPlain, FullDiskFailsTheClose)
{
    FILE *f = fopen("/dev/full", "wb");
    ASSERT_TRUE(f);
    Stream *s = stream_alloc();
    ASSERT_TRUE(stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, 0, 0));
    stream_printf(s, "%s\n", "a line that never lands");
    EXPECT_EQ(stream_close(s), 0);

    f = fopen("/dev/full", "wb");
    ASSERT_TRUE(f);
    s = stream_alloc();
    ASSERT_TRUE(stream_attach(s, f, 0, STREAM_SIZE_UNLIMITED, 0, 0));
    std::vector<uint8_t> big(1 << 20, 'z');  // past any stdio buffer
    EXPECT_LT(stream_write(s, big.data(), big.size()), big.size());
    EXPECT_TRUE(stream_error(s));
    EXPECT_EQ(stream_close(s), 0);
}

TEST(StreamPlain, OpenByPlainPath)
{
    std::string path = fixture_path("plain");
    rvtest_write_file(path, std::string("hello"));
    Stream *s = stream_open(path.c_str(), "rb");
    ASSERT_TRUE(s);
    EXPECT_EQ(fixture_drain(s, 1), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
    stream_close(s);
    EXPECT_EQ(stream_open((path + ".missing").c_str(), "rb"), nullptr);
}
