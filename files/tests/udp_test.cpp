// UDP sockets on loopback only: address texts, a round trip that names the
// sender, the empty socket, the 16-bit port, and a datagram too big for the
// buffer.
#include "files/files.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

// The IPv4 address and host-order port held in an address.
static void address_parts(const UdpAddress &a, uint32_t *ip, int *port)
{
    sockaddr_in sa;
    memcpy(&sa, a.area, sizeof sa);
    *ip = ntohl(sa.sin_addr.s_addr);
    *port = ntohs(sa.sin_port);
}

// A socket of the layer bound to 127.0.0.1 on a port of the system's choice.
static UdpSocket open_bound(int *port)
{
    UdpSocket s = udp_open();
    EXPECT_GE(s, 0);
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    socklen_t n = sizeof sa;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&sa), &n), 0);
    *port = ntohs(sa.sin_port);
    return s;
}

static bool wait_readable(UdpSocket s)
{
    pollfd p = {s, POLLIN, 0};
    return poll(&p, 1, 2000) == 1;
}

static UdpAddress loopback(int port)
{
    UdpAddress a;
    int32_t p = port;
    EXPECT_EQ(udp_resolve(&a, "127.0.0.1", &p), 1);
    return a;
}

TEST(Udp, ResolveSplitsTheLastColon)
{
    static const struct {
        const char *text;
        int32_t port_in;
        int result;
        int32_t port_out;   // the caller's port afterwards
        int wire_port;      // the port in the address
    } cases[] = {
        {"127.0.0.1:19800", 0, 1, 19800, 19800},
        {"127.0.0.1", 5, 1, 5, 5},
        {"localhost:7", 0, 1, 7, 7},
        {"127.0.0.1:65616", 0, 1, 65616, 80},          // only 16 bits are kept
        {"127.0.0.1: 80abc", 0, 1, 80, 80},           // scanned as "%d" would
        {"127.0.0.1:-1", 0, 1, -1, 65535},
        {"example:abc", 5, 0, 5, 5},                  // the whole text is the host
        {"a:b:7", 0, 0, 7, 7},                        // host "a:b"
        {"127.0.0.1:99999999999", 5, 0, 5, 5},        // too big to be a number
    };
    for (const auto &c : cases) {
        UdpAddress a;
        memset(&a, 0xAB, sizeof a);
        int32_t port = c.port_in;
        EXPECT_EQ(udp_resolve(&a, c.text, &port), c.result) << c.text;
        EXPECT_EQ(g_udp_error, nullptr) << c.text;
        EXPECT_EQ(port, c.port_out) << c.text;
        EXPECT_EQ(a.length, 16u) << c.text;
        uint32_t ip;
        int wire;
        address_parts(a, &ip, &wire);
        EXPECT_EQ(wire, c.wire_port) << c.text;
        EXPECT_EQ(a.area[0] | a.area[1] << 8, 2) << c.text;              // family 2
        if (c.result) {
            EXPECT_EQ(ip, 0x7F000001u) << c.text;
        }
        for (size_t i = 8; i < sizeof a.area; i++)
            ASSERT_EQ(a.area[i], 0) << c.text << " byte " << i;
    }
    EXPECT_EQ(g_udp_started, 1);
}

// Both ways through the layer; each side learns the other's address.
TEST(Udp, RoundTripReportsTheSender)
{
    int server_port;
    UdpSocket server = open_bound(&server_port);
    UdpSocket client = udp_open();
    ASSERT_GE(client, 0);
    UdpAddress server_address = loopback(server_port);

    std::vector<uint8_t> hello(1023);
    for (size_t i = 0; i < hello.size(); i++)
        hello[i] = static_cast<uint8_t>(i * 31);
    ASSERT_EQ(udp_send(client, hello.data(), 1023, &server_address), 1023);
    EXPECT_EQ(g_udp_error, nullptr);
    ASSERT_TRUE(wait_readable(server));
    std::vector<uint8_t> got(1023);
    UdpAddress from;
    ASSERT_EQ(udp_recv(server, got.data(), 1023, &from), 1023);
    EXPECT_EQ(g_udp_error, nullptr);
    EXPECT_EQ(got, hello);

    sockaddr_in mine;
    socklen_t n = sizeof mine;
    ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr *>(&mine), &n), 0);   // bound by the first send
    uint32_t ip;
    int port;
    address_parts(from, &ip, &port);
    EXPECT_EQ(from.length, 16u);
    EXPECT_EQ(ip, 0x7F000001u);
    EXPECT_EQ(port, ntohs(mine.sin_port));

    ASSERT_EQ(udp_send(server, "pong", 4, &from), 4);
    ASSERT_TRUE(wait_readable(client));
    char reply[16];
    UdpAddress reply_from;
    ASSERT_EQ(udp_recv(client, reply, sizeof reply, &reply_from), 4);
    EXPECT_EQ(memcmp(reply, "pong", 4), 0);
    EXPECT_EQ(memcmp(&reply_from, &server_address, sizeof reply_from), 0);   // the client's sender check
    udp_close(client);
    udp_close(server);
}

TEST(Udp, EmptySocketIsNotAnError)
{
    UdpSocket s = udp_open();
    ASSERT_GE(s, 0);
    char buffer[8];
    UdpAddress from;
    g_udp_error = "stale";
    EXPECT_EQ(udp_recv(s, buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(g_udp_error, nullptr);
    udp_close(s);
    udp_close(UDP_NO_SOCKET);
    EXPECT_EQ(g_udp_started, 1);
    udp_shutdown();
    EXPECT_EQ(g_udp_started, 0);
}

// A port above 65535 lands on its low 16 bits.
TEST(Udp, PortAbove16BitsIsSentToItsLowBits)
{
    int server_port;
    UdpSocket server = open_bound(&server_port);
    UdpSocket client = udp_open();
    UdpAddress to;
    int32_t port = 0;
    std::string text = "127.0.0.1:" + std::to_string(server_port + 65536);
    ASSERT_EQ(udp_resolve(&to, text.c_str(), &port), 1);
    EXPECT_EQ(port, server_port + 65536);
    ASSERT_EQ(udp_send(client, "x", 1, &to), 1);
    ASSERT_TRUE(wait_readable(server));
    char c = 0;
    UdpAddress from;
    EXPECT_EQ(udp_recv(server, &c, 1, &from), 1);
    EXPECT_EQ(c, 'x');
    udp_close(client);
    udp_close(server);
}

// Too big for the buffer: dropped whole with "WSAEMSGSIZE"; the next one
// comes through untouched.
TEST(Udp, OversizedDatagramIsDropped)
{
    int server_port;
    UdpSocket server = open_bound(&server_port);
    UdpSocket client = udp_open();
    UdpAddress to = loopback(server_port);
    std::vector<uint8_t> big(2000, 'B');
    ASSERT_EQ(udp_send(client, big.data(), 2000, &to), 2000);
    ASSERT_EQ(udp_send(client, "small", 5, &to), 5);
    ASSERT_TRUE(wait_readable(server));
    std::vector<uint8_t> room(1023, 0);
    UdpAddress from;
    EXPECT_EQ(udp_recv(server, room.data(), 1023, &from), UDP_OVERSIZED);
    ASSERT_NE(g_udp_error, nullptr);
    EXPECT_STREQ(g_udp_error, "WSAEMSGSIZE");
    ASSERT_TRUE(wait_readable(server));
    UdpAddress sender;
    EXPECT_EQ(udp_recv(server, room.data(), 1023, &sender), 5);
    EXPECT_EQ(g_udp_error, nullptr);
    EXPECT_EQ(memcmp(&from, &sender, sizeof from), 0);  // the dropped one's sender was named
    EXPECT_EQ(memcmp(room.data(), "small", 5), 0);
    EXPECT_EQ(udp_recv(server, room.data(), 1023, &from), -1);
    EXPECT_EQ(g_udp_error, nullptr);
    udp_close(client);
    udp_close(server);
}

TEST(Udp, ErrorNames)
{
    static const struct {
        int code;
        const char *name;
    } cases[] = {
        {EWOULDBLOCK, nullptr}, {EINTR, nullptr}, {ECONNRESET, "WSAECONNRESET"},
        {ECONNREFUSED, "WSAECONNREFUSED"}, {EMSGSIZE, "WSAEMSGSIZE"}, {EHOSTUNREACH, "WSAEHOSTUNREACH"},
        {ENOMEM, "WSA_NOT_ENOUGH_MEMORY"}, {ECANCELED, "WSAECANCELLED"}, {99999, "99999"},
    };
    for (const auto &c : cases) {
        errno = c.code;
        udp_set_error();
        if (c.name) {
            EXPECT_STREQ(g_udp_error, c.name) << c.code;
        } else {
            EXPECT_EQ(g_udp_error, nullptr) << c.code;
        }
    }
    // A failing call names its error: sending on no socket at all.
    UdpAddress to = loopback(9);
    EXPECT_EQ(udp_send(UDP_NO_SOCKET, "x", 1, &to), -1);
    EXPECT_STREQ(g_udp_error, "WSAEBADF");
}
