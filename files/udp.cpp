// UDP sockets for the network client: one non-blocking IPv4 datagram
// socket, names resolved with getaddrinfo, errors named as the game's
// messages have always named them (the Winsock names, for the codes that
// have a match here).
//
// A datagram longer than the caller's buffer would be cut silently by a
// plain recvfrom; MSG_TRUNC makes the kernel report its real length, so such
// a datagram is dropped whole and reported, never handed on as if complete.
#include "files/files.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int32_t g_udp_started;
const char *g_udp_error;

static const struct {
    int code;
    const char *name;    // null: not an error for a non-blocking socket
} UDP_ERROR_NAMES[] = {
    {EINTR, nullptr},
    {EAGAIN, nullptr},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, nullptr},
#endif
    {ENOMEM, "WSA_NOT_ENOUGH_MEMORY"},
    {EBADF, "WSAEBADF"},
    {EACCES, "WSAEACCES"},
    {EFAULT, "WSAEFAULT"},
    {EINVAL, "WSAEINVAL"},
    {EMFILE, "WSAEMFILE"},
    {EINPROGRESS, "WSAEINPROGRESS"},
    {EALREADY, "WSAEALREADY"},
    {ENOTSOCK, "WSAENOTSOCK"},
    {EDESTADDRREQ, "WSAEDESTADDRREQ"},
    {EMSGSIZE, "WSAEMSGSIZE"},
    {EPROTOTYPE, "WSAEPROTOTYPE"},
    {ENOPROTOOPT, "WSAENOPROTOOPT"},
    {EPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
    {ESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"},
    {EOPNOTSUPP, "WSAEOPNOTSUPP"},
    {EPFNOSUPPORT, "WSAEPFNOSUPPORT"},
    {EAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {EADDRINUSE, "WSAEADDRINUSE"},
    {EADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {ENETDOWN, "WSAENETDOWN"},
    {ENETUNREACH, "WSAENETUNREACH"},
    {ENETRESET, "WSAENETRESET"},
    {ECONNABORTED, "WSAECONNABORTED"},
    {ECONNRESET, "WSAECONNRESET"},
    {ENOBUFS, "WSAENOBUFS"},
    {EISCONN, "WSAEISCONN"},
    {ENOTCONN, "WSAENOTCONN"},
    {ESHUTDOWN, "WSAESHUTDOWN"},
    {ETOOMANYREFS, "WSAETOOMANYREFS"},
    {ETIMEDOUT, "WSAETIMEDOUT"},
    {ECONNREFUSED, "WSAECONNREFUSED"},
    {ELOOP, "WSAELOOP"},
    {ENAMETOOLONG, "WSAENAMETOOLONG"},
    {EHOSTDOWN, "WSAEHOSTDOWN"},
    {EHOSTUNREACH, "WSAEHOSTUNREACH"},
    {ENOTEMPTY, "WSAENOTEMPTY"},
    {EUSERS, "WSAEUSERS"},
    {EDQUOT, "WSAEDQUOT"},
    {ESTALE, "WSAESTALE"},
    {EREMOTE, "WSAEREMOTE"},
    {ECANCELED, "WSAECANCELLED"},
};

void udp_set_error()
{
    int code = errno;
    for (const auto &e : UDP_ERROR_NAMES)
        if (e.code == code) {
            g_udp_error = e.name;
            return;
        }
    static char number[16];     // overwritten by the next unnamed error
    snprintf(number, sizeof number, "%d", code);
    g_udp_error = number;
}

// Nothing needs starting on this system; the flag keeps the layer's state
// the same as where it did.
static void udp_start()
{
    g_udp_started = 1;
}

int udp_resolve(UdpAddress *out, const char *text, int32_t *port)
{
    udp_start();
    g_udp_error = nullptr;
    memset(out, 0, sizeof *out);
    out->length = sizeof(sockaddr_in);
    if (!text)
        return 0;
    std::string host = text;
    const char *colon = strrchr(text, ':');
    int32_t number;
    if (colon && str_scan_int32(colon + 1, &number, nullptr) == 1) {
        *port = number;
        host.assign(text, static_cast<size_t>(colon - text));
    }
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(*port & 0xFFFF));   // only 16 bits: 65536 + 80 is 80
    memcpy(out->area, &sa, sizeof sa);

    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return 0;
    sockaddr_in first;
    memcpy(&first, found->ai_addr, sizeof first);
    freeaddrinfo(found);
    sa.sin_addr = first.sin_addr;
    memcpy(out->area, &sa, sizeof sa);
    return 1;
}

UdpSocket udp_open()
{
    udp_start();
    g_udp_error = nullptr;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        udp_set_error();
        return UDP_NO_SOCKET;
    }
    return fd;
}

int32_t udp_send(UdpSocket s, const void *bytes, int32_t length, const UdpAddress *to)
{
    g_udp_error = nullptr;
    sockaddr_storage peer;
    if (length < 0 || to->length > sizeof to->area || to->length > sizeof peer) {
        errno = EINVAL;
        udp_set_error();
        return -1;
    }
    memset(&peer, 0, sizeof peer);
    memcpy(&peer, to->area, to->length);
    ssize_t n = sendto(s, bytes, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&peer),
                       static_cast<socklen_t>(to->length));
    if (n < 0) {
        udp_set_error();
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t udp_recv(UdpSocket s, void *buffer, int32_t size, UdpAddress *from)
{
    g_udp_error = nullptr;
    if (size < 0) {
        errno = EINVAL;
        udp_set_error();
        return -1;
    }
    sockaddr_storage peer;
    socklen_t peer_length = sizeof peer;
    ssize_t n = recvfrom(s, buffer, static_cast<size_t>(size), MSG_TRUNC, reinterpret_cast<sockaddr *>(&peer),
                         &peer_length);
    if (n < 0) {
        udp_set_error();
        return -1;
    }
    memset(from, 0, sizeof *from);
    if (peer_length > sizeof from->area)
        peer_length = sizeof from->area;
    memcpy(from->area, &peer, peer_length);
    from->length = peer_length;
    if (n > size) {             // the kernel has dropped the rest: drop it all
        g_udp_error = "WSAEMSGSIZE";
        return UDP_OVERSIZED;
    }
    return static_cast<int32_t>(n);
}

void udp_close(UdpSocket s)
{
    if (s >= 0)
        close(s);
}

void udp_shutdown()
{
    if (g_udp_started)
        g_udp_started = 0;
}
