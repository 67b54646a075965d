// The player's request that the server restart the race.
#include "game/client.h"
#include "game/client_local.h"
#include "game/race.h"

#include "files/files.h"
#include "net/net.h"

// Sends the server one restart request with the player's slot and session, and only while
// connected. Returns 1 once the datagram is sent; the race itself changes only when a PKT_RESTART
// comes back.
int client_request_restart()
{
    if (g_net_socket == UDP_NO_SOCKET || g_client_state != CLIENT_CONNECTED)
        return 0;
    uint8_t packet[13];
    const uint32_t one = 1;
    const int32_t n =
        net_build_words(packet, PKT_RESTART_REQUEST, uint32_t(g_local_slot), g_session_id, &one, 1);
    if (udp_send(g_net_socket, packet, n, &g_server_udp_address) < 0) {
        if (g_udp_error)
            msg_printf("sendto error (%.100s)\n", g_udp_error);
        return 0;
    }
    msg_print("Requesting restart\n");
    return 1;
}
