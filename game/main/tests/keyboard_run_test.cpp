// The keyboard player of the race tests drives the program's own window:
// New Race by key presses, then his keys sent through the test's display
// from the poses that "--print-orientation" writes, as a player at the
// screen would ride, past the first three checkpoints of cedarcreek.
#include "game/main/tests/program_fixture.h"
#include "game/tests/keyboard_player.h"

#include <string>

// The keyboard's keys of the default bindings for his key record.
struct KeyState {
    unsigned long keysym;
    bool KpKeys::*field;
    bool down;
};

TEST(KeyboardRun, PlayerRidesPastTheFirstThreeCheckpoints)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    ASSERT_TRUE(course_select("cedarcreek"));
    course_forget_loop();
    const CourseLoop *loop = course_loop();
    float gates[64];
    ASSERT_GE(course_gate_arcs(loop, gates, 64), 4);
    const double third = std::fmod(double(gates[2]), double(loop->length));  // the start row is near the loop's end
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "keyboard_xdg";
    Child c;
    ASSERT_TRUE(start_new_race(input, &c, {program(), "--print-orientation", "--nosound"}, xdg, rv_home))
        << "the main menu never showed";
    PoseReader reader(c.out);
    KeyState keys[] = {{'x', &KpKeys::throttle, false},   {'c', &KpKeys::front_brake, false},
                       {'v', &KpKeys::rear_brake, false}, {KEY_LEFT, &KpKeys::left, false},
                       {KEY_RIGHT, &KpKeys::right, false}, {'b', &KpKeys::back_up, false}};
    static KpPlayer player;
    kp_start(&player);
    size_t fed = 0;
    double start_t = -1, farthest = 0, t = 0;
    // The gate drops 13 to 15 s after the reset; he rides for at most 60 s
    // of game time after it. A loaded machine runs the game slower than the
    // wall clock: the wall ends the ride only when no pose has come for
    // FRAME_DEADLINE_S.
    for (int idle = 0; idle < FRAME_DEADLINE_S * 50 && farthest < third + 10 && (start_t < 0 || t < start_t + 75);
         idle++) {
        const std::vector<Pose> poses = reader.copy();
        if (fed < poses.size())
            idle = 0;
        for (; fed < poses.size(); fed++) {
            const Pose &p = poses[fed];
            kp_see(&player, {p.t, p.x, p.y, p.z, p.yaw});
            t = p.t;
            if (start_t < 0)
                start_t = p.t;
            const CourseNear n = course_nearest(loop, float(p.x), float(p.z));
            if (n.d < 25 && n.s < loop->length / 2)  // on the course, this side of halfway
                farthest = std::max(farthest, double(n.s));
        }
        if (fed > 0) {
            // Wide open from before the drop; his own keys once it is down.
            KpKeys k = {true, false, false, false, false, false};
            if (t > start_t + 15)
                k = kp_keys(&player, t);
            for (KeyState &s : keys)
                if (k.*s.field != s.down) {
                    s.down = k.*s.field;
                    input.key(s.keysym, s.down);
                }
        }
        usleep(20 * 1000);
    }
    for (KeyState &s : keys)
        if (s.down)
            input.key(s.keysym, 0);
    int status = 0;
    quit_from_race(input, c, &status);
    reader.join();
    close(c.out);
    ASSERT_GT(fed, 10u) << "orientation lines";
    std::printf("keyboard run: %.0f ft along the course by game time %.1f s (the third gate at %.0f ft)\n", farthest,
                t - start_t, third);
    EXPECT_GE(farthest, third + 10) << "past the third checkpoint's gate";
}
