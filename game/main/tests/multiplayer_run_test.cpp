// A player on a race server: the Multiplayer screen, the server's address
// typed into "Server", Connect, the console opened with the Chat key, one
// chat line sent, then Disconnect from the Multiplayer screen. The loopback
// test race server runs in this process and sees the connection, the chat
// text (without the Chat key's own character) and the goodbye.
#include "game/main/tests/program_fixture.h"
#include "game/tests/test_race_server.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The server pumped on a thread of its own; every look at it takes the lock.
struct PumpedServer {
    test_race_server::TestServer server;
    std::mutex lock;
    std::atomic<bool> stop{false};
    std::thread pump;

    void start()
    {
        pump = std::thread([this] {
            while (!stop) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    server.pump();
                }
                usleep(5 * 1000);
            }
        });
    }
    ~PumpedServer()
    {
        stop = true;
        if (pump.joinable())
            pump.join();
    }
    // Waits up to seconds until seen() holds of the server.
    bool wait(const std::function<bool(const test_race_server::TestServer &)> &seen, int seconds)
    {
        for (int i = 0; i < seconds * 10; i++) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (seen(server))
                    return true;
            }
            usleep(100 * 1000);
        }
        return false;
    }
};

// The X key symbol of a character the address or the chat line holds.
static void type(FakeInput &input, const std::string &text)
{
    for (char c : text) {
        if (c == ':')
            input.press_shifted(':');
        else
            input.press(static_cast<unsigned char>(c));
    }
}

TEST(MultiplayerRun, ConnectChatAndLeave)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    PumpedServer s;
    ASSERT_TRUE(s.server.open());
    s.server.track_name = "cedarcreek";
    s.server.hold_race_start = true;  // the connection stays open at the bike acknowledgment
    s.start();
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "multiplayer_xdg";
    ASSERT_TRUE(rvtest_write_file(xdg + "/Rutvane/config",
                                  std::string("video_mode=Windowed\nxres=640\nyres=480\nserver_name=\n")));
    input.move(640, 512);
    Child c = spawn_with_pipe({program(), "--nosound"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(320 + 100, 272 + 60, 150, 120)) << "the main menu never showed";
    // Main menu: Multiplayer is the fifth row.
    for (int i = 0; i < 4; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);
    for (int i = 0; i < 3; i++)
        input.press(KEY_DOWN);  // the "Server" field
    type(input, "127.0.0.1:" + std::to_string(s.server.port));
    input.press(KEY_UP);
    input.press(KEY_UP);  // Connect
    input.press(KEY_RETURN);
    EXPECT_TRUE(s.wait([](const test_race_server::TestServer &t) { return t.contacts > 0 && !t.client_info.empty(); },
                       60))
        << "the server never heard from the game";
    // The console by the Chat key, one chat line.
    input.press('t');
    type(input, "hello");
    const auto chatted = [](const test_race_server::TestServer &t) {
        for (size_t i = 0; i < t.commands.size(); i++)
            if (t.command_types[i] == RMSG_TEXT && t.commands[i] == "hello")
                return true;
        return false;
    };
    // Within the game's first 2 s of game time chat is refused as spam and
    // the line stays in the field: Enter again until it goes.
    bool sent = false;
    for (int i = 0; i < 6 && !sent; i++) {
        input.press(KEY_RETURN);
        sent = s.wait(chatted, 10);
    }
    EXPECT_TRUE(sent) << "no chat line \"hello\"";
    // Leave: Esc closes the console, Esc opens the main menu, Multiplayer,
    // then "Disconnect".
    input.press(KEY_ESCAPE);
    input.press(KEY_ESCAPE);
    for (int i = 0; i < 4; i++)
        input.press(KEY_DOWN);
    input.press(KEY_RETURN);
    input.press(KEY_DOWN);
    input.press(KEY_RETURN);
    EXPECT_TRUE(s.wait([](const test_race_server::TestServer &t) { return t.disconnects > 0; }, 60))
        << "no goodbye";
    end_with_sigterm(c);
    const std::string log = fixture_text_of(xdg + "/Rutvane/lastlog.txt");
    EXPECT_NE(log.find("Contacting server"), std::string::npos) << log.substr(0, 2000);
    // The client waited seconds at its bike acknowledgment, repeating it
    // each second: the log says each step once.
    const auto times = [&](const std::string &needle) {
        int n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(times("Contacting server"), 1) << log.substr(0, 2000);
    EXPECT_EQ(times("Sending bike acknowledgment 0"), 1) << log.substr(0, 2000);
}
