// The client's limited lines: one a second of each kind, the next one
// saying how many were left out, and a clock that goes back never holds a
// kind silent.
#include "game/client_local.h"

#include "files/files.h"
#include "state/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<std::string> lines()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < g_msg_head; i++)
        out.emplace_back(g_msg_lines[i]);
    return out;
}

TEST(ClientLog, OneLineASecondOfEachKindWithTheCountLeftOut)
{
    msg_clear();
    client_log_limits_reset();
    g_game_time = 50;
    for (int i = 0; i < 5; i++) {
        client_log_limited(CLIENT_LINE_STATE_TOO_SMALL, "State packet too small");
        client_log_limited(CLIENT_LINE_SEND_ERROR, "sendto error (%.100s)\n", "WSAENETDOWN");
    }
    g_game_time = 50.99;
    client_log_limited(CLIENT_LINE_STATE_TOO_SMALL, "State packet too small");
    g_game_time = 51;
    client_log_limited(CLIENT_LINE_STATE_TOO_SMALL, "State packet too small");
    g_game_time = 10;  // a new game time: due at once
    client_log_limited(CLIENT_LINE_SEND_ERROR, "sendto error (%.100s)", "WSAENETDOWN");
    client_log_limited(CLIENT_LINE_SEND_ERROR, "sendto error (%.100s)", "WSAENETDOWN");
    client_log_limits_reset();
    client_log_limited(CLIENT_LINE_SEND_ERROR, "sendto error (%.100s)", "WSAENETDOWN");
    const std::vector<std::string> want = {
        "State packet too small\n",
        "sendto error (WSAENETDOWN)\n",
        "State packet too small (5 more left out)\n",
        "sendto error (WSAENETDOWN) (4 more left out)\n",
        "sendto error (WSAENETDOWN)\n",
    };
    EXPECT_EQ(lines(), want);
}
