// Race reset and the race tick without a window, on a generated track.
#include "game/tests/race_fixture.h"
#include "game/client.h"
#include "game/settings.h"
#include "riders/rider_state.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"

#include <cmath>
#include <vector>

static int32_t riders_present()
{
    int32_t n = 0;
    for (Rider *r : g_riders)
        n += r != nullptr;
    return n;
}

// Every body's position, rotation and velocities, bit for bit.
static uint64_t state_hash()
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const dReal *v, int n) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(v);
        for (size_t i = 0; i < sizeof(dReal) * size_t(n); i++)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (Rider *r : g_riders) {
        if (!r)
            continue;
        for (dBodyID b : r->bodies) {
            mix(dBodyGetPosition(b), 3);
            mix(dBodyGetQuaternion(b), 4);
            mix(dBodyGetLinearVel(b), 3);
            mix(dBodyGetAngularVel(b), 3);
        }
    }
    return h;
}

// The slot table: only the first "Human" is the player, an all-empty table
// still starts with one robot, roster numbers pick their robot.
TEST_F(RaceTest, SlotTable)
{
    reset({LINEUP_ROBOT, LINEUP_LOCAL, LINEUP_LOCAL, LINEUP_ROSTER_NUMBER + 42, LINEUP_ROBOT_125});
    EXPECT_EQ(riders_present(), 4);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_ROBOT);
    EXPECT_EQ(g_rider_slot_kind[1], SLOT_LOCAL);
    EXPECT_EQ(g_riders[2], nullptr);
    EXPECT_EQ(g_rider_slot_kind[2], SLOT_REMOTE);
    EXPECT_STREQ(rider_get_number(g_riders[3]), "42");
    EXPECT_NE(strstr(rider_get_model_name(g_riders[4]), "125"), nullptr);
    EXPECT_EQ(g_viewed_slot, 1);
    EXPECT_EQ(g_standings_count, 4);
    EXPECT_EQ(g_laps_to_finish, 3);
    EXPECT_EQ(g_halfway_lap, 2);

    reset({});
    EXPECT_EQ(riders_present(), 1);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_ROBOT);
    EXPECT_EQ(g_viewed_slot, 0);

    race_reset(nullptr, 0, 0, 0, 1000, 1);  // time trial
    EXPECT_EQ(g_tick, 38400);
    EXPECT_EQ(g_rider_slot_kind[0], SLOT_LOCAL);
    EXPECT_EQ(g_time_trial, 1);
}

// The start is drawn 13 to 15 s after the reset, from the tick the reset
// ran at: the same tick gives the same robots and the same start.
TEST_F(RaceTest, StartFromTheResetTick)
{
    auto numbers = [] {
        std::string s;
        for (Rider *r : g_riders)
            if (r)
                s += std::string(rider_get_number(r)) + ",";
        return s;
    };
    reset({LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT}, 1234);
    const int32_t start = g_start_tick;
    const std::string first = numbers();
    EXPECT_GE(start, 1664);
    EXPECT_LT(start, 1920);
    reset({LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT}, 1234);
    EXPECT_EQ(g_start_tick, start);
    EXPECT_EQ(numbers(), first);
    reset({LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT}, 99);
    EXPECT_NE(numbers() + std::to_string(g_start_tick), first + std::to_string(start));
}

// Bikes are seated clear of the ground and stand there: no bike sinks
// through the ground or flies off in the first seconds.
TEST_F(RaceTest, SeatedBikesStand)
{
    reset({LINEUP_LOCAL, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT});
    double y0[4];
    for (int k = 0; k < 4; k++) {
        y0[k] = frame_pos(k)[1];
        EXPECT_GT(y0[k], terrain_height_at(g_terrain, float(frame_pos(k)[0]), float(frame_pos(k)[2])));
    }
    for (int i = 0; i < 256; i++)
        race_tick();
    EXPECT_EQ(g_tick, 256);
    for (int k = 0; k < 4; k++) {
        const double *p = frame_pos(k);
        float ground = terrain_height_at(g_terrain, float(p[0]), float(p[2]));
        EXPECT_GT(p[1], ground) << k;
        EXPECT_LT(std::fabs(p[1] - y0[k]), 1.0) << k;
    }
}

// Online, the player who leaves the start slot before the gate drops is
// held until 15 s after the start; offline there is no such rule.
TEST_F(RaceTest, FalseStart)
{
    reset({LINEUP_LOCAL});
    g_net_online = 1;
    g_local_slot = 0;
    g_net_race_mode = 0;
    for (int i = 0; i < 10; i++)
        race_tick();
    EXPECT_EQ(g_false_start_hold, 0);
    rider_translate(g_riders[0], 3.1f, 0, 0);
    const int32_t tick = g_tick;
    race_tick();
    EXPECT_EQ(g_false_start_hold, 1920 + (g_start_tick - tick));
    race_tick();
    EXPECT_EQ(g_false_start_hold, 1920 + (g_start_tick - tick) - 1);
    EXPECT_EQ(g_riders[0]->throttle, 0.0f);
    EXPECT_EQ(g_riders[0]->front_brake, 1.0f);
    g_net_online = 0;
    g_local_slot = SLOT_NONE;
    g_net_race_mode = NET_RACE_MODE_WARMUP;

    reset({LINEUP_LOCAL});
    rider_translate(g_riders[0], 3.1f, 0, 0);
    race_tick();
    EXPECT_EQ(g_false_start_hold, 0);
}

// The same event with the same start gives the same states at every tick.
TEST_F(RaceTest, SameEventSameRace)
{
    double farthest = 0;
    auto ride = [&farthest](std::vector<uint64_t> *hashes) {
        reset({LINEUP_LOCAL, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT,
               LINEUP_ROBOT},
              777);
        for (int i = 0; i < 1500; i++) {
            Rider *me = g_riders[0];
            rider_set_throttle(me, g_tick > 128 ? 0.6f : 0.0f);
            rider_set_clutch(me, 1);
            race_tick();
            hashes->push_back(state_hash());
            farthest = std::fmax(farthest, std::hypot(frame_pos(0)[0] - g_terrain->side / 2, frame_pos(0)[2] - g_terrain->side / 2));
        }
    };
    std::vector<uint64_t> a, b;
    ride(&a);
    ride(&b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_EQ(a[i], b[i]) << "tick " << i;
    // The player moved: the comparison is of a race, not of bikes at rest.
    EXPECT_GT(farthest, 20.0);
}

// Previous / Next Bike walk the standings, clamped at both ends; a slot
// without a row starts past the end; the player's own view stays unless he
// may look at the others.
TEST_F(RaceTest, PreviousAndNextBikeWalkTheStandings)
{
    reset({LINEUP_ROBOT, LINEUP_LOCAL, LINEUP_ROBOT});
    ASSERT_EQ(g_standings_count, 3);
    const int32_t first = g_standings[0].slot, second = g_standings[1].slot, last = g_standings[2].slot;
    const int32_t robot = g_rider_slot_kind[first] == SLOT_ROBOT ? first : second;
    const int32_t robot_row = robot == first ? 0 : 1;
    EXPECT_EQ(game_switch_viewed_slot(robot, 1, 0), g_standings[robot_row + 1].slot);
    EXPECT_EQ(game_switch_viewed_slot(first, -1, 0), first);
    EXPECT_EQ(game_switch_viewed_slot(last, 1, 0), last);
    EXPECT_EQ(game_switch_viewed_slot(50, -1, 0), last);
    EXPECT_EQ(game_switch_viewed_slot(50, 1, 0), last);
    EXPECT_EQ(game_switch_viewed_slot(1, 1, 0), 1);  // riding: the view stays
    const int32_t local_row = g_standings[0].slot == 1 ? 0 : g_standings[1].slot == 1 ? 1 : 2;
    EXPECT_EQ(game_switch_viewed_slot(1, -1, 1), g_standings[local_row > 0 ? local_row - 1 : 0].slot);
}

// What every reset leaves besides the riders: no dirt in the air, the free
// camera above the viewed rider (also when the track stays loaded), and for
// a server event the ground locked and as its files have it.
TEST_F(RaceTest, ResetLeavesParticlesCameraAndGround)
{
    reset({LINEUP_ROBOT});
    const float up[3] = {0, 1, 0}, at[3] = {512, 20, 512};
    RoostParams roost = {};
    ASSERT_EQ(particles_spawn(at, up, &roost), 1);
    ASSERT_NE(g_particles, nullptr);
    g_free_camera.x = g_free_camera.y = g_free_camera.z = -1;
    reset({LINEUP_ROBOT, LINEUP_ROBOT});
    EXPECT_EQ(g_particles, nullptr);
    int32_t free_count = 0;
    for (Particle *p = g_free_particles; p && free_count <= MAX_PARTICLES; p = p->next)
        free_count++;
    EXPECT_EQ(free_count, MAX_PARTICLES);
    const dReal *f = dBodyGetPosition(rider_get_frame_body(g_riders[g_viewed_slot]));
    EXPECT_FLOAT_EQ(g_free_camera.x, float(f[0]));
    EXPECT_FLOAT_EQ(g_free_camera.y, float(f[1]) + 5);
    EXPECT_FLOAT_EQ(g_free_camera.z, float(f[2]));
    EXPECT_EQ(g_terrain->edit_lock, 0);

    // The editor raised the ground: an offline race keeps it, a server race
    // loads the track again and locks it.
    const float before = g_terrain->heights[1000];
    g_terrain->heights[1000] += 7;
    g_terrain->modified = 1;
    reset({LINEUP_ROBOT});
    EXPECT_EQ(g_terrain->heights[1000], before + 7);
    memset(g_net_slot_kinds, 0, sizeof(int32_t) * MAX_RIDERS);
    g_net_slot_kinds[0] = NET_SLOT_PLAYER;
    race_reset(g_net_slot_kinds, 0, 0, 0, 3, 0);
    EXPECT_EQ(g_terrain->heights[1000], before);
    EXPECT_EQ(g_terrain->modified, 0);
    EXPECT_EQ(g_terrain->edit_lock, 1);
    reset({LINEUP_ROBOT});
    EXPECT_EQ(g_terrain->edit_lock, 0);
    g_net_slot_kinds[0] = 0;
}

// "--warp": when the leader has done the laps the line-up turns by one gate
// and the next race is the New Race screen's (record, minutes, laps).
TEST_F(RaceTest, WarpRestartTakesTheNewRaceChoices)
{
    reset({LINEUP_ROBOT, LINEUP_ROBOT_125}, 0, 1);
    EXPECT_EQ(race_warp_rotation(), 0);  // nobody has done a lap
    g_set_record.current = 1;
    g_set_minutes.value = 2;
    g_set_laps.value = 4;
    // The generated track has no timing gates, hence no laps: one gate and
    // one checkpoint passed make a lap of a track whose lap lists are empty.
    TimingGate gate = {};
    g_timing_gates = &gate, g_timing_gate_count = 1;
    g_standings[0].passed = 1 + g_first_lap_gate_count + g_normal_lap_gate_count;  // a lap done
    const int rotated = race_warp_rotation();
    g_timing_gates = nullptr, g_timing_gate_count = 0;
    ASSERT_EQ(rotated, 1);
    EXPECT_EQ(g_lineup[1], LINEUP_ROBOT);
    EXPECT_EQ(g_lineup[2], LINEUP_ROBOT_125);
    EXPECT_EQ(g_race_ticks, 2 * 60 * 128);
    EXPECT_EQ(g_race_laps, 4);
    EXPECT_NE(g_demo_out, nullptr);
    demo_close_recording();
    settings_reset_defaults();
}
