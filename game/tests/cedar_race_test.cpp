// Races of robots on the starter track cedarcreek, with no window: the
// track, its robot lines files and the program's data as the game finds
// them.
#include "testsupport/rvtest.h"
#include "files/tests/files_fixture.h"
#include "game/race_local.h"
#include "game/tests/race_fixture.h"
#include "game/tests/track_choice.h"
#include "net/net.h"
#include "riders/rider_progress.h"
#include "riders/robots.h"
#include "riders/ruts_roost.h"
#include "riders/shapes.h"
#include "game/client.h"
#include "game/settings.h"
#include "gfx/model.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_gates.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <vector>

static constexpr int SANITIZED = RVTEST_SANITIZED;

static constexpr int32_t ROBOTS = 8;
static constexpr int32_t RACE_LAPS = SANITIZED ? 1 : 3;  // the sanitizer build rides a shorter race
static constexpr int32_t TICK_LIMIT = 128 * 60 * 12;

// robots robots, after the local rider when local is 1.
static void lineup_of_robots(int32_t robots = ROBOTS, int32_t local = 0)
{
    memset(g_lineup, 0, sizeof g_lineup);
    for (int32_t k = 0; k < robots; k++)
        g_lineup[local + k] = LINEUP_ROBOT;
    if (local)
        g_lineup[0] = LINEUP_LOCAL;
}

static uint64_t state_hash()
{
    uint64_t h = 1469598103934665603ull;
    for (Rider *r : g_riders) {
        if (!r)
            continue;
        for (dBodyID b : r->bodies)
            for (const dReal *v : {dBodyGetPosition(b), dBodyGetQuaternion(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b)}) {
                const unsigned char *p = reinterpret_cast<const unsigned char *>(v);
                for (size_t i = 0; i < 3 * sizeof(dReal); i++)
                    h = (h ^ p[i]) * 1099511628211ull;
            }
        h ^= uint64_t(r->checkpoints_passed) << 32;
        // What the collisions decide besides the bodies: counters, crashes,
        // mishaps, rider hits and the wheels' contact records.
        const float counters[] = {r->collision_counter,       float(r->crash_timer),        float(r->mishap),
                                  float(r->last_rider_hit_tick), r->front_wheel.contact.depth, r->rear_wheel.contact.depth,
                                  r->front_wheel.contact.point[0], r->rear_wheel.contact.normal[1]};
        const unsigned char *p = reinterpret_cast<const unsigned char *>(counters);
        for (size_t i = 0; i < sizeof counters; i++)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    // The statues touched in the tick just run (after the first: a freshly
    // loaded statue holds tick 0).
    for (int32_t i = 0; i < g_statues.count && g_tick > 1; i++) {
        const bool touched = static_cast<const Statue *>(grow_array_at(&g_statues, i))->last_contact_tick == g_tick - 1;
        h = (h ^ uint64_t(touched) << 8 ^ uint64_t(i)) * 1099511628211ull;
    }
    return h;
}

class CedarRace : public StarterDataRace {
  protected:
    // A race of eight robots from a reset at g_tick = tick; hashes, when not
    // null, gets the state after each tick. Runs at most ticks ticks, or
    // until the results are final.
    static void race(int32_t tick, int32_t ticks, std::vector<uint64_t> *hashes, int32_t robots = ROBOTS,
                     int32_t local = 0)
    {
        lineup_of_robots(robots, local);
        g_tick = tick;
        race_reset(g_lineup, 0, 0, 0, RACE_LAPS, 1);
        for (int32_t i = 0; i < ticks && !g_results_final; i++) {
            race_tick();
            if (hashes)
                hashes->push_back(state_hash());
        }
    }

    // The race of a standing local rider and 31 robots, reset, with rows
    // of robots placed behind the grid up to field riders.
    static void crowd(int32_t field)
    {
        g_physics_threads = 1;
        race(4321, 0, nullptr, 31, 1);
        const int32_t gridded = 32;
        for (int32_t k = gridded; k < field; k++) {
            const Rider *ahead = g_riders[1 + (k - gridded) % (gridded - 1)];
            Rider *r = rider_create(rider_get_model_name(ahead), k, "1", nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE(r);
            float pos[3], heading;
            race_harness_frame_pose(ahead, pos, &heading);
            const float back = 14.0f * float(1 + (k - gridded) / (gridded - 1));
            g_riders[k] = r;
            g_rider_slot_kind[k] = SLOT_ROBOT;
            race_harness_place(r, pos[0] + back * std::sin(heading), pos[2] + back * std::cos(heading), heading);
            r->personality = ahead->personality;
        }
    }
};

// Eight robots ride the race to its end: every one finishes, the standings
// follow progress, and "@results.txt" holds one row and one block of split
// times per finisher, a lap to a line.
TEST_F(CedarRace, EightRobotsFinish)
{
    race(0, TICK_LIMIT, nullptr);
    std::string progress;
    for (int32_t k = 0; k < ROBOTS; k++)
        progress += " " + std::to_string(g_riders[k]->checkpoints_passed) + (g_riders[k]->finished ? "F" : "");
    ASSERT_EQ(g_results_final, 1) << "tick " << g_tick << ", checkpoints" << progress;
    ASSERT_EQ(g_standings_count, ROBOTS);
    const int32_t checkpoints = g_first_lap_gate_count + (RACE_LAPS - 1) * g_normal_lap_gate_count;
    for (int32_t i = 0; i < ROBOTS; i++) {
        const Rider *r = g_riders[g_final_standings[i].slot];
        EXPECT_TRUE(r->finished) << i;
        EXPECT_EQ(rider_laps_after(r->checkpoints_passed), RACE_LAPS) << i;
        EXPECT_GE(r->checkpoints_passed, checkpoints) << i;
        if (i > 0) {
            EXPECT_LE(results_compare_standings(&g_final_standings[i - 1], &g_final_standings[i]), 0) << i;
            EXPECT_LE(results_compare_standings(&g_standings[i - 1], &g_standings[i]), 0) << i;
        }
    }
    int ok = 0;
    std::vector<uint8_t> bytes = rvtest_read_file(rvtest_user_dir() + "results.txt", &ok);
    ASSERT_TRUE(ok);
    std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), size_t(2 + ROBOTS + ROBOTS * (2 + RACE_LAPS)));
    EXPECT_EQ(lines[0].rfind("Time=0.00|Laps=" + std::to_string(RACE_LAPS) + "|Track=cedarcreek|Date=", 0), 0u);
    EXPECT_EQ(lines[1], " No. |         Bike | Laps | Total Time | BLap |  Best Time");
    char row[128];
    const Rider *winner = g_riders[g_final_standings[0].slot];
    snprintf(row, sizeof row, "%4s | %12s | %4d | ", rider_get_number(winner), rider_get_model_name(winner), RACE_LAPS);
    EXPECT_EQ(lines[2].rfind(row, 0), 0u) << lines[2];
    EXPECT_EQ(lines[2 + ROBOTS], "");
    EXPECT_EQ(lines[3 + ROBOTS], std::to_string(winner->checkpoints_passed));
}

// The gate stands until the start, then every start slot's piece falls in
// 1/8 s unless a rider leans on it, turned about its own x axis.
TEST_F(CedarRace, StartingGate)
{
    race(0, 0, nullptr);
    const int32_t start = g_start_tick;
    ASSERT_GT(g_start_slot_count, ROBOTS);
    while (g_tick <= start)
        race_tick();
    for (int32_t j = 0; j < g_start_slot_count; j++)
        EXPECT_EQ(g_start_gate_lift[j], 1.0f) << j;
    for (int i = 0; i < 16; i++)
        race_tick();
    for (int32_t j = 0; j < g_start_slot_count; j++) {
        const Statue *s = static_cast<const Statue *>(grow_array_at(&g_statues, g_start_statues[j]));
        if (!s)
            continue;
        EXPECT_EQ(g_start_gate_lift[j], 0.0f) << j;
        float rest[9], down[9];
        trackobj_orient(rest, s->x, s->z, s->angle);
        race_gate_orientation(down, rest, 0);
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(s->orientation[k], down[k], 1e-6f) << j;
    }
    // The turn at lift 1 is 3 pi / 16 about the piece's x axis.
    const float rest[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float up[9];
    race_gate_orientation(up, rest, 1);
    EXPECT_NEAR(up[4], std::cos(3 * 3.14159265f / 16), 1e-6f);
    EXPECT_NEAR(up[5], std::sin(3 * 3.14159265f / 16), 1e-6f);
    EXPECT_NEAR(up[7], -std::sin(3 * 3.14159265f / 16), 1e-6f);
}

// Every race reset runs unpaused with the gate as the event needs it
// before any tick, also where the last race left it down on the track
// kept loaded: standing for a race, down for a time trial (which starts
// past the drop).
TEST_F(CedarRace, ResetUnpausesAndSetsTheGateBeforeAnyTick)
{
    race(0, 0, nullptr);
    while (g_tick < g_start_tick + 128)
        race_tick();
    const struct {
        int time_trial;
        float lift;
    } cases[] = {{0, 1.0f}, {1, 0.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time_trial ? "time trial" : "race");
        g_race_paused = 1;
        lineup_of_robots(ROBOTS, 0);
        g_tick = 0;
        race_reset(c.time_trial ? nullptr : g_lineup, 0, 0, 0, RACE_LAPS, 1);
        EXPECT_EQ(g_race_paused, 0);
        ASSERT_GT(g_start_slot_count, 0);
        for (int32_t j = 0; j < g_start_slot_count; j++) {
            const Statue *s = static_cast<const Statue *>(grow_array_at(&g_statues, g_start_statues[j]));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(g_start_gate_lift[j], c.lift) << j;
            float rest[9], want[9], off = 0;
            trackobj_orient(rest, s->x, s->z, s->angle);
            race_gate_orientation(want, rest, c.lift);
            for (int k = 0; k < 9; k++)
                off = std::max(off, std::fabs(s->orientation[k] - want[k]));
            EXPECT_LT(off, 1e-6f) << j;
        }
    }
}

// On both starter tracks every slot's gate piece, drawn and collidable,
// stands as an upright panel in front of the bike before the drop, and
// lies wholly under the ground once dropped, where the wheels pass over it.
TEST_F(CedarRace, GatePiecesStandThenSinkIntoTheGround)
{
    for (const char *track : {"cedarcreek", "sandhollow"}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(race_test_choose_track(track));
        race(0, 0, nullptr);
        ASSERT_EQ(g_start_slot_count, 40);
        for (int32_t j = 0; j < g_start_slot_count; j++) {
            SCOPED_TRACE(j);
            const Statue *s = static_cast<const Statue *>(grow_array_at(&g_statues, g_start_statues[j]));
            ASSERT_NE(s, nullptr);
            ASSERT_NE(s->model, nullptr);
            ASSERT_NE(s->shape, nullptr);
            float rest[9];
            trackobj_orient(rest, s->x, s->z, s->angle);
            // Height above the ground of a piece point p, and its distance
            // across the slot from the line the wheels run on (the slot's).
            const float origin[3] = {s->x, s->y, s->z};
            auto place = [&](const float m[9], const float p[3], float *above, float *across) {
                float w[3];
                for (int r = 0; r < 3; r++)
                    w[r] = origin[r] + m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
                *above = w[1] - terrain_height_at(g_terrain, w[0], w[2]);
                *across = (w[0] - s->x) * std::cos(s->angle) - (w[2] - s->z) * std::sin(s->angle);
            };
            float up[9], down[9];
            race_gate_orientation(up, rest, 1);
            race_gate_orientation(down, rest, 0);
            float model_top = -1e9f, model_foot = 1e9f, model_down = -1e9f, shape_top = -1e9f, shape_down = -1e9f;
            for (const Model *part = s->model; part; part = part->next)
                for (int32_t v = 0; v < part->vertex_count; v++) {
                    float above, across;
                    place(up, part->positions + 3 * v, &above, &across);
                    model_foot = std::min(model_foot, above);
                    if (std::fabs(across) < 1.75f)  // a straight edge over level ground, corner to corner
                        model_top = std::max(model_top, above);
                    place(down, part->positions + 3 * v, &above, &across);
                    model_down = std::max(model_down, above);
                }
            for (int32_t k = 0; k < s->shape->count; k++) {
                const ShapePoint &q = s->shape->points[k];
                const float p[3] = {q.x, q.y, q.z};
                float above, across;
                place(up, p, &above, &across);
                if (std::fabs(across) < 0.5f)
                    shape_top = std::max(shape_top, above + q.radius);
                place(down, p, &above, &across);
                shape_down = std::max(shape_down, above + q.radius);
            }
            EXPECT_GE(model_top, 1.5f) << "raised: the panel's top over the wheels' line";
            EXPECT_LE(model_foot, 0.0f) << "raised: standing on the ground, not floating";
            EXPECT_GE(shape_top, 1.4f) << "raised: holding the front wheel";
            EXPECT_LE(model_down, 0.02f) << "dropped: under the ground";
            EXPECT_LE(shape_down, 0.0f) << "dropped: nothing to hit";
        }
    }
}

// The same event with the same start, twice: identical rider states at
// every tick, through the start and the first corners. In this start two
// robots pile up in the first corner, one bike lying on the other, and get
// nowhere until one is put back at his start slot: both ride on.
TEST_F(CedarRace, SameEventSameStates)
{
    const int32_t ticks = 128 * 60;
    std::vector<uint64_t> a, b;
    race(4321, ticks, &a);
    race(4321, ticks, &b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_EQ(a[i], b[i]) << "tick " << i;
    int32_t moved = 0;
    for (Rider *r : g_riders)
        moved += r && r->checkpoints_passed > 0;
    EXPECT_EQ(moved, ROBOTS);  // a race, not bikes at rest
}

// The fast collision pass (a sorted broad phase, whole-shape bounds before
// the sphere tests, poses read once) gives the rider states of the plain
// pass at every tick of a crowded start: a standing local rider and 31
// robots leaving the gate together, into each other and the ground.
TEST_F(CedarRace, FastCollisionPassSameStates)
{
    const int32_t ticks = 128 * 24;
    std::vector<uint64_t> plain, fast;
    g_collide_plain = 1;
    race(777, ticks, &plain, 31, 1);
    int32_t riders_met = 0;
    for (Rider *r : g_riders)
        riders_met += r && r->last_rider_hit_tick > 0;
    g_collide_plain = 0;
    race(777, ticks, &fast, 31, 1);
    EXPECT_GE(riders_met, 2);  // a pair at least touched
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < plain.size(); i++)
        ASSERT_EQ(fast[i], plain[i]) << "tick " << i;
}

// The world stepped and the per-rider passes run on four workers give the
// states of one thread at every tick: a standing local rider and 31 robots
// leaving the gate together (many small islands, riders in contact) for
// 2,000 ticks. A library whose step order changed is caught here.
TEST_F(CedarRace, FourWorkersSameStates)
{
    const int32_t ticks = 2000;
    std::vector<uint64_t> one, four;
    g_physics_threads = 1;
    race(777, ticks, &one, 31, 1);
    g_physics_threads = 4;
    g_ground_parallel_min = 2;  // the ground and dynamics passes on the workers too
    g_dynamics_parallel_min = 2;
    const int64_t shared0 = g_dynamics_parallel_riders;
    race(777, ticks, &four, 31, 1);
    const int64_t shared = g_dynamics_parallel_riders - shared0;
    const int32_t workers = physics_pool_workers();
    g_physics_threads = 1;
    g_ground_parallel_min = 64;
    g_dynamics_parallel_min = 64;
    EXPECT_EQ(workers, 4);
    EXPECT_GT(shared, int64_t(ticks) * 16);  // most of the field's ticks went to the workers
    ASSERT_EQ(four.size(), one.size());
    for (size_t i = 0; i < one.size(); i++)
        ASSERT_EQ(four[i], one[i]) << "tick " << i;
}

// A full field: the grid's riders and rows of robots placed behind them,
// so the ground and dynamics passes go to the workers at their usual
// threshold; crashes, riders put back on their bikes (the rider joint
// attached again mid-pass), recoveries and riders pressed into each other
// come with it. Four workers give one thread's states at every tick.
TEST_F(CedarRace, FourWorkersSameStatesInACrowd)
{
    const int32_t ticks = SANITIZED ? 600 : 3000, field = MAX_RIDERS;
    std::vector<uint64_t> one, four;
    for (int32_t threads : {1, 4}) {
        ASSERT_NO_FATAL_FAILURE(crowd(field));
        g_physics_threads = threads;
        g_dynamics_parallel_min = 64;
        std::vector<uint64_t> &hashes = threads == 1 ? one : four;
        for (int32_t i = 0; i < ticks; i++) {
            race_tick();
            hashes.push_back(state_hash());
        }
    }
    g_physics_threads = 1;
    g_dynamics_parallel_min = 64;
    ASSERT_EQ(four.size(), one.size());
    for (size_t i = 0; i < one.size(); i++)
        ASSERT_EQ(four[i], one[i]) << "tick " << i;
}

// The dynamics pass on the workers lets a robot pick his next line before
// the earlier riders' line recorders ran, unless one of them may mark a
// line failed: every line marked failed in a crowded race (robots
// stopped, crashed or touching the ground) was foreseen before the
// rider's dynamics.
TEST_F(CedarRace, EveryLineMarkedFailedWasForeseen)
{
    ASSERT_NO_FATAL_FAILURE(crowd(MAX_RIDERS));
    g_physics_threads = 4;
    while (g_tick < g_start_tick + 256)  // the gate down, the field away
        race_tick();
    static uint8_t foreseen[MAX_RIDERS];
    static int32_t failed, unforeseen;
    failed = unforeseen = 0;
    auto before = [](Rider *, int32_t slot) { foreseen[slot] = uint8_t(race_harness_may_fail_a_line(slot)); };
    auto after = [](Rider *r, int32_t slot) {
        const int32_t mishap = r->mishap;
        lines_record_tick(r);
        if (mishap == 1 && r->mishap == 2 && r->personality != 0) {
            failed++;
            unforeseen += !foreseen[slot];
        }
    };
    for (int32_t i = 0; i < (SANITIZED ? 600 : 2000); i++) {
        race_harness_collision_pass();
        riders_roost_pass();
        race_harness_world_step(nullptr);
        riders_ruts_pass();
        race_harness_dynamics_pass(before, after);
        particles_step();
        g_tick++;
    }
    g_physics_threads = 1;
    EXPECT_GT(failed, 40);
    EXPECT_EQ(unforeseen, 0) << "of " << failed;
}

// The world stepped bare (no contacts, no dynamics) for two seconds drops
// the whole field far through the ground, falling fast, and one rider is
// flung far faster than any ride; the race ticks on from there without the
// physics library giving up on its solver, every body finite and within
// the solver's bounds.
TEST_F(CedarRace, FallenFieldRacesOn)
{
    race(555, 128 * 12, nullptr, 31, 1);
    for (int32_t k = 0; k < 256; k++)
        race_harness_bare_step();
    const dReal *p = dBodyGetPosition(rider_get_frame_body(g_riders[0]));
    const double fallen = p[1] - physics_terrain_height_at(g_terrain, float(p[0]), float(p[2]));
    dBodySetLinearVel(g_riders[3]->bodies[RIDER_BODY_FRAME], 1e150, -1e150, 0);
    dBodySetAngularVel(g_riders[3]->bodies[RIDER_BODY_REAR_WHEEL], 1e100, 0, 0);
    for (int32_t k = 0; k < 128 * 4; k++)
        race_tick();
    EXPECT_LT(fallen, -40);
    for (Rider *r : g_riders) {
        for (int32_t k = 0; r && k < RIDER_BODY_COUNT; k++) {
            const dReal *v = dBodyGetLinearVel(r->bodies[k]), *at = dBodyGetPosition(r->bodies[k]);
            EXPECT_TRUE(std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]));
            EXPECT_LE(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 2 * 8192.0);
        }
    }
}

// Texture names from a demo header reach a rider only when they name a
// graphics variant of their own family that the data holds; anything else
// (a folder climbed, an absolute path, another family, a file the data
// lacks, a plain file name) leaves the default, and the engine sound is
// told only the name the rider took.
TEST_F(CedarRace, DemoRidersTakeOnlyLocalGraphicsVariants)
{
    const char *const names[] = {"@rider_body-alt1.png", "@../rider_body-alt1.png", "/tmp/rider_body-alt1.png",
                                 "@rider_head-alt1.png",  "@rider_body-none.png",    "rider_body-alt1.png",
                                 "@rider_body-alt1.png\x1b"};
    const int32_t n = int32_t(std::size(names));
    Stream *s = stream_open_replace("@demos/names.rvdemo");
    ASSERT_NE(s, nullptr);
    stream_printf(s, "RV05 %d 0 1 1700\ncedarcreek\n", n);
    // model | rider | bike | wheels | head; the wheels are a variant in the
    // first row only, the bike texture never (wheels are another family).
    for (int32_t k = 0; k < n; k++)
        stream_printf(s, "%s|%s|@wheels-gold.png|%s|\n1\n", g_bike_models[0]->name, names[k],
                      k == 0 ? "@wheels-gold.png" : "@../wheels-gold.png");
    ASSERT_EQ(stream_commit_replace(s), 1);
    demo_play("@demos/names.rvdemo");
    ASSERT_NE(g_demo_in, nullptr);
    EXPECT_EQ(g_demo_file_name, nullptr);  // a later time trial plays its own ghost
    for (int32_t k = 0; k < n; k++) {
        SCOPED_TRACE(names[k]);
        ASSERT_NE(g_riders[k], nullptr);
        const char *body = rider_get_body_texture_name(g_riders[k]);
        ASSERT_NE(body, nullptr);
        EXPECT_STREQ(body, k == 0 ? "@rider_body-alt1.png" : "@rider_body.png");
        EXPECT_STREQ(rider_get_wheel_texture_name(g_riders[k]), k == 0 ? "@wheels-gold.png" : "@wheels.png");
        EXPECT_EQ(race_rider_bike_variant(g_riders[k], "@wheels-gold.png"), nullptr);
        const char *bike = rider_get_bike_texture_name(g_riders[k]);
        EXPECT_EQ(race_rider_bike_variant(g_riders[k], bike), bike);
    }
    demo_close_playback();
}

// The rider info carries the data names of the bike setup's graphics
// choices, empty for a default.
TEST_F(CedarRace, RiderInfoNamesTheChosenVariantFiles)
{
    setup_build_graphics_lists();
    auto choose = [](ChoiceControl *c, const char *shown) {
        for (int32_t i = 0; i < c->count; i++)
            if (strcmp(c->options[i], shown) == 0)
                c->current = i;
        ASSERT_STREQ(c->options[c->current], shown);
    };
    choose(&g_setup_rider_texture, "alt2");
    choose(&g_setup_wheel_texture, "gold");
    g_setup_bike.current = 0;
    snprintf(g_setup_number.buffer, 4, "7");
    snprintf(g_setup_name.buffer, 64, "Ann");
    char text[NET_RIDER_INFO_ROOM];
    client_build_info(text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(g_bike_models[0]->name) + "|@rider_body-alt2.png||@wheels-gold.png|\n7\nAnn");
    g_setup_rider_texture.current = 0;
    EXPECT_EQ(setup_variant_path(&g_setup_rider_texture), nullptr);
    setup_forget_graphics_lists();
    settings_reset_defaults();
}

// A server event seats the player on the gate of his race mode (the first
// in warm-up) and every peer behind the grid, in the rows after it, past
// the player's own place when that lies there too.
TEST_F(CedarRace, ServerEventGrid)
{
    race(0, 0, nullptr);  // the track loaded
    const int32_t n = g_start_slot_count;
    ASSERT_GT(n, 8);
    auto place = [n](int32_t p, float *x, float *z) {
        float sx, sz, a;
        race_start_slot(p % n, &sx, &sz, &a);
        const float row = float(p / n) + 0.0625f;
        *x = sx + std::sin(a) * row * 10, *z = sz + std::cos(a) * row * 10;
    };
    struct Case {
        int32_t mode;
        int32_t local, peer0, peer2;  // the places of slots 1, 0 and 2
    };
    const Case cases[] = {{7, 7, n, n + 1}, {NET_RACE_MODE_WARMUP, 0, n, n + 1}, {n, n, n + 1, n + 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        memset(g_net_slot_kinds, 0, sizeof(int32_t) * MAX_RIDERS);
        g_net_slot_kinds[0] = g_net_slot_kinds[2] = NET_SLOT_PEER;
        g_net_slot_kinds[1] = NET_SLOT_PLAYER;
        g_net_race_mode = c.mode;
        race_reset(g_net_slot_kinds, 0, 0, 0, 3, 0);
        for (auto [slot, p] : {std::pair{1, c.local}, std::pair{0, c.peer0}, std::pair{2, c.peer2}}) {
            ASSERT_NE(g_riders[slot], nullptr);
            // The frame body stands a little off its place: the nearest place.
            const dReal *f = dBodyGetPosition(rider_get_frame_body(g_riders[slot]));
            int32_t nearest = -1;
            double best = 1e9;
            for (int32_t q = 0; q < 2 * n + 3; q++) {
                float x, z;
                place(q, &x, &z);
                if (std::hypot(f[0] - x, f[2] - z) < best)
                    best = std::hypot(f[0] - x, f[2] - z), nearest = q;
            }
            EXPECT_EQ(nearest, p) << "slot " << slot;
        }
        // The false-start test measures from where the player stands.
        const dReal *f = dBodyGetPosition(rider_get_frame_body(g_riders[1]));
        EXPECT_FLOAT_EQ(g_start_position[0], float(f[0]));
    }
    g_net_race_mode = NET_RACE_MODE_WARMUP;
    memset(g_net_slot_kinds, 0, sizeof(int32_t) * MAX_RIDERS);
}

// A robot put back on the course (here lifted off it by hand, as a fall
// through the ground would leave him) is still a robot: he rides on from
// his start slot along his line, past the first checkpoint.
TEST_F(CedarRace, RobotPutBackRidesOn)
{
    race(0, 128 * 12, nullptr);
    Rider *r = g_riders[3];
    ASSERT_NE(r, nullptr);
    const int32_t personality = r->personality, passed = r->checkpoints_passed;
    ASSERT_GT(personality, 0);
    ASSERT_EQ(passed, 0);  // not a checkpoint yet: seated at the start slot
    rider_translate(r, 0, -100, 0);
    race_tick();
    EXPECT_EQ(r->personality, personality);
    float x, z, heading;
    race_start_slot(3, &x, &z, &heading);
    const dReal *p = dBodyGetPosition(rider_get_frame_body(r));
    EXPECT_LT(std::hypot(p[0] - x, p[2] - z), 5);
    for (int32_t i = 0; i < 128 * 30 && r->checkpoints_passed == passed; i++)
        race_tick();
    EXPECT_GT(r->checkpoints_passed, passed);
}

// In this start two robots pile up so that their bikes lock together and
// are towed along as one; they are put back apart and race on: a minute
// in, every robot has passed four checkpoints at least.
TEST_F(CedarRace, LockedPairRacesOn)
{
    race(3100, 128 * 60, nullptr);
    for (int32_t k = 0; k < ROBOTS; k++)
        EXPECT_GE(g_riders[k]->checkpoints_passed, 4) << k;
}
