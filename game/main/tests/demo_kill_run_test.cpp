// A race recorded by the game as a player records one (New Race with
// "Record Demo" on), the game killed outright while it records: the demo
// is there, every block whole, and the next start plays it, its riders
// riding off the gate, until a line says where the cut demo ends.
#include "game/main/tests/program_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

static constexpr size_t RIDERS = 6;  // the default line-up: five robots and the player
static constexpr size_t BLOCK = RIDERS * 39;

// The header's size: its first line says how many rider line pairs follow.
static size_t header_size(const std::string &text)
{
    int riders = -1;
    if (sscanf(text.c_str(), "RV05 %d", &riders) != 1 || riders < 0)
        return 0;
    size_t at = 0;
    for (int line = 0; line < 2 + 2 * riders; line++) {
        at = text.find('\n', at);
        if (at == std::string::npos)
            return 0;
        at++;
    }
    return at;
}

TEST(DemoKillRun, ARecordingKilledMidRacePlaysAtTheNextStart)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "demo_kill_xdg";
    const std::string user = xdg + "/Rutvane/", demo = user + "demos/default.rvdemo";
    ASSERT_TRUE(rvtest_write_file(user + "config", std::string("record=Yes\n")));
    Child c;
    ASSERT_TRUE(start_new_race(input, &c, {program(), "--nosound"}, xdg, rv_home)) << "the main menu never showed";
    // Past the gate's drop (14 to 16 s after the reset) and a few seconds on.
    const size_t want = 128 * 22 * BLOCK;
    const auto recorded = [&] {
        struct stat st;
        return stat(demo.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
    };
    ASSERT_TRUE(wait_progressing([&] { return recorded() > want; }, recorded)) << recorded() << " bytes recorded";
    kill(c.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    close(c.out);
    const std::string text = fixture_text_of(demo);
    const size_t head = header_size(text);
    ASSERT_GT(head, 0u) << text.substr(0, 200);
    ASSERT_GT(text.size(), want);
    EXPECT_EQ((text.size() - head) % BLOCK, 0u) << "a block cut by the kill";
    const size_t blocks = (text.size() - head) / BLOCK;

    // The next start, naming it: its riders ride.
    Child p = spawn_with_pipe({program(), "--nosound", "--print-orientation", "@demos/default.rvdemo"}, xdg, rv_home);
    ASSERT_TRUE(input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120)) << "the main menu never showed";
    input.press(KEY_ESCAPE);  // the menus closed over the playback
    PoseReader reader(p.out);
    // Pose times are the demo's ticks: on until a second past its data.
    const double end_t = double(blocks) / 128;
    double moved = 0;
    const int past = wait_progressing(
        [&] {
            const std::vector<Pose> poses = reader.copy();
            if (poses.empty())
                return false;
            for (const Pose &q : poses)
                moved = std::max(moved, std::hypot(q.x - poses[0].x, q.z - poses[0].z));
            return poses.back().t > end_t + 1;
        },
        [&] { return reader.count(); });
    EXPECT_TRUE(past) << "the playback never ran past its data";
    EXPECT_GT(moved, 20.0) << "feet the viewed demo rider rode";
    // Past the data the rider stays where it left him.
    const std::vector<Pose> poses = reader.copy();
    const Pose *first_after = nullptr;
    for (const Pose &q : poses)
        if (q.t > end_t + 0.1) {
            if (!first_after)
                first_after = &q;
            EXPECT_NEAR(q.x, first_after->x, 0.01) << "t " << q.t;
            EXPECT_NEAR(q.z, first_after->z, 0.01) << "t " << q.t;
        }
    kill(p.pid, SIGTERM);  // the shutdown writes out the log
    reader.join();
    close(p.out);
    ASSERT_EQ(waitpid(p.pid, &status, 0), p.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string log = fixture_text_of(user + "lastlog.txt");
    EXPECT_NE(log.find("Demo ends early at tick " + std::to_string(blocks) + "\n"), std::string::npos) << log;
}
