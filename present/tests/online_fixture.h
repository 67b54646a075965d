// The menu and console tests' online side: the generated track loaded, the
// loopback test race server open, and the game stepped tick by tick with it.
#pragma once
#include "present/tests/menu_fixture.h"

#include "files/files.h"
#include "game/client.h"
#include "game/race.h"
#include "game/settings.h"
#include "game/tests/race_fixture.h"
#include "game/tests/test_race_server.h"
#include "net/net.h"
#include "terrain/track_objects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// A loaded track and the loopback test race server.
class OnlineTest : public RaceTest {
  protected:
    void SetUp() override
    {
        RaceTest::SetUp();
        settings_reset_defaults();
        menu_fixture_start();
        msg_clear();
        g_fixed_files_ok = 1;
        g_game_time = 100;
        snapshot_clear_all();
        ASSERT_TRUE(server.open());
        ASSERT_EQ(race_load_track("starter_valley"), 1);
        memcpy(server.digest, g_track_digest, 20);
    }
    void TearDown() override
    {
        client_reset();
        g_server_track_dir = nullptr;
        RaceTest::TearDown();
    }
    void step()
    {
        g_game_time += TICK_DT;
        client_tick();
        if (g_net_online && g_server_tick > 0 && race_track_loaded())
            race_tick();
        server.pump();
    }
    bool run_until(const std::function<bool()> &done, int ticks)
    {
        for (int i = 0; i < ticks; i++) {
            step();
            if (done())
                return true;
        }
        return false;
    }
    test_race_server::TestServer server;
    // Connects the client to the server (by address, no password).
    void connect_directly()
    {
        char address[64];
        snprintf(address, sizeof address, "127.0.0.1:%d", server.port);
        client_set_server(address, nullptr);
    }
};
