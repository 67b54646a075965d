// The headless race tick with 1, 10, 40 and 160 riders spread round the
// generated track, riding it with scripted controls (a little throttle in
// second gear, the lean assist, steering towards a point ahead on the
// track's centre line), against the physics library's bare world step of
// the same bodies and joints.
//
// BM_RaceTick reports ticks_per_s of the whole tick (the controls script
// left out), and splits it:
// step_ticks_per_s is the world step alone inside the tick (with this
// tick's contacts and motors), ours_over_step our own part (contacts,
// tyres, collisions, controls, dynamics) over the step's time.
// BM_BareStep steps the same riders' seven bodies and six joints with
// nothing else. Real time is 128 ticks per second.
//
// BM_RaceTickGround is BM_RaceTick with the ground effects turned up: ruts
// at erode level 100 and roost at frequency 1000 into the particle pool
// (particles_in_flight: how full the pool ran on average).
//
// Each run rides 10 s (1280 ticks) from the same start. Riders, shapes and
// the track live in a private temporary folder, removed at exit.
#include "bench/common/bench_dir.h"
#include "riders/physics.h"
#include "riders/race_harness.h"
#include "riders/rider_controls.h"
#include "riders/riders.h"
#include "state/physics.h"
#include "state/race.h"
#include "terrain/particles.h"
#include "terrain/terrain.h"
#include "terrain/track_gen.h"
#include "tools/common/stock_shapes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

static constexpr int RUN_TICKS = 1280;
static constexpr float PI_F = 3.14159265f;

// The generated track's centre line: a superellipse about (512, 512) with
// half-axes 380 and 250 and exponent 3.2, as the track generator draws it.
static void loop_point(float t, float *x, float *z)
{
    const float c = std::cos(t), s = std::sin(t);
    *x = 512 + 380 * std::copysign(std::pow(std::fabs(c), 2 / 3.2f), c);
    *z = 512 + 250 * std::copysign(std::pow(std::fabs(s), 2 / 3.2f), s);
}

// The centre line sampled at LOOP_POINTS points, and each rider's nearest
// sample, kept from tick to tick (searched near the last one).
static constexpr int LOOP_POINTS = 512;
static float g_loop[LOOP_POINTS][2];
static int g_nearest[MAX_RIDERS];

static void make_loop_table()
{
    for (int i = 0; i < LOOP_POINTS; i++)
        loop_point(2 * PI_F * float(i) / LOOP_POINTS, &g_loop[i][0], &g_loop[i][1]);
}

static int nearest_sample(int slot, float x, float z)
{
    int best = g_nearest[slot];
    float best_d2 = 1e30f;
    for (int k = -16; k <= 16; k++) {
        const int i = (g_nearest[slot] + k + LOOP_POINTS) % LOOP_POINTS;
        const float d2 = (g_loop[i][0] - x) * (g_loop[i][0] - x) + (g_loop[i][1] - z) * (g_loop[i][1] - z);
        if (d2 < best_d2)
            best_d2 = d2, best = i;
    }
    return g_nearest[slot] = best;
}

// Heading (about the world vertical, 0 facing -z) of travel from a to b.
static float heading_to(float ax, float az, float bx, float bz) { return std::atan2(-(bx - ax), -(bz - az)); }

// The physics world, the stock shapes and the generated track, once.
static void set_up_world()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string xdg = bench_temp_dir() + "/xdg", data = bench_temp_dir() + "/data";
    mkdir(xdg.c_str(), 0700);
    mkdir(data.c_str(), 0700);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("RV_HOME", data.c_str(), 1);
    make_loop_table();
    riders_init();
    physics_world_open();
    if (!stock_shapes_write((xdg + "/Rutvane/").c_str()) ||
        !terrain_generate_track((data + "/starter").c_str(), "starter", "Starter Valley") ||
        !terrain_load(g_terrain, (data + "/starter").c_str(), TERRAIN_TEXTURE_CPU))
        abort();
}

static void free_riders()
{
    for (Rider *&r : g_riders) {
        rider_free(r);
        r = nullptr;
    }
}

// count riders at equal steps round the loop, alternately 5 ft either side
// of the centre line, facing along it; then a second for them to settle.
static void place_riders(int count)
{
    free_riders();
    particles_reset();
    g_tick = 0;
    g_start_tick = 0;
    for (int k = 0; k < count; k++) {
        Rider *r = rider_create(g_bike_models[(k * 7) % BIKE_MODEL_COUNT]->name, k, "1", nullptr, nullptr, nullptr,
                                nullptr);
        g_riders[k] = r;
        g_rider_slot_kind[k] = SLOT_ROBOT;
        const float t = 2 * PI_F * float(k) / float(count);
        g_nearest[k] = int(float(k) / float(count) * LOOP_POINTS);
        float x, z, x2, z2;
        loop_point(t, &x, &z);
        loop_point(t + 0.01f, &x2, &z2);
        const float heading = heading_to(x, z, x2, z2), side = (k & 1) ? 5.0f : -5.0f;
        x += side * std::cos(heading), z -= side * std::sin(heading);
        race_harness_place(r, x, z, heading);
        rider_set_direct_steering(r, 0);
        rider_set_auto_dab(r, 1);
        r->gear = 1;
        r->clutch = 1;
    }
    for (int i = 0; i < 128; i++)
        race_harness_tick(nullptr);
}

// Steers each rider towards a point a little ahead on the centre line.
static void script_controls()
{
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        Rider *r = g_riders[slot];
        if (!r)
            continue;
        float p[3], now;
        race_harness_frame_pose(r, p, &now);
        const float x = p[0], z = p[2];
        const float *ahead = g_loop[(nearest_sample(slot, x, z) + 10) % LOOP_POINTS];
        const float want = heading_to(x, z, ahead[0], ahead[1]);
        const float error = std::remainder(want - now, 2 * PI_F);  // > 0: turn left
        rider_set_steer(r, std::fmax(-0.15f, std::fmin(0.15f, -0.5f * error)));
        rider_set_throttle(r, 0.3f);
    }
}

static void BM_RaceTick(benchmark::State &state)
{
    set_up_world();
    place_riders(int(state.range(0)));
    RaceTickTimes times = {};
    for (auto _ : state) {
        script_controls();
        race_harness_tick(&times);
    }
    const double ticks = double(times.ticks), step_s = double(times.step_ns) * 1e-9;
    const double tick_s = double(times.step_ns + times.rider_ns) * 1e-9;
    state.counters["ticks_per_s"] = tick_s > 0 ? ticks / tick_s : 0;  // the tick alone, without the script
    state.counters["step_ticks_per_s"] = step_s > 0 ? ticks / step_s : 0;
    state.counters["ours_over_step"] = times.step_ns > 0 ? double(times.rider_ns) / double(times.step_ns) : 0;
    state.counters["us_per_rider"] =
        double(times.step_ns + times.rider_ns) * 1e-3 / (ticks * double(state.range(0)));
    free_riders();
}
BENCHMARK(BM_RaceTick)->Arg(1)->Arg(10)->Arg(40)->Arg(160)->Iterations(RUN_TICKS)->Unit(benchmark::kMillisecond);

static void BM_RaceTickGround(benchmark::State &state)
{
    set_up_world();
    place_riders(int(state.range(0)));
    g_erode_level = 100;
    g_roost_frequency = 1000;
    RaceTickTimes times = {};
    double flying = 0;
    for (auto _ : state) {
        script_controls();
        race_harness_tick(&times);
        for (Particle *p = g_particles; p; p = p->next)
            flying++;
    }
    const double ticks = double(times.ticks), tick_s = double(times.step_ns + times.rider_ns) * 1e-9;
    state.counters["ticks_per_s"] = tick_s > 0 ? ticks / tick_s : 0;
    state.counters["us_per_rider"] =
        double(times.step_ns + times.rider_ns) * 1e-3 / (ticks * double(state.range(0)));
    state.counters["particles_in_flight"] = ticks > 0 ? flying / ticks : 0;
    g_erode_level = 0;
    free_riders();
}
BENCHMARK(BM_RaceTickGround)->Arg(20)->Iterations(RUN_TICKS)->Unit(benchmark::kMillisecond);

static void BM_BareStep(benchmark::State &state)
{
    set_up_world();
    place_riders(int(state.range(0)));
    for (auto _ : state)
        race_harness_bare_step();
    state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    free_riders();
}
BENCHMARK(BM_BareStep)->Arg(1)->Arg(10)->Arg(40)->Arg(160)->Iterations(RUN_TICKS)->Unit(benchmark::kMillisecond);
