// The Multiplayer screen by injected presses: the address history and its
// browsing, a whole address kept through "@config", and connect, restart
// request and disconnect against the loopback test race server.
#include "present/menu_local.h"
#include "present/tests/online_fixture.h"

#include "loam/loam.h"
#include "present/hud.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::string newest_message() { return g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]; }

static void start_multiplayer()
{
    g_menu_key_page_up = ui_fixture_key("page up");
    g_menu_key_page_down = ui_fixture_key("page down");
    g_menu_screen_changed = 0;
    menu_set_screen(MENU_MULTIPLAYER);
}

// The "Server" field emptied and text typed into it by presses.
static void type_server(const std::string &text)
{
    start_multiplayer();
    menu_fixture_key("down", 3);
    menu_fixture_key("right", 130);
    for (size_t i = 0; i < 130; i++)
        menu_fixture_codes({8});
    for (char c : text)
        menu_fixture_codes({static_cast<unsigned char>(c)});
}

// Item 1 (Connect / Disconnect) activated.
static void press_connect()
{
    menu_fixture_key("up", 3);
    menu_fixture_key("down");
    menu_fixture_key("enter");
}

class MultiplayerMenu : public ::testing::Test {
  protected:
    void SetUp() override
    {
        settings_reset_defaults();
        menu_fixture_start();
        start_multiplayer();
    }
    void TearDown() override { g_server_address = nullptr; }
};

TEST_F(MultiplayerMenu, ConnectingKeepsAHistoryOfDistinctAddresses)
{
    type_server("a");
    press_connect();
    EXPECT_EQ(g_menu_screen, MENU_NONE);  // the menu closes for the connection
    EXPECT_STREQ(g_server_address, "a");
    type_server("a");
    press_connect();
    EXPECT_STREQ(g_server_history[0], "a");
    EXPECT_STREQ(g_server_history[1], "");  // the same address twice: one entry
    for (int i = 0; i < 17; i++) {
        type_server("host" + std::to_string(i));
        press_connect();
    }
    for (int i = 0; i < SERVER_HISTORY; i++)
        EXPECT_EQ(std::string(g_server_history[i]), "host" + std::to_string(16 - i)) << i;
    // An empty text is no entry, but still the address.
    type_server("");
    press_connect();
    EXPECT_STREQ(g_server_address, "");
    EXPECT_STREQ(g_server_history[0], "host16");
}

TEST_F(MultiplayerMenu, PageUpAndDownBrowseTheHistory)
{
    snprintf(g_server_history[0], sizeof g_server_history[0], "a");
    snprintf(g_server_history[1], sizeof g_server_history[1], "bb");
    type_server("a");
    struct Step {
        const char *key;
        int32_t pos;
        const char *text;
    };
    const Step steps[] = {
        {"page up", 1, "bb"},    // entry 0 is what the field holds already: skipped
        {"page up", 1, "bb"},    // entry 2 is empty: stays
        {"page down", 0, "a"},
        {"page down", -1, "a"},  // back to the player's own text, kept
        {"page down", -1, "a"},
    };
    for (const Step &s : steps) {
        menu_fixture_key(s.key);
        EXPECT_EQ(g_server_history_pos, s.pos) << s.key;
        EXPECT_STREQ(g_set_server_name.buffer, s.text) << s.key;
        EXPECT_LE(g_set_server_name.cursor, int32_t(strlen(g_set_server_name.buffer)));
    }
    // An empty history changes nothing.
    settings_reset_defaults();
    type_server("mine");
    g_server_history_pos = -1;
    menu_fixture_key("page up");
    EXPECT_EQ(g_server_history_pos, -1);
    EXPECT_STREQ(g_set_server_name.buffer, "mine");
}

TEST_F(MultiplayerMenu, AWhole127CharacterAddressSurvivesTheConfigFile)
{
    const std::string address(127, 'h');
    type_server(address);
    EXPECT_EQ(std::string(g_set_server_name.buffer), address);
    press_connect();
    ASSERT_EQ(config_write(), 1);
    settings_reset_defaults();
    config_read();
    EXPECT_EQ(std::string(g_server_history[0]), address);
    EXPECT_EQ(std::string(g_set_server_name.buffer), address);
}

TEST_F(MultiplayerMenu, RestartOfflineOnlyClosesTheMenu)
{
    msg_clear();
    menu_fixture_key("down", 2);
    menu_fixture_key("enter");
    EXPECT_EQ(g_menu_screen, MENU_NONE);
    EXPECT_EQ(newest_message(), "");
}

using MultiplayerOnline = OnlineTest;

TEST_F(MultiplayerOnline, ConnectRestartAndDisconnect)
{
    type_server("127.0.0.1:" + std::to_string(server.port));
    press_connect();
    EXPECT_EQ(g_menu_screen, MENU_NONE);
    ASSERT_TRUE(run_until([] { return g_client_state == CLIENT_CONNECTED; }, 128 * 10));
    EXPECT_GE(server.contacts, 1);
    // Request Restart: the 13-byte request, and the menu closes.
    start_multiplayer();
    menu_fixture_key("down", 2);
    menu_fixture_key("enter");
    EXPECT_EQ(g_menu_screen, MENU_NONE);
    EXPECT_EQ(newest_message(), "Requesting restart\n");
    ASSERT_TRUE(run_until([&] { return !server.restarts.empty(); }, 128));
    std::vector<uint8_t> want(13);
    want[0] = PKT_RESTART_REQUEST;
    net_put_u32(want.data() + 1, uint32_t(g_local_slot));
    net_put_u32(want.data() + 5, g_session_id);
    net_put_u32(want.data() + 9, 1);
    EXPECT_EQ(server.restarts[0], want);
    // Disconnect: the menu stays while the client says goodbye.
    start_multiplayer();
    press_connect();
    EXPECT_EQ(g_menu_screen, MENU_MULTIPLAYER);
    EXPECT_EQ(g_client_state, CLIENT_DISCONNECT);
    ASSERT_TRUE(run_until([] { return g_net_socket == UDP_NO_SOCKET; }, 128 * 5));
    EXPECT_GE(server.disconnects, 1);
}

// Until the server accepts, the HUD's status line names the server being
// contacted, even over a local rider, not warm-up, and after ten seconds
// that it does not answer; once accepted in warm-up it says collisions are
// off.
TEST_F(MultiplayerOnline, TheStatusLineSaysContactingUntilTheServerAccepts)
{
    server.silent = true;
    server.race_mode = NET_RACE_MODE_WARMUP;
    reset({LINEUP_LOCAL});
    g_viewed_slot = 0;
    const std::string address = "127.0.0.1:" + std::to_string(server.port);
    type_server(address);
    press_connect();
    for (int i = 0; i < 128 * 2; i++)
        step();
    ASSERT_EQ(g_client_state, CLIENT_CONTACT);
    char buffer[160];
    const char *line = hud_status_line(buffer, sizeof buffer);
    EXPECT_EQ(std::string(line ? line : "none"), "Contacting " + address + "...");
    // Ten seconds without an answer the line says so, as the log does.
    for (int i = 0; i < 128 * 9; i++)
        step();
    line = hud_status_line(buffer, sizeof buffer);
    EXPECT_EQ(std::string(line ? line : "none"), "No answer from " + address);
    server.silent = false;
    ASSERT_TRUE(run_until([] { return g_client_state == CLIENT_CONNECTED; }, 128 * 10));
    g_viewed_slot = g_local_slot;
    line = hud_status_line(buffer, sizeof buffer);
    EXPECT_STREQ(line, "Warmup mode - collisions disabled");
    client_reset();
    EXPECT_EQ(hud_status_line(buffer, sizeof buffer), nullptr);
}

TEST_F(MultiplayerOnline, LeavingWhileStillMakingContact)
{
    type_server("127.0.0.1:9");  // nobody answers there
    press_connect();
    step();
    ASSERT_NE(g_net_socket, UDP_NO_SOCKET);
    ASSERT_EQ(g_client_state, CLIENT_CONTACT);
    start_multiplayer();
    press_connect();
    EXPECT_EQ(g_net_socket, UDP_NO_SOCKET);
    EXPECT_EQ(newest_message(), "Disconnected\n");
    EXPECT_EQ(g_menu_screen, MENU_MULTIPLAYER);
}
